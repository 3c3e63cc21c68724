// The hack options (see win32_hack_options.h). Each option is accepted with one dash or two, as
// XScreenSaver's own hacks take them, and a value either as the next argument or after '='.
#include "win32_hack_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace win32 {

// The settings key of the program (the configuration dialog writes it); the 2/1 flag encoding
// and "0 keeps the setting" of numbers are the program's registry format.
const char kHackSettingsKey[] = "Software\\ORVANTEK Studio\\3D Brennmoor Screensaver";

namespace {

constexpr DWORD kTrue = 2;
constexpr DWORD kFalse = 1;

// A window id in decimal or 0x hexadecimal; 0 when malformed.
unsigned long ParseWindowId(const std::string& text) {
  if (text.empty()) return 0;
  // More than two characters are required, so a bare "0x" is parsed as decimal, stops at the x and
  // is refused.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = text.c_str() + (hex ? 2 : 0);
  // strtoul would accept leading spaces and a sign, and turn "-1" into a huge id; requiring a
  // digit first rules that out. A letter passes here in decimal too, but then fails the end check.
  if (!isxdigit(static_cast<unsigned char>(*digits))) return 0;
  char* end = nullptr;
  // strtoul sets errno on overflow but does not clear it on success, so an old error would
  // otherwise be taken for a new one.
  errno = 0;
  unsigned long id = strtoul(digits, &end, hex ? 16 : 10);
  if (errno != 0 || *end != '\0') return 0;
  return id;
}

// Accepts a decimal number only if the whole text is used and it lies within low and high, both
// included. "50%" fails at the percent sign, and *value is then left unchanged.
bool ParseNumber(const std::string& text, long low, long high, DWORD* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long number = strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || number < low || number > high) return false;
  *value = static_cast<DWORD>(number);
  return true;
}

// "--name", "-name" or "--name=value": the bare name and the attached value.
bool SplitOption(const std::string& argument, std::string* name, std::string* value, bool* hasValue) {
  // A lone "-" or anything without a leading dash is not an option.
  if (argument.size() < 2 || argument[0] != '-') return false;
  std::string body = argument.substr(argument[1] == '-' ? 2 : 1);
  // "--volume=50" splits into "volume" and "50". "--volume=" has an attached value that is empty,
  // so the next argument is not taken in its place.
  size_t equals = body.find('=');
  *hasValue = equals != std::string::npos;
  *name = body.substr(0, equals);
  *value = *hasValue ? body.substr(equals + 1) : "";
  return true;
}

// One row of the option table. The apply functions are lambdas without captures, which is what
// lets them convert to plain function pointers; all they need comes in as parameters.
struct Option {
  const char* name;
  bool takesValue;
  // Applies the option; false with `error` set when its value is wrong.
  bool (*apply)(HackOptions& options, const std::string& value, const char* xscreensaverWindow);
};

// Appends without looking for an earlier entry, so "--music --no-music" leaves Music twice, first
// 2 and then 1, in command-line order.
void Set(HackOptions& options, const char* name, DWORD value) { options.overrides.push_back({name, value}); }

// Here option is the name the user typed, for the message, and setting is the name stored in the
// overrides. Nothing is stored when the number is refused.
bool SetNumber(HackOptions& options, const char* option, const char* setting, const std::string& value, long low,
               long high) {
  DWORD number = 0;
  if (!ParseNumber(value, low, high, &number)) {
    options.error = std::string("--") + option + " takes a number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not \"" + value + "\"";
    return false;
  }
  Set(options, setting, number);
  return true;
}

// Names are written without dashes and matched in full, so abbreviations are not recognised. The
// three target options overwrite one another, and the last on the line decides the target.
const Option kOptions[] = {
    {"root", false,
     [](HackOptions& o, const std::string&, const char* xscreensaverWindow) {
       o.target = HackOptions::Target::Root;
       // XScreenSaver's daemon names the window it made for the hack; a malformed name means
       // the root window, as for a hack started by hand.
       o.windowId = xscreensaverWindow != nullptr ? ParseWindowId(xscreensaverWindow) : 0;
       return true;
     }},
    {"window-id", true,
     [](HackOptions& o, const std::string& v, const char*) {
       o.target = HackOptions::Target::WindowId;
       o.windowId = ParseWindowId(v);
       // ParseWindowId returns 0 for malformed text, so an id of 0 is refused with the same
       // message.
       if (o.windowId == 0) o.error = "--window-id takes a window id in decimal or 0x hexadecimal, not \"" + v + "\"";
       return o.windowId != 0;
     }},
    {"window", false,
     [](HackOptions& o, const std::string&, const char*) {
       o.target = HackOptions::Target::OwnWindow;
       return true;
     }},
    {"fps", false, [](HackOptions& o, const std::string&, const char*) { return Set(o, "ShowFPS", kTrue), true; }},
    {"music", false, [](HackOptions& o, const std::string&, const char*) { return Set(o, "Music", kTrue), true; }},
    {"no-music", false, [](HackOptions& o, const std::string&, const char*) { return Set(o, "Music", kFalse), true; }},
    {"effects", false, [](HackOptions& o, const std::string&, const char*) { return Set(o, "SFX", kTrue), true; }},
    {"no-effects", false, [](HackOptions& o, const std::string&, const char*) { return Set(o, "SFX", kFalse), true; }},
    {"volume", true,
     [](HackOptions& o, const std::string& v, const char*) { return SetNumber(o, "volume", "MusicVolume", v, 1, 100); }},
    {"clock", true,
     [](HackOptions& o, const std::string& v, const char*) {
       // "off" leaves the 12/24-hour setting alone. "24" stores 2 for both settings, while "12"
       // stores 2 for ShowTime and 1 for DigClock_24H.
       if (v == "off") {
         Set(o, "ShowTime", kFalse);
       } else if (v == "12" || v == "24") {
         Set(o, "ShowTime", kTrue);
         Set(o, "DigClock_24H", v == "24" ? kTrue : kFalse);
       } else {
         o.error = "--clock takes off, 12 or 24, not \"" + v + "\"";
         return false;
       }
       return true;
     }},
    {"grass", true,
     [](HackOptions& o, const std::string& v, const char*) {
       // Both words are checked first, because the choice below would treat anything other than
       // "more" as normal.
       if (v != "normal" && v != "more") {
         o.error = "--grass takes normal or more, not \"" + v + "\"";
         return false;
       }
       Set(o, "UseMoreGrass", v == "more" ? kTrue : kFalse);
       return true;
     }},
    {"gamma", true,
     [](HackOptions& o, const std::string& v, const char*) { return SetNumber(o, "gamma", "GammControl", v, 10, 200); }},
};

const Option* FindOption(const std::string& name) {
  for (const Option& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// The Windows switches are one letter after '/' or '-' ("/s", "-p 123", "/c:456").
bool IsWindowsSwitch(const std::string& argument) {
  // "-p" and "-p:12" match. "-root" does not, as its third character is no colon, and "--root" is
  // ruled out by the second dash. A hack option with a one-letter name would therefore never be
  // reached.
  return argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-') && argument[1] != '-' &&
         (argument.size() == 2 || argument[2] == ':');
}

// Starts from fresh options, so overrides collected before the mistake are dropped and only the
// message is returned.
HackOptions Failure(std::string error) {
  HackOptions options;
  options.action = HackOptions::Action::Fail;
  options.error = std::move(error);
  return options;
}

}  // namespace

// Looks for help first, then applies the arguments from left to right and stops at the first
// mistake. xscreensaverWindow may be null and matters only to --root.
HackOptions ParseHackOptions(const std::vector<std::string>& arguments, const char* xscreensaverWindow) {
  HackOptions options;
  // --help wins over everything else on the line, mistakes included.
  for (const std::string& argument : arguments) {
    // This also matches where a value is expected, so "--clock --help" shows the help.
    if (argument == "--help" || argument == "-help") {
      options.action = HackOptions::Action::Help;
      return options;
    }
  }
  bool windowsSwitch = false;
  bool hackOption = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string name, value;
    bool hasValue = false;
    // The switch test must come first, since SplitOption would accept "-s" as an option named s.
    // In "/p 123" the first argument is a switch and the second fails to split, so both end up
    // here.
    if (IsWindowsSwitch(argument) || !SplitOption(argument, &name, &value, &hasValue)) {
      // A Windows switch, or the window handle that follows one ("/p 123").
      windowsSwitch = true;
      continue;
    }
    const Option* option = FindOption(name);
    if (option == nullptr) return Failure("unknown option \"" + argument + "\"");
    hackOption = true;
    if (option->takesValue && !hasValue) {
      if (i + 1 >= arguments.size()) return Failure("--" + name + " needs a value");
      // Takes the next argument whatever it looks like: "--volume -5" hands "-5" to the option,
      // which refuses it as out of range. Advancing i keeps the value from being parsed again as
      // an argument.
      value = arguments[++i];
    } else if (!option->takesValue && hasValue) {
      return Failure("--" + name + " takes no value");
    }
    if (!option->apply(options, value, xscreensaverWindow)) return Failure(options.error);
  }
  // Without any hack option, an empty command line included, the action keeps its default value
  // and no error is reported.
  if (!hackOption) return options;
  // Tested after the loop, so the mix is refused whichever kind came first.
  if (windowsSwitch) return Failure("Windows switches (/s, /p, /c, /t, /a) and hack options do not mix");
  options.action = HackOptions::Action::Run;
  return options;
}

std::string HackUsage(const char* program) {
  std::string name = program != nullptr ? program : "brennmoor";
  // Keeps only what follows the last slash: "/usr/bin/saver" is shown as "saver". A name without a
  // slash stays as it is.
  if (size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  return "Usage: " + name + " [/s | /t | /c | /p HWND | /a HWND]\n"
         "       " + name + " [--root | --window-id ID | --window] [options]\n"
         "\n"
         "Windows switches:\n"
         "  /s                 the saver on every monitor\n"
         "  /t                 the saver in a window of its own\n"
         "  /c                 the settings dialog\n"
         "  /p HWND            the preview picture inside the X11 window HWND\n"
         "\n"
         "As an XScreenSaver hack:\n"
         "  --root             draw on the root window, or on $XSCREENSAVER_WINDOW when set\n"
         "  --window-id ID     draw into the X11 window ID (decimal or 0x hexadecimal)\n"
         "  --window           draw into a window of its own (the default)\n"
         "  --fps              show the frame rate\n"
         "  --music, --no-music       music on or off\n"
         "  --effects, --no-effects   sound effects on or off\n"
         "  --volume N         volume, 1 to 100\n"
         "  --clock off|12|24  no clock, or a 12-hour or 24-hour clock\n"
         "  --grass normal|more       grass quality\n"
         "  --gamma N          gamma in percent, 10 to 200 (100 leaves colours as they are)\n"
         "  --help             this text\n"
         "Options override the saved settings for this run only. Input does not end a hack;\n"
         "SIGTERM, SIGINT or the window's destruction does.\n";
}

}  // namespace win32
