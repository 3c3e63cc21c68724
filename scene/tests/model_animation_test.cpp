// Model animation: key brackets at time 0, halfway and at the last key, the short-arc slerp,
// the wrapping clocks, ESA files that end early, and the skinned positions and normals.
#include "scene/model_animation.h"

#include <gtest/gtest.h>
#include <math.h>

#include <memory>

#include "media/vertex_buffer_pool.h"
#include "scene/tests/emd_writer.h"
#include "scene/tests/test_device.h"

namespace {

// One bone moving one position of a two-face mesh; its normal follows the bone's rotation.
std::unique_ptr<Model> SkinnedModel() {
  EmdFile f;
  f.bones = {"spine"};
  EmdMesh m = TwoFaceMesh();
  m.positionInfluences = {{{0, 1, 1, 0, 0}}, {}, {{0, 0.5f, 0, 2, 0}, {0, 0.5f, 0, 4, 0}}, {}};
  m.normalInfluences = {{{0, 1, 0, 0, 1}}};
  f.meshes = {m};
  auto model = std::make_unique<Model>();
  ByteWriter w = f.Write();
  EXPECT_EQ(LoadModel(model.get(), w.data(), w.size()), S_OK);
  return model;
}

struct Key {
  int32_t time;
  float x, y, z;  // position
  Vec4 q;
};

ByteWriter Esa(int32_t duration, int32_t spacing, const std::vector<Key>& keys, int bones = 1) {
  ByteWriter w;
  w.I32(duration).I32(spacing);
  for (int b = 0; b < bones; ++b) {
    w.I32(static_cast<int32_t>(keys.size()));
    for (const Key& k : keys) w.I32(k.time).Floats({k.x, k.y, k.z});
    w.I32(static_cast<int32_t>(keys.size()));
    for (const Key& k : keys) w.I32(k.time).Floats({k.q.x, k.q.y, k.q.z, k.q.w});
  }
  return w;
}

const Vec4 kIdentity = {0, 0, 0, 1};
// A quarter turn about y.
const Vec4 kQuarterY = {0, 0.70710678f, 0, 0.70710678f};

TEST(ModelAnimation, KeysAtZeroHalfwayAndTheEnd) {
  auto model = SkinnedModel();
  // Keys at multiples of the spacing and a last one at the duration, as in the fish's file.
  std::vector<Key> keys;
  for (int i = 0; i <= 26; ++i) keys.push_back({100 * i, float(i), 0, 0, kIdentity});
  keys.push_back({2666, 40, 0, 0, kIdentity});
  ByteWriter esa = Esa(2666, 100, keys);
  ASSERT_EQ(LoadAnimation(model.get(), esa.data(), esa.size()), S_OK);
  struct Case { float time, x; } cases[] = {{0, 0}, {50, 0.5f}, {2633, 26 + 14 * 0.5f}, {2666, 40}, {2700, 0.34f}};
  for (const Case& c : cases) {
    SetAnimationTime(model.get(), c.time);
    PoseModel(model.get(), 0);
    EXPECT_NEAR(model->bones[0].pose.m[3][0], c.x, 1e-4f) << c.time;
  }
  // Clocks outside the loop take the first or the last key.
  for (float odd : {-1e30f, -5.0f, NAN}) {
    SetAnimationTime(model.get(), odd);
    PoseModel(model.get(), 0);
    EXPECT_EQ(model->bones[0].pose.m[3][0], 0) << odd;
  }
  // Posing advances and wraps the pose time by whole durations.
  SetAnimationTime(model.get(), 2600);
  PoseModel(model.get(), 2666 * 3 + 33);
  EXPECT_NEAR(model->animationTime, 2633, 1e-2f);
}

// Key times far apart once overflowed the int32 difference between them.
TEST(ModelAnimation, KeyTimesAtTheInt32ExtremesBracketWithoutOverflow) {
  auto model = SkinnedModel();
  ByteWriter esa = Esa(100, 100, {{40, 0, 0, 0, kIdentity}, {INT32_MIN, 8, 0, 0, kIdentity}, {INT32_MAX, 9, 0, 0, kIdentity}});
  ASSERT_EQ(LoadAnimation(model.get(), esa.data(), esa.size()), S_OK);
  for (float time : {0.f, 50.f, 150.f}) {
    SetAnimationTime(model.get(), time);
    PoseModel(model.get(), 0);
    EXPECT_TRUE(std::isfinite(model->bones[0].pose.m[3][0])) << time;
  }
}

TEST(ModelAnimation, SlerpTakesTheShortArc) {
  Vec4 opposite = {-kQuarterY.x, -kQuarterY.y, -kQuarterY.z, -kQuarterY.w};  // same turn, other sign
  Vec4 half = Slerp(kIdentity, opposite, 0.5f);
  // An eighth turn about y, with w of the start's sign.
  EXPECT_NEAR(half.y, sinf(3.14159265f / 8), 1e-5f);
  EXPECT_NEAR(half.w, cosf(3.14159265f / 8), 1e-5f);
  Vec4 ends = Slerp(kIdentity, kQuarterY, 1);
  EXPECT_NEAR(ends.y, kQuarterY.y, 1e-6f);
  // Nearly equal keys interpolate linearly.
  Vec4 close = {0, 1e-4f, 0, 1};
  Vec4 lerp = Slerp(kIdentity, close, 0.25f);
  EXPECT_FLOAT_EQ(lerp.y, 0.25e-4f);
  EXPECT_FLOAT_EQ(lerp.w, 1);
}

TEST(ModelAnimation, QuaternionMatrixTurnsLikeD3DX) {
  Matrix4 m = QuaternionMatrix(kQuarterY);
  Vec4 x = TransformPoint({1, 0, 0}, m);  // a quarter turn about y (left-handed): +x to -z
  EXPECT_NEAR(x.x, 0, 1e-6f);
  EXPECT_NEAR(x.z, -1, 1e-6f);
  EXPECT_EQ(m.m[3][3], 1);
}

TEST(ModelAnimation, ClockWrapsByWholeDurations) {
  struct Case { float clock, dt, speed, expected; } cases[] = {
      {2600, 1, 1, 34}, {2566, 1, 1, 2666}, {100, 1000, 1, 100000 + 100 - 37 * 2666},
      {0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(AdvanceAnimationClock(c.clock, c.dt, c.speed, 2666), c.expected, 0.05f) << c.clock << "+" << c.dt;
  }
}

TEST(ModelAnimation, ShortOrBrokenFilesStayUnloaded) {
  auto model = SkinnedModel();
  model->bones.push_back(model->bones[0]);  // two bones; the file carries one
  ByteWriter one = Esa(500, 100, {{0, 0, 0, 0, kIdentity}, {500, 1, 0, 0, kIdentity}});
  EXPECT_EQ(LoadAnimation(model.get(), one.data(), one.size()), E_FAIL);
  EXPECT_FALSE(model->animationLoaded);
  ByteWriter two = Esa(500, 100, {{0, 0, 0, 0, kIdentity}}, 2);
  for (uint32_t n = 0; n < two.size(); ++n) {
    EXPECT_EQ(LoadAnimation(model.get(), two.data(), n), E_FAIL) << n;
  }
  ByteWriter noSpacing = Esa(500, 0, {{0, 0, 0, 0, kIdentity}}, 2);
  EXPECT_EQ(LoadAnimation(model.get(), noSpacing.data(), noSpacing.size()), E_FAIL);
  EXPECT_EQ(LoadAnimation(model.get(), two.data(), two.size()), S_OK);
  EXPECT_TRUE(model->animationLoaded);
}

TEST(ModelAnimation, SkinsPositionsAndNormalsIntoTheBuffer) {
  auto model = SkinnedModel();
  ByteWriter esa = Esa(500, 500, {{0, 5, 0, 0, kQuarterY}, {500, 5, 0, 0, kQuarterY}});
  ASSERT_EQ(LoadAnimation(model.get(), esa.data(), esa.size()), S_OK);
  PoseModel(model.get(), 0);
  const ModelMesh& mesh = model->meshes[0];
  // (1, 0, 0) turned a quarter about y and moved by (5, 0, 0).
  EXPECT_NEAR(mesh.skinnedPositions[0].x, 5, 1e-5f);
  EXPECT_NEAR(mesh.skinnedPositions[0].z, -1, 1e-5f);
  // Half of (0, 2, 0) and half of (0, 4, 0), moved: weights add.
  EXPECT_NEAR(mesh.skinnedPositions[2].y, 3, 1e-5f);
  EXPECT_NEAR(mesh.skinnedPositions[2].x, 5, 1e-5f);
  // The normal (0, 0, 1) turned only: to (1, 0, 0).
  EXPECT_NEAR(mesh.skinnedNormals[0].x, 1, 1e-5f);
  EXPECT_NEAR(mesh.skinnedNormals[0].z, 0, 1e-5f);

  const auto* v = reinterpret_cast<const SceneVertex2*>(PoolVertexBytes(mesh.vertexBuffer)->data());
  EXPECT_NEAR(v[0].x, 5, 1e-5f);  // unique vertex 0 is position 0
  EXPECT_NEAR(v[0].nx, 1, 1e-5f);
  // Position 1 has no influences: its zero skinned position leaves the loaded one.
  EXPECT_EQ(v[1].x, 2);
  EXPECT_EQ(v[1].y, 0);
}

}  // namespace
