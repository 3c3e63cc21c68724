// Billboard trees: the record table, the per-type buffers and their drawing (see billboards.h).
#include "scene/billboards.h"

#include <string.h>

#include "scene/byte_reader.h"
#include "scene/scene_file.h"

// Turns a file of tree records into quads and draws them type by type, leaving the facing and
// rocking to the vertex shader. Records and quad must be ready before the first DrawBillboards,
// which copies both into the per-type vertex buffers; once drawCalls is above 0, changes to either
// no longer reach those buffers.
BillboardForest TheForest;

namespace {

constexpr float kPi = 3.14159265f;
// The picture's texture is inset by 7/256 so that the texels at its border never show.
constexpr float kInset = 0.02734375f;

// The bytes are copied straight across, so Matrix4 must keep the row order and size of D3DMATRIX.
Matrix4 DeviceTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE state) {
  D3DMATRIX d = {};
  device->GetTransform(state, &d);
  Matrix4 m;
  memcpy(&m, &d, sizeof m);
  return m;
}

}  // namespace

void LoadBillboards(BillboardForest* forest, const BYTE* bytes, DWORD size) {
  ByteReader r = {bytes, size, 0};
  int32_t count = 0;
  forest->recordCount = 0;
  if (!r.ReadInt32(&count)) return;
  for (int32_t i = 0; i < count && forest->recordCount < kMaxBillboards; ++i) {
    // A slot counts only once all five fields are read. With 50 bytes and a count of 3, two
    // 20-byte records are kept and the third fails at y.
    BillboardRecord& b = forest->records[forest->recordCount];
    if (!r.ReadFloat(&b.x) || !r.ReadFloat(&b.y) || !r.ReadFloat(&b.z) || !r.ReadFloat(&b.size) ||
        !r.ReadInt32(&b.type)) {
      return;
    }
    forest->recordCount += 1;
  }
}

// An unreadable file leaves the earlier records in place, whereas the overload above clears them
// first.
void LoadBillboards(BillboardForest* forest, const char* path) {
  std::vector<BYTE> file;
  if (ReadSceneFile(path, &file)) LoadBillboards(forest, file.data(), static_cast<DWORD>(file.size()));
}

void BuildBillboardQuad(BillboardForest* forest) {
  const float e = kInset, f = 1 - kInset;
  const float corners[6][4] = {{-1, -1.5f, e, f}, {-1, 0.5f, e, e}, {1, -1.5f, f, f},
                               {1, 0.5f, f, e},   {1, -1.5f, f, f}, {-1, 0.5f, e, e}};
  for (int j = 0; j < 6; ++j) {
    forest->quad[j] = {corners[j][0], corners[j][1], 0, 0, 0, 1, 0xFFFFFFFF, corners[j][2], corners[j][3]};
  }
}

// The top byte is alpha, which the draw multiplies with the texture's. If the shader passes it on,
// 0x46 (70) needs a texture alpha of about 175 to reach the reference 0x30 (48), while 0xFF needs
// only 48.
DWORD TreeColour(int32_t type) {
  if (type >= 0 && type <= 3) return 0x46FFFFFF;
  if (type == 7 || type == 9) return 0x64FFFFFF;
  return 0xFFFFFFFF;
}

// For types 0 to 2, r = 0 gives 0.75 and r = 1 gives 1. For the others a size of exactly 5 already
// gives no sway.
float TreeSway(int32_t type, float size, float r) {
  if (type >= 0 && type <= 2) return r * 0.25f + 0.75f;
  return size < 5 ? 0.25f : 0.0f;
}

int WriteTreeVertices(const BillboardForest& forest, int o, SceneVertex2* out, int capacity) {
  int k = 0;
  for (int i = 0; i < forest.recordCount; ++i) {
    const BillboardRecord& b = forest.records[i];
    if (b.type != o || k >= capacity) continue;
    float r = RandUnit();  // drawn for every record, whether its sway uses it or not
    DWORD colour = TreeColour(b.type);
    float sway = TreeSway(b.type, b.size, r);
    for (int j = 0; j < 6; ++j) {
      const SceneVertex& q = forest.quad[j];
      // The corner stays unscaled and the anchor replaces the quad's second triple, so the shader
      // has both to place the vertex.
      out[6 * k + j] = {q.x, q.y, q.z, b.x, b.y, b.z, colour, q.u, q.v, b.size, sway};
    }
    ++k;
  }
  return k;
}

void DrawBillboards(BillboardForest* forest, IDirect3DDevice8* device, float t) {
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ALPHAREF, 0x30);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);

  Matrix4 view = DeviceTransform(device, D3DTS_VIEW);
  Matrix4 viewProjection = MatrixMultiply(view, DeviceTransform(device, D3DTS_PROJECTION));
  float clip[4][4];
  for (int i = 0; i < 4; ++i) {
    // Transposed, so each of c4 to c7 holds a column and one dot product with a row-vector
    // position gives one clip coordinate.
    for (int j = 0; j < 4; ++j) clip[i][j] = viewProjection.m[j][i];
  }
  Matrix4 rotation = view;
  // Without the translation only the camera's turn is left. It is loaded untransposed, so dot
  // products with its rows apply the inverse rotation, from camera axes to world axes.
  rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
  const float common[4] = {0, 0.5f, 1, 2};
  const float rocking[4] = {1.65f * t, 0, 0, 0};
  const float time[4] = {t, 0, 0, 0};
  const float series[5][4] = {
      {1, -0.5f, 0.041f, -0.001388f},       // c20: cosine series (0.041, not 1/24)
      {kPi, 1 / (2 * kPi), 2 * kPi, 10.5f},  // c21: wrap into [-pi, pi)
      {0, 0, 0, 0},                          // c22: not read
      {0.15f, 0.25f, 7, 0.75f},              // c23.x: largest rocking angle, radians
      {1, -1.0f / 6, 1.0f / 120, -1.0f / 5040},  // c24: sine series
  };
  device->SetVertexShaderConstant(26, rotation.m, 4);
  device->SetVertexShaderConstant(4, clip, 4);
  device->SetVertexShaderConstant(1, rocking, 1);
  device->SetVertexShaderConstant(0, common, 1);
  device->SetVertexShaderConstant(20, series, 5);

  for (int o = 0; o < kTreeTypes; ++o) {
    TreeType& type = forest->types[o];
    // A type whose lock fails keeps its triangle count, initially 0, and the fill is not repeated
    // once drawCalls has gone up.
    if (forest->drawCalls == 0) {
      auto* vertices = static_cast<SceneVertex2*>(LockVertexBuffer(type.buffer));
      if (vertices != nullptr) {
        // Capacity is in quads: 18000 / 6 = 3000, more than the 1000 records the loader keeps. 120
        // trees give 240 triangles.
        type.triangleCount = 2 * WriteTreeVertices(*forest, o, vertices, kTreeTypeVertices / 6);
        UnlockVertexBuffer(type.buffer);
      }
    }
    if (type.triangleCount > 0 && forest->shader != 0) {
      BindVertexBuffer(0, type.buffer);
      device->SetVertexShader(forest->shader);
      BindTexture(0, type.texture);
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, type.triangleCount);
    }
  }
  if (forest->drawCalls < 10) forest->drawCalls += 1;
  device->SetVertexShaderConstant(1, time, 1);
}
