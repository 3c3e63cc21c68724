// The command line, the input rules of the window procedure, the frame-rate tick and the
// overlay layouts of the shell.
#include "shell/saver_shell.h"

#include <gtest/gtest.h>

// The program's entry library defines the command line together with main(); the tests keep
// GoogleTest's main and give the shell a command line of their own.
LPSTR WINAPI GetCommandLineA(void) {
  // Static because the caller receives a pointer that must outlive the call, and an array because
  // LPSTR points to writable characters.
  static char line[] = "\"saver_shell_test\"";
  return line;
}

namespace {

// Counts the release sequence instead of stopping any sound.
class CountingShell : public SaverShell {
 public:
  void StopSound() override { ++shutdowns; }
  int shutdowns = 0;
};

// No argument means configuration, while an unknown letter such as /x runs full screen. Letters
// work in either case after a slash or a dash, and the window number may follow a blank, a colon
// or nothing: "/p 1234", "/p:1234" and "/P1234" all give 1234.
TEST(CommandLine, EveryFormWindowsSendsGivesItsMode) {
  struct Case {
    const char* text;
    RunMode mode;
    uintptr_t parent;
  } cases[] = {
      {"\"C:\\Saver\\brennmoor.scr\"", RunMode::Config, 0},
      {"brennmoor.scr", RunMode::Config, 0},
      {"brennmoor.scr /s", RunMode::Full, 0},
      {"brennmoor.scr -S", RunMode::Full, 0},
      {"brennmoor.scr /x", RunMode::Full, 0},
      {"brennmoor.scr /t", RunMode::Test, 0},
      {"brennmoor.scr /T", RunMode::Test, 0},
      {"brennmoor.scr /p 1234", RunMode::Preview, 1234},
      {"brennmoor.scr /p:1234", RunMode::Preview, 1234},
      {"brennmoor.scr /P1234", RunMode::Preview, 1234},
      {"brennmoor.scr /p", RunMode::Preview, 0},
      {"brennmoor.scr /c", RunMode::Config, 0},
      {"brennmoor.scr /c:5678", RunMode::Config, 5678},
      {"brennmoor.scr /a 42", RunMode::ChangePassword, 42},
      {"brennmoor.scr -A:42", RunMode::ChangePassword, 42},
      // A quoted path with blanks, a slash and a dash is skipped whole.
      {"\"/home/my saver-dir/brennmoor\" /p 123", RunMode::Preview, 123},
      {"\"/opt/a-b/brennmoor\"", RunMode::Config, 0},
  };
  SaverShell shell;
  for (const Case& c : cases) {
    // A leftover value of 99 shows that parsing resets the parent window: "/s" has no number and
    // must leave 0 here, not 99.
    shell.parentWindow = reinterpret_cast<HWND>(uintptr_t{99});
    EXPECT_EQ(shell.ParseCommandLine(c.text), c.mode) << c.text;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(shell.parentWindow), c.parent) << c.text;
  }
}

// One message sent to a shell in the given mode; ends says whether it must both run the release
// sequence and set quit.
struct InputCase {
  RunMode mode;
  UINT message;
  WPARAM wParam;
  bool ends;
};

// Each case gets a new shell, because quit and the shutdown count would otherwise carry over.
// Wherever ends is true, the three effects go together: one StopSound call, quit set and result 1.
// For WM_ACTIVATEAPP, wParam 0 means the program is losing activation, which ends full screen mode
// but not test mode.
TEST(WindowInput, EachModeEndsOnlyOnItsInputs) {
  const InputCase cases[] = {
      {RunMode::Full, WM_KEYDOWN, 'A', true},
      {RunMode::Full, WM_LBUTTONDOWN, 0, true},
      {RunMode::Full, WM_RBUTTONDOWN, 0, true},
      {RunMode::Full, WM_MBUTTONDOWN, 0, true},
      {RunMode::Full, WM_ACTIVATEAPP, 0, true},
      {RunMode::Full, WM_ACTIVATEAPP, 1, false},
      {RunMode::Full, WM_SYSCOMMAND, SC_SCREENSAVE, true},
      {RunMode::Full, WM_SYSCOMMAND, SC_MOVE, false},
      {RunMode::Full, WM_POWERBROADCAST, PBT_APMSUSPEND, true},
      {RunMode::Test, WM_KEYDOWN, 'A', false},
      {RunMode::Test, WM_LBUTTONDOWN, 0, false},
      {RunMode::Test, WM_ACTIVATEAPP, 0, false},
      {RunMode::Test, WM_SYSCOMMAND, SC_CLOSE, false},
      {RunMode::Preview, WM_KEYDOWN, 'A', false},  // RequestExit does nothing in a preview
  };
  for (const InputCase& c : cases) {
    CountingShell shell;
    shell.mode = c.mode;
    LRESULT result = shell.HandleWindowMessage(nullptr, c.message, c.wParam, 0);
    EXPECT_EQ(shell.shutdowns, c.ends ? 1 : 0) << static_cast<int>(c.mode) << " " << c.message;
    EXPECT_EQ(shell.quit, c.ends);
    // For inputs that do not end the run, the returned value is left unchecked.
    if (c.ends) {
      EXPECT_EQ(result, 1);
    }
  }
}

// The countdown starts at 30, so thirty moves are absorbed and the next one ends the run. Unlike
// keys and buttons, mouse movement ends test mode too, provided the setting allows it.
TEST(WindowInput, MouseMovementEndsOnTheThirtyFirstMoveOnlyWhenAllowed) {
  for (RunMode mode : {RunMode::Full, RunMode::Test}) {
    CountingShell shell;
    shell.mode = mode;
    shell.settings.ExitOnMouseMove = 1;
    for (int move = 1; move <= 30; ++move) shell.HandleWindowMessage(nullptr, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(shell.shutdowns, 0);
    EXPECT_EQ(shell.HandleWindowMessage(nullptr, WM_MOUSEMOVE, 0, 0), 1);
    EXPECT_EQ(shell.shutdowns, 1);
  }
  CountingShell still;
  still.mode = RunMode::Full;
  still.settings.ExitOnMouseMove = 0;
  for (int move = 0; move < 100; ++move) still.HandleWindowMessage(nullptr, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(still.shutdowns, 0);
  // With the setting off, moves do not even use up the countdown.
  EXPECT_EQ(still.mouseMoveCountdown, 30);
}

// Here the window itself is going away: quit is set and the message counts as handled, but
// StopSound is not called.
TEST(WindowInput, CloseAndDestroySetQuitWithoutTheReleaseSequence) {
  for (UINT message : {WM_CLOSE, WM_DESTROY}) {
    CountingShell shell;
    shell.mode = RunMode::Test;
    EXPECT_EQ(shell.HandleWindowMessage(nullptr, message, 0, 0), 1);
    EXPECT_TRUE(shell.quit);
    EXPECT_EQ(shell.shutdowns, 0);
  }
}

TEST(WindowInput, FrameRateTickShowsTheLastSecondsCount) {
  CountingShell shell;
  shell.mode = RunMode::Full;
  EXPECT_EQ(shell.framesPerSecond, 0);  // nothing is shown before the first tick
  // The tick moves this count into framesPerSecond and starts again from 0, so the displayed
  // number stays fixed between ticks.
  shell.frameCounter = 190;
  shell.HandleWindowMessage(nullptr, WM_TIMER, SaverShell::kFrameRateTimer, 0);
  EXPECT_EQ(shell.framesPerSecond, 190);
  EXPECT_EQ(shell.frameCounter, 0);
  shell.frameCounter = 3;
  // A tick with another timer's number must not disturb the displayed rate: 190 stays although the
  // counter now holds 3.
  shell.HandleWindowMessage(nullptr, WM_TIMER, SaverShell::kPreviewTimer, 0);
  EXPECT_EQ(shell.framesPerSecond, 190);
}

TEST(WindowInput, NoDeviceDrawsNoFrame) {
  SaverShell shell;
  // A newly built shell has no device, so DoFrame fails before the frame counter advances.
  EXPECT_EQ(shell.DoFrame(), E_FAIL);
  EXPECT_EQ(shell.frameCounter, 0);
}

// ---- Overlay layouts ----

std::string Glyphs(const GlyphLine& line) {
  // The position in this string is the glyph number: 0 to 9 are the digits, 10 the colon, 11 the
  // dot, then A, M and P. Negative numbers are blanks, such as the one before a single-digit hour.
  const char names[] = "0123456789:.AMP";
  std::string text;
  for (int k = 0; k < line.count; ++k) text += line.glyphs[k] < 0 ? ' ' : names[line.glyphs[k]];
  return text;
}

// In the 12-hour form, hour 0 shows as 12 AM and hour 12 as 12 PM; 13 becomes 1 with a leading
// blank, so the line keeps its length of ten glyphs.
TEST(OverlayLayout, ClockInTwentyFourAndTwelveHourForms) {
  struct Case {
    int h, m, s;
    bool twentyFour;
    const char* shown;
  } cases[] = {
      {9, 5, 3, true, "09:05:03"},   {0, 15, 0, false, "12:15:00AM"}, {12, 0, 0, false, "12:00:00PM"},
      {13, 7, 0, false, " 1:07:00PM"}, {9, 30, 0, false, " 9:30:00AM"}, {23, 59, 59, false, "11:59:59PM"},
      {23, 59, 59, true, "23:59:59"},
  };
  for (const Case& c : cases) {
    // Set to a value neither form produces, so a column that ClockGlyphs fails to store is
    // noticed. Eight glyphs from column 0 and ten from column -2 both end in column 7.
    int firstColumn = 99;
    GlyphLine line = ClockGlyphs(c.h, c.m, c.s, c.twentyFour, &firstColumn);
    EXPECT_EQ(Glyphs(line), c.shown);
    // The 12-hour line is two columns longer and ends where the 24-hour line ends.
    EXPECT_EQ(firstColumn, c.twentyFour ? 0 : -2);
  }
}

// The counter is not padded: 190 takes three glyphs, and 0 still takes one.
TEST(OverlayLayout, CounterShowsItsDecimalText) {
  EXPECT_EQ(Glyphs(CounterGlyphs(190)), "190");
  EXPECT_EQ(Glyphs(CounterGlyphs(0)), "0");
  EXPECT_EQ(Glyphs(CounterGlyphs(-5)), ".5");  // a sign has no glyph of its own
}

TEST(OverlayLayout, ShellDefaultsPutTheClockBottomRightAndTheCounterTopLeft) {
  SaverShell shell;
  EXPECT_FLOAT_EQ(shell.overlayQuad.glyphHeight, 0.048f);
  EXPECT_FLOAT_EQ(shell.overlayQuad.glyphWidth, 0.037f);
  EXPECT_FLOAT_EQ(shell.overlayQuad.clockX, 0.7f);
  EXPECT_FLOAT_EQ(shell.overlayQuad.clockY, 0.92f);
  EXPECT_FLOAT_EQ(shell.overlayQuad.fpsX, 0.01f);
  EXPECT_EQ(shell.overlayQuad.vertexBuffer, -1);
  for (const TextureRef& digit : shell.digitTextures) EXPECT_EQ(digit.index, -1);
  // Constructing a shell registers it in TheApp. WinMain depends on this when it creates its plain
  // shell and then calls through TheApp.
  EXPECT_EQ(TheApp, &shell);
}

}  // namespace
