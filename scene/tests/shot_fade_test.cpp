// Shot fade: the gating timer's 2-unit hold and its random period, and the 8.5-unit fade-out.
#include "scene/shot_fade.h"

#include "scene/scene_math.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

ShotFade LoadedFade() {
  ShotFade fade;
  fade.ok = true;
  fade.fadeIn = false;
  fade.rate = 30;
  fade.alpha = 255;
  return fade;
}

TEST(ShotFade, FadesOutOverEightAndAHalfUnits) {
  ShotFade fade = LoadedFade();
  for (int i = 0; i < 8; ++i) UpdateFade(&fade, 1);
  EXPECT_FLOAT_EQ(fade.alpha, 15);
  UpdateFade(&fade, 0.5f);
  EXPECT_FLOAT_EQ(fade.alpha, 0);
  UpdateFade(&fade, 3);
  EXPECT_FLOAT_EQ(fade.alpha, 0);  // floored

  fade.fadeIn = true;
  UpdateFade(&fade, 100);
  EXPECT_FLOAT_EQ(fade.alpha, 255);  // capped
  RestartFade(&fade);
  EXPECT_FLOAT_EQ(fade.alpha, 0);
  fade.fadeIn = false;
  RestartFade(&fade);
  EXPECT_FLOAT_EQ(fade.alpha, 255);

  ShotFade broken = LoadedFade();
  broken.ok = false;  // no render target: nothing to fade
  UpdateFade(&broken, 1);
  EXPECT_FLOAT_EQ(broken.alpha, 255);
}

TEST(ShotFade, GateHoldsTheFadeForTwoUnitsAfterEachReset) {
  SeedRandom(11);
  ShotFade fade = LoadedFade();
  float timer = 0, limit = 2;
  GateFade(&fade, &timer, &limit, 1);  // timer 1: held
  GateFade(&fade, &timer, &limit, 1);  // timer 2: still held (not above 2)
  EXPECT_FLOAT_EQ(fade.alpha, 255);
  GateFade(&fade, &timer, &limit, 1);  // timer 3 > limit 2: reset, new period 30..40, held
  EXPECT_EQ(timer, 0);
  EXPECT_GE(limit, 30);
  EXPECT_LE(limit, 40);
  EXPECT_FLOAT_EQ(fade.alpha, 255);
  GateFade(&fade, &timer, &limit, 2.5f);  // timer 2.5: the fade runs with this frame's dt
  EXPECT_FLOAT_EQ(fade.alpha, 255 - 75);

  // A running fade caught by a reset holds its alpha for the next 2 units.
  timer = limit - 0.5f;
  float held = fade.alpha;
  GateFade(&fade, &timer, &limit, 1);
  GateFade(&fade, &timer, &limit, 1);
  GateFade(&fade, &timer, &limit, 1);
  EXPECT_FLOAT_EQ(fade.alpha, held);
}

}  // namespace
