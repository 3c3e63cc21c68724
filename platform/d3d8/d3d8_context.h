// GL contexts of the devices: from an SDL window when the device has one, otherwise headless
// through EGL on Mesa's surfaceless platform (no display server needed). Every context is
// OpenGL 4.5 core; a device makes its context current before each call that touches GL.
#pragma once

#include <memory>

struct SDL_Window;

namespace d3d8 {

class GlContext {
 public:
  virtual ~GlContext() = default;
  // Makes the context current on this thread unless it already is.
  void Bind();
  // Shows the window's back buffer; nothing for a headless context.
  virtual void Swap() = 0;
  // The drawable size of the window in pixels; false for a headless context.
  virtual bool WindowSize(int* width, int* height) = 0;
  virtual void SetSwapInterval(int interval) = 0;

 protected:
  virtual bool MakeCurrent() = 0;
  void Forget();  // called by destructors: the context is no longer current anywhere
};

std::unique_ptr<GlContext> CreateWindowContext(SDL_Window* window);
std::unique_ptr<GlContext> CreateHeadlessContext();
// A headless context for a device: the one that asked what GL offers while no device has taken
// it, else a new one.
std::unique_ptr<GlContext> TakeHeadlessContext();
// Lets the probe's context go, for a device that renders through a window of its own.
void DropProbeContext();

// The largest multisample count the GL implementation offers for colour buffers.
int MaxSampleCount();
// Whether GL offers S3TC texture compression (GL_EXT_texture_compression_s3tc).
bool SupportsS3tc();

}  // namespace d3d8
