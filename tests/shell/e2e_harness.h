// End-to-end helpers: start the real program, find its windows on the X display, send input
// through the X test extension, read the screen back and wait for the program's exit code.
#pragma once

#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <X11/Xlib.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace e2e {

// Title of every window of the program.
constexpr const char* kTitle = "Brennmoor SS";
// Start-up under the sanitizers with a software renderer takes a while; exits are quick.
constexpr int kStartMs = 60000;
constexpr int kExitMs = 15000;

// A registry file whose settings key holds `values` (lines of "name"=dword:...).
std::string SettingsRegistry(const char* values);

class Program {
 public:
  // Starts build/bin/brennmoor with the arguments; registryText becomes the HKEY_CURRENT_USER
  // file of the run; extraEnvironment entries ("NAME=value") are added to the environment;
  // with stderrPath the program's standard error goes to that file.
  Program(std::vector<std::string> arguments, const std::string& registryText = "",
          const std::vector<std::string>& extraEnvironment = {}, const std::string& stderrPath = "");
  ~Program();  // kills the program if it still runs, so a failed test leaves nothing behind
  bool Running();
  // Waits up to timeoutMs; returns the exit code, or -1 if still running (or killed by a signal).
  int WaitForExit(int timeoutMs);
  int pid() const { return pid_; }
  const std::string& registryPath() const { return registryPath_; }

 private:
  int pid_ = -1;
  int status_ = -1;
  std::string registryPath_;
};

class Display {
 public:
  Display();
  ~Display();
  ::Display* get() { return display_; }
  // Top-level windows (or, with parent, children of it) whose WM_NAME is title.
  std::vector<Window> FindWindows(const std::string& title, Window parent = 0);
  // Polls until at least count such windows are mapped (viewable), and returns those.
  std::vector<Window> WaitForWindows(const std::string& title, size_t count, int timeoutMs, Window parent = 0);
  XWindowAttributes Attributes(Window window);
  Window TransientFor(Window window);
  // The window that has the keyboard focus.
  Window Focus();
  // Pixels 0xRRGGBB of a rectangle of a window (or of the root).
  std::vector<uint32_t> Capture(Window window, int x, int y, int width, int height);
  void MovePointer(int x, int y);
  void Click(int button);
  void PressKey(const char* keysym);
  // True when the cursor image shown now is fully transparent.
  bool CursorHidden();

 private:
  ::Display* display_ = nullptr;
};

// Counts pixels whose three channels are all at least `level`.
int CountBright(const std::vector<uint32_t>& pixels, int level = 200);
// Counts white pixels with a near-black pixel just right of or below them: the overlay glyphs
// are white strokes over their own dark shadow, which a landscape does not draw by itself.
int CountGlyphEdges(const std::vector<uint32_t>& pixels, int width);
void SleepMs(int ms);
// Polls every pollMs until the condition holds (true) or timeoutMs have passed (false). A busy
// machine starts and draws slowly, so callers give generous deadlines; a passing wait ends early.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs = 50);

// A control's place in its dialog window, as the dialog backend writes it when the program runs
// with BRENNMOOR_DIALOG_LAYOUT_FILE: one "id x y width height" line per control.
struct ControlBox {
  int x, y, width, height;
};
// Polls the file for up to timeoutMs until it lists controls (it appears whole, by a rename);
// empty when it never does.
std::map<int, ControlBox> ReadDialogLayout(const std::string& path, int timeoutMs);
// The first window of that title (under parent, as FindWindows) that is viewable: mapped, and so
// are its ancestors (Display::WaitForWindows). Returns it, or 0 after timeoutMs.
Window WaitForViewable(Display& display, const std::string& title, int timeoutMs, Window parent = 0);
// Polls until the window shows a pixel that is not black (its first picture) for up to timeoutMs.
bool WaitForPicture(Display& display, Window window, int timeoutMs);
// Polls a region of a window until it shows something other than `before` (a new frame).
bool WaitForChange(Display& display, Window window, int x, int y, int width, int height,
                   const std::vector<uint32_t>& before, int timeoutMs);
// Waits until the whole window has changed `frames` times; each change is at least one frame
// presented. The frame loop draws only when its message queue is empty, so two frames after an
// input mean the program has read that input and acted on it.
bool WaitForFrames(Display& display, Window window, int frames, int timeoutMs);
// Waits until a region shows more than `minimum` overlay glyph edges (CountGlyphEdges).
bool WaitForGlyphs(Display& display, Window window, int x, int y, int width, int height, int timeoutMs,
                   int minimum = 20);

}  // namespace e2e
