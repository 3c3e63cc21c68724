// Registry storage of the settings record: the 2/1 booleans, zero-means-missing numbers, the
// gamma byte, and a write/read round trip.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "settings/saver_settings.h"
#include "tests/support/scratch_folder.h"

namespace {

// Fields not set here are zero through the braces. The tests lay stored values over this record,
// so a field that still has its value from here was not touched.
SaverSettings Defaults() {
  SaverSettings s{};
  s.ShowTime = 1;
  s.Music = 1;
  s.SFX = 1;
  s.MusicVolume = 50;
  s.Width = 800;
  s.Height = 600;
  s.BitCount = 32;
  s.UseDesktopSettings = 1;
  s.GammControl = 100;
  return s;
}

// Compares field by field because the struct ends in padding: eleven 4-byte integers and two bytes
// make 46, rounded up to 48, and the two spare bytes have no defined content. A new field must be
// added here, or a difference in it goes unnoticed.
bool Same(const SaverSettings& a, const SaverSettings& b) {
  return a.ShowFPS == b.ShowFPS && a.ExitOnMouseMove == b.ExitOnMouseMove && a.ShowTime == b.ShowTime &&
         a.Music == b.Music && a.SFX == b.SFX && a.MusicVolume == b.MusicVolume && a.Width == b.Width &&
         a.Height == b.Height && a.BitCount == b.BitCount && a.FSAA == b.FSAA &&
         a.UseDesktopSettings == b.UseDesktopSettings && a.DigClock_24H == b.DigClock_24H &&
         a.GammControl == b.GammControl;
}

// Gives each test a registry file named after it, deleted before the test starts, so stored values
// come only from the test itself.
class SaverSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ScratchPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".reg");
    unlink(path_.c_str());
    setenv("BRENNMOOR_REGISTRY_FILE", path_.c_str(), 1);
  }
  void TearDown() override { unsetenv("BRENNMOOR_REGISTRY_FILE"); }

  // Writes the raw number without the 2/1 encoding, so tests can store values such as 0, 3 or 7
  // that the flag writer would not produce.
  static void Store(const char* name, DWORD value) {
    HKEY key = OpenSettingsKey(KEY_WRITE);
    ASSERT_NE(key, nullptr);
    WriteRegistryNumber(key, name, value);
    RegCloseKey(key);
  }

  // Reads the raw number past the decoding functions, so a test sees the stored 2 or 1 and not the
  // flag it stands for.
  static long long Stored(const char* name) {
    HKEY key = OpenSettingsKey(KEY_READ);
    DWORD value = 0;
    DWORD size = 4;
    const LONG status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? value : -1;
  }

  std::string path_;
};

TEST_F(SaverSettingsTest, EmptyRegistryLeavesTheDefaults) {
  SaverSettings settings = Defaults();
  // The key does not exist yet. Opening it creates it empty, and the missing values leave the
  // whole record unchanged.
  ReadSettingsFromRegistry(&settings);
  EXPECT_TRUE(Same(settings, Defaults()));
}

TEST_F(SaverSettingsTest, StoredValuesOverlayTheRecordByTheirRules) {
  struct Case {
    const char* name;
    DWORD stored;
    // Exactly one of the two member pointers is set in a case, because the byte fields cannot be
    // reached through a pointer to a 32-bit member.
    int32_t SaverSettings::*field;
    uint8_t SaverSettings::*byteField;
    int expected;
  } cases[] = {
      {"ShowFPS", 2, &SaverSettings::ShowFPS, nullptr, 1},
      {"ShowFPS", 1, &SaverSettings::ShowFPS, nullptr, 0},
      {"ShowTime", 1, &SaverSettings::ShowTime, nullptr, 0},
      {"ShowTime", 0, &SaverSettings::ShowTime, nullptr, 1},  // 0 is missing, not false
      {"ShowTime", 3, &SaverSettings::ShowTime, nullptr, 1},  // neither 2 nor 1: unchanged
      {"Music", 1, &SaverSettings::Music, nullptr, 0},
      {"SFX", 1, &SaverSettings::SFX, nullptr, 0},
      {"ExitOnMouseMove", 2, &SaverSettings::ExitOnMouseMove, nullptr, 1},
      {"UseDesktopSettings", 1, &SaverSettings::UseDesktopSettings, nullptr, 0},
      {"MusicVolume", 0, &SaverSettings::MusicVolume, nullptr, 50},
      {"MusicVolume", 80, &SaverSettings::MusicVolume, nullptr, 80},
      {"Width", 1024, &SaverSettings::Width, nullptr, 1024},
      {"Height", 768, &SaverSettings::Height, nullptr, 768},
      {"BitCount", 16, &SaverSettings::BitCount, nullptr, 16},
      {"FSAA", 4, &SaverSettings::FSAA, nullptr, 4},
      {"FSAA", 0, &SaverSettings::FSAA, nullptr, 0},
      {"GmCntrl", 300, nullptr, &SaverSettings::GammControl, 44},  // low 8 bits
      {"GmCntrl", 0, nullptr, &SaverSettings::GammControl, 100},
      {"GmCntrl", 256, nullptr, &SaverSettings::GammControl, 0},
      {"DigClock_24H", 2, nullptr, &SaverSettings::DigClock_24H, 1},
      {"DigClock_24H", 7, nullptr, &SaverSettings::DigClock_24H, 0},
  };
  for (const Case& c : cases) {
    // Removes what the previous case stored, so that only the value under test can change the
    // defaults.
    unlink(path_.c_str());
    Store(c.name, c.stored);
    SaverSettings settings = Defaults();
    ReadSettingsFromRegistry(&settings);
    // The byte is widened to int for the comparison. A stored gamma of 256 gives 0 here: it is not
    // zero, so it is accepted, but its low 8 bits are.
    const int actual = c.field != nullptr ? settings.*c.field : settings.*c.byteField;
    EXPECT_EQ(actual, c.expected) << c.name << " = " << c.stored;
  }
}

TEST_F(SaverSettingsTest, WrittenSettingsReadBackAndBooleansAreStoredAsTwoOrOne) {
  // Apart from SFX, the values differ from Defaults(), so a setting that was not stored or not
  // read would show up in the comparison. The plain numbers are all non-zero, since a stored 0
  // counts as missing.
  SaverSettings chosen{};
  chosen.ShowFPS = 1;
  chosen.ExitOnMouseMove = 1;
  chosen.ShowTime = 0;
  chosen.Music = 0;
  chosen.SFX = 1;
  chosen.MusicVolume = 33;
  chosen.Width = 1280;
  chosen.Height = 1024;
  chosen.BitCount = 16;
  chosen.FSAA = 4;
  chosen.UseDesktopSettings = 0;
  chosen.DigClock_24H = 1;
  chosen.GammControl = 150;
  WriteSettingsToRegistry(chosen);

  // True is stored as 2 and false as 1, while the gamma goes in as a plain number.
  EXPECT_EQ(Stored("ShowFPS"), 2);
  EXPECT_EQ(Stored("ShowTime"), 1);
  EXPECT_EQ(Stored("Music"), 1);
  EXPECT_EQ(Stored("GmCntrl"), 150);
  EXPECT_EQ(Stored("UseDesktopSettings"), 1);

  // Filled with defaults and not with zeros, so the false flags have to be read from their stored
  // 1 to match.
  SaverSettings read = Defaults();
  ReadSettingsFromRegistry(&read);
  EXPECT_TRUE(Same(read, chosen));
}

TEST_F(SaverSettingsTest, ValueOfAnotherTypeCountsAsMissing) {
  HKEY key = OpenSettingsKey(KEY_WRITE);
  ASSERT_NE(key, nullptr);
  // The length of 5 includes the terminator. The text looks like a valid width, but it is neither
  // a DWORD nor four bytes long, so it must not be converted.
  RegSetValueExA(key, "Width", 0, REG_SZ, reinterpret_cast<const BYTE*>("1024"), 5);
  RegCloseKey(key);
  SaverSettings settings = Defaults();
  ReadSettingsFromRegistry(&settings);
  // The default width stays, just as if nothing had been stored.
  EXPECT_EQ(settings.Width, 800);
}

}  // namespace
