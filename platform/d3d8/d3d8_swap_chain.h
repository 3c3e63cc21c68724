// The device's implicit swap chain: the back buffer, the automatic depth-stencil surface and the
// front image, and the pass that presents the back buffer through the gamma ramp. It changes GL
// state the device caches; the device forgets its cache after each presentation.
#pragma once

#include <epoxy/gl.h>

#include <memory>

#include "d3d8.h"
#include "d3d8_resources.h"

namespace d3d8 {

class Device;

class SwapChain {
 public:
  explicit SwapChain(Device* device) : device_(device) {}
  ~SwapChain();
  SwapChain(const SwapChain&) = delete;
  SwapChain& operator=(const SwapChain&) = delete;

  // The framebuffers presentation reads and writes through; the ramp's pass is built when first used.
  void CreatePresenter();
  // Buffers for `params` (formats and counts it leaves open are filled in).
  HRESULT CreateBuffers(D3DPRESENT_PARAMETERS* params);
  void DestroyBuffers();

  Surface* backBuffer() const { return backBuffer_.get(); }
  Surface* autoDepth() const { return autoDepth_.get(); }
  // The framebuffer of the front image, which is made on first use.
  GLuint frontFramebuffer();

  // The ramp as Direct3D 8 keeps it; a ramp that is the identity at 8 bits presents by a copy.
  void SetGammaRamp(const D3DGAMMARAMP& ramp);
  const D3DGAMMARAMP& gammaRamp() const { return ramp_; }
  bool gammaIsIdentity() const { return identity_; }

  // The back buffer into `framebuffer` (0: the window) at width x height; flip turns the rows
  // upside down, as a window's run bottom up. Expects the scissor test off. True when it drew
  // with its own pass (program, vertex array, framebuffer, units 0 and 1 and fixed state
  // changed); false after a blit, which changes no state.
  bool Present(GLuint framebuffer, int width, int height, bool flip);
  // The back buffer through the ramp into the front image.
  bool PresentToFront() { return Present(frontFramebuffer(), width_, height_, false); }

 private:
  Device* device_;
  std::unique_ptr<Surface> backBuffer_, autoDepth_;
  GLsizei width_ = 0, height_ = 0;
  GLenum frontFormat_ = 0;
  GLuint readFbo_ = 0, resolveFbo_ = 0, resolveTexture_ = 0, frontFbo_ = 0, frontTexture_ = 0;
  GLuint program_ = 0, vao_ = 0, sampler_ = 0, rampTexture_ = 0;
  GLint flipLocation_ = -1;
  D3DGAMMARAMP ramp_{};
  bool identity_ = true, rampDirty_ = true, rampPassFailed_ = false;

  bool BuildRampPass();
};

// Whether `ramp` maps every 8-bit value to itself (ramp[i] >> 8 == i on each channel).
bool IsIdentityAt8Bits(const D3DGAMMARAMP& ramp);

}  // namespace d3d8
