// Windows without a display: the record is the whole window (the unit tests' twin of the real
// windows, and what display-less runs get). Nothing shows and nothing renders into it.
#include "win32_window_internal.h"

namespace win32 {
namespace {

class HeadlessWindow final : public NativeWindow {
 public:
  void Show() override {}
  unsigned long X11Window() const override { return 0; }
  void Vanished() override {}
  SDL_Window* RenderWindow() override { return nullptr; }
};

}  // namespace

std::unique_ptr<NativeWindow> CreateHeadlessWindow(WindowRecord&) { return std::make_unique<HeadlessWindow>(); }

}  // namespace win32
