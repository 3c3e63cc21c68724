// The default-settings text: the shipped resource, the parsing rules and the lookup messages.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "settings/default_settings.h"
#include "win32_message_box.h"

namespace {

// Holds copies of both texts, so they can be checked after the call that showed the box has
// returned.
struct Box {
  std::string text;
  std::string caption;
};

// Records the message boxes shown while it lives.
class BoxRecorder {
 public:
  // The observer captures this object, so the recorder must be alive whenever a box can appear.
  // Only one can be active at a time: the destructor clears the observer and does not bring back
  // an earlier one.
  BoxRecorder() {
    win32::SetMessageBoxObserver([this](HWND, const char* text, const char* caption, UINT) {
      boxes.push_back({text, caption});
      // Answers the box at once, so the code that shows it does not wait for a user.
      return IDOK;
    });
  }
  ~BoxRecorder() { win32::SetMessageBoxObserver(nullptr); }
  std::vector<Box> boxes;
};

// Bytes above 0x7F are written as escapes, so the comparison does not depend on the encoding of
// this source file.
const std::string kBadFormat = "\xED\xE5\xEF\xF0\xE0\xE2\xE8\xEB\xFC\xED\xFB\xE9 \xF4\xEE\xF0\xEC\xE0\xF2 \xF4\xE0\xE9\xEB\xE0 def_settings.txt";
const std::string kMissingKey = "\xCD\xE5 \xED\xE0\xE9\xE4\xE5\xED \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0 \xE2 \xF4\xE0\xE9\xEB\xE5 def_settings.txt";

void Parse(const std::string& text) {
  // The size is passed without the string's terminator, so the parser has to stop by length.
  ParseDefaultSettingsText(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
}

TEST(DefaultSettings, ShippedResourceHoldsTheDefaultColumn) {
  BoxRecorder recorder;
  ParseDefaultSettings();
  // Works on the parsed table, so it must follow the parse.
  ApplyDefaultSettings();
  EXPECT_TRUE(recorder.boxes.empty());
  // Thirteen entries fill the settings record and the last one is the grass flag.
  EXPECT_EQ(DefaultSettings.count, 14);
  const SaverSettings& d = DefaultSaverSettings;
  EXPECT_EQ(d.ShowFPS, 0);
  EXPECT_EQ(d.ExitOnMouseMove, 0);
  EXPECT_EQ(d.ShowTime, 1);
  EXPECT_EQ(d.Music, 1);
  EXPECT_EQ(d.SFX, 1);
  EXPECT_EQ(d.MusicVolume, 50);
  EXPECT_EQ(d.Width, 800);
  EXPECT_EQ(d.Height, 600);
  EXPECT_EQ(d.BitCount, 32);
  EXPECT_EQ(d.FSAA, 0);
  EXPECT_EQ(d.UseDesktopSettings, 1);
  EXPECT_EQ(d.DigClock_24H, 0);
  EXPECT_EQ(d.GammControl, 100);
  EXPECT_EQ(DefaultUseMoreGrass, 1);
}

TEST(DefaultSettings, ValuesFollowTheParsingRules) {
  struct Case {
    const char* text;
    const char* key;
    int expected;
  } cases[] = {
      {"SHOWFPS = TRUE;\r\n", "ShowFPS", 1},
      {"showfps=true;\r\n", "ShowFPS", 1},
      {"ShowFPS\t=\tfalse ; off\r\n", "showfps", 0},
      {"MusicVolume = 5 0;\r\n", "MusicVolume", 50},             // blanks vanish before parsing
      {"MusicVolume = loud;\r\n", "MusicVolume", 0},
      {"MusicVolume = -12abc;\r\n", "MusicVolume", -12},
      {"MusicVolume = 99999999999;\r\n", "MusicVolume", 2147483647},  // kept within int
      {"Music = true; one comment; another\r\n", "Music", 1},
      {"; Music = false;\r\nMusic = true;\r\n", "Music", 1},       // comment line
      {"FSAA = 2;\r\nFSAA = 4;\r\n", "FSAA", 2},                  // first occurrence wins
      {"Mus\xE8\xF0ic = true;\r\n", "Music", 1},                  // Windows-1251 bytes dropped
      {"A = 1\nB = 2;\r\n", "A", 1},                              // a lone LF does not end a line
      {"Width=8=00;", "Width", 8},                                // later "=" belong to the value
      {"Height=600", "Height", 600},                              // no line end at the end of data
  };
  for (const Case& c : cases) {
    // A new recorder for each case keeps a message from one text from being counted against the
    // next.
    BoxRecorder recorder;
    Parse(c.text);
    // The number is read from the text left after cutting comments and removing blanks: "5 0"
    // becomes "50", and "8=00" stops at the second equals sign and gives 8. A word such as "loud"
    // has no leading digits and gives 0.
    EXPECT_EQ(GetDefaultSettingInt(c.key), c.expected) << c.text;
    EXPECT_TRUE(recorder.boxes.empty()) << c.text;
  }
}

TEST(DefaultSettings, StrayWordShowsTheFormatMessageOnceAndMatchesOnlyItself) {
  BoxRecorder recorder;
  // The second line has no equals sign. It is reported once but still kept, with "strayword" as
  // both its key and its value, so the count is 3 and the line after it is parsed as usual.
  Parse("ShowFPS = true;\r\nstray word\r\nSFX = false;\r\n");
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, kBadFormat);
  EXPECT_EQ(recorder.boxes[0].caption, "");
  EXPECT_EQ(DefaultSettings.count, 3);
  EXPECT_EQ(GetDefaultSettingInt("ShowFPS"), 1);
  EXPECT_EQ(GetDefaultSettingInt("SFX"), 0);
  EXPECT_STREQ(GetDefaultSetting("STRAYWORD"), "strayword");
  // Looking up the odd entry shows no further message, since the key is found.
  EXPECT_EQ(recorder.boxes.size(), 1u);
}

TEST(DefaultSettings, MissingKeyShowsItsMessageAndReadsAsZero) {
  BoxRecorder recorder;
  Parse("ShowFPS = true;\r\n");
  EXPECT_STREQ(GetDefaultSetting("MusicVolume"), "");
  EXPECT_EQ(GetDefaultSettingInt("MusicVolume"), 0);
  // Two lookups give two boxes, because the numeric lookup reports a missing key in the same way.
  // The caption is the requested key in lower case.
  ASSERT_EQ(recorder.boxes.size(), 2u);
  EXPECT_EQ(recorder.boxes[0].text, kMissingKey);
  EXPECT_EQ(recorder.boxes[0].caption, "musicvolume");
}

TEST(DefaultSettings, AppliedBooleansAndGammaAreNarrowed) {
  BoxRecorder recorder;
  // The ExitOnMouseMove on this first line comes after a semicolon and is therefore a comment. The
  // last line sets it properly; without that, applying the table would show a missing-key box.
  Parse("ShowFPS=5;ExitOnMouseMove=false;\r\nShowTime=true;\r\nMusic=true;\r\nSFX=true;\r\nMusicVolume=50;\r\n"
        "MW=800;\r\nMH=600;\r\nMBitCount=32;\r\nFSAA=0;\r\nUseDktpSet=true;\r\nDigClock_24H=7;\r\n"
        "GammControl=300;\r\nUseMoreGrass=9;\r\nExitOnMouseMove=false;\r\n");
  ApplyDefaultSettings();
  EXPECT_TRUE(recorder.boxes.empty());
  EXPECT_EQ(DefaultSaverSettings.ShowFPS, 5);  // any non-zero value means true
  // The byte fields are handled differently: the clock flag turns 7 into 1, while the gamma keeps
  // the low 8 bits, 300 - 256 = 44.
  EXPECT_EQ(DefaultSaverSettings.DigClock_24H, 1);
  EXPECT_EQ(DefaultSaverSettings.GammControl, 44);
  EXPECT_EQ(DefaultUseMoreGrass, 1);
}

TEST(DefaultSettings, TableKeepsTheFirstHundredEntries) {
  // A line far longer than an entry holds comes first; its key and value are cut.
  std::string text = std::string(1000, 'x') + "=" + std::string(1000, '7') + "\r\n";
  // With the long line in front there are 150 entries. The first hundred are the long one and Key1
  // to Key99, so key100 is the first to be dropped.
  for (int i = 1; i < 150; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i) + ";\r\n";
  BoxRecorder recorder;
  Parse(text);
  EXPECT_EQ(DefaultSettings.count, 100);
  EXPECT_EQ(GetDefaultSettingInt("key99"), 99);
  EXPECT_EQ(GetDefaultSettingInt("key100"), 0);
  // The 1000 digits are cut to 255, which leaves room for the terminator in the 256-byte array.
  EXPECT_EQ(strlen(DefaultSettings.entries[0].value), static_cast<size_t>(kDefaultSettingTextCapacity - 1));
  // The single box comes from the lookup of key100; neither the cut line nor the full table shows
  // one.
  EXPECT_EQ(recorder.boxes.size(), 1u);
}

}  // namespace
