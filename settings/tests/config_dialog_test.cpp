// The configuration and About dialogs, driven message by message on the headless backend over
// the program's own templates and texts, with a registry file per test.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include <commctrl.h>

#include "settings/about_dialog.h"
#include "settings/config_dialog.h"
#include "settings/default_settings.h"
#include "settings/ui_text_table.h"
#include "shell/saver_shell.h"
#include "win32_dialog.h"
#include "tests/support/scratch_folder.h"

// The program's entry library defines the command line together with main(); the tests keep
// GoogleTest's main and give the shell a command line of their own.
LPSTR WINAPI GetCommandLineA(void) {
  // The function returns a writable pointer that outlives the call, so the text is a static array
  // rather than a literal or a local. It holds a quoted program name and no arguments.
  static char line[] = "\"config_dialog_test\"";
  return line;
}

namespace {

// An application with the one extra setting the landscape has, handled the way it does.
class TestApp : public SaverShell {
 public:
  // The key is opened again here because the common settings are read through a handle of their
  // own, which is closed before that read returns. A missing value leaves useMoreGrass as it was.
  void ReadExtraSettings() override {
    if (HKEY key = OpenSettingsKey(KEY_READ)) {
      ReadRegistryFlag(key, "UseMoreGrass", &useMoreGrass);
      RegCloseKey(key);
    }
  }
  void WriteExtraSettings() override {
    if (HKEY key = OpenSettingsKey(KEY_WRITE)) {
      WriteRegistryFlag(key, "UseMoreGrass", useMoreGrass);
      RegFlushKey(key);
      RegCloseKey(key);
    }
  }
  void ResetExtraSettings() override { useMoreGrass = DefaultUseMoreGrass; }
  void InitExtraConfigControls(HWND dialog) override {
    CheckDlgButton(dialog, kMoreGrassBox, useMoreGrass ? BST_CHECKED : BST_UNCHECKED);
  }
  // The field is flipped first and the box is then set from it, so the two cannot drift apart. The
  // result is 0 for the handled click as well as for other messages.
  int HandleExtraConfigMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && LOWORD(wParam) == kMoreGrassBox) {
      useMoreGrass = !useMoreGrass;
      CheckDlgButton(dialog, kMoreGrassBox, useMoreGrass ? BST_CHECKED : BST_UNCHECKED);
    }
    return 0;
  }

  // Starts on, in agreement with the shipped default.
  uint8_t useMoreGrass = 1;
};

// Modes are appended in call order, and that order gives the indices the list tests use. There is
// no limit check, so callers must stay within the size of the modes array.
void AddMode(AdapterInfo& adapter, unsigned width, unsigned height, D3DFORMAT format) {
  adapter.modes[adapter.modeCount++] = {width, height, format};
}

// Binary mode keeps line ends as they are on disk, so whole files can be compared exactly. A file
// that does not exist reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets up one application with a fake adapter and a registry file named after the running test. A
// test stores settings if it needs them, calls Open, and then works the controls by id. app_ is a
// member so that it outlives the dialog, which changes its settings directly.
class ConfigDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_ = ScratchPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".reg");
    // A file left by an earlier run would supply stored values where the test expects defaults.
    unlink(registry_.c_str());
    setenv("BRENNMOOR_REGISTRY_FILE", registry_.c_str(), 1);
    // Loaded again for each test, because the Visit button test replaces the whole text table with
    // a single entry.
    LoadTextTable();
    // The four modes become list items 0 to 3 in this order. 800 x 600 appears twice with
    // different formats, so a selection has to match the colour depth as well as the size.
    AdapterInfo& adapter = app_.devices.adapters[0];
    AddMode(adapter, 640, 480, D3DFMT_X8R8G8B8);
    AddMode(adapter, 800, 600, D3DFMT_R5G6B5);
    AddMode(adapter, 800, 600, D3DFMT_X8R8G8B8);
    AddMode(adapter, 1024, 768, D3DFMT_A8R8G8B8);
    adapter.multisampleSupported[0] = 1;  // none
    adapter.multisampleSupported[1] = 1;  // 2 samples
    adapter.multisampleSupported[3] = 1;  // 4 samples
    app_.devices.adapterCount = 1;
  }
  void TearDown() override {
    // The dialog goes first, while app_ still exists and the registry variable still points to
    // this test's file.
    if (dialog_ != nullptr) win32::DestroyDialogForTest(dialog_);
    // A driver may capture locals of the test body by reference, and those are gone by now, so it
    // must not stay installed for the next test.
    win32::SetHeadlessDialogDriver(nullptr);
    unsetenv("BRENNMOOR_REGISTRY_FILE");
  }

  void Open() {
    dialog_ = win32::CreateDialogForTest(kConfigDialogTemplate, ConfigDialogProc, 0);
    // A failed assertion here returns from Open only; the test body itself carries on.
    ASSERT_NE(dialog_, nullptr);
  }

  // Must run before Open, since the dialog reads the registry while it is being created. The grass
  // flag is written separately because it is not part of SaverSettings.
  void Store(const SaverSettings& settings, int moreGrass) {
    WriteSettingsToRegistry(settings);
    HKEY key = OpenSettingsKey(KEY_WRITE);
    WriteRegistryFlag(key, "UseMoreGrass", moreGrass);
    RegCloseKey(key);
  }

  // The lookup result is dereferenced unchecked, so the id must belong to a control of the dialog
  // that is open.
  const win32::DialogControl& Control(int id) { return *win32::DialogControlForTest(dialog_, id); }
  bool Checked(int id) { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
  bool Enabled(int id) { return Control(id).enabled; }
  std::string Text(int id) { return Control(id).text; }

  TestApp app_;
  HWND dialog_ = nullptr;
  std::string registry_;
};

// The lift happens the first time in a run, so this test opens the run's first dialog.
TEST_F(ConfigDialogTest, ButtonRowMovesUpOnceAndTheDialogShrinks) {
  Open();
  // 235 dialog units down at 13 pixels per 8 units, lifted by 44 pixels.
  EXPECT_EQ(Control(IDOK).rect.top, 382 - 44);
  EXPECT_EQ(Control(IDCANCEL).rect.top, 382 - 44);
  EXPECT_EQ(Control(kRestoreDefaultsButton).rect.top, 382 - 44);
  RECT rect;
  // The rectangle is in screen coordinates, so the size comes from differences and does not depend
  // on where the dialog stands.
  GetWindowRect(dialog_, &rect);
  EXPECT_EQ(rect.bottom - rect.top, 414 - 44);
  EXPECT_EQ(rect.right - rect.left, 525);
  // Restore Defaults sets the texts again but does not move anything twice.
  win32::ClickDialogControl(dialog_, kRestoreDefaultsButton);
  // A second lift would put the button at 382 - 88 = 294.
  EXPECT_EQ(Control(IDOK).rect.top, 382 - 44);
}

TEST_F(ConfigDialogTest, ControlsShowTheStoredSettings) {
  // Unchanged fields keep their defaults, which is why the exit-on-mouse-move box is expected to
  // be clear further down.
  SaverSettings stored = DefaultSaverSettings;
  stored.ShowFPS = 1;
  stored.ShowTime = 1;
  stored.DigClock_24H = 1;
  stored.Music = 0;
  stored.SFX = 1;
  stored.MusicVolume = 70;
  stored.GammControl = 150;
  stored.UseDesktopSettings = 0;
  stored.Width = 1024;
  stored.Height = 768;
  stored.BitCount = 32;
  stored.FSAA = 4;
  Store(stored, 0);
  Open();

  char caption[128];
  GetWindowTextA(dialog_, caption, sizeof caption);
  EXPECT_STREQ(caption, "3D Brennmoor Screensaver Configuration");
  // Opening the dialog also makes it the application's main window.
  EXPECT_EQ(app_.mainWindow, dialog_);
  EXPECT_TRUE(Checked(kShowFpsBox));
  EXPECT_TRUE(Checked(kShowTimeBox));
  EXPECT_TRUE(Checked(kClock24hRadio));
  EXPECT_FALSE(Checked(kClock12hRadio));
  EXPECT_FALSE(Checked(kMusicBox));
  EXPECT_TRUE(Checked(kEffectsBox));
  EXPECT_FALSE(Checked(kUseDesktopSettingsBox));
  EXPECT_FALSE(Checked(kMoreGrassBox));
  EXPECT_FALSE(Checked(kExitOnMouseMoveBox));
  EXPECT_TRUE(Enabled(kModeList));
  // Music is off but the effects are on, and one of the two is enough to keep the volume slider
  // usable.
  EXPECT_TRUE(Enabled(kVolumeSlider));
  EXPECT_EQ(Control(kVolumeSlider).position, 70);
  EXPECT_EQ(Control(kVolumeSlider).rangeMin, 1);
  EXPECT_EQ(Control(kVolumeSlider).rangeMax, 100);
  EXPECT_EQ(Control(kVolumeSlider).pageSize, 10);
  EXPECT_EQ(Control(kGammaSlider).position, 150);
  EXPECT_EQ(Control(kGammaSlider).rangeMin, 10);
  EXPECT_EQ(Control(kGammaSlider).rangeMax, 200);
  EXPECT_EQ(Text(kGammaLabel), "Gamma Control: 150%");

  const win32::DialogControl& modes = Control(kModeList);
  ASSERT_EQ(modes.items.size(), 4u);
  EXPECT_EQ(modes.items[1].text, "800 x 600 16 bits");
  EXPECT_EQ(modes.items[3].text, "1024 x 768 32 bits");
  // The stored 1024 x 768 at 32 bits matches the last mode added, at index 3; its A8R8G8B8 format
  // counts as 32 bits.
  EXPECT_EQ(modes.selection, 3);
  const win32::DialogControl& samples = Control(kAntialiasingList);
  // Only the supported counts are listed: with slots 0, 1 and 3 set, the three-sample setting of
  // slot 2 is left out.
  ASSERT_EQ(samples.items.size(), 3u);
  EXPECT_EQ(samples.items[0].text, "None");
  EXPECT_EQ(samples.items[1].text, "2 samples");
  EXPECT_EQ(samples.items[2].text, "4 samples");
  // The data of the "4 samples" item is 2, not the sample count, so FSAA = 4 cannot be compared
  // with it directly.
  EXPECT_EQ(samples.items[2].data, 2);
  EXPECT_EQ(samples.selection, 2);

  EXPECT_EQ(Text(kAboutButton), "About...");
  EXPECT_EQ(Text(kShowFpsBox), "Show FPS");
  EXPECT_EQ(Text(IDCANCEL), "Cancel");
}

TEST_F(ConfigDialogTest, SwitchesEnableTheControlsThatDependOnThem) {
  Open();
  ASSERT_TRUE(Checked(kUseDesktopSettingsBox));  // the default
  EXPECT_FALSE(Enabled(kModeList));
  win32::ClickDialogControl(dialog_, kUseDesktopSettingsBox);
  EXPECT_TRUE(Enabled(kModeList));
  EXPECT_EQ(app_.settings.UseDesktopSettings, 0);
  // Turning the desktop settings on and off again must not lose the chosen mode, although the list
  // is disabled in between.
  const int selection = Control(kModeList).selection;
  win32::ClickDialogControl(dialog_, kUseDesktopSettingsBox);
  win32::ClickDialogControl(dialog_, kUseDesktopSettingsBox);
  EXPECT_EQ(Control(kModeList).selection, selection);

  // Music and effects both start on. This click leaves only the effects, so the slider stays
  // enabled; the next one turns off both and disables it, and the third brings it back.
  win32::ClickDialogControl(dialog_, kMusicBox);
  EXPECT_TRUE(Enabled(kVolumeSlider));
  win32::ClickDialogControl(dialog_, kEffectsBox);
  EXPECT_FALSE(Enabled(kVolumeSlider));
  EXPECT_FALSE(Enabled(kVolumeLabel));
  win32::ClickDialogControl(dialog_, kEffectsBox);
  EXPECT_TRUE(Enabled(kVolumeSlider));
  EXPECT_TRUE(Enabled(kVolumeLabel));

  ASSERT_EQ(app_.settings.DigClock_24H, 0);
  win32::ClickDialogControl(dialog_, kClock24hRadio);
  EXPECT_EQ(app_.settings.DigClock_24H, 1);
  EXPECT_FALSE(Checked(kClock12hRadio));
  // Hiding the clock disables the two format buttons but keeps the 24-hour choice, so it is still
  // there when the clock is shown again.
  win32::ClickDialogControl(dialog_, kShowTimeBox);
  EXPECT_EQ(app_.settings.ShowTime, 0);
  EXPECT_FALSE(Enabled(kClock24hRadio));
  EXPECT_FALSE(Enabled(kClock12hRadio));
  EXPECT_EQ(app_.settings.DigClock_24H, 1);

  win32::ClickDialogControl(dialog_, kMoreGrassBox);
  EXPECT_EQ(app_.useMoreGrass, 0);
  EXPECT_FALSE(Checked(kMoreGrassBox));
}

TEST_F(ConfigDialogTest, SlidersAndListsChangeTheSettings) {
  Open();
  win32::DragDialogTrackbar(dialog_, kGammaSlider, 135);
  EXPECT_EQ(Text(kGammaLabel), "Gamma Control: 135%");
  EXPECT_EQ(app_.settings.GammControl, 135);
  win32::DragDialogTrackbar(dialog_, kVolumeSlider, 20);
  EXPECT_EQ(app_.settings.MusicVolume, 20);
  // Line steps (codes 0 and 1) are not read.
  SendDlgItemMessageA(dialog_, kVolumeSlider, TBM_SETPOS, TRUE, 30);
  // The thumb has just been moved to 30 without a scroll message. If the handler read the position
  // for a line step, the volume would become 30 instead of staying at 20.
  SendMessageA(dialog_, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(app_.settings.MusicVolume, 20);

  // The mode list is disabled while the desktop settings are in use, as they are by default.
  win32::ClickDialogControl(dialog_, kUseDesktopSettingsBox);
  // Item 1 is the R5G6B5 mode, which gives 800, 600 and 16 bits and also becomes the adapter's
  // current mode.
  win32::SelectDialogItem(dialog_, kModeList, 1);
  EXPECT_EQ(app_.settings.Width, 800);
  EXPECT_EQ(app_.settings.Height, 600);
  EXPECT_EQ(app_.settings.BitCount, 16);
  EXPECT_EQ(app_.devices.adapters[0].currentMode, 1);
  win32::SelectDialogItem(dialog_, kAntialiasingList, 1);
  // The setting holds the sample count with 0 for none, so it goes from 2 to 0 here and does not
  // pass through 1.
  EXPECT_EQ(app_.settings.FSAA, 2);
  win32::SelectDialogItem(dialog_, kAntialiasingList, 0);
  EXPECT_EQ(app_.settings.FSAA, 0);

  // An empty selection changes nothing.
  SendDlgItemMessageA(dialog_, kModeList, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  // CB_SETCURSEL sends no notification to the parent, so the test calls the dialog procedure
  // itself. The message still counts as handled, hence TRUE.
  EXPECT_EQ(ConfigDialogProc(dialog_, WM_COMMAND, MAKEWPARAM(kModeList, CBN_SELENDOK), 0), TRUE);
  EXPECT_EQ(app_.settings.Width, 800);
}

TEST_F(ConfigDialogTest, CancelWritesNothingEvenAfterRestoreDefaults) {
  Open();
  win32::ClickDialogControl(dialog_, kShowFpsBox);
  win32::ClickDialogControl(dialog_, kRestoreDefaultsButton);
  // Taken after Restore Defaults and before Cancel. Comparing the file covers a write by Cancel,
  // and the search for ShowFPS covers an earlier write by the click or by the restore.
  const std::string before = ReadFile(registry_);
  win32::ClickDialogControl(dialog_, IDCANCEL);
  EXPECT_EQ(ReadFile(registry_), before);
  EXPECT_EQ(before.find("ShowFPS"), std::string::npos);
}

TEST_F(ConfigDialogTest, OkAfterRestoreDefaultsStoresTheDefaults) {
  // The stored values differ from the defaults, so the checks after the restore cannot pass on
  // what was there before.
  SaverSettings stored = DefaultSaverSettings;
  stored.ShowFPS = 1;
  stored.MusicVolume = 10;
  stored.GammControl = 60;
  Store(stored, 0);
  Open();
  EXPECT_TRUE(Checked(kShowFpsBox));
  win32::ClickDialogControl(dialog_, kRestoreDefaultsButton);
  EXPECT_FALSE(Checked(kShowFpsBox));
  EXPECT_TRUE(Checked(kMoreGrassBox));
  EXPECT_EQ(Text(kGammaLabel), "Gamma Control: 100%");
  win32::ClickDialogControl(dialog_, IDOK);

  // Starting from zeros means that the non-zero values below must come from the registry. ShowFPS
  // = 0 would also result from a missing value, which is why the names are looked for in the file
  // as well.
  SaverSettings read{};
  ReadSettingsFromRegistry(&read);
  EXPECT_EQ(read.ShowFPS, 0);
  EXPECT_EQ(read.ShowTime, 1);
  EXPECT_EQ(read.MusicVolume, 50);
  EXPECT_EQ(read.GammControl, 100);
  EXPECT_EQ(read.UseDesktopSettings, 1);
  const std::string file = ReadFile(registry_);
  for (const char* name : {"ShowFPS", "DigClock_24H", "GmCntrl", "ShowTime", "ExitOnMouseMove", "SFX", "Music",
                           "MusicVolume", "UseDesktopSettings", "Height", "Width", "BitCount", "FSAA", "UseMoreGrass"}) {
    // The quotes and the equals sign are part of the search, so "Music" is not satisfied by
    // "MusicVolume".
    EXPECT_NE(file.find(std::string("\"") + name + "\"="), std::string::npos) << name;
  }
  // The box was stored as off (1); after the restore it is written as 2, the code for true.
  EXPECT_NE(file.find("\"UseMoreGrass\"=dword:00000002"), std::string::npos);
}

TEST_F(ConfigDialogTest, MissingSoundEffectsHideTheirBox) {
  // Set before Open, because the dialog decides on the box while it is being created. The effects
  // setting also drops from its default of 1 to 0.
  app_.SoundEffectsAvailable = 0;
  Open();
  EXPECT_FALSE(Control(kEffectsBox).visible);
  EXPECT_EQ(app_.settings.SFX, 0);
}

// The shipped texts name no address; a build that configures one gets a working button.
TEST_F(ConfigDialogTest, VisitButtonIsEnabledOnlyWithAnAddress) {
  Open();
  EXPECT_FALSE(Enabled(kVisitButton));
  // Open overwrites dialog_, so the first dialog has to be destroyed here or TearDown would never
  // reach it.
  win32::DestroyDialogForTest(dialog_);

  // An entry is a line with the key between # signs, followed by a line with its text.
  const std::string texts = "#Web_Site_Address#\nhttps://example.org/\n";
  LoadTextTableFrom(reinterpret_cast<const BYTE*>(texts.data()), static_cast<DWORD>(texts.size()));
  Open();
  EXPECT_TRUE(Enabled(kVisitButton));
}

TEST_F(ConfigDialogTest, LogHoldsTheDialogsStepsWhenSwitchedOn) {
  const std::string log = ScratchPath("Config_Log.txt");
  // Logging is switched on and the file opened before the dialog exists, since the steps of its
  // creation are part of the expected text.
  app_.logFile.enabled = 1;
  app_.logFile.OpenLog(log.c_str());
  Open();
  win32::ClickDialogControl(dialog_, IDOK);
  // The whole file is compared, so the order of the steps counts too: settings are read before the
  // controls are filled, and OK writes them before the log is closed.
  EXPECT_EQ(ReadFile(log),
            "Log started\n\nRead settings from reg complete.\nVideo mode controls init complete.\n"
            "Dialog controls init complete.\nDef Dialog controls init complete.\nCreate Config Window complete.\n"
            "Write settings to reg complete.\n\nLog finished\n");
}

TEST_F(ConfigDialogTest, AboutBoxShowsTheSevenLines) {
  Open();
  std::string seen;
  // Installed before the About button is clicked, because the box is worked from inside that
  // click. The callback collects the texts and must press OK itself, as nothing else would close
  // the box.
  win32::SetHeadlessDialogDriver([&](HWND about, int templateId) {
    char caption[64];
    GetWindowTextA(about, caption, sizeof caption);
    seen = std::to_string(templateId) + " " + caption + " " + win32::DialogControlForTest(about, IDOK)->text;
    // The seven lines have consecutive ids. A bar goes before each, so seven bars mean seven
    // lines, and the part before the first bar is the template id, caption and button text.
    for (int i = 0; i < 7; ++i) seen += "|" + win32::DialogControlForTest(about, kFirstAboutLine + i)->text;
    win32::ClickDialogControl(about, IDOK);
  });
  win32::ClickDialogControl(dialog_, kAboutButton);
  EXPECT_EQ(seen.substr(0, seen.find('|')), "235 About OK");
  // The title has 24 characters; the 25th is the bar of the next line, which shows that nothing
  // follows the title.
  EXPECT_EQ(seen.substr(seen.find('|') + 1, 25), "3D Brennmoor Screensaver|");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), '|'), 7);
}

}  // namespace
