// The sky box: geometry, the set file, textures and drawing (see sky_box.h).
#include "scene/sky_box.h"

#include "scene/archive_texture.h"
#include "scene/byte_reader.h"
#include "scene/scene_file.h"

namespace {

// Builds the 36 vertices of a box, reads sets of six texture paths from a byte buffer, and draws
// one set with the camera at the box's centre. LoadSkyBox fills the paths and setCount;
// LoadSkyBoxTextures then overwrites those references with the loaded textures, so it has to run
// second. CreateSkyBoxGeometry supplies the vertex buffer independently of both. DrawSkyBox needs
// a buffer index that is not negative and a set below setCount, and otherwise returns before
// touching the device.
struct FaceCorner {
  float x, y, z;
  float u, v;
};

}  // namespace

void BuildSkyBoxVertices(SceneVertex out[kSkyBoxVertices]) {
  // The corners lie about 1601 units from the centre, so a nearer far plane can clip them.
  const float s = 1000.0f, h = 750.0f, e = 0.0025f, f = 1.0f - e;
  // Texture coordinates are inset by e so the linear filter never wraps to the opposite edge.
  const FaceCorner corners[kSkyBoxVertices] = {
      {-s, -h, s, f, f},  {-s, h, s, f, e},   {s, h, s, e, e},    {s, h, s, e, e},    {s, -h, s, e, f},   {-s, -h, s, f, f},
      {-s, h, -s, e, e},  {-s, -h, -s, e, f}, {s, h, -s, f, e},   {s, -h, -s, f, f},  {s, h, -s, f, e},   {-s, -h, -s, e, f},
      {-s, -h, -s, f, f}, {-s, h, -s, f, e},  {-s, h, s, e, e},   {-s, h, s, e, e},   {-s, -h, s, e, f},  {-s, -h, -s, f, f},
      {s, h, -s, e, e},   {s, -h, -s, e, f},  {s, h, s, f, e},    {s, h, s, f, e},    {s, -h, -s, e, f},  {s, -h, s, f, f},
      {-s, h, -s, e, e},  {s, h, -s, e, f},   {s, h, s, f, f},    {s, h, s, f, f},    {-s, h, s, f, e},   {-s, h, -s, e, e},
      {s, -h, -s, f, f},  {-s, -h, -s, e, f}, {s, -h, s, f, e},   {s, -h, s, f, e},   {-s, -h, -s, e, f}, {-s, -h, s, e, e},
  };
  // Inward normals, except the bottom, which carries the top's.
  const float normals[kSkyBoxFaces][3] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, -1, 0}};
  for (int i = 0; i < kSkyBoxVertices; ++i) {
    const FaceCorner& c = corners[i];
    // Six consecutive corners form a face: vertex 13 gives 13 / 6 = 2, the x = -s face with normal
    // (1, 0, 0).
    const float* n = normals[i / 6];
    out[i] = SceneVertex{c.x, c.y, c.z, n[0], n[1], n[2], 0xFFFFFFFFu, c.u, c.v};
  }
}

void CreateSkyBoxGeometry(SkyBox* sky, IDirect3DDevice8* device) {
  SceneVertex vertices[kSkyBoxVertices];
  BuildSkyBoxVertices(vertices);
  if (FAILED(CreateVertexBuffer(sky->vertexBuffer, kSceneVertexFvf, kSkyBoxVertices))) return;
  FillVertexBuffer(sky->vertexBuffer, vertices, sizeof vertices);
}

void LoadSkyBox(SkyBox* sky, const BYTE* bytes, DWORD size) {
  ByteReader r = {bytes, size, 0};
  int32_t count = 0;
  sky->setCount = 0;
  if (!r.ReadInt32(&count)) return;
  // A negative count runs no pass, and a large one stops at the array's end.
  for (int32_t set = 0; set < count && set < kMaxSkyBoxSets; ++set) {
    // Filled locally and copied when complete, so a path that breaks off leaves no half-read set
    // in sky.
    SkyBoxSet record;
    for (TextureRef& face : record.faces) {
      // A string without its terminator means the set is incomplete.
      if (!r.ReadString(face.path, sizeof face.path)) return;
    }
    sky->sets[set] = record;
    sky->setCount = set + 1;
  }
}

void LoadSkyBox(SkyBox* sky, const char* path) {
  std::vector<BYTE> file;
  if (ReadSceneFile(path, &file)) LoadSkyBox(sky, file.data(), static_cast<DWORD>(file.size()));
}

void LoadSkyBoxTextures(SkyBox* sky, MemoryArchive* archive) {
  for (int set = 0; set < sky->setCount; ++set) {
    // The whole path is the texture's name; the folder is empty.
    for (TextureRef& face : sky->sets[set].faces) face = LoadArchiveTexture(archive, "", face.path);
  }
}

void DrawSkyBox(SkyBox* sky, IDirect3DDevice8* device, int set) {
  if (set < 0 || set >= sky->setCount || sky->vertexBuffer < 0) return;
  D3DMATRIX view;
  device->GetTransform(D3DTS_VIEW, &view);
  D3DMATRIX centred = view;
  // The fourth row holds the translation; clearing it keeps the camera's rotation.
  centred._41 = centred._42 = centred._43 = 0;
  centred._44 = 1;
  device->SetTransform(D3DTS_VIEW, &centred);
  BindVertexBuffer(0, sky->vertexBuffer);
  for (int k = 0; k < kSkyBoxFaces; ++k) {
    BindTexture(0, sky->sets[set].faces[k]);
    // Face k starts at vertex 6 * k, so the top (k = 4) begins at 24.
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 6 * k, 2);
  }
  // Without this, later draws would also ignore the camera's position.
  device->SetTransform(D3DTS_VIEW, &view);
}
