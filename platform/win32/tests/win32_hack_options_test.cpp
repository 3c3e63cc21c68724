// XScreenSaver's hack options: what each command line becomes, and the lines that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32_hack_options.h"

namespace {

using win32::HackOptions;

// Feeds argument lists to ParseHackOptions and checks the action it chooses: run with a target and
// setting overrides, pass, help, or fail with a message. Overrides flattens the override list into
// one string in list order, so a single comparison covers the names, values, order and count.
std::string Overrides(const HackOptions& options) {
  std::string text;
  for (const win32::SettingOverride& o : options.overrides) text += o.name + "=" + std::to_string(o.value) + " ";
  return text;
}

// One dash or two are accepted, and a value may be the next argument or follow an equals sign. One
// option can set several values: "-clock=24" gives ShowTime=2 and DigClock_24H=2, while "--clock
// off" gives only ShowTime=1.
TEST(HackOptions, CommandLinesBecomeATargetAndSettingOverrides) {
  struct Case {
    std::vector<std::string> arguments;
    // This text supplies the window for a root target, in hexadecimal or decimal, and unreadable
    // text leaves the id at 0. An explicit id wins over it: "--window-id=77" with "5" gives 77.
    const char* xscreensaverWindow;
    HackOptions::Target target;
    unsigned long windowId;
    const char* overrides;  // flags are 2 for on, 1 for off, as the settings store them
  } cases[] = {
      {{"--root"}, nullptr, HackOptions::Target::Root, 0, ""},
      {{"-root"}, "0x2a00007", HackOptions::Target::Root, 0x2a00007, ""},
      {{"--root"}, "12345", HackOptions::Target::Root, 12345, ""},
      {{"--root"}, "junk", HackOptions::Target::Root, 0, ""},  // the root window itself
      {{"--window-id", "0x1C00003"}, nullptr, HackOptions::Target::WindowId, 0x1C00003, ""},
      {{"-window-id", "29360131"}, nullptr, HackOptions::Target::WindowId, 29360131, ""},
      {{"--window-id=77"}, "5", HackOptions::Target::WindowId, 77, ""},
      {{"--fps"}, nullptr, HackOptions::Target::OwnWindow, 0, "ShowFPS=2 "},
      {{"--window", "--no-music", "--effects"}, nullptr, HackOptions::Target::OwnWindow, 0, "Music=1 SFX=2 "},
      {{"--root", "--volume", "1", "--gamma=200"}, nullptr, HackOptions::Target::Root, 0,
       "MusicVolume=1 GammControl=200 "},
      {{"--root", "--clock", "off"}, nullptr, HackOptions::Target::Root, 0, "ShowTime=1 "},
      {{"--root", "--clock", "12", "--grass", "more"}, nullptr, HackOptions::Target::Root, 0,
       "ShowTime=2 DigClock_24H=1 UseMoreGrass=2 "},
      {{"--root", "-clock=24", "--grass=normal", "--music"}, nullptr, HackOptions::Target::Root, 0,
       "ShowTime=2 DigClock_24H=2 UseMoreGrass=1 Music=2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    HackOptions options = win32::ParseHackOptions(c.arguments, c.xscreensaverWindow);
    ASSERT_EQ(options.action, HackOptions::Action::Run) << options.error;
    EXPECT_EQ(options.target, c.target);
    EXPECT_EQ(options.windowId, c.windowId);
    EXPECT_EQ(Overrides(options), c.overrides);
  }
}

// An empty argument list passes as well, and "-h" counts as a Windows switch rather than a request
// for help.
TEST(HackOptions, WindowsSwitchesPassAndHelpWinsOverEverything) {
  for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
           {}, {"/s"}, {"-S"}, {"-h"}, {"/p", "1234"}, {"/c:99"}, {"/t"}, {"-a", "42"}}) {
    EXPECT_EQ(win32::ParseHackOptions(arguments, nullptr).action, HackOptions::Action::Pass);
  }
  // The volume 500 is out of range, yet the later "--help" still decides, so a mistake must not
  // end the parse before the remaining arguments are seen.
  for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
           {"--help"}, {"-help"}, {"/s", "--help"}, {"--root", "--volume", "500", "--help"}}) {
    EXPECT_EQ(win32::ParseHackOptions(arguments, nullptr).action, HackOptions::Action::Help);
  }
  // The usage text names the program by the last part of its path.
  EXPECT_NE(win32::HackUsage("/usr/libexec/xscreensaver/brennmoor").find("Usage: brennmoor "), std::string::npos);
}

// Several rows sit just past a limit: volume 0 and 101 fail, while 1 is accepted in the table
// above. Numbers must be valid to their last character, so "12abc" and "0x" fail. A Windows switch
// cannot be combined with a hack option, as the last row shows.
TEST(HackOptions, MistakesAreRefusedWithAMessage) {
  for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
           {"--bogus"},
           {"--window-id"},
           {"--window-id", "zero"},
           {"--window-id", "0"},
           {"--window-id", "0x"},
           {"--window-id", "12abc"},
           {"--volume", "0"},
           {"--volume", "101"},
           {"--volume", "-5"},
           {"--gamma", "9"},
           {"--clock", "13"},
           {"--grass", "less"},
           {"--fps=yes"},
           {"/s", "--no-music"},
       }) {
    HackOptions options = win32::ParseHackOptions(arguments, nullptr);
    EXPECT_EQ(options.action, HackOptions::Action::Fail) << arguments[0];
    EXPECT_FALSE(options.error.empty());
  }
}

}  // namespace
