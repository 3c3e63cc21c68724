// GL contexts on SDL windows: the saver windows of the win32 stand-in are SDL windows created
// with SDL_WINDOW_OPENGL, and the device presents into them.
#include <SDL.h>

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
  void Swap() override { SDL_GL_SwapWindow(window_); }
  bool WindowSize(int* width, int* height) override {
    SDL_GL_GetDrawableSize(window_, width, height);
    return true;
  }
  void SetSwapInterval(int interval) override {
    Bind();
    SDL_GL_SetSwapInterval(interval);
  }

 protected:
  bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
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
