// GL contexts on SDL windows: every window the win32 stand-in gives a device is an SDL window
// (its own, or one wrapping an X11 child), and the device presents into it. A swap interval
// of one never shows frames faster than the monitor refreshes, with or without the driver's help.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "d3d8_context.h"

namespace d3d8 {
namespace {

class SdlContext final : public GlContext {
 public:
  SdlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  ~SdlContext() override {
    Forget();
    SDL_GL_DeleteContext(context_);
  }
  void Swap() override {
    SDL_GL_SwapWindow(window_);
    if (interval_ > 0) Pace();
  }
  bool WindowSize(int* width, int* height) override {
    SDL_GL_GetDrawableSize(window_, width, height);
    // The software renderer's window surface can keep its old size after the window changed
    // size; binding the window afresh makes the driver take the window's geometry again.
    if (*width != lastWidth_ || *height != lastHeight_) {
      if (lastWidth_ != 0 && SDL_GL_MakeCurrent(window_, nullptr) == 0) MakeCurrent();
      lastWidth_ = *width;
      lastHeight_ = *height;
    }
    return true;
  }
  void SetSwapInterval(int interval) override {
    Bind();
    SDL_GL_SetSwapInterval(interval);
    interval_ = interval;
  }

 protected:
  bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }

 private:
  // Where the driver waits for the vertical blank the swap took a refresh period already and
  // nothing is left to wait; where it cannot (GLX on a software renderer, a server without
  // vertical blanks) this is what keeps the frame rate at the monitor's.
  void Pace() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(1000000 * interval_ / RefreshRate());
    Clock::time_point now = Clock::now();
    if (lastSwap_ != Clock::time_point() && now < lastSwap_ + period) {
      std::this_thread::sleep_until(lastSwap_ + period);
      now = lastSwap_ + period;
    }
    lastSwap_ = now;
  }

  int RefreshRate() {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
      return mode.refresh_rate;
    }
    return 60;
  }

  SDL_Window* window_;
  SDL_GLContext context_;
  int interval_ = 0;
  int lastWidth_ = 0, lastHeight_ = 0;
  std::chrono::steady_clock::time_point lastSwap_;
};

}  // namespace

std::unique_ptr<GlContext> CreateWindowContext(SDL_Window* window) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The window only receives finished frames; depth and multisampling live in the device's FBO.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return nullptr;
  return std::make_unique<SdlContext>(window, context);
}

}  // namespace d3d8
