// What the scene objects hand the device when they draw: the passes and states of the models,
// the trees' one-time fill and shared constants, and that a missing shader or buffer means no
// draw call at all while the states the frame relies on are still left as promised.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "scene/billboards.h"
#include "scene/grass.h"
#include "scene/model.h"
#include "scene/river.h"
#include "scene/terrain.h"
#include "scene/tests/emd_writer.h"
#include "scene/tests/recording_device.h"
#include "scene/tests/test_device.h"
#include "scene/waterfall_spray.h"

namespace {

// The tests draw scene objects on a shared recording device and then check two things: the
// recorded draw calls with the states in force at each of them, and the states left behind for
// whatever draws next. FreshDevice clears that one device, so states a test wants in place must be
// set after calling it. The helpers build hand-made frusta and small objects, and shader handles
// are plain numbers, where 0 stands for a shader that could not be created.
RecordingDevice& FreshDevice() {
  TestDevice().Reset();
  return TestDevice();
}

// A frustum that keeps everything: every plane passes every point.
Frustum Everything() {
  Frustum f;
  // The plane equation gives 0 * x + 0 * y + 0 * z + 1 = 1 for any point, which is on the inner
  // side.
  for (Plane& p : f.planes) p = {0, 0, 0, 1};
  return f;
}

// Only points with x >= 100 are inside.
Frustum FarRight() {
  Frustum f = Everything();
  // The distance is x - 100: a point at x = 99 gives -1 and is outside.
  f.planes[kPlaneLeft] = {1, 0, 0, -100};
  return f;
}

// An opaque mesh (material 0, JPEG) and an alpha-tested one (material 1, TGA).
std::unique_ptr<Model> TwoPassModel(int32_t uFlag = 1, int32_t vFlag = 1) {
  EmdFile f;
  f.materials = {EmdMaterial{"bark.jpg", uFlag, vFlag}, EmdMaterial{"leaf.tga", 0, 0}};
  EmdMesh leaves = TwoFaceMesh();
  leaves.material = 1;
  f.meshes = {TwoFaceMesh(), leaves};
  auto model = std::make_unique<Model>();
  ByteWriter w = f.Write();
  EXPECT_EQ(LoadModel(model.get(), w.data(), w.size()), S_OK);
  return model;
}

TEST(DrawStates, ModelDrawsOpaqueThenAlphaPass) {
  auto model = TwoPassModel();
  model->alphaRef = 120;
  RecordingDevice& device = FreshDevice();
  // Set by hand so that the lookup for the opaque draw finds a value even if that pass does not
  // set the state itself; at() throws on a missing entry.
  device.states[D3DRS_ALPHABLENDENABLE] = FALSE;
  D3DMATERIAL8 kept = {};
  // The 3 only marks the caller's material, so that it can be recognised after the draw.
  kept.Power = 3;
  device.material = kept;
  DrawModel(model.get(), &device, Everything());
  ASSERT_EQ(device.draws.size(), 2u);
  const RecordedDraw &opaque = device.draws[0], &alpha = device.draws[1];
  EXPECT_EQ(opaque.type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(opaque.count, 2u);
  EXPECT_EQ(opaque.states.at(D3DRS_ALPHABLENDENABLE), FALSE);
  EXPECT_EQ(alpha.states.at(D3DRS_ALPHABLENDENABLE), TRUE);
  EXPECT_EQ(alpha.states.at(D3DRS_ALPHATESTENABLE), TRUE);
  EXPECT_EQ(alpha.states.at(D3DRS_ALPHAREF), 120u);
  EXPECT_EQ(alpha.states.at(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(alpha.states.at(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(alpha.stageStates.at({0, D3DTSS_ALPHAOP}), DWORD(D3DTOP_SELECTARG1));
  // Left behind: opaque again, wrapping, and the caller's material.
  EXPECT_EQ(device.State(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  EXPECT_EQ(device.State(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
  EXPECT_EQ(device.State(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
  EXPECT_EQ(device.Stage(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG2));
  EXPECT_EQ(device.Stage(0, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(device.Stage(0, D3DTSS_ADDRESSV), DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(device.material.Power, 3);
  EXPECT_EQ(device.transforms.at(D3DTS_WORLD)._11, 1);
}

TEST(DrawStates, ModelAddressFlags) {
  // The two flags work in opposite senses: U mirrors for 0 and wraps for 1 and 2, while V wraps
  // for 0 and mirrors for 1.
  struct Case { int32_t u, v; DWORD addressU, addressV; } cases[] = {
      {1, 1, D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR}, {0, 0, D3DTADDRESS_MIRROR, D3DTADDRESS_WRAP},
      {2, 0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},   {0, 1, D3DTADDRESS_MIRROR, D3DTADDRESS_MIRROR},
  };
  for (const Case& c : cases) {
    auto model = TwoPassModel(c.u, c.v);
    RecordingDevice& device = FreshDevice();
    DrawModel(model.get(), &device, Everything());
    ASSERT_FALSE(device.draws.empty());
    // The modes have to be read from the recorded draw, because DrawModel leaves both axes
    // wrapping when it returns.
    EXPECT_EQ(device.draws[0].stageStates.at({0, D3DTSS_ADDRESSU}), c.addressU) << c.u << c.v;
    EXPECT_EQ(device.draws[0].stageStates.at({0, D3DTSS_ADDRESSV}), c.addressV) << c.u << c.v;
  }
}

TEST(DrawStates, ModelMeshesOutsideTheFrustumAreSkipped) {
  auto model = TwoPassModel();
  RecordingDevice& device = FreshDevice();
  SetModelPosition(model.get(), 0, 0, 0);
  DrawModel(model.get(), &device, FarRight());
  EXPECT_TRUE(device.draws.empty());
  SetModelPosition(model.get(), 100.5f, 0, 0);  // the box's centre; it reaches from 99.5 to 101.5
  // The box straddles the plane at x = 100, with its left edge at -0.5 and its right edge at 1.5
  // from it. Being partly inside is enough to be drawn.
  DrawModel(model.get(), &device, FarRight());
  EXPECT_EQ(device.draws.size(), 2u);
  model->cullEnabled = false;
  SetModelPosition(model.get(), -500, 0, 0);
  DrawModel(model.get(), &device, FarRight());
  // The recorder keeps the earlier draws, so this is 2 + 2: without culling, both meshes are drawn
  // even at x = -500.
  EXPECT_EQ(device.draws.size(), 4u);
}

std::unique_ptr<BillboardForest> Forest() {
  auto forest = std::make_unique<BillboardForest>();
  BuildBillboardQuad(forest.get());
  forest->records[0] = {0, 1, 2, 3, 1};
  forest->records[1] = {7, 4, 5, 6, 2};
  forest->records[2] = {0, 7, 8, 9, 1};
  forest->recordCount = 3;
  // All types get a buffer, also those without a tree, so a type that is not drawn is skipped for
  // its lack of quads and not for a missing buffer.
  for (int o = 0; o < kTreeTypes; ++o) {
    CreateVertexBuffer(forest->types[o].buffer, kSceneVertex2Fvf, kTreeTypeVertices);
  }
  forest->shader = 77;
  return forest;
}

TEST(DrawStates, BillboardsFillOnceAndDrawTypesWithQuads) {
  auto forest = Forest();
  RecordingDevice& device = FreshDevice();
  D3DMATRIX view = {};
  view._11 = view._22 = view._33 = view._44 = 1;
  // Direct3D multiplies row vectors, so the translation sits in the fourth row. Transposing for
  // the shader moves it to the last component of each register, which is why 5 is expected in
  // constants[4][3].
  view._41 = 5, view._42 = 6, view._43 = 7;
  device.transforms[D3DTS_VIEW] = view;
  DrawBillboards(forest.get(), &device, 2.5f);
  ASSERT_EQ(device.draws.size(), 2u);
  EXPECT_EQ(device.draws[0].count, 4u);  // type 0: two quads
  EXPECT_EQ(device.draws[1].count, 2u);  // type 7
  EXPECT_EQ(device.draws[0].shader, 77u);
  EXPECT_EQ(device.draws[0].states.at(D3DRS_ALPHAREF), 48u);
  EXPECT_EQ(device.draws[0].states.at(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  EXPECT_EQ(device.textureCalls.size(), 2u);  // types without quads never bind their texture
  // The shared constants stay for the river and the spray; c1 holds the plain shader time.
  EXPECT_EQ(device.constants[1][0], 2.5f);
  EXPECT_EQ(device.constants[0][3], 2);
  EXPECT_EQ(device.constants[29][0], 0);  // view translation removed
  EXPECT_EQ(device.constants[29][3], 1);
  EXPECT_EQ(device.constants[4][3], 5);   // transpose(view * projection): translation in column 4
  EXPECT_EQ(forest->drawCalls, 1);

  // Later calls draw the same buffers without touching them or the random sequence.
  SeedRandom(9);
  // The first number after seed 9. If one of the twelve draws below took a random number, the
  // check after them would see a later one.
  int expected = Random();
  SeedRandom(9);
  for (int i = 0; i < 12; ++i) DrawBillboards(forest.get(), &device, 1);
  EXPECT_EQ(Random(), expected);
  // The counter stops at 10 although 13 calls were made, while drawing goes on: 2 + 12 * 2 = 26
  // draws.
  EXPECT_EQ(forest->drawCalls, 10);
  EXPECT_EQ(device.draws.size(), 26u);
}

TEST(DrawStates, BillboardsWithoutShaderDrawNothing) {
  auto forest = Forest();
  forest->shader = 0;
  RecordingDevice& device = FreshDevice();
  DrawBillboards(forest.get(), &device, 1);
  EXPECT_TRUE(device.draws.empty());
  EXPECT_EQ(forest->types[0].triangleCount, 4);  // filled all the same
  // The shader time is uploaded even when no tree can be drawn, since the river and the spray read
  // the same constants.
  EXPECT_EQ(device.constants[1][0], 1);
}

TEST(DrawStates, RiverStripsAndTheStatesLeftBehind) {
  auto river = std::make_unique<River>();
  river->stripCount = 2;
  for (int s = 0; s < 2; ++s) {
    RiverStrip& strip = river->strips[s];
    strip.pointCount = 4;
    strip.textureLength = 10;
    for (int i = 0; i < 4; ++i) strip.points[i] = {3.0f * i, 0, 5.0f * s, 1};
  }
  river->rebuildFrames = 2;
  river->UpdateRiver(0);
  // Without a shader nothing may be drawn, yet the constant and the states below must come out the
  // same in both rounds, because later drawing relies on them.
  for (DWORD shader : {0u, 55u}) {
    river->shader = shader;
    RecordingDevice& device = FreshDevice();
    river->RenderRiver(&device);
    ASSERT_EQ(device.draws.size(), shader != 0 ? 2u : 0u);
    if (shader != 0) {
      EXPECT_EQ(device.draws[0].type, D3DPT_TRIANGLESTRIP);
      // A strip of n vertices makes n - 2 triangles, so 108 triangles take 110 vertices.
      EXPECT_EQ(device.draws[0].count, 108u);
      EXPECT_EQ(device.draws[0].shader, 55u);
      EXPECT_EQ(device.draws[0].states.at(D3DRS_ZWRITEENABLE), DWORD(FALSE));
      EXPECT_EQ(device.draws[0].states.at(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
    }
    EXPECT_EQ(device.constants[20][3], -0.001388f);
    // Direct3D 8 takes a shader handle or a vertex format code through the same call. Finding the
    // format here means that fixed-function processing is back on.
    EXPECT_EQ(device.shader, kSceneVertexFvf);
    EXPECT_EQ(device.State(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(device.State(D3DRS_AMBIENT), 0xFF191919u);
    EXPECT_TRUE(device.lights[0]);
    EXPECT_EQ(device.State(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(device.State(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
    EXPECT_EQ(device.State(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(device.State(D3DRS_ZWRITEENABLE), DWORD(TRUE));
  }
}

TEST(DrawStates, SprayNeedsItsBufferAndShader) {
  // Round 0 has a shader but no buffer, round 1 a buffer but no shader, and round 2 has both, so
  // each requirement is tested alone.
  for (int setup = 0; setup < 3; ++setup) {
    auto spray = std::make_unique<WaterfallSpray>();
    RecordingDevice& device = FreshDevice();
    device.refuseBuffers = setup == 0;
    CreateSpray(spray.get(), &device, nullptr);
    // Must follow CreateSpray, so that the handle chosen here is the one DrawSpray finds.
    spray->shader = setup == 1 ? 0 : 66;
    for (int i = 0; i < 200; ++i) SpawnParticle(spray.get(), {{33, 28, -5}, 33, 100, 29, 1.5f, 2.7f, {}});
    DrawSpray(spray.get(), &device);
    EXPECT_EQ(device.draws.size(), setup == 2 ? 1u : 0u) << setup;
    EXPECT_EQ(device.State(D3DRS_ZWRITEENABLE), DWORD(TRUE));
    EXPECT_EQ(device.State(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    if (setup == 2) {
      // Two triangles for each of the 200 particles.
      EXPECT_EQ(device.draws[0].count, 400u);
      EXPECT_EQ(device.draws[0].states.at(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
      EXPECT_EQ(device.State(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
      // The buffer is filled on the first draw only.
      auto* v = reinterpret_cast<SceneVertex2*>(device.buffers.back()->bytes.data());
      float phase = v[0].v1;
      // A phase is never negative, as checked below, so the -1 survives the second draw only if
      // the buffer is not written again.
      v[0].v1 = -1;
      DrawSpray(spray.get(), &device);
      EXPECT_EQ(v[0].v1, -1);
      EXPECT_GE(phase, 0);
    }
    if (spray->buffer != nullptr) spray->buffer->Release();  // the program keeps it for its whole run
  }
}

TEST(DrawStates, GrassSectionsWithBuffersAndInView) {
  auto terrain = std::make_unique<Terrain>();
  terrain->nx = terrain->nz = 2;
  terrain->sizeX = terrain->sizeZ = 100;
  terrain->cellX = 0;  // every tuft on its patch centre
  terrain->cellZ = 100;
  // The corners are stored row by row: x alternates between -50 and 50, and z falls from 50 in the
  // first row to -50 in the second.
  for (int i = 0; i < 4; ++i) terrain->points[i] = {1, -50 + 100.0f * (i % 2), 1, 50 - 100.0f * (i / 2), 255};
  auto grass = std::make_unique<GrassField>();
  grass->patches[0] = {-40, 0, -40, 10};   // section 0
  grass->patches[1] = {40, 0, 40, 10};     // section 15
  grass->patchCount = 2;

  RecordingDevice& device = FreshDevice();
  device.refuseBuffers = true;
  CreateGrass(grass.get(), &device, nullptr, *terrain, true);
  EXPECT_EQ(grass->sections[0].buffer, nullptr);
  // The tufts are placed even though the buffer was refused; only the drawing has to do without
  // the section.
  EXPECT_EQ(grass->sections[0].tufts.size(), 11u);

  device.refuseBuffers = false;
  // Creating again on the same field must start over: the size checked below is that of 11 tufts,
  // not 22.
  CreateGrass(grass.get(), &device, nullptr, *terrain, true);
  ASSERT_NE(grass->sections[0].buffer, nullptr);
  // Two sections hold patches and create their buffers in order, so the last but one belongs to
  // section 0. Each tuft takes 12 vertices.
  EXPECT_EQ(device.buffers[device.buffers.size() - 2]->bytes.size(), 11u * 12 * sizeof(GrassVertex));
  grass->shader = 0;
  DrawGrass(grass.get(), &device, 1, Everything());
  EXPECT_TRUE(device.draws.empty());
  grass->shader = 9;
  // Both patches are centred well short of x = 100, so both sections are culled although shader
  // and buffers are there.
  DrawGrass(grass.get(), &device, 1, FarRight());
  EXPECT_TRUE(device.draws.empty());
  DrawGrass(grass.get(), &device, 1, Everything());
  ASSERT_EQ(device.draws.size(), 2u);
  // 11 tufts of 12 vertices are 132 vertices, or 44 triangles.
  EXPECT_EQ(device.draws[0].count, 44u);
  EXPECT_EQ(device.draws[0].states.at(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
  EXPECT_EQ(device.draws[0].states.at(D3DRS_ALPHAREF), 100u);
  EXPECT_EQ(device.State(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
  EXPECT_EQ(device.constants[1][0], 1);
  EXPECT_EQ(device.constants[8][0], -0.16161616f);
  EXPECT_EQ(device.constants[4][0], 0.25f);  // grass space scaled back to world units
  for (GrassSection& s : grass->sections) {
    // The section holds a counted reference that the test has to give back; clearing the pointer
    // keeps the released buffer from being used again.
    if (s.buffer != nullptr) s.buffer->Release();
    s.buffer = nullptr;
  }
}

}  // namespace
