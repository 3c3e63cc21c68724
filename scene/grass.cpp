// Grass patches, tuft scatter, section buffers and drawing (see grass.h).
#include "scene/grass.h"

#include <string.h>

#include "media/vertex_shader_loader.h"
#include "scene/byte_reader.h"
#include "scene/scene_file.h"
#include "scene/terrain.h"

// Scatters grass tufts around the loaded patches, sorts them into a 4 by 4 grid of sections and
// draws the sections in view. LoadGrassPatches comes first; CreateGrass then scatters the tufts
// and fills one vertex buffer per section, and DrawGrass runs each frame. Tufts and section boxes
// are in world units, but the vertices are divided by kGrassSpaceScale, which DrawGrass multiplies
// back in its matrix. A section without a buffer and a field without a shader are valid states
// that simply draw nothing.
GrassField TheGrass;

namespace {

constexpr UINT kTuftBytes = kGrassVerticesPerTuft * sizeof(GrassVertex);

// One upright quad 6 wide and 3 high; v = 1 at the root, so the shader keeps roots in place.
constexpr GrassVertex kTuftTemplate[6] = {
    {-3, 0, 0, 1, 1}, {3, 0, 0, 0.01f, 1}, {3, 3, 0, 0.01f, 0.01f},
    {-3, 0, 0, 1, 1}, {3, 3, 0, 0.01f, 0.01f}, {-3, 3, 0, 1, 0.01f},
};

constexpr float kPi = 3.14159265f;

Matrix4 Transpose(const Matrix4& m) {
  Matrix4 t;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) t.m[i][j] = m.m[j][i];
  }
  return t;
}

Matrix4 DeviceTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE state) {
  // Zeroed first, so that a failed read does not leave random values in the matrix.
  D3DMATRIX d = {};
  device->GetTransform(state, &d);
  Matrix4 m;
  memcpy(&m, &d, sizeof m);
  return m;
}

void BoxCorners(Vec3 lo, Vec3 hi, Vec3 corners[8]) {
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks the low or high side of one axis: corner 5 is high x, low y, high z.
    corners[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
  }
}

}  // namespace

void LoadGrassPatches(GrassField* grass, const BYTE* bytes, DWORD size) {
  ByteReader r = {bytes, size, 0};
  int32_t count = 0;
  // Cleared before the count is read, so data that is too short leaves no patches instead of the
  // old ones.
  grass->patchCount = 0;
  if (!r.ReadInt32(&count)) return;
  for (int32_t i = 0; i < count && grass->patchCount < kMaxGrassPatches; ++i) {
    GrassPatch& p = grass->patches[grass->patchCount];
    if (!r.ReadFloat(&p.x) || !r.ReadFloat(&p.y) || !r.ReadFloat(&p.z) || !r.ReadInt32(&p.count)) return;
    // Counted only once all four fields are read; the next read reuses the slot of an incomplete
    // patch.
    grass->patchCount += 1;
  }
}

void LoadGrassPatches(GrassField* grass, const char* path) {
  std::vector<BYTE> file;
  // A file that cannot be read leaves the patches as they were.
  if (ReadSceneFile(path, &file)) LoadGrassPatches(grass, file.data(), static_cast<DWORD>(file.size()));
}

// The fraction is cut off: a count of 10 gives 7 tufts normally and 11 with more grass. Zero and
// negative counts give none.
int TuftCount(int32_t count, bool useMoreGrass) {
  const float density = useMoreGrass ? 1.1f : 0.75f;
  float n = static_cast<float>(count) * density;
  if (!(n > 0)) return 0;
  // A count near the int32 limit scales past it; the conversion must not overflow.
  return n <= 2147483520.0f ? static_cast<int>(n) : 2147483647;
}

void ScatterGrass(GrassField* grass, const Terrain& terrain, bool useMoreGrass) {
  const float sizeX = terrain.sizeX, sizeZ = terrain.sizeZ;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      GrassSection& section = grass->sections[4 * i + j];
      // On a terrain 400 wide, the sections with i = 1 span x from -100 to 0. The heights start at
      // 0 and only grow outwards, so tufts at 5 and 8 give a box from 0 to 8.
      section.boxMin = {-sizeX / 2 + sizeX / 4 * i, 0, -sizeZ / 2 + sizeZ / 4 * j};
      section.boxMax = {-sizeX / 2 + sizeX / 4 * (i + 1), 0, -sizeZ / 2 + sizeZ / 4 * (j + 1)};
      section.tufts.clear();
    }
  }
  // One budget for all patches, used in file order. It bounds the work for huge counts, and a tuft
  // that lands in no section uses it up too.
  int scatterable = kMaxScatteredTufts;
  for (int p = 0; p < grass->patchCount; ++p) {
    const GrassPatch& patch = grass->patches[p];
    for (int n = TuftCount(patch.count, useMoreGrass); n > 0 && scatterable > 0; --n, --scatterable) {
      // The radius itself is uniform, not the area, so tufts stand closer together near the patch
      // centre. With cells of 100 they reach up to 75 away.
      float r = RandUnit() * terrain.cellX * 0.75f;
      float a = RandUnit() * 360;
      float x = patch.x + Cos(a * kPi / 180) * r;
      float z = patch.z + Sin(a * kPi / 180) * r;
      float y = HeightAt(terrain, x, z, 0);
      for (GrassSection& section : grass->sections) {
        // Both sides are strict, so a tuft exactly on a border, or off the terrain, belongs to no
        // section and is dropped.
        if (section.boxMin.x < x && x < section.boxMax.x && section.boxMin.z < z && z < section.boxMax.z) {
          // A full section drops the tuft; it must not end up in a neighbour whose box does not
          // contain it.
          if (section.tufts.size() >= static_cast<size_t>(kMaxSectionTufts)) break;
          section.tufts.push_back({x, y, z});
          if (y < section.boxMin.y) section.boxMin.y = y;
          if (y > section.boxMax.y) section.boxMax.y = y;
          break;
        }
      }
    }
  }
}

// Writes 12 vertices, two quads crossed at a right angle, so a tuft has some width from every
// side. The caller provides the room.
void WriteTuftVertices(Vec3 base, float s, GrassVertex* out) {
  for (int q = 0; q < 2; ++q) {
    // Rotation about y by a quarter turn per quad, then the scaling (s, 2.25 s, s): the
    // D3DXMatrixRotationY * D3DXMatrixScaling product, translated to the base in grass space.
    float c = Cos(kPi * q / 2), sn = Sin(kPi * q / 2);
    for (int m = 0; m < 6; ++m) {
      const GrassVertex& t = kTuftTemplate[m];
      GrassVertex& v = out[6 * q + m];
      v.x = (t.x * c + t.z * sn) * s + base.x / kGrassSpaceScale;
      // A scale of 2 makes the 3 high quad 13.5 high in grass space. Only the base is divided by
      // kGrassSpaceScale; the tuft's own size is already in that space.
      v.y = t.y * 2.25f * s + base.y / kGrassSpaceScale;
      v.z = (-t.x * sn + t.z * c) * s + base.z / kGrassSpaceScale;
      v.u = t.u;
      v.v = t.v;
    }
  }
}

void CreateGrass(GrassField* grass, IDirect3DDevice8* device, MemoryArchive* archive, const Terrain& terrain,
                 bool useMoreGrass) {
  for (GrassSection& section : grass->sections) {
    // Makes a second call possible without leaking buffers. It also means that section buffers
    // must be null or valid on entry.
    if (section.buffer != nullptr) section.buffer->Release();
    section.buffer = nullptr;
  }
  ScatterGrass(grass, terrain, useMoreGrass);
  for (GrassSection& section : grass->sections) {
    const UINT k = static_cast<UINT>(section.tufts.size());
    // Direct3D cannot create an empty buffer, and DrawGrass skips a section whose buffer is null.
    if (k == 0) continue;
    IDirect3DVertexBuffer8* buffer = nullptr;
    if (FAILED(device->CreateVertexBuffer(k * kTuftBytes, D3DUSAGE_WRITEONLY, kGrassVertexFvf, D3DPOOL_MANAGED,
                                          &buffer)) ||
        buffer == nullptr) {
      continue;
    }
    BYTE* data = nullptr;
    if (FAILED(buffer->Lock(0, 0, &data, 0)) || data == nullptr) {
      // The section keeps its null buffer, so one failure costs only that part of the grass.
      buffer->Release();
      continue;
    }
    auto* vertices = reinterpret_cast<GrassVertex*>(data);
    for (UINT b = 0; b < k; ++b) {
      // Random scale from 1.75 to 2.25, so that the tufts differ in size.
      float s = (RandUnit() - 0.5f) / 2 + 2;
      WriteTuftVertices(section.tufts[b], s, vertices + kGrassVerticesPerTuft * b);
    }
    buffer->Unlock();
    // Set only after the vertices are written, so DrawGrass cannot meet a half-filled buffer.
    section.buffer = buffer;
  }
  // Without an archive the shader is 0 and DrawGrass issues no draw calls.
  grass->shader = archive != nullptr ? LoadVertexShader(device, *archive, "shaders\\grass.vsh", DeclPosTex) : 0;
}

void DrawGrass(GrassField* grass, IDirect3DDevice8* device, float t, const Frustum& frustum) {
  Matrix4 scale = MatrixIdentity();
  scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = kGrassSpaceScale;
  // Row vectors are multiplied from the left, so the scale back to world units comes first, then
  // view and projection. Both must be set on the device before this call.
  Matrix4 toClip = MatrixMultiply(
      MatrixMultiply(scale, DeviceTransform(device, D3DTS_VIEW)), DeviceTransform(device, D3DTS_PROJECTION));
  // A vertex shader takes the dot product of the position with each register, so each register
  // must hold a column of the matrix.
  Matrix4 clipT = Transpose(toClip);

  float c[20][4] = {};
  const float fixed[][5] = {
      // register, value
      {0, 0, 0.5f, 1, 2},
      {8, -0.16161616f, 0.0083333f, -0.00019841f, 0.0000027557f},
      {10, 1.07f, 0, 0, 0},
      {11, 0.4f, 0.4f, 0, 0.25f},
      {12, -0.2f, -0.133f, -0.233f, -0.1f},
      {13, 0.1f, 0.2f, 0.3f, 0.3f},
      {14, -0.006f, -0.012f, 0.024f, 0.048f},
      {15, -0.003f, -0.006f, -0.012f, -0.048f},
      {16, 0.105f, 0.21f, 0.245f, 0.35f},
      {17, 4, kPi / 2, kPi, 2 * kPi},
      {18, 0.35f, 0.1f, 0.1f, 0.03f},
      {19, 0.6f, 0.7f, 0.2f, 0},
  };
  // The first number of a row picks the register and the other four are its value. Registers
  // without a row stay 0 unless they are set below.
  for (const auto& row : fixed) memcpy(c[static_cast<int>(row[0])], row + 1, sizeof c[0]);
  c[1][0] = t;
  // Fills four registers, 4 to 7, which is why the table has no rows for them.
  memcpy(c[4], clipT.m, sizeof clipT.m);
  device->SetVertexShaderConstant(0, c, 20);

  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHAREF, 100);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);

  if (grass->shader != 0) {
    BindTexture(0, grass->texture);
    device->SetVertexShader(grass->shader);
    for (const GrassSection& section : grass->sections) {
      if (section.buffer == nullptr) continue;
      Vec3 corners[8];
      BoxCorners(section.boxMin, section.boxMax, corners);
      // The boxes are in world units, so the frustum must be in world space too.
      if (!BoxInFrustum(corners, frustum)) continue;
      device->SetStreamSource(0, section.buffer, sizeof(GrassVertex));
      // Two quads make four triangles per tuft: ten tufts draw 40. The count must match what
      // CreateGrass wrote.
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 4 * static_cast<UINT>(section.tufts.size()));
    }
  }

  // Only these three states are set again for the next drawing. Blending stays on, lighting stays
  // off, and the grass shader and texture stay bound if they were set, so later code must set what
  // it needs.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}
