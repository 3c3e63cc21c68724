// Waterfall spray: the initial particles of the load sequence, the slot limit and the vertices
// written for the shader.
#include "scene/waterfall_spray.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <vector>

namespace {

// The 200 particles the scene load spawns, with its order of random draws.
void SpawnInitialSpray(WaterfallSpray* spray) {
  for (int i = 0; i < 200; ++i) {
    float r1 = RandUnit(), r2 = RandUnit(), r3 = RandUnit(), r4 = RandUnit();
    SpawnParticle(spray, {{33, 28, 5 * r4 - 7}, 33, 255 * r1, 29, 1.5f, 2.5f + 0.5f * r2,
                          {0.55f, -(0.35f * r3 + 0.3f), 0, 0}});
  }
}

TEST(WaterfallSpray, InitialParticlesRepeatWithTheSeed) {
  auto a = std::make_unique<WaterfallSpray>(), b = std::make_unique<WaterfallSpray>();
  SeedRandom(7);
  SpawnInitialSpray(a.get());
  SeedRandom(7);
  SpawnInitialSpray(b.get());
  EXPECT_EQ(a->activeCount, 200);
  for (int i = 0; i < 200; ++i) {
    const SprayParticle& p = a->particles[i];
    ASSERT_TRUE(p.active);
    EXPECT_EQ(p.position.x, 33);
    EXPECT_EQ(p.position.y, 28);
    EXPECT_GE(p.position.z, -7);
    EXPECT_LE(p.position.z, -2);
    EXPECT_EQ(p.position.z, b->particles[i].position.z);
    EXPECT_EQ(p.endSize, b->particles[i].endSize);
  }
  EXPECT_FALSE(a->particles[200].active);
}

TEST(WaterfallSpray, SpawnBeyondAllSlotsIsIgnored) {
  auto spray = std::make_unique<WaterfallSpray>();
  for (int i = 0; i < kMaxSprayParticles + 3; ++i) SpawnParticle(spray.get(), {{float(i), 0, 0}, 33, 1, 29, 1, 2, {}});
  EXPECT_EQ(spray->activeCount, kMaxSprayParticles);
  EXPECT_EQ(spray->particles[kMaxSprayParticles - 1].position.x, kMaxSprayParticles - 1);
  // A freed slot is the first one taken again.
  spray->particles[5].active = 0;
  SpawnParticle(spray.get(), {{-1, 0, 0}, 33, 1, 29, 1, 2, {}});
  EXPECT_EQ(spray->particles[5].position.x, -1);
}

TEST(WaterfallSpray, VerticesCarryEmitterSizeAndPhase) {
  auto spray = std::make_unique<WaterfallSpray>();
  CreateSpray(spray.get(), nullptr, nullptr);
  SeedRandom(3);
  SpawnInitialSpray(spray.get());
  std::vector<SceneVertex2> v(kMaxSprayParticles * kSprayVerticesPerParticle);
  ASSERT_EQ(WriteSprayVertices(spray.get(), v.data()), 200);
  for (int k = 0; k < 200; ++k) {
    const SceneVertex2* quad = &v[6 * k];
    for (int j = 0; j < 6; ++j) {
      EXPECT_EQ(quad[j].x, spray->quad[j].x);
      EXPECT_EQ(quad[j].u0, spray->quad[j].u);
      EXPECT_EQ(quad[j].nz, spray->particles[k].position.z);  // emitter in the normal slot
      EXPECT_EQ(quad[j].colour, 0x2DFFFFFFu);                  // whatever the maximum alpha
      EXPECT_EQ(quad[j].u1, 1.5f);                             // age 0: the start size
      EXPECT_EQ(quad[j].v1, quad[0].v1);                       // one phase per particle
    }
    EXPECT_GE(quad[0].v1, 0);
    EXPECT_LE(quad[0].v1, 50);
  }
}

}  // namespace
