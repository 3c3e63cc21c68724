// End-to-end helpers over Xlib, XTest and XFixes, and the program started with posix_spawn.
#include "e2e_harness.h"

#include <fcntl.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include "tests/support/scratch_folder.h"

// Drives the real program from outside: Program writes a registry file, spawns the binary and
// collects its exit status, while Display watches the screen and injects input over an X
// connection that its instances share. Waiting goes through WaitUntil, which polls a condition
// built on a fresh capture, window list, file read or waitpid. A test usually spawns the program,
// waits for its window, sends input, then waits for a changed picture or the exit. Pictures travel
// as row-by-row vectors of 0xRRGGBB, which the counting functions examine without asking the
// server.
extern char** environ;

namespace e2e {

// The values are appended as they are, directly under the key's line, so each must bring its own
// line break.
std::string SettingsRegistry(const char* values) {
  return std::string("Windows Registry Editor Version 5.00\n\n"
                     "[HKEY_CURRENT_USER\\Software\\ORVANTEK Studio\\3D Brennmoor Screensaver]\n") +
         values;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the clock, so it runs at least once even with a timeout of 0,
  // and once more after the last sleep. The wait can therefore outlast timeoutMs by a poll
  // interval plus the time the condition takes.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    SleepMs(pollMs);
  }
  return true;
}

bool WaitForChange(Display& display, Window window, int x, int y, int width, int height,
                   const std::vector<uint32_t>& before, int timeoutMs) {
  return WaitUntil([&] { return display.Capture(window, x, y, width, height) != before; }, timeoutMs);
}

bool WaitForFrames(Display& display, Window window, int frames, int timeoutMs) {
  const XWindowAttributes size = display.Attributes(window);
  std::vector<uint32_t> shown = display.Capture(window, 0, 0, size.width, size.height);
  int changes = 0;
  return WaitUntil(
      [&] {
        std::vector<uint32_t> now = display.Capture(window, 0, 0, size.width, size.height);
        if (now != shown) {
          // The new picture becomes the reference, so a sequence A, B, A counts as two changes.
          // Several frames drawn between two polls count as one.
          shown = std::move(now);
          ++changes;
        }
        return changes >= frames;
      },
      timeoutMs);
}

bool WaitForGlyphs(Display& display, Window window, int x, int y, int width, int height, int timeoutMs,
                   int minimum) {
  return WaitUntil([&] { return CountGlyphEdges(display.Capture(window, x, y, width, height), width) > minimum; },
                   timeoutMs);
}

std::map<int, ControlBox> ReadDialogLayout(const std::string& path, int timeoutMs) {
  std::map<int, ControlBox> layout;
  WaitUntil(
      [&] {
        // Opened anew on each poll, because the file may not exist yet; a failed open reads
        // nothing and the polling goes on.
        std::ifstream in(path);
        int id;
        ControlBox box;
        while (in >> id >> box.x >> box.y >> box.width >> box.height) layout[id] = box;
        return !layout.empty();
      },
      timeoutMs);
  return layout;
}

Window WaitForViewable(Display& display, const std::string& title, int timeoutMs, Window parent) {
  const std::vector<Window> shown = display.WaitForWindows(title, 1, timeoutMs, parent);
  return shown.empty() ? 0 : shown.front();
}

bool WaitForPicture(Display& display, Window window, int timeoutMs) {
  const XWindowAttributes a = display.Attributes(window);
  // Capture masks off everything above the 24 colour bits, so black pixels compare equal to these
  // zeros at any window depth.
  const std::vector<uint32_t> black(static_cast<size_t>(a.width) * a.height, 0);
  return WaitForChange(display, window, 0, 0, a.width, a.height, black, timeoutMs);
}

// ---- Program ----

Program::Program(std::vector<std::string> arguments, const std::string& registryText,
                 const std::vector<std::string>& extraEnvironment, const std::string& stderrPath) {
  // Numbers the registry files, so that two programs running at once in one test do not share
  // settings.
  static int runs = 0;
  registryPath_ = ScratchPath("e2e_registry_" + std::to_string(runs++) + ".reg");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // program is spawned.
  std::ofstream(registryPath_) << registryText;
  std::vector<std::string> env;
  // The run's own entries replace inherited ones of the same name (getenv finds the first).
  std::vector<std::string> own = extraEnvironment;
  own.push_back("BRENNMOOR_REGISTRY_FILE=" + registryPath_);
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    // The name keeps its '=', so only whole names match: an inherited "DISPLAY=:0" gives
    // "DISPLAY=", which begins an own "DISPLAY=:9999" and is dropped, while "DISPLAY=" does not
    // match "DISPLAYS=1".
    std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& o : own) replaced |= o.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), own.begin(), own.end());
  std::string program = std::string(BRENNMOOR_BINARY_DIR) + "/bin/brennmoor";
  arguments.insert(arguments.begin(), program);
  // These arrays point into the strings of arguments and env, so neither vector may change from
  // here until the spawn. Both arrays must end with a null pointer.
  std::vector<char*> argv, envp;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderrPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  // With pid_ at -1, Running reports false at once and WaitForExit returns -1.
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
  // Running also reaps a child that has already ended, so the signal goes only to one not yet
  // collected, whose process id cannot have been reused. The blocking waitpid then leaves no
  // zombie.
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  unlink(registryPath_.c_str());
}

bool Program::Running() {
  // A status_ of -1 means not yet collected. Once waitpid has delivered a status the id may belong
  // to another process, so it is not asked again.
  if (pid_ <= 0 || status_ != -1) return false;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

int Program::WaitForExit(int timeoutMs) {
  // After a failed spawn Running is false immediately but status_ is still -1, which this second
  // check catches.
  if (!WaitUntil([this] { return !Running(); }, timeoutMs, 10) || status_ == -1) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

// ---- Display ----

// One connection for the whole test program: a server that saw its last client go would reset
// itself between two tests and refuse connections meanwhile.
Display::Display() {
  // Initialised once, with the error handler in place before the connection opens. A failed open
  // is remembered too: get() then returns null for every Display.
  static ::Display* shared = [] {
    // The program's windows come and go while the tests look at them: a request about one that
    // just vanished fails, which Xlib's default handler would turn into the test's exit.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    return XOpenDisplay(nullptr);
  }();
  display_ = shared;
}
Display::~Display() {
  // Waits until the server has processed this test's requests, so none spill into the next test;
  // the connection stays open.
  if (display_ != nullptr) XSync(display_, False);
}

std::vector<Window> Display::FindWindows(const std::string& title, Window parent) {
  std::vector<Window> found;
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  // Lists direct children only, without descending further. A parent that has vanished gives an
  // empty result.
  if (!XQueryTree(display_, parent != 0 ? parent : DefaultRootWindow(display_), &root, &up, &children, &count)) {
    return found;
  }
  for (unsigned i = 0; i < count; ++i) {
    char* name = nullptr;
    if (XFetchName(display_, children[i], &name) && name != nullptr) {
      if (title == name) found.push_back(children[i]);
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

std::vector<Window> Display::WaitForWindows(const std::string& title, size_t count, int timeoutMs, Window parent) {
  // A window that exists is not yet one that shows anything or can take the focus: its program
  // may not have mapped it yet.
  std::vector<Window> mapped;
  WaitUntil(
      [&] {
        // Starts afresh on each poll, so the result is one snapshot without duplicates or windows
        // since closed. After a timeout it may hold fewer than count.
        mapped.clear();
        for (Window window : FindWindows(title, parent)) {
          if (Attributes(window).map_state == IsViewable) mapped.push_back(window);
        }
        return mapped.size() >= count;
      },
      timeoutMs);
  return mapped;
}

XWindowAttributes Display::Attributes(Window window) {
  // Zeroed because the request fails for a vanished window; its map_state then reads as IsUnmapped
  // and WaitForWindows passes over it.
  XWindowAttributes attributes = {};
  XGetWindowAttributes(display_, window, &attributes);
  return attributes;
}

Window Display::TransientFor(Window window) {
  Window owner = 0;
  XGetTransientForHint(display_, window, &owner);
  return owner;
}

Window Display::Focus() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

std::vector<uint32_t> Display::Capture(Window window, int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display_, window != 0 ? window : DefaultRootWindow(display_), x, y,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      // The mask drops the alpha byte of a depth-32 window: 0xFF112233 becomes 0x112233.
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return pixels;
}

void Display::MovePointer(int x, int y) {
  // Coordinates are relative to the root window, so callers add the window's position; -1 means
  // the screen the pointer is on.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XFlush(display_);
}

void Display::Click(int button) {
  // Press and release are queued together and flushed without waiting for the program to react.
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
  XFlush(display_);
}

void Display::PressKey(const char* keysym) {
  KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XFlush(display_);
}

bool Display::CursorHidden() {
  XFixesCursorImage* cursor = XFixesGetCursorImage(display_);
  if (cursor == nullptr) return false;
  bool hidden = true;
  for (int i = 0; i < cursor->width * cursor->height; ++i) {
    // The top byte is alpha, so a single pixel with any opacity makes the cursor visible.
    if ((cursor->pixels[i] >> 24) & 0xFF) hidden = false;
  }
  XFree(cursor);
  return hidden;
}

int CountBright(const std::vector<uint32_t>& pixels, int level) {
  int count = 0;
  for (uint32_t p : pixels) {
    // All three channels must reach the level: at 200, 0xC8C8C8 counts but pure yellow 0xFFFF00
    // does not.
    if (static_cast<int>((p >> 16) & 0xFF) >= level && static_cast<int>((p >> 8) & 0xFF) >= level &&
        static_cast<int>(p & 0xFF) >= level) {
      ++count;
    }
  }
  return count;
}

int CountGlyphEdges(const std::vector<uint32_t>& pixels, int width) {
  auto level = [](uint32_t p, bool high) {
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return high ? (r >= 220 && g >= 220 && b >= 220) : (r <= 40 && g <= 40 && b <= 40);
  };
  // The height follows from the pixel count, so an empty capture or a zero width counts nothing.
  int height = width > 0 ? static_cast<int>(pixels.size()) / width : 0;
  int count = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!level(pixels[static_cast<size_t>(y) * width + x], true)) continue;
      bool edge = false;
      // Looks up to three pixels right and down, and stops at the first dark one so that a white
      // pixel counts once. White at x = 10 counts with dark at x = 13, not with the nearest dark
      // at 14. The width check keeps the search from wrapping into the next row.
      for (int d = 1; d <= 3 && !edge; ++d) {
        if (x + d < width) edge = level(pixels[static_cast<size_t>(y) * width + x + d], false);
        if (!edge && y + d < height) edge = level(pixels[static_cast<size_t>(y + d) * width + x], false);
      }
      count += edge;
    }
  }
  return count;
}

}  // namespace e2e
