// Presentation as DXVK keeps it apart from the device: the swap chain owns its images and a
// blitter. An identity ramp presents by a framebuffer blit; any other ramp by a full-screen
// pass that looks each channel up in an 8-bit table, which is what a hardware ramp does with
// an 8-bit scan-out (the high byte of each 16-bit entry).
#include "d3d8_swap_chain.h"

#include "d3d8_device.h"
#include "d3d8_gl_util.h"

namespace d3d8 {
namespace {

// One oversized triangle covers the target without a vertex buffer: vertices 0, 1 and 2 land at
// (-1, -1), (3, -1) and (-1, 3), and clipping leaves the full square. With u_flip at 1, v runs
// from 0 at y = -1 to 1 at y = 1; with -1 it runs the other way.
constexpr const char* kPresentVertex =
    "#version 450 core\n"
    "uniform float u_flip;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
    "  uv = vec2((p.x + 1.0) * 0.5, (1.0 + u_flip * p.y) * 0.5);\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";

// Each channel's 8-bit value indexes the table exactly: no filtering, no rounding of the output.
constexpr const char* kPresentFragment =
    "#version 450 core\n"
    "uniform sampler2D u_image;\n"
    "uniform sampler1D u_ramp;\n"
    "in vec2 uv;\n"
    "layout(location = 0) out vec4 color;\n"
    "void main() {\n"
    "  ivec3 i = ivec3(texture(u_image, uv).rgb * 255.0 + 0.5);\n"
    "  color = vec4(texelFetch(u_ramp, i.r, 0).r, texelFetch(u_ramp, i.g, 0).g, texelFetch(u_ramp, i.b, 0).b, 1.0);\n"
    "}\n";

}  // namespace

// Only the high byte counts, so 0x0500 and 0x0505 both pass as entry 5.
bool IsIdentityAt8Bits(const D3DGAMMARAMP& ramp) {
  for (int i = 0; i < 256; ++i)
    if (ramp.red[i] >> 8 != i || ramp.green[i] >> 8 != i || ramp.blue[i] >> 8 != i) return false;
  return true;
}

// GL ignores the name 0 in these delete calls, so this also works when CreatePresenter failed
// halfway or never ran. The GL context must still be current.
SwapChain::~SwapChain() {
  DestroyBuffers();
  glDeleteProgram(program_);
  glDeleteTextures(1, &rampTexture_);
  glDeleteSamplers(1, &sampler_);
  glDeleteVertexArrays(1, &vao_);
  const GLuint fbos[] = {readFbo_, resolveFbo_, frontFbo_};
  glDeleteFramebuffers(3, fbos);
}

void SwapChain::CreatePresenter() {
  glCreateFramebuffers(1, &readFbo_);
  glCreateFramebuffers(1, &resolveFbo_);
  glCreateFramebuffers(1, &frontFbo_);
  for (int i = 0; i < 256; ++i) ramp_.red[i] = ramp_.green[i] = ramp_.blue[i] = static_cast<WORD>(i * 257);
  identity_ = rampDirty_ = true;
}

// Built on the first presentation that needs it: most programs never set a ramp other than the
// identity, and every program the software renderer holds costs compile time and memory.
bool SwapChain::BuildRampPass() {
  if (program_) return true;
  if (rampPassFailed_) return false;
  GLuint vs = CompileStage(GL_VERTEX_SHADER, kPresentVertex);
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, kPresentFragment);
  if (vs && fs) {
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    GLint linked = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) {
      glDeleteProgram(program_);
      program_ = 0;
    }
  }
  glDeleteShader(vs);
  glDeleteShader(fs);
  if (!program_) {
    rampPassFailed_ = true;
    return false;
  }
  glProgramUniform1i(program_, glGetUniformLocation(program_, "u_image"), 0);
  glProgramUniform1i(program_, glGetUniformLocation(program_, "u_ramp"), 1);
  flipLocation_ = glGetUniformLocation(program_, "u_flip");
  glCreateVertexArrays(1, &vao_);
  glCreateSamplers(1, &sampler_);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glCreateTextures(GL_TEXTURE_1D, 1, &rampTexture_);
  glTextureStorage1D(rampTexture_, 1, GL_RGBA8, 256);
  glTextureParameteri(rampTexture_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);  // complete with one level
  rampDirty_ = true;
  return true;
}

HRESULT SwapChain::CreateBuffers(D3DPRESENT_PARAMETERS* params) {
  const FormatInfo* format =
      FindFormat(params->BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : params->BackBufferFormat);
  if (!format || !format->renderable) return D3DERR_INVALIDCALL;
  if (params->BackBufferFormat == D3DFMT_UNKNOWN) params->BackBufferFormat = format->format;
  if (params->BackBufferCount == 0) params->BackBufferCount = 1;
  const D3DMULTISAMPLE_TYPE samples = params->MultiSampleType;
  if (samples != D3DMULTISAMPLE_NONE && !SupportsSampleCount(samples)) return D3DERR_INVALIDCALL;
  const FormatInfo* depth = nullptr;
  if (params->EnableAutoDepthStencil) {
    depth = FindFormat(params->AutoDepthStencilFormat);
    if (!depth || !depth->depth) return D3DERR_INVALIDCALL;
  }
  width_ = static_cast<GLsizei>(params->BackBufferWidth), height_ = static_cast<GLsizei>(params->BackBufferHeight);

  backBuffer_ = std::make_unique<Surface>(
      device_, Surface::Kind::kColorTarget,
      SurfaceDesc(*format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, params->BackBufferWidth, params->BackBufferHeight,
                  samples),
      device_, nullptr);
  backBuffer_->lockable = (params->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  backBuffer_->AllocateTargetImage();
  if (depth) {
    autoDepth_ = std::make_unique<Surface>(
        device_, Surface::Kind::kDepthStencil,
        SurfaceDesc(*depth, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, params->BackBufferWidth, params->BackBufferHeight,
                    samples),
        device_, nullptr);
    autoDepth_->AllocateTargetImage();
  }
  if (samples != D3DMULTISAMPLE_NONE) {
    glCreateTextures(GL_TEXTURE_2D, 1, &resolveTexture_);
    glTextureStorage2D(resolveTexture_, 1, format->internalFormat, width_, height_);
    glNamedFramebufferTexture(resolveFbo_, GL_COLOR_ATTACHMENT0, resolveTexture_, 0);
  }
  frontFormat_ = format->internalFormat;
  return D3D_OK;
}

GLuint SwapChain::frontFramebuffer() {
  // Made when first used: a window device needs it only for GetFrontBuffer. It keeps the back
  // buffer's format, so that presenting into it is a plain copy: a blit between formats (X8 into
  // A8) is a shader pass for the software renderer.
  if (!frontTexture_) {
    glCreateTextures(GL_TEXTURE_2D, 1, &frontTexture_);
    glTextureStorage2D(frontTexture_, 1, frontFormat_, width_, height_);
    glNamedFramebufferTexture(frontFbo_, GL_COLOR_ATTACHMENT0, frontTexture_, 0);
  }
  return frontFbo_;
}

void SwapChain::DestroyBuffers() {
  backBuffer_.reset();
  autoDepth_.reset();
  // Detached, so that the framebuffers do not keep the images alive until they are made again.
  if (resolveTexture_) glNamedFramebufferTexture(resolveFbo_, GL_COLOR_ATTACHMENT0, 0, 0);
  glDeleteTextures(1, &resolveTexture_);
  if (frontTexture_) glNamedFramebufferTexture(frontFbo_, GL_COLOR_ATTACHMENT0, 0, 0);
  glDeleteTextures(1, &frontTexture_);
  resolveTexture_ = frontTexture_ = 0;
}

// Makes no GL call; the table is uploaded by the next Present that needs the shader pass.
void SwapChain::SetGammaRamp(const D3DGAMMARAMP& ramp) {
  ramp_ = ramp;
  identity_ = IsIdentityAt8Bits(ramp);
  rampDirty_ = true;
}

bool SwapChain::Present(GLuint framebuffer, int width, int height, bool flip) {
  GLuint image = backBuffer_->image().texture;
  if (backBuffer_->image().renderbuffer) {
    glNamedFramebufferRenderbuffer(readFbo_, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backBuffer_->image().renderbuffer);
    glBlitNamedFramebuffer(readFbo_, resolveFbo_, 0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
    glNamedFramebufferRenderbuffer(readFbo_, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    image = resolveTexture_;
  }
  const bool sameSize = width == width_ && height == height_;
  // Without its pass (it failed to build, which only a broken driver does) the picture is still
  // shown, without the ramp.
  if ((identity_ && sameSize) || !BuildRampPass()) {
    glNamedFramebufferTexture(readFbo_, GL_COLOR_ATTACHMENT0, image, 0);
    glNamedFramebufferReadBuffer(readFbo_, GL_COLOR_ATTACHMENT0);
    glBlitNamedFramebuffer(readFbo_, framebuffer, 0, 0, width_, height_, 0, flip ? height : 0, width,
                           flip ? 0 : height, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    glNamedFramebufferTexture(readFbo_, GL_COLOR_ATTACHMENT0, 0, 0);
    return false;
  }
  if (rampDirty_) {
    GLubyte texels[256 * 4];
    for (int i = 0; i < 256; ++i) {
      texels[4 * i] = static_cast<GLubyte>(ramp_.red[i] >> 8);
      texels[4 * i + 1] = static_cast<GLubyte>(ramp_.green[i] >> 8);
      texels[4 * i + 2] = static_cast<GLubyte>(ramp_.blue[i] >> 8);
      texels[4 * i + 3] = 0xFF;
    }
    glTextureSubImage1D(rampTexture_, 0, 0, 256, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    rampDirty_ = false;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUseProgram(program_);
  glProgramUniform1f(program_, flipLocation_, flip ? 1.f : -1.f);
  // Stretch with filtering only when the window differs from the back buffer.
  const GLint filter = sameSize ? GL_NEAREST : GL_LINEAR;
  glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, filter);
  glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, filter);
  glBindTextureUnit(0, image);
  glBindTextureUnit(1, rampTexture_);
  glBindSampler(0, sampler_);
  glBindSampler(1, 0);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  return true;
}

}  // namespace d3d8
