// EMD models: the header checks, a parser that stays inside its buffer, vertex merging, the
// alpha pass choice, the box transform and the rotation orders.
#include "scene/model.h"

#include "media/vertex_buffer_pool.h"

#include <gtest/gtest.h>

#include <memory>

#include "scene/tests/emd_writer.h"
#include "scene/tests/test_device.h"

namespace {

// Loads models built in memory and checks what LoadModel and the transform functions leave in the
// Model. Most tests take the two-face mesh, change one thing in it, wrap it with OneMesh and pass
// it through Load, which serialises and parses it. Loading again into the same Model is part of
// what is tested, since several tests reuse one across cases. Vertex contents are read back from
// the pool's buffer bytes, and Apply runs points through the resulting matrices.
EmdFile OneMesh(EmdMesh mesh = TwoFaceMesh()) {
  EmdFile f;
  f.meshes = {mesh};
  return f;
}

HRESULT Load(Model* model, const EmdFile& file) {
  ByteWriter w = file.Write();
  return LoadModel(model, w.data(), w.size());
}

Vec3 Apply(const Matrix4& m, Vec3 p) {
  Vec4 r = TransformPoint(p, m);
  return {r.x, r.y, r.z};
}

TEST(ModelFile, MagicAndVersion) {
  auto model = std::make_unique<Model>();
  EmdFile file = OneMesh();
  EXPECT_EQ(Load(model.get(), file), S_OK);
  EXPECT_EQ(model->meshes.size(), 1u);
  file.version = 511;
  EXPECT_EQ(Load(model.get(), file), E_FAIL);
  // The first load left one mesh, so this shows that a failed load does not keep the previous
  // model.
  EXPECT_TRUE(model->meshes.empty());
  ByteWriter w = OneMesh().Write();
  // The version is still the accepted one here, so only the magic can cause the failure.
  w.bytes[2] = 'x';
  EXPECT_EQ(LoadModel(model.get(), w.data(), w.size()), E_FAIL);
}

TEST(ModelFile, EveryTruncationFails) {
  EmdFile file = OneMesh();
  file.bones = {"root"};
  // Both influence blocks are filled so that the cuts below also fall inside them. There must be
  // four position lists for the four positions, even if three are empty.
  file.meshes[0].positionInfluences = {{{0, 1, 0, 0, 0}}, {}, {}, {}};
  file.meshes[0].normalInfluences = {{{0, 1, 0, 1, 0}}};
  ByteWriter w = file.Write();
  auto model = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(model.get(), w.data(), w.size()), S_OK);
  // The full file has just loaded, so each failure comes from the cut alone. The range stops one
  // byte short of the full size.
  for (uint32_t n = 0; n < w.size(); ++n) {
    ASSERT_EQ(LoadModel(model.get(), w.data(), n), E_FAIL) << n << " bytes";
  }
}

TEST(ModelFile, IndicesOutsideTheirArraysFail) {
  auto model = std::make_unique<Model>();
  // The too-large indices are the first invalid ones: 4 for four positions, 1 for one normal, 5
  // for five uv pairs, 1 for one material. An index equal to the count must already fail.
  struct Case { const char* what; void (*spoil)(EmdFile*); } cases[] = {
      {"position index", [](EmdFile* f) { f->meshes[0].positionFaces[1][2] = 4; }},
      {"negative index", [](EmdFile* f) { f->meshes[0].positionFaces[0][0] = -1; }},
      {"normal index", [](EmdFile* f) { f->meshes[0].normalFaces[0][1] = 1; }},
      {"uv index", [](EmdFile* f) { f->meshes[0].uvFaces[0][0] = 5; }},
      {"material", [](EmdFile* f) { f->meshes[0].material = 1; }},
      {"bone of an influence", [](EmdFile* f) {
         f->bones = {"root"};
         f->meshes[0].positionInfluences = {{{1, 1, 0, 0, 0}}, {}, {}, {}};
       }},
      {"influence lists not one per position", [](EmdFile* f) {
         // The bone and its index are valid here, which leaves the single list for four positions
         // as the only fault in the data.
         f->bones = {"root"};
         f->meshes[0].positionInfluences = {{{0, 1, 0, 0, 0}}};
       }},
  };
  for (const Case& c : cases) {
    EmdFile file = OneMesh();
    c.spoil(&file);
    EXPECT_EQ(Load(model.get(), file), E_FAIL) << c.what;
  }
}

TEST(ModelMerge, SharedCornersMergeUnlessTheirUvDiffers) {
  auto model = std::make_unique<Model>();
  ASSERT_EQ(Load(model.get(), OneMesh()), S_OK);
  const ModelMesh& mesh = model->meshes[0];
  // Two faces have six corners, but corners 0 and 2 of the quad use the same position, normal and
  // uv in both, so four remain.
  EXPECT_EQ(mesh.uniqueVertices.size(), 4u);
  EXPECT_TRUE(mesh.drawable);
  std::vector<BYTE>* vb = PoolVertexBytes(mesh.vertexBuffer);
  ASSERT_NE(vb, nullptr);
  ASSERT_EQ(vb->size(), 4 * sizeof(SceneVertex2));
  const auto* v = reinterpret_cast<const SceneVertex2*>(vb->data());
  EXPECT_EQ(v[2].x, 2);
  EXPECT_EQ(v[2].z, 6);
  EXPECT_EQ(v[2].ny, 1);
  EXPECT_EQ(v[2].u0, 1);
  EXPECT_EQ(v[2].v0, 1);
  EXPECT_EQ(v[2].colour, 0xFFFFFFFFu);

  // The second face's first corner: same position and normal, other coordinates.
  EmdMesh split = TwoFaceMesh();
  // Index 4 is the pair (0.5, 0.5). Vertices are numbered by first use: the first face gives 0 to
  // 2, so the split corner becomes vertex 3 and the total rises to five.
  split.uvFaces[1][0] = 4;
  ASSERT_EQ(Load(model.get(), OneMesh(split)), S_OK);
  EXPECT_EQ(model->meshes[0].uniqueVertices.size(), 5u);
  EXPECT_EQ(model->meshes[0].uniqueVertices[3].positionIndex, 0);
  EXPECT_EQ(model->meshes[0].uniqueVertices[3].u0, 0.5f);
}

TEST(ModelMerge, MoreThan65535UniqueVerticesLeaveTheMeshUndrawn) {
  // 21846 faces: 65538 corners, each a different (position, normal) pair.
  EmdMesh big;
  // Corner numbers are split into remainder and quotient by 32767, which makes each pair unique.
  // The last corner, 65537, gets position 3 and normal 2.
  for (int i = 0; i < 32767; ++i) big.positions.push_back({float(i), 0, 0});
  big.normals = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  for (int f = 0; f < 21846; ++f) {
    std::vector<int32_t> p, n;
    for (int k = 0; k < 3; ++k) {
      int corner = 3 * f + k;
      p.push_back(corner % 32767);
      n.push_back(corner / 32767);
    }
    big.positionFaces.push_back(p);
    big.normalFaces.push_back(n);
  }
  auto model = std::make_unique<Model>();
  ASSERT_EQ(Load(model.get(), OneMesh(big)), S_OK);
  // Too many vertices is not a load error: the file is accepted and only this mesh is left out of
  // drawing.
  EXPECT_FALSE(model->meshes[0].drawable);
  EXPECT_TRUE(model->meshes[0].uniqueVertices.empty());
  // One face fewer fits exactly.
  big.positionFaces.pop_back();
  // Both lists must shrink together because the file stores one face count for them. 21845 faces
  // have 65535 corners.
  big.normalFaces.pop_back();
  ASSERT_EQ(Load(model.get(), OneMesh(big)), S_OK);
  EXPECT_EQ(model->meshes[0].uniqueVertices.size(), 65535u);
  EXPECT_TRUE(model->meshes[0].drawable);
}

TEST(ModelMerge, RefusedBuffersLeaveTheMeshUndrawn) {
  auto model = std::make_unique<Model>();
  TestDevice().refuseBuffers = true;
  HRESULT hr = Load(model.get(), OneMesh());
  // The setting outlasts the load, so it is cleared before the checks and later loads get their
  // buffers again.
  TestDevice().refuseBuffers = false;
  EXPECT_EQ(hr, S_OK);
  EXPECT_FALSE(model->meshes[0].drawable);
}

TEST(ModelMaterials, AlphaMeshesByTextureName) {
  // The extension is matched without regard to case, and a mesh with material -1 is not alpha even
  // though material 0 has an alpha texture.
  struct Case { const char* texture; int32_t material; bool alpha; } cases[] = {
      {"leaf.tga", 0, true}, {"LEAF.TGA", 0, true}, {"x.dds", 0, true}, {"bark.jpg", 0, false},
      {"bark.bmp", 0, false}, {"leaf.tga", -1, false}, {"", 0, false},
  };
  auto model = std::make_unique<Model>();
  for (const Case& c : cases) {
    EmdFile file = OneMesh();
    file.materials[0].texture = c.texture;
    file.meshes[0].material = c.material;
    ASSERT_EQ(Load(model.get(), file), S_OK) << c.texture;
    EXPECT_EQ(model->meshes[0].alpha, c.alpha) << c.texture << " " << c.material;
    EXPECT_EQ(model->hasAlpha, c.alpha);
  }
  // The last case had an empty texture name, so only the folder prefix is left.
  EXPECT_STREQ(model->materials[0].texture.name, "Texture\\");
  // The writer puts no 50 among the material's floats, so this value comes from the loader.
  EXPECT_EQ(model->materials[0].material.Power, 50);
  EXPECT_EQ(model->materials[0].material.Diffuse.g, 0.5f);
}

TEST(ModelTransform, BoxCentreLandsOnThePosition) {
  auto model = std::make_unique<Model>();
  ASSERT_EQ(Load(model.get(), OneMesh()), S_OK);
  EXPECT_EQ(model->boundsMin.y, 0);
  EXPECT_EQ(model->boundsMax.z, 6);
  FitModelHeight(model.get(), 20);  // the box is 4 high
  // 20 / 4 = 5, applied to all three axes. The half sizes 1, 2 and 3 become 5, 10 and 15.
  EXPECT_EQ(model->scale.x, 5);
  EXPECT_EQ(model->scale.z, 5);
  EXPECT_EQ(model->halfExtents.x, 5);
  EXPECT_EQ(model->halfExtents.z, 15);
  SetModelPosition(model.get(), 10, 1, -3);
  ASSERT_TRUE(model->dirty);
  // The setter leaves the model marked dirty, and the matrix is read only after this rebuild.
  RebuildWorld(model.get());
  // (1, 2, 3) is the middle of the box. The top is 2 above it, which scales to 10 and lands at 1 +
  // 10 = 11.
  Vec3 centre = Apply(model->world, {1, 2, 3}), top = Apply(model->world, {1, 4, 3});
  EXPECT_EQ(centre.x, 10);
  EXPECT_EQ(centre.y, 1);
  EXPECT_EQ(centre.z, -3);
  EXPECT_EQ(top.y, 11);
}

TEST(ModelTransform, FlatBoxKeepsItsScale) {
  EmdMesh flat = TwoFaceMesh();
  // With every y at 0 the box has no height to divide by, so the fit must leave the scale at 1.
  for (auto& p : flat.positions) p[1] = 0;
  auto model = std::make_unique<Model>();
  ASSERT_EQ(Load(model.get(), OneMesh(flat)), S_OK);
  FitModelHeight(model.get(), 20);
  EXPECT_EQ(model->scale.y, 1);
}

TEST(ModelTransform, RotationOrders) {
  // Rx(90) * Ry(90) turns x into z; Ry(90) * Rx(90) turns x into y (the left factor first).
  struct Case { int order; Vec3 x, y; } cases[] = {
      {0, {0, 0, 1}, {1, 0, 0}},  // Rx Ry Rz
      {2, {0, 1, 0}, {0, 0, -1}},  // Ry Rx Rz
      {4, {0, 0, 1}, {1, 0, 0}},  // Rz Rx Ry with c = 0
  };
  auto model = std::make_unique<Model>();
  for (const Case& c : cases) {
    // The order has to be set before the angles, because SetModelAngles builds the rotation from
    // it. In order 0, y goes to -z in the x turn and then to x in the y turn.
    model->rotationOrder = c.order;
    SetModelAngles(model.get(), 90, 90, 0);
    Vec3 x = Apply(model->rotation, {1, 0, 0}), y = Apply(model->rotation, {0, 1, 0});
    EXPECT_NEAR(x.x, c.x.x, 1e-6f) << c.order;
    EXPECT_NEAR(x.y, c.x.y, 1e-6f) << c.order;
    EXPECT_NEAR(x.z, c.x.z, 1e-6f) << c.order;
    EXPECT_NEAR(y.x, c.y.x, 1e-6f) << c.order;
    EXPECT_NEAR(y.y, c.y.y, 1e-6f) << c.order;
    EXPECT_NEAR(y.z, c.y.z, 1e-6f) << c.order;
  }
  Matrix4 before = model->rotation;
  model->rotationOrder = 7;
  SetModelAngles(model.get(), 10, 20, 30);
  // An unknown order leaves the matrix unchanged to the bit, while the angles are still stored.
  EXPECT_EQ(memcmp(&before, &model->rotation, sizeof before), 0);
  EXPECT_EQ(model->angles[2], 30);
}

}  // namespace
