// The GL state the device last sent, so that a draw sends only what changed. Every setter
// compares with the value GL already has and calls GL only on a difference; Forget() makes every
// value unknown, for after code that changes GL state behind the cache (presentation, clears).
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace d3d8 {

class GlStateCache {
 public:
  GlStateCache() { Forget(); }
  void Forget() { memset(this, 0xFF, sizeof *this); }  // no GL enum or size is all ones

  void Enable(GLenum capability, bool on) {
    const int i = CapabilityIndex(capability);
    if (enabled_[i] == static_cast<uint8_t>(on)) return;
    enabled_[i] = on;
    on ? glEnable(capability) : glDisable(capability);
  }
  void BlendFunc(GLenum src, GLenum dst) {
    if (Update(blendFunc_, {src, dst})) glBlendFunc(src, dst);
  }
  void BlendEquation(GLenum equation) {
    if (Update(blendEquation_, equation)) glBlendEquation(equation);
  }
  void DepthFunc(GLenum func) {
    if (Update(depthFunc_, func)) glDepthFunc(func);
  }
  void DepthMask(bool write) {
    if (Update(depthMask_, static_cast<GLenum>(write))) glDepthMask(write ? GL_TRUE : GL_FALSE);
  }
  void CullFace(GLenum face) {
    if (Update(cullFace_, face)) glCullFace(face);
  }
  void FrontFace(GLenum face) {
    if (Update(frontFace_, face)) glFrontFace(face);
  }
  void PolygonMode(GLenum mode) {
    if (Update(polygonMode_, mode)) glPolygonMode(GL_FRONT_AND_BACK, mode);
  }
  void ColorMask(unsigned rgba) {  // bit 0 red ... bit 3 alpha
    if (Update(colorMask_, static_cast<GLenum>(rgba & 15)))
      glColorMask(rgba & 1, (rgba >> 1) & 1, (rgba >> 2) & 1, (rgba >> 3) & 1);
  }
  void StencilFunc(GLenum func, GLint ref, GLuint mask) {
    if (Update(stencilFunc_, {func, static_cast<GLenum>(ref), mask})) glStencilFunc(func, ref, mask);
  }
  void StencilOp(GLenum fail, GLenum zfail, GLenum pass) {
    if (Update(stencilOp_, {fail, zfail, pass})) glStencilOp(fail, zfail, pass);
  }
  void StencilMask(GLuint mask) {
    if (Update(stencilMask_, mask)) glStencilMask(mask);
  }
  void Viewport(float x, float y, float width, float height) {
    if (Update(viewport_, {x, y, width, height})) glViewportIndexedf(0, x, y, width, height);
  }
  void DepthRange(float nearZ, float farZ) {
    if (Update(depthRange_, {nearZ, farZ})) glDepthRangef(nearZ, farZ);
  }
  void Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (Update(scissor_, {static_cast<GLenum>(x), static_cast<GLenum>(y), static_cast<GLenum>(width),
                          static_cast<GLenum>(height)}))
      glScissor(x, y, width, height);
  }

 private:
  template <typename T>
  static bool Update(T& cached, const T& value) {
    if (memcmp(&cached, &value, sizeof value) == 0) return false;
    cached = value;
    return true;
  }
  static int CapabilityIndex(GLenum capability) {
    switch (capability) {
      case GL_BLEND: return 0;
      case GL_DEPTH_TEST: return 1;
      case GL_CULL_FACE: return 2;
      case GL_STENCIL_TEST: return 3;
      default: return 4;  // GL_SCISSOR_TEST
    }
  }

  uint8_t enabled_[5];
  std::array<GLenum, 2> blendFunc_;
  GLenum blendEquation_, depthFunc_, depthMask_, cullFace_, frontFace_, polygonMode_, colorMask_;
  std::array<GLenum, 3> stencilFunc_, stencilOp_;
  GLenum stencilMask_;
  std::array<float, 4> viewport_;
  std::array<float, 2> depthRange_;
  std::array<GLenum, 4> scissor_;
};

// What a sampler object was last given, per parameter.
struct SamplerParameters {
  GLenum minFilter, magFilter, wrapS, wrapT;
  std::array<float, 4> border;
  float lodBias, minLod;
};

}  // namespace d3d8
