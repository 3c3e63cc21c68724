// Frames of the real scene through brennmoor-capture: sky above ground, a moving camera,
// repeatable output for a seed, and the clock overlay at the bottom right.
#include <gtest/gtest.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool ReadPng(const std::string& path, Picture* p) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  p->width = static_cast<int>(image.width);
  p->height = static_cast<int>(image.height);
  p->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, p->rgb.data(), 0, nullptr) != 0;
}

// Runs the tool into a fresh folder of the test's own.
std::string Capture(const std::string& name, const std::string& args, const std::string& environment = "") {
  const char* tool = getenv("BRENNMOOR_CAPTURE");
  std::string dir = ScratchPath("frames_" + name);
  std::string command = "rm -rf " + dir + " && " + environment + tool + " --size 200x150 --out " + dir + " " + args;
  EXPECT_EQ(system(command.c_str()), 0) << command;
  return dir;
}

Picture Frame(const std::string& dir, int index) {
  char name[32];
  snprintf(name, sizeof name, "/frame_%05d.png", index);
  Picture p;
  EXPECT_TRUE(ReadPng(dir + name, &p)) << dir + name;
  return p;
}

class CaptureFrames : public testing::Test {
 protected:
  void SetUp() override {
    if (getenv("BRENNMOOR_CAPTURE") == nullptr) GTEST_SKIP() << "BRENNMOOR_CAPTURE not set";
  }
};

// Sky-box blue: far bluer than the ground, the rock or the water ever are.
bool IsSky(const unsigned char* c) { return c[2] >= c[0] + 30 && c[2] >= c[1] + 10; }

// One shot may look down into a wood or at the water with no sky in view, so uprightness is
// judged over shots far apart in scene time: drawn upside down, the sky would sit at the bottom.
TEST_F(CaptureFrames, SkyAboveGroundAcrossShots) {
  const int shots = 8;
  std::string dir = Capture("shots", "--frames 8 --step-ms 15000 --seed 7 --start-ms 2000 --set ShowTime=0");
  int skyTop = 0, skyBottom = 0;
  for (int i = 0; i < shots; ++i) {
    Picture p = Frame(dir, i);
    ASSERT_EQ(p.width, 200);
    ASSERT_EQ(p.height, 150);
    // The sky box covers the clear colour everywhere.
    int clearBlue = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const unsigned char* c = p.At(x, y);
        clearBlue += c[0] == 0 && c[1] == 0 && c[2] == 255;
        if (y < p.height / 5) skyTop += IsSky(c);
        if (y >= p.height * 4 / 5) skyBottom += IsSky(c);
      }
    EXPECT_EQ(clearBlue, 0) << "frame " << i;
  }
  EXPECT_GT(skyTop, 200 * 30 / 10);
  EXPECT_GT(skyTop, 4 * skyBottom);
}

TEST_F(CaptureFrames, TheCameraMoves) {
  std::string dir = Capture("flight", "--frames 8 --step-ms 40 --seed 7 --start-ms 2000 --every 7 --set ShowTime=0");
  Picture first = Frame(dir, 0), last = Frame(dir, 7);
  size_t changed = 0;
  for (size_t i = 0; i < first.rgb.size(); ++i) changed += first.rgb[i] != last.rgb[i];
  EXPECT_GT(changed, first.rgb.size() / 20);
}

TEST_F(CaptureFrames, SameSeedSameFramesAndClockAtBottomRight) {
  std::string a = Capture("clock_on", "--frames 1 --seed 3 --set ShowTime=1 --set ShowFPS=0");
  std::string b = Capture("clock_off", "--frames 1 --seed 3 --set ShowTime=0 --set ShowFPS=0");
  std::string c = Capture("clock_on_again", "--frames 1 --seed 3 --set ShowTime=1 --set ShowFPS=0");
  Picture on = Frame(a, 0), off = Frame(b, 0), again = Frame(c, 0);
  EXPECT_EQ(on.rgb, again.rgb);
  int differing = 0, outside = 0;
  for (int y = 0; y < on.height; ++y)
    for (int x = 0; x < on.width; ++x) {
      bool differs = on.At(x, y)[0] != off.At(x, y)[0] || on.At(x, y)[1] != off.At(x, y)[1] ||
                     on.At(x, y)[2] != off.At(x, y)[2];
      differing += differs;
      outside += differs && (x < on.width / 2 || y < on.height * 3 / 4);
    }
  EXPECT_GT(differing, 50);
  EXPECT_EQ(outside, 0);
}

// A device lost at every third Present and reset each time: the frames drawn after a reset are
// the frames an uninterrupted run draws at the same scene time, shot fades included (two fall in
// these frames). A frame whose Present was lost never reached the screen and has no file.
TEST_F(CaptureFrames, FramesAfterEachResetMatchAnUninterruptedRun) {
  const std::string common = " --size 64x48 --frames 1000 --step-ms 40 --seed 7 --set ShowTime=0";
  const std::string steady = Capture("steady", common);
  const std::string lost = Capture("lost", common, "BRENNMOOR_D3D8_LOSE_EVERY=3 ");
  int compared = 0;
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/frame_%05d.png", i);
    Picture b;
    if (!ReadPng(lost + name, &b)) continue;
    ++compared;
    EXPECT_EQ(Frame(steady, i).rgb, b.rgb) << "frame " << i;
  }
  EXPECT_GT(compared, 600);
}

}  // namespace
