// The adapter table and the device choice over adapters written down in the test.
#include "shell/device_enumeration.h"

#include <gtest/gtest.h>

#include "fake_direct3d.h"
#include "shell/saver_shell.h"
#include "win32_message_box.h"

namespace {

// Checks how adapters become table records, and how a chosen mode, depth format and sample count
// become device creation parameters, without a real graphics device. Desktop32And16 supplies the
// shared adapter, and the first fixture hands a FakeDirect3D to a DeviceEnumeration and collects
// message boxes as text. DeviceCreationTest adds a SaverShell whose own devices table is filled
// from the same fake; its tests then change settings or capabilities and read back the recorded
// creation attempts. Enumeration has to come first in both fixtures, because selection and
// creation work on its results. The gamma ramp test needs neither fixture.
FakeAdapter Desktop32And16() {
  FakeAdapter a;
  a.modes = {Mode(1024, 768, D3DFMT_X8R8G8B8, 60), Mode(640, 480, D3DFMT_R5G6B5), Mode(1024, 768, D3DFMT_X8R8G8B8, 85),
             Mode(800, 600, D3DFMT_X8R8G8B8),     Mode(640, 480, D3DFMT_X8R8G8B8), Mode(1024, 768, D3DFMT_R5G6B5),
             Mode(320, 240, D3DFMT_X8R8G8B8),     Mode(1280, 300, D3DFMT_X8R8G8B8)};
  a.usableFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  a.depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32};
  a.multisample = {D3DMULTISAMPLE_4_SAMPLES};
  return a;
}

class DeviceEnumerationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The observer captures this fixture, so TearDown has to remove it before boxes is destroyed.
    win32::SetMessageBoxObserver([this](HWND, const char* text, const char* caption, UINT) {
      boxes.push_back(std::string(caption) + ": " + text);
      return IDOK;
    });
    enumeration.d3d = &fake;
  }
  void TearDown() override { win32::SetMessageBoxObserver({}); }

  FakeDirect3D fake;
  DeviceEnumeration enumeration;
  std::vector<std::string> boxes;
};

// Eight listed modes shrink to five: 640 x 480 and 1024 x 768 in both 16 and 32 bits, plus 800 x
// 600 in 32 bits.
TEST_F(DeviceEnumerationTest, KeepsDistinctLargeModesSortedBySize) {
  fake.adapters = {Desktop32And16()};
  ASSERT_EQ(enumeration.EnumerateDevices(), 0);
  ASSERT_EQ(enumeration.adapterCount, 1);
  const AdapterInfo& a = enumeration.adapters[0];
  // 320 x 240 and 1280 x 300 are too small; the 85 Hz twin of 1024 x 768 x 32 counts once.
  ASSERT_EQ(a.modeCount, 5);
  // Neighbours may have equal sizes, as the two depths of 640 x 480 do, so the heights are
  // compared with <= and not <.
  for (int i = 1; i < a.modeCount; ++i) {
    EXPECT_TRUE(a.modes[i - 1].width < a.modes[i].width ||
                (a.modes[i - 1].width == a.modes[i].width && a.modes[i - 1].height <= a.modes[i].height));
  }
  EXPECT_EQ(a.modes[0].width, 640u);
  EXPECT_EQ(a.depthFormat, D3DFMT_D32);
  EXPECT_STREQ(a.deviceTypeName, "HAL");
  EXPECT_TRUE(a.multisampleSupported[3]);  // index 3 = 4 samples
  EXPECT_FALSE(a.multisampleSupported[1]);
  // Enumeration alone leaves a complete choice: the first sorted mode without multisampling,
  // before any SelectDisplayMode call.
  EXPECT_EQ(enumeration.choice.width, 640);
  EXPECT_EQ(enumeration.choice.multisampleType, D3DMULTISAMPLE_NONE);
}

// Of three adapters only the middle one survives, and it lands in record 0. A table index is
// therefore not the Direct3D adapter number: here record 0 describes adapter 1. The D16-only depth
// set is what identifies the survivor. The 640 x 399 mode shows that a sufficient width does not
// save a mode that is too low.
TEST_F(DeviceEnumerationTest, AdapterWithoutLargeModesGivesItsRecordToTheNext) {
  FakeAdapter small;
  small.modes = {Mode(320, 240, D3DFMT_X8R8G8B8), Mode(640, 399, D3DFMT_X8R8G8B8)};
  small.usableFormats = {D3DFMT_X8R8G8B8};
  FakeAdapter depth16 = Desktop32And16();
  depth16.depthFormats = {D3DFMT_D16};
  FakeAdapter unusable = Desktop32And16();
  unusable.usableFormats = {};
  fake.adapters = {small, depth16, unusable};
  ASSERT_EQ(enumeration.EnumerateDevices(), 0);
  EXPECT_EQ(enumeration.adapterCount, 1);
  EXPECT_EQ(enumeration.adapters[0].depthFormat, D3DFMT_D16);
  EXPECT_EQ(enumeration.adapters[0].modeCount, 5);
}

// The last case has no supported depth format at all; enumeration still succeeds and the choice
// falls back to D16.
TEST_F(DeviceEnumerationTest, DepthChoicePrefersThirtyTwoThenTwentyFour) {
  struct Case {
    std::set<D3DFORMAT> supported;
    D3DFORMAT chosen;
  } cases[] = {{{D3DFMT_D24X8, D3DFMT_D32}, D3DFMT_D32}, {{D3DFMT_D16, D3DFMT_D24X8}, D3DFMT_D24X8},
               {{D3DFMT_D16}, D3DFMT_D16}, {{}, D3DFMT_D16}};
  for (const Case& c : cases) {
    // Each case gets its own fake and table, so a depth format chosen for one case cannot carry
    // over into the next.
    FakeDirect3D d3d;
    d3d.adapters = {Desktop32And16()};
    d3d.adapters[0].depthFormats = c.supported;
    DeviceEnumeration e;
    e.d3d = &d3d;
    ASSERT_EQ(e.EnumerateDevices(), 0);
    EXPECT_EQ(e.choice.depthFormat, c.chosen);
  }
}

TEST_F(DeviceEnumerationTest, NoUsableAdapterIsReportedAndReleasesDirect3D) {
  FakeAdapter small;
  small.modes = {Mode(320, 240, D3DFMT_X8R8G8B8)};
  small.usableFormats = {D3DFMT_X8R8G8B8};
  fake.adapters = {small};
  EXPECT_EQ(enumeration.EnumerateDevices(), static_cast<HRESULT>(0x82000003));
  // The fake starts with one reference, so a count of 0 below means exactly one Release, and the
  // cleared pointer keeps later code from using the released object.
  EXPECT_EQ(enumeration.d3d, nullptr);
  EXPECT_EQ(fake.references, 0u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error!: Could not find any compatible Direct3D\ndevices.");
}

// The rows share one table and run in order, because the rejected requests are judged by what the
// previous row left. Row 2 sets 1024 x 768 x 16 without multisampling; row 3 asks for 1280 x 1024
// and must still find that mode.
TEST_F(DeviceEnumerationTest, SelectionMatchesSizeBitsAndSamplesOrKeepsWhatItHad) {
  fake.adapters = {Desktop32And16()};
  ASSERT_EQ(enumeration.EnumerateDevices(), 0);
  struct Case {
    int width, height, bits, samples;
    int chosenWidth, chosenHeight, chosenBits;
    D3DMULTISAMPLE_TYPE chosenSamples;
  } cases[] = {
      {1024, 768, 32, 4, 1024, 768, 32, D3DMULTISAMPLE_4_SAMPLES},
      {1024, 768, 16, 0, 1024, 768, 16, D3DMULTISAMPLE_NONE},
      // 1 sample has no entry and 2 is unsupported: the type stays; an unknown mode stays too.
      {1280, 1024, 32, 1, 1024, 768, 16, D3DMULTISAMPLE_NONE},
      {800, 600, 32, 2, 800, 600, 32, D3DMULTISAMPLE_NONE},
  };
  for (const Case& c : cases) {
    enumeration.SelectDisplayMode(c.width, c.height, c.bits, c.samples);
    EXPECT_EQ(enumeration.choice.width, c.chosenWidth) << c.width << "x" << c.height;
    EXPECT_EQ(enumeration.choice.height, c.chosenHeight);
    EXPECT_EQ(FormatBitCount(enumeration.choice.format), c.chosenBits);
    EXPECT_EQ(enumeration.choice.multisampleType, c.chosenSamples);
  }
}

// With no earlier selection to keep, the rejected 1280 x 1024 request leaves the initial choice,
// the first entry of the sorted table.
TEST_F(DeviceEnumerationTest, UnknownModeOnAFreshTableRunsInTheSmallestMode) {
  fake.adapters = {Desktop32And16()};
  ASSERT_EQ(enumeration.EnumerateDevices(), 0);
  enumeration.SelectDisplayMode(1280, 1024, 32, 0);
  EXPECT_EQ(enumeration.choice.width, 640);
  EXPECT_EQ(enumeration.choice.height, 480);
}

// ---- Device creation: presentation parameters and the safe mode ----

class DeviceCreationTest : public DeviceEnumerationTest {
 protected:
  // The base SetUp installs the message box observer and must run first. The shell uses its own
  // devices table, not the fixture's enumeration member; both point at the same fake.
  void SetUp() override {
    DeviceEnumerationTest::SetUp();
    fake.adapters = {Desktop32And16()};
    shell.devices.d3d = &fake;
    ASSERT_EQ(shell.devices.EnumerateDevices(), 0);
  }
  SaverShell shell;
};

TEST_F(DeviceCreationTest, BothAttemptsFailingGivesResultTwoAfterTheSafeMode) {
  shell.settings.UseDesktopSettings = 0;
  shell.devices.SelectDisplayMode(1024, 768, 32, 4);
  fake.adapters[0].devCaps = 0x40;
  // SetUp has already filled the table, so changing the fake's devCaps alone would not reach the
  // capabilities stored in this record.
  shell.devices.adapters[0].caps.DevCaps = 0x40;
  EXPECT_EQ(shell.CreateDevice(nullptr), 2);
  ASSERT_EQ(fake.creations.size(), 2u);
  const D3DPRESENT_PARAMETERS& first = fake.creations[0].first;
  EXPECT_EQ(first.BackBufferWidth, 1024u);
  EXPECT_EQ(first.BackBufferHeight, 768u);
  EXPECT_EQ(first.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(first.AutoDepthStencilFormat, D3DFMT_D32);
  EXPECT_EQ(first.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
  EXPECT_FALSE(first.Windowed);
  EXPECT_EQ(first.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(fake.creations[0].second, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));
  // The second attempt drops everything the first one asked for: 640 x 480, 16-bit colour, D16
  // depth, no multisampling and software vertex processing, even though the selected mode was 1024
  // x 768 x 32 with 4 samples.
  const D3DPRESENT_PARAMETERS& safe = fake.creations[1].first;
  EXPECT_EQ(safe.BackBufferWidth, 640u);
  EXPECT_EQ(safe.BackBufferHeight, 480u);
  EXPECT_EQ(safe.BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(safe.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(safe.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(fake.creations[1].second, static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
  EXPECT_EQ(shell.device, nullptr);
}

TEST_F(DeviceCreationTest, DesktopSettingsTakeTheDesktopFormatAndRefuseAnUnreadableDesktop) {
  shell.settings.UseDesktopSettings = 1;
  fake.desktop.Format = D3DFMT_R8G8B8;  // a 24-bit desktop becomes a 16-bit back buffer
  // The same capability value led to hardware processing in the previous test, so only the shader
  // version can explain the software flag expected below.
  shell.devices.adapters[0].caps.DevCaps = 0x40;
  shell.devices.adapters[0].caps.VertexShaderVersion = 0;
  shell.CreateDevice(nullptr);
  ASSERT_FALSE(fake.creations.empty());
  EXPECT_EQ(fake.creations[0].first.BackBufferFormat, D3DFMT_R5G6B5);
  // Shader version below 1.0 forces software vertex processing whatever the caps bit says.
  EXPECT_EQ(fake.creations[0].second, static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));

  // Emptied so that the check below proves result 1 comes back before any creation attempt. Result
  // 2, by contrast, means attempts were made and failed.
  fake.creations.clear();
  fake.desktopReadable = false;
  EXPECT_EQ(shell.CreateDevice(nullptr), 1);
  EXPECT_TRUE(fake.creations.empty());
  shell.settings.UseDesktopSettings = 0;
  EXPECT_EQ(shell.CreateDevice(nullptr), 2);  // ignored without desktop settings
}

// Up to 100 the rows fit a slope of 56 + 2g through zero: 50 gives 156, and 156 * 255 = 39780.
// Above 100 they fit a slope of 256 - 1.5(g - 100) with the top held at 65355: 200 gives 106, and
// 65355 - 106 * 255 = 38325.
TEST(GammaRamp, FollowsTheSettingOnBothSidesOfOneHundred) {
  struct Case {
    int g;
    WORD first, second, last;
  } cases[] = {
      {100, 0, 256, 65280},   // linear
      {50, 0, 156, 39780},    // 156 * i
      {0, 0, 56, 14280},
      {200, 38325, 38431, 65355},  // k = 106; the top stays 65355
      {101, 0, 0, 65355},          // k = 254 (254.5 truncated)
  };
  for (const Case& c : cases) {
    D3DGAMMARAMP ramp;
    FillGammaRamp(c.g, &ramp);
    // For 101 the truncated slope is checked as the last step of the ramp; the first and second
    // values in that row are not compared.
    if (c.g != 101) {
      EXPECT_EQ(ramp.red[0], c.first) << c.g;
      EXPECT_EQ(ramp.red[1], c.second) << c.g;
    } else {
      EXPECT_EQ(ramp.red[255] - ramp.red[254], 254) << c.g;
    }
    EXPECT_EQ(ramp.red[255], c.last) << c.g;
    EXPECT_EQ(ramp.green[128], ramp.red[128]);
    EXPECT_EQ(ramp.blue[77], ramp.red[77]);
  }
}

}  // namespace
