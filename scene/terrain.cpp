// The ground: parsing of "Data/Land.eld", the splatting mesh, its drawing and the height
// queries (see terrain.h).
#include "scene/terrain.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "scene/archive_texture.h"
#include "scene/byte_reader.h"
#include "scene/scene_file.h"

namespace {

// Turns a grid of textured points into per-texture triangle lists, draws them in an opaque and an
// additive pass, and answers height queries from the same points. ReadTerrain fills the grid, then
// BuildTerrainMesh runs BuildTerrainTriangles twice, first to count and then to write into buffers
// of that size. SplatTriangle routes triangles to the lists and Append stores them. Texture slot 0
// is the black base that mixed triangles are blended onto. HeightAt needs the points alone, so it
// works without a device or mesh.
constexpr const char* kTerrainFolder = "Texture/Terra/";

// ---- Mesh -------------------------------------------------------------------------------------

struct Corner {
  // Column and row of a grid point, stored at index c + r * nx.
  int c, r;
};

void Append(TerrainTarget* target, const Terrain& t, const Corner corners[3], const int alpha[3], int col, int row) {
  // Counted even when there is no room; this is how the first pass, which has no buffers, learns
  // the sizes. Both wanted and count are in triangles.
  target->wanted += 1;
  if (target->vertices == nullptr || target->count >= target->capacity) return;
  SceneVertex* out = target->vertices + 3 * target->count;
  for (int k = 0; k < 3; ++k) {
    const TerrainPoint& p = t.points[corners[k].c + corners[k].r * t.nx];
    Vec3 n = PointNormal(t, corners[k].c, corners[k].r);
    float tiling = static_cast<float>(t.tiling);
    out[k].x = p.x;
    out[k].y = p.y;
    out[k].z = p.z;
    out[k].nx = n.x;
    out[k].ny = n.y;
    out[k].nz = n.z;
    // Multiplying by 0x010101 copies gray into red, green and blue: 255 gives 0xFFFFFF.
    out[k].colour = static_cast<DWORD>(alpha[k]) << 24 | static_cast<DWORD>(p.gray) * 0x010101u;
    // The remainder is taken of the cell, not the corner, so the far edge reaches a full repeat
    // instead of wrapping to 0. With tiling 3, cell row 5 has corner rows 5 and 6 at 2/3 and 3/3,
    // giving u = 0.33 and 0. Tiling must not be zero.
    out[k].u = 1.0f - (row % t.tiling + (corners[k].r - row)) / tiling;
    out[k].v = (col % t.tiling + (corners[k].c - col)) / tiling;
  }
  target->count += 1;
}

void SplatTriangle(const Terrain& t, const Corner corners[3], Corner owner, int col, int row, TerrainTarget* solid,
                   TerrainTarget* blend) {
  // The owner must be one of the three corners, otherwise the copy with its texture would be
  // transparent throughout.
  int owned = t.points[owner.c + owner.r * t.nx].textureIndex;
  int textures[3];
  int alpha[3];
  for (int k = 0; k < 3; ++k) {
    textures[k] = t.points[corners[k].c + corners[k].r * t.nx].textureIndex;
    alpha[k] = textures[k] == owned ? 255 : 0;
  }
  if (alpha[0] == 255 && alpha[1] == 255 && alpha[2] == 255) {
    Append(&solid[owned], t, corners, alpha, col, row);
    return;
  }
  // The weights at a corner add up to 255 over all copies. For textures 2, 2, 5 with owner 2,
  // blend[2] gets alpha 255, 255, 0 and blend[5] gets 0, 0, 255. For 2, 5, 5, blend[5] gets two
  // copies, one for each foreign corner.
  Append(&blend[owned], t, corners, alpha, col, row);
  Append(&solid[0], t, corners, alpha, col, row);  // the black base under the additive copies
  for (int k = 0; k < 3; ++k) {
    if (alpha[k] != 0) continue;
    int single[3] = {0, 0, 0};
    single[k] = 255;
    Append(&blend[textures[k]], t, corners, single, col, row);
  }
}

void ReleaseBuffer(TerrainBuffer* b) {
  if (b->buffer != nullptr) b->buffer->Release();
  b->buffer = nullptr;
  b->count = 0;
}

}  // namespace

// ---- Loading ----------------------------------------------------------------------------------

void ReadTerrain(Terrain* t, const BYTE* bytes, DWORD size) {
  ByteReader r = {bytes, size, 0};
  t->tiling = 3;
  // Emptied first, so any early return leaves a terrain that has no mesh and a flat height.
  t->nx = t->nz = 0;
  int32_t names = 0;
  if (!r.ReadBytes(&names, 4) || names < 0) names = 0;
  t->textureCount = 1;
  // Slot 0 is taken by the base, so the first name in the data becomes slot 1 and a point selects
  // it with index 1.
  strcpy(t->slots[0].fileName, "Black.bmp");
  for (int32_t i = 0; i < names; ++i) {
    char name[128];
    if (!r.ReadString(name, sizeof name)) return;
    // Names beyond the slots are read past: their points fall back to the black base.
    if (t->textureCount < kMaxTerrainTextures) {
      strcpy(t->slots[t->textureCount].fileName, name);
      t->slots[t->textureCount].texture = TextureRef{};
      t->textureCount += 1;
    }
  }
  int32_t nx = 0, nz = 0;
  if (!r.ReadBytes(&t->sizeX, 4) || !r.ReadBytes(&t->sizeZ, 4) || !r.ReadBytes(&nx, 4) || !r.ReadBytes(&nz, 4)) return;
  // At least two points each way are needed for one cell. The upper limit ensures that two full
  // rows fit the point table.
  if (nx < 2 || nz < 2 || nx > kMaxTerrainPoints / 2) return;
  // There is one cell fewer than points: a size of 1000 with 101 points gives cells of 10. The
  // declared counts are used, so dropping incomplete rows below does not stretch the spacing.
  t->cellX = t->sizeX / (nx - 1);
  t->cellZ = t->sizeZ / (nz - 1);
  // Keep the complete rows that the buffer and the point table hold.
  int64_t rows = nz;
  // A point takes 16 bytes. With nx = 100 and 120000 bytes left, 75 rows are kept even if nz says
  // 100.
  rows = rows < r.Remaining() / (16u * nx) ? rows : r.Remaining() / (16u * nx);
  rows = rows < kMaxTerrainPoints / nx ? rows : kMaxTerrainPoints / nx;
  if (rows < 2) return;
  for (int i = 0; i < nx * rows; ++i) {
    TerrainPoint& p = t->points[i];
    r.ReadBytes(&p.textureIndex, 4);
    r.ReadBytes(&p.x, 4);
    r.ReadBytes(&p.y, 4);
    r.ReadBytes(&p.z, 4);
    // Keeps the index usable for the slot and target arrays, which SplatTriangle reads without a
    // check.
    if (p.textureIndex < 0 || p.textureIndex >= t->textureCount) p.textureIndex = 0;
    p.gray = 255;
  }
  // Published only once the points are in place.
  t->nx = nx;
  t->nz = static_cast<int32_t>(rows);
}

void LoadTerrain(Terrain* t, IDirect3DDevice8* device, const BYTE* bytes, DWORD size) {
  // With a null device the points are still read and heights can be queried; just the mesh is
  // missing.
  ReadTerrain(t, bytes, size);
  BuildTerrainMesh(t, device);
}

void LoadTerrain(Terrain* t, IDirect3DDevice8* device, const char* path) {
  std::vector<BYTE> file;
  if (ReadSceneFile(path, &file)) LoadTerrain(t, device, file.data(), static_cast<DWORD>(file.size()));
}

void LoadTerrainTextures(Terrain* t, MemoryArchive* archive) {
  // Run again after each ReadTerrain, which replaces the file names and clears the textures of the
  // named slots.
  for (int i = 0; i < t->textureCount; ++i) {
    t->slots[i].texture = LoadArchiveTexture(archive, kTerrainFolder, t->slots[i].fileName);
  }
}

void BuildTerrainTriangles(const Terrain& t, TerrainTarget* solid, TerrainTarget* blend) {
  for (int i = 0; i < t.textureCount; ++i) {
    // Only the counters restart; vertices and capacity stay, because the second pass writes
    // through them.
    solid[i].count = solid[i].wanted = 0;
    blend[i].count = blend[i].wanted = 0;
  }
  for (int r = 0; r + 1 < t.nz; ++r) {
    for (int c = 0; c + 1 < t.nx; ++c) {
      // The diagonal alternates like a chessboard, so slopes show no common grain. With columns
      // along +x and rows along -z, all four triangles run clockwise seen from above; swapping
      // corners would turn a face over for culling.
      if ((c + r) % 2 == 0) {
        const Corner a[3] = {{c, r}, {c + 1, r}, {c + 1, r + 1}};
        const Corner b[3] = {{c, r + 1}, {c, r}, {c + 1, r + 1}};
        SplatTriangle(t, a, {c, r}, c, r, solid, blend);
        SplatTriangle(t, b, {c, r}, c, r, solid, blend);
      } else {
        const Corner cc[3] = {{c, r + 1}, {c, r}, {c + 1, r}};
        const Corner d[3] = {{c, r + 1}, {c + 1, r}, {c + 1, r + 1}};
        SplatTriangle(t, cc, {c, r}, c, r, solid, blend);
        SplatTriangle(t, d, {c + 1, r + 1}, c, r, solid, blend);
      }
    }
  }
}

void BuildTerrainMesh(Terrain* t, IDirect3DDevice8* device) {
  // Old buffers go even if no new mesh can be built, so none outlives its points.
  ReleaseTerrain(t);
  if (device == nullptr || t->nx < 2) return;
  // First count, then create every buffer at exactly its size: a texture may gather more
  // copies than there are cells, and no buffer is ever written past its end.
  TerrainTarget solid[kMaxTerrainTextures] = {};
  TerrainTarget blend[kMaxTerrainTextures] = {};
  BuildTerrainTriangles(*t, solid, blend);
  for (int i = 0; i < t->textureCount; ++i) {
    TerrainTarget* targets[2] = {&solid[i], &blend[i]};
    TerrainBuffer* buffers[2] = {&t->solid[i], &t->blend[i]};
    for (int k = 0; k < 2; ++k) {
      TerrainTarget* target = targets[k];
      // Stays 0 if creation or locking fails; the second pass then skips this target and the
      // others are still built.
      target->capacity = 0;
      if (target->wanted == 0) continue;
      UINT bytes = static_cast<UINT>(target->wanted) * 3 * sizeof(SceneVertex);
      if (FAILED(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, kSceneVertexFvf, D3DPOOL_MANAGED,
                                            &buffers[k]->buffer))) {
        buffers[k]->buffer = nullptr;
        continue;
      }
      BYTE* data = nullptr;
      if (FAILED(buffers[k]->buffer->Lock(0, 0, &data, 0)) || data == nullptr) {
        ReleaseBuffer(buffers[k]);
        continue;
      }
      target->vertices = reinterpret_cast<SceneVertex*>(data);
      target->capacity = target->wanted;
    }
  }
  // The points have not changed, so this pass yields the same triangles as the count and fills
  // each locked buffer exactly.
  BuildTerrainTriangles(*t, solid, blend);
  for (int i = 0; i < t->textureCount; ++i) {
    // A vertex pointer is set only after a successful lock, so it tells which buffers to unlock.
    // The others get count 0, which DrawTerrain skips.
    if (solid[i].vertices != nullptr) t->solid[i].buffer->Unlock();
    if (blend[i].vertices != nullptr) t->blend[i].buffer->Unlock();
    t->solid[i].count = solid[i].vertices != nullptr ? solid[i].count : 0;
    t->blend[i].count = blend[i].vertices != nullptr ? blend[i].count : 0;
  }
}

void ReleaseTerrain(Terrain* t) {
  // Goes over all slots, not textureCount: ReadTerrain has already changed that number when a new
  // terrain replaces a larger one, and the old buffers above it would leak.
  for (int i = 0; i < kMaxTerrainTextures; ++i) {
    ReleaseBuffer(&t->solid[i]);
    ReleaseBuffer(&t->blend[i]);
  }
}

// ---- Drawing ----------------------------------------------------------------------------------

void DrawTerrain(Terrain* t, IDirect3DDevice8* device) {
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetVertexShader(kSceneVertexFvf);
  // Opaque triangles come first, since the additive copies need the black base and its depth
  // already in place.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  for (int i = 0; i < t->textureCount; ++i) {
    if (t->solid[i].count == 0) continue;
    device->SetStreamSource(0, t->solid[i].buffer, sizeof(SceneVertex));
    // A terrain without names is drawn in its vertex colour, not the black base.
    if (t->textureCount == 1) {
      device->SetTexture(0, nullptr);
    } else {
      BindTexture(0, t->slots[i].texture);
    }
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, t->solid[i].count);
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // Additive: texture x alpha onto the black base (source alpha, one; set by the frame).
  for (int i = 0; i < t->textureCount; ++i) {
    if (t->blend[i].count == 0) continue;
    device->SetStreamSource(0, t->blend[i].buffer, sizeof(SceneVertex));
    BindTexture(0, t->slots[i].texture);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, t->blend[i].count);
  }
  // Left this way for whatever is drawn next: additive blending and no depth writes. Opaque
  // drawing afterwards has to set its own states.
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}

// ---- Queries ----------------------------------------------------------------------------------

Vec3 PointNormal(const Terrain& t, int c, int r) {
  auto at = [&t](int cc, int rr) {
    const TerrainPoint& p = t.points[cc + rr * t.nx];
    return Vec3{p.x, p.y, p.z};
  };
  Vec3 p = at(c, r);
  // Border points lack some neighbours, and those pairs are left out; the point at (0, 0) uses
  // just right and down.
  bool hasL = c > 0, hasR = c + 1 < t.nx, hasU = r > 0, hasD = r + 1 < t.nz;
  Vec3 l = hasL ? Vec3Sub(at(c - 1, r), p) : Vec3{};
  Vec3 rr = hasR ? Vec3Sub(at(c + 1, r), p) : Vec3{};
  Vec3 u = hasU ? Vec3Sub(at(c, r - 1), p) : Vec3{};
  Vec3 d = hasD ? Vec3Sub(at(c, r + 1), p) : Vec3{};
  Vec3 n = {0, 0, 0};
  // Neighbours are taken in circular order so that the products point upwards on level ground.
  // Their lengths grow with the area spanned, so larger faces weigh more in the sum.
  if (hasL && hasU) n = Vec3Add(n, Vec3Cross(l, u));
  if (hasU && hasR) n = Vec3Add(n, Vec3Cross(u, rr));
  if (hasR && hasD) n = Vec3Add(n, Vec3Cross(rr, d));
  if (hasD && hasL) n = Vec3Add(n, Vec3Cross(d, l));
  // Coinciding or collinear neighbours give no direction, so straight up is used instead of
  // normalising a zero vector.
  if (Vec3LengthSq(n) <= 0) return {0, 1, 0};
  return Vec3Normalize(n);
}

float HeightAt(const Terrain& t, float x, float z, int level) {
  // Without terrain the ground counts as y = 0. The offset lifts higher levels further: 0.075 for
  // level 0, 0.15 for level 1.
  if (t.nx < 2 || t.nz < 2) return 0.075f * (level + 1);
  // Clamp in float first: a degenerate cell size gives infinities that no int can hold.
  auto cell = [](float f, int last) {
    // Written as a negation so that NaN also ends up in cell 0.
    if (!(f >= 0)) return 0;
    if (f > last) return last;
    return static_cast<int>(f);
  };
  // The last cell is nx - 2 because its right corner is col + 1. With a width of 1000 and cells of
  // 10, x = -487 gives 1.3 and so column 1. Positions outside use the plane of the nearest border
  // cell.
  int col = cell((t.sizeX / 2 + x) / t.cellX, t.nx - 2);
  int row = cell((t.sizeZ / 2 - z) / t.cellZ, t.nz - 2);
  float x0 = -t.sizeX / 2 + t.cellX * col;
  float z0 = t.sizeZ / 2 - t.cellZ * row;
  auto at = [&t](int c, int r) {
    const TerrainPoint& p = t.points[c + r * t.nx];
    return Vec3{p.x, p.y, p.z};
  };
  Vec3 p1 = at(col, row), p2, p3 = at(col + 1, row + 1);
  // Picks the side of the 45 degree line through the cell's first corner. At 2 units right and 6
  // down from it, -6 < -2 holds, so the corner below is used.
  if (z < (x0 - x) + z0) {
    p2 = at(col, row + 1);
  } else {
    p2 = at(col + 1, row);
  }
  // The plane a*x + b*y + c*z = 1 through the three points, by Cramer's rule.
  float det = Determinant3(p1, p2, p3);
  // The determinant vanishes for collinear points and for a plane through the origin, such as
  // level ground at y = 0, which this equation cannot express.
  if (fabsf(det) > 0.0001f) {
    Vec3 ones = {1, 1, 1};
    float a = Determinant3({ones.x, p1.y, p1.z}, {ones.y, p2.y, p2.z}, {ones.z, p3.y, p3.z}) / det;
    float b = Determinant3({p1.x, ones.x, p1.z}, {p2.x, ones.y, p2.z}, {p3.x, ones.z, p3.z}) / det;
    float c = Determinant3({p1.x, p1.y, ones.x}, {p2.x, p2.y, ones.y}, {p3.x, p3.y, ones.z}) / det;
    // A level plane at y = 2 has a = c = 0 and b = 0.5, so level 0 returns 2.075. A zero b means a
    // vertical plane with no single height.
    if (b != 0) return (1 - a * x - c * z) / b + 0.075f * (level + 1);
  }
  // Fallback: the height of the cell's first corner, with a slightly larger lift.
  return p1.y + 0.085f * (level + 1);
}
