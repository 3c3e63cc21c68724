// The configuration dialog of the real program on a private X server: it appears with its
// caption and every control of the template, a click on a check box and on OK through the X
// test extension reach the registry file, and a screenshot of it is kept for a person to see.
#include "tests/shell/e2e_harness.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include "tests/support/scratch_folder.h"

namespace {

constexpr const char* kCaption = "3D Brennmoor Screensaver Configuration";
constexpr int kStartMs = 60000;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes the pixels as a binary PPM, which any image viewer opens.
void WritePpm(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (uint32_t p : pixels) {
    const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
    out.write(rgb, 3);
  }
}

// The server queues the pointer's move before the click, and the dialog handles them in order.
void ClickInside(e2e::Display& display, const XWindowAttributes& window, const e2e::ControlBox& box) {
  display.MovePointer(window.x + box.x + 6, window.y + box.y + box.height / 2);
  display.Click(1);
}

TEST(ConfigDialogEndToEnd, CheckBoxAndOkReachTheRegistryFile) {
  e2e::Display display;
  const std::string layoutPath = ScratchPath("config_dialog_layout.txt");
  unlink(layoutPath.c_str());
  e2e::Program program({"/c"}, "", {"BRENNMOOR_DIALOG_LAYOUT_FILE=" + layoutPath});

  const std::vector<Window> windows = display.WaitForWindows(kCaption, 1, kStartMs);
  ASSERT_EQ(windows.size(), 1u);
  const std::map<int, e2e::ControlBox> layout = e2e::ReadDialogLayout(layoutPath, 10000);
  for (int id : {1117, 1011, 1012, 1118, 1023, 1020, 1021, 1022, 1119, 1106, 1046, 1122, 1047, 1112, 1123, 1044,
                 1043, 1110, 1111, 1045, 1120, 1124, 1061, 1062, 1063, 1, 2}) {
    EXPECT_EQ(layout.count(id), 1u) << "control " << id;
  }
  ASSERT_EQ(layout.count(1044), 1u);
  ASSERT_EQ(layout.count(1), 1u);
  // The button row sits below the "products" group, lifted into the gap under it.
  EXPECT_GT(layout.at(1).y, layout.at(1120).y + layout.at(1120).height);
  EXPECT_LT(layout.at(1).x, layout.at(2).x);

  // A light dialog, not a black hole, once it has painted itself.
  const XWindowAttributes window = display.Attributes(windows[0]);
  std::vector<uint32_t> pixels;
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        pixels = display.Capture(windows[0], 0, 0, window.width, window.height);
        return e2e::CountBright(pixels, 200) > window.width * window.height / 4;
      },
      kStartMs));
  WritePpm(std::string(BRENNMOOR_BINARY_DIR) + "/tests/config_dialog.ppm", pixels, window.width, window.height);

  // The check box shows its new state before OK is clicked, as a user would see it.
  const e2e::ControlBox& showFps = layout.at(1044);
  const std::vector<uint32_t> unchecked = display.Capture(windows[0], showFps.x, showFps.y, 20, showFps.height);
  ClickInside(display, window, showFps);
  EXPECT_TRUE(e2e::WaitForChange(display, windows[0], showFps.x, showFps.y, 20, showFps.height, unchecked, kStartMs));
  ClickInside(display, window, layout.at(1));  // OK
  EXPECT_EQ(program.WaitForExit(15000), 0);
  EXPECT_NE(ReadFile(program.registryPath()).find("\"ShowFPS\"=dword:00000002"), std::string::npos);
}

}  // namespace

namespace {

// A quit signal while the About box is open over the dialog ends both as Cancel would: the
// program leaves through its own exit path and stores nothing.
TEST(ConfigDialogEndToEnd, QuitSignalInTheAboutBoxEndsTheProgramWithoutSaving) {
  e2e::Display display;
  const std::string layoutPath = ScratchPath("about_layout.txt");
  e2e::Program program({"/c"}, "", {"BRENNMOOR_DIALOG_LAYOUT_FILE=" + layoutPath});
  const std::vector<Window> windows = display.WaitForWindows(kCaption, 1, kStartMs);
  ASSERT_EQ(windows.size(), 1u);
  const std::map<int, e2e::ControlBox> layout = e2e::ReadDialogLayout(layoutPath, 10000);
  ASSERT_EQ(layout.count(1062), 1u);
  const std::string before = ReadFile(program.registryPath());
  ClickInside(display, display.Attributes(windows[0]), layout.at(1062));  // About...
  ASSERT_EQ(display.WaitForWindows("About", 1, kStartMs).size(), 1u);
  kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.WaitForExit(15000), 0);
  EXPECT_EQ(ReadFile(program.registryPath()), before);
}

}  // namespace
