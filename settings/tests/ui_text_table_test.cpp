// The UI text table: the shipped resource, the lookup rules and the decoder on odd bytes.
#include <gtest/gtest.h>

#include <string>

#include "settings/ui_text_table.h"

namespace {

// Runs hand-made byte strings, and once the program's own resource, through the text-table loader
// and checks what lookups, the about lines and the caption hold afterwards. The loader refills one
// global table, and each test loads its own data before checking, so no test depends on another.
// Load passes the length explicitly, so the decoder meets the end of the data where the string
// ends and not at a terminator.
void Load(const std::string& text) {
  LoadTextTableFrom(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
}

TEST(UITextTable, ShippedResourceHoldsEveryKeyTheProgramUses) {
  LoadTextTable();
  struct Case {
    const char* key;
    const char* text;
  } cases[] = {
      {"video_mode_selection", "Video Mode"},
      {"use_desktop_settings", "Use Desktop Settings"},
      {"sound_control", "Sound Control"},
      {"master_volume:", "Master Volume"},
      {"enable_music", "Enable Music"},
      {"enable_sfx", "Enable SFX"},
      {"graphics", "Graphics"},
      {"gamma_control:", "Gamma Control:"},
      {"fullscreen_antialiasing", "Fullscreen Antialiasing"},
      {"none", "None"},
      {"samples", "samples"},
      {"use_more_grass", "Use Advanced Rendering of Grass"},
      {"products", "Products"},
      {"visit_our_official_web-site_for_more_great_3d_screensavers",
       "Visit our official web-site for more great 3D screensavers"},
      {"misc_options", "Misc Options"},
      {"show_fps", "Show FPS"},
      {"show_time", "Show Time"},
      {"24h_style", "24h format"},
      {"12h_style", "12h format"},
      {"exit_on_mouse_move", "Exit on Mouse Move"},
      {"visit...", "Visit..."},
      {"about", "About"},
      {"restore_defaults", "Restore Defaults"},
      {"ok", "OK"},
      {"cancel", "Cancel"},
      {"screensaver_configuration", "3D Brennmoor Screensaver Configuration"},
  };
  for (const Case& c : cases) EXPECT_STREQ(GetUIText(c.key), c.text) << c.key;
  // Loading rewrites the caption from the table, so a missing "screensaver_configuration" key
  // would blank it despite its static initial value.
  EXPECT_STREQ(ConfigDialogCaption, "3D Brennmoor Screensaver Configuration");
  EXPECT_STREQ(AboutLines[0], "3D Brennmoor Screensaver");
  for (const char* line : AboutLines) EXPECT_STRNE(line, "");
  EXPECT_STREQ(FormatPercentLabel("gamma_control:", 100), "Gamma Control: 100%");
}

TEST(UITextTable, LookupsFollowTheKeyLineRules) {
  // The byte-order mark decodes to code 0, which the loader drops, so the first line still starts
  // with "#". "#Half_Open" has no closing "#" but is found: ten units against a nine-character key
  // differ by one, within the allowed two.
  Load("\xEF\xBB\xBF#Show_FPS#\r\nShow FPS\r\n"
       "#OK#\r\nOK\r\n"
       "#show_fps_now#\r\nNow\r\n"
       "#empty#\r\n\r\n"
       "not a key show_time\r\nNever\r\n"
       "#Half_Open\r\nHalf\r\n"
       "#last#\r\n");
  struct Case {
    const char* key;
    const char* text;
  } cases[] = {
      {"show_fps", "Show FPS"},  // folded key line
      {"SHOW_FPS", "Show FPS"},  // folded lookup
      {"ok", "OK"},
      {"show_fps_now", "Now"},
      {"show_fps_no", ""},       // three short of "#show_fps_now#"
      {"show_fp", ""},           // three short of "#show_fps#"
      {"empty", ""},
      {"show_time", ""},         // only lines starting with "#" are keys
      {"half_open", "Half"},
      {"last", ""},              // the last line has no text line
      {"absent", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(GetUIText(c.key), c.text) << c.key;
}

TEST(UITextTable, AboutTextIsSplitAtPercentSigns) {
  Load("#about_window_text#\r\nOne%Two%%Four\r\n");
  EXPECT_STREQ(AboutLines[0], "One");
  EXPECT_STREQ(AboutLines[1], "Two");
  // Two adjacent percent signs produce an empty line instead of merging, which is why "Four" lands
  // in row 3.
  EXPECT_STREQ(AboutLines[2], "");
  EXPECT_STREQ(AboutLines[3], "Four");
  EXPECT_STREQ(AboutLines[6], "");
  EXPECT_STREQ(ConfigDialogCaption, "");  // not in this table

  Load("#about_window_text#\r\n1%2%3%4%5%6%7%8%9\r\n");
  EXPECT_STREQ(AboutLines[6], "7");  // the text beyond the seventh line is dropped
}

TEST(UITextTable, DecoderKeepsLowBytesAndSkipsStrayBytes) {
  // The letter after each escape must not be a hex digit: Z ends the escape, while a letter from A
  // to F would be read as part of it.
  Load("#two#\r\nA\xC3\xA9Z\r\n"            // U+00E9 -> 0xE9
       "#three#\r\nA\xE2\x82\xACZ\r\n"     // U+20AC -> 0xAC
       "#stray#\r\nA\x80\xBF\xF0\xFFZ\r\n"  // bytes that start no character
       "#cut#\r\nAB\xE2\x82");               // sequence cut by the end of the data
  EXPECT_EQ(std::string(GetUIText("two")), "A\xE9Z");
  EXPECT_EQ(std::string(GetUIText("three")), "A\xACZ");
  EXPECT_EQ(std::string(GetUIText("stray")), "AZ");
  // 0xE2 needs two more bytes and finds one, so it is skipped; 0x82 is then skipped as a stray
  // continuation byte.
  EXPECT_EQ(std::string(GetUIText("cut")), "AB");
}

TEST(UITextTable, TableKeepsTwoHundredLinesAndCutsLongOnes) {
  std::string text;
  // Each pass adds a key line and a text line, so 99 passes fill 198 of the 200 lines.
  for (int i = 0; i < 99; ++i) text += "#k" + std::to_string(i) + "#\r\nv" + std::to_string(i) + "\r\n";
  text += "#long#\r\n" + std::string(5000, 'x') + "\r\n";  // lines 199 and 200
  text += "#k99#\r\nv99\r\n";                               // beyond the table
  Load(text);
  EXPECT_EQ(TextTable.count, kTextTableCapacity);
  EXPECT_STREQ(GetUIText("k98"), "v98");
  EXPECT_EQ(std::string(GetUIText("long")).size(), static_cast<size_t>(kTextLineCapacity));
  EXPECT_STREQ(GetUIText("k99"), "");
}

TEST(UITextTable, MissingDataGivesAnEmptyTable) {
  LoadTextTableFrom(nullptr, 0);
  EXPECT_EQ(TextTable.count, 0);
  EXPECT_STREQ(GetUIText("ok"), "");
  // An absent key yields an empty text, but the blank of the format remains in front of the
  // number.
  EXPECT_STREQ(FormatPercentLabel("gamma_control:", 5), " 5%");
}

}  // namespace
