// IDirect3DDevice8 over OpenGL 4.5 core. The device draws into its own framebuffer object with
// Direct3D's conventions kept by GL state: glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE) makes
// row 0 the top row of every target and depth run 0..1, and the viewport is shifted by half a
// pixel because Direct3D 8 puts pixel centres on integer coordinates.
#include "d3d8_device.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "d3d8_gl_util.h"
#include "d3d8_object.h"

#include "win32_window_sdl.h"

// Weak, so that the device library links into programs and tests without the window layer:
// those run headless.
SDL_Window* Win32GetSdlWindow(HWND window) __attribute__((weak));

namespace d3d8 {
namespace {

// ---- Constants and small helpers --------------------------------------------------------------

// Texture memory the device may use unless BRENNMOOR_D3D8_TEXTURE_MEMORY says otherwise.
constexpr uint64_t kDefaultTextureBudget = 512ull << 20;

uint64_t TextureBudget() {
  const char* text = getenv("BRENNMOOR_D3D8_TEXTURE_MEMORY");
  if (!text || !*text) return kDefaultTextureBudget;
  char* end = nullptr;
  const unsigned long long value = strtoull(text, &end, 10);
  if (end == text) return kDefaultTextureBudget;
  switch (*end) {
    case 'k': case 'K': return value << 10;
    case 'm': case 'M': return value << 20;
    case 'g': case 'G': return value << 30;
  }
  return value;
}

constexpr const char* kPresentVertex =
    "#version 450 core\n"
    "uniform float u_flip;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
    "  uv = vec2((p.x + 1.0) * 0.5, (1.0 + u_flip * p.y) * 0.5);\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";

// The gamma ramp as a lookup: 256 entries per channel, sampled at texel centres.
constexpr const char* kPresentFragment =
    "#version 450 core\n"
    "uniform sampler2D u_image;\n"
    "uniform sampler1D u_ramp;\n"
    "in vec2 uv;\n"
    "layout(location = 0) out vec4 color;\n"
    "void main() {\n"
    "  vec3 c = texture(u_image, uv).rgb * (255.0 / 256.0) + 0.5 / 256.0;\n"
    "  color = vec4(texture(u_ramp, c.r).r, texture(u_ramp, c.g).g, texture(u_ramp, c.b).b, 1.0);\n"
    "}\n";

Surface* AsSurface(IDirect3DSurface8* surface) { return static_cast<Surface*>(surface); }

// BRENNMOOR_D3D8_LOSE_AT_PRESENT=N: the N-th Present loses the device (see d3d8_test_hooks.h).
UINT LoseAtPresent() {
  const char* text = getenv("BRENNMOOR_D3D8_LOSE_AT_PRESENT");
  return text ? static_cast<UINT>(strtoul(text, nullptr, 10)) : 0;
}

}  // namespace

// ---- Creation and lifetime --------------------------------------------------------------------

HRESULT Device::Create(IDirect3D8* d3d, UINT adapter, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) {
  Device* created = new Device();
  const HRESULT hr = created->Initialise(d3d, adapter, focusWindow, behaviorFlags, *params);
  if (FAILED(hr)) {
    created->Release();
    return hr;
  }
  *params = created->params_;
  *device = created;
  return D3D_OK;
}

HRESULT Device::Initialise(IDirect3D8* d3d, UINT adapter, HWND focusWindow, DWORD behaviorFlags,
                           const D3DPRESENT_PARAMETERS& params) {
  d3d_ = d3d;
  d3d_->AddRef();
  loseAtPresent_ = LoseAtPresent();
  creation_ = {adapter, D3DDEVTYPE_HAL, focusWindow, behaviorFlags};
  params_ = params;
  HWND window = params_.hDeviceWindow ? params_.hDeviceWindow : focusWindow;
  SDL_Window* sdlWindow = (window && Win32GetSdlWindow) ? Win32GetSdlWindow(window) : nullptr;
  if (window && !sdlWindow) return D3DERR_NOTAVAILABLE;
  if (sdlWindow) {
    context_ = CreateWindowContext(sdlWindow);
    if (context_ && (params_.BackBufferWidth == 0 || params_.BackBufferHeight == 0)) {
      int w = 0, h = 0;
      context_->WindowSize(&w, &h);
      if (params_.BackBufferWidth == 0) params_.BackBufferWidth = static_cast<UINT>(std::max(w, 1));
      if (params_.BackBufferHeight == 0) params_.BackBufferHeight = static_cast<UINT>(std::max(h, 1));
    }
  } else {
    if (params_.BackBufferWidth == 0 || params_.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
    context_ = CreateHeadlessContext();
  }
  if (!context_) return D3DERR_NOTAVAILABLE;
  context_->Bind();
  if (sdlWindow) {
    const bool vsync = !params_.Windowed && params_.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
    context_->SetSwapInterval(vsync ? 1 : 0);
  }

  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glCreateFramebuffers(1, &drawFbo_);
  glCreateFramebuffers(1, &readFbo_);
  glCreateFramebuffers(1, &resolveFbo_);
  glCreateFramebuffers(1, &frontFbo_);
  glCreateVertexArrays(1, &vao_);
  glCreateVertexArrays(1, &presentVao_);
  glBindVertexArray(vao_);
  glCreateSamplers(kMaxStages, samplers_);
  for (int s = 0; s < kMaxStages; ++s) {
    glBindSampler(static_cast<GLuint>(s), samplers_[s]);
    samplerDirty_[s] = true;
  }

  // The presentation pass.
  GLuint vs = CompileStage(GL_VERTEX_SHADER, kPresentVertex);
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, kPresentFragment);
  if (!vs || !fs) return D3DERR_NOTAVAILABLE;
  presentProgram_ = glCreateProgram();
  glAttachShader(presentProgram_, vs);
  glAttachShader(presentProgram_, fs);
  glLinkProgram(presentProgram_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  glProgramUniform1i(presentProgram_, glGetUniformLocation(presentProgram_, "u_image"), 0);
  glProgramUniform1i(presentProgram_, glGetUniformLocation(presentProgram_, "u_ramp"), 1);
  presentFlipLocation_ = glGetUniformLocation(presentProgram_, "u_flip");
  glCreateTextures(GL_TEXTURE_1D, 1, &gammaTexture_);
  glTextureStorage1D(gammaTexture_, 1, GL_RGBA16, 256);
  glTextureParameteri(gammaTexture_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(gammaTexture_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTextureParameteri(gammaTexture_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  for (int i = 0; i < 256; ++i)
    gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = static_cast<WORD>(i * 257);

  const HRESULT hr = CreateSwapBuffers();
  if (FAILED(hr)) return hr;
  InitDeviceState(&state_, params_.BackBufferWidth, params_.BackBufferHeight, autoDepth_ != nullptr);
  return D3D_OK;
}

HRESULT Device::CreateSwapBuffers() {
  const FormatInfo* format = FindFormat(params_.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8
                                                                                    : params_.BackBufferFormat);
  if (!format || !format->renderable) return D3DERR_INVALIDCALL;
  if (params_.BackBufferFormat == D3DFMT_UNKNOWN) params_.BackBufferFormat = format->format;
  if (params_.BackBufferCount == 0) params_.BackBufferCount = 1;
  const GLsizei w = static_cast<GLsizei>(params_.BackBufferWidth), h = static_cast<GLsizei>(params_.BackBufferHeight);
  const GLsizei samples = params_.MultiSampleType == D3DMULTISAMPLE_NONE ? 0 : static_cast<GLsizei>(params_.MultiSampleType);
  if (samples && !SupportsSampleCount(samples)) return D3DERR_INVALIDCALL;

  D3DSURFACE_DESC desc{format->format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                       params_.BackBufferWidth * params_.BackBufferHeight * format->bytesPerPixel,
                       params_.MultiSampleType, params_.BackBufferWidth, params_.BackBufferHeight};
  backBuffer_ = std::make_unique<Surface>(this, Surface::Kind::kColorTarget, desc, this, nullptr);
  backBuffer_->lockable = (params_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  GlImage& image = backBuffer_->image();
  if (samples) {
    glCreateRenderbuffers(1, &image.renderbuffer);
    glNamedRenderbufferStorageMultisample(image.renderbuffer, samples, format->internalFormat, w, h);
    image.samples = samples;
  } else {
    glCreateTextures(GL_TEXTURE_2D, 1, &image.texture);
    glTextureStorage2D(image.texture, 1, format->internalFormat, w, h);
  }
  glCreateTextures(GL_TEXTURE_2D, 1, &resolveTexture_);
  glTextureStorage2D(resolveTexture_, 1, GL_RGBA8, w, h);
  glNamedFramebufferTexture(resolveFbo_, GL_COLOR_ATTACHMENT0, resolveTexture_, 0);
  glCreateTextures(GL_TEXTURE_2D, 1, &frontTexture_);
  glTextureStorage2D(frontTexture_, 1, GL_RGBA8, w, h);
  glNamedFramebufferTexture(frontFbo_, GL_COLOR_ATTACHMENT0, frontTexture_, 0);

  if (params_.EnableAutoDepthStencil) {
    const FormatInfo* depth = FindFormat(params_.AutoDepthStencilFormat);
    if (!depth || !depth->depth) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC ddesc{depth->format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                          params_.BackBufferWidth * params_.BackBufferHeight * depth->bytesPerPixel,
                          params_.MultiSampleType, params_.BackBufferWidth, params_.BackBufferHeight};
    autoDepth_ = std::make_unique<Surface>(this, Surface::Kind::kDepthStencil, ddesc, this, nullptr);
    GlImage& d = autoDepth_->image();
    glCreateRenderbuffers(1, &d.renderbuffer);
    glNamedRenderbufferStorageMultisample(d.renderbuffer, samples, depth->internalFormat, w, h);
    d.samples = samples;
  }
  target_ = backBuffer_.get();
  depth_ = autoDepth_.get();
  targetDirty_ = true;
  fixedDirty_ = kDirtyAll;
  return D3D_OK;
}

void Device::DestroySwapBuffers() {
  if (target_ && target_ != backBuffer_.get()) target_->Unbind();
  if (depth_ && depth_ != autoDepth_.get()) depth_->Unbind();
  target_ = depth_ = nullptr;
  backBuffer_.reset();
  autoDepth_.reset();
  glDeleteTextures(1, &resolveTexture_);
  glDeleteTextures(1, &frontTexture_);
  resolveTexture_ = frontTexture_ = 0;
}

Device::~Device() {
  if (!context_) {
    if (d3d_) d3d_->Release();
    return;
  }
  context_->Bind();
  for (int s = 0; s < kMaxStages; ++s)
    if (textures_[s]) AsTexture(textures_[s])->Unbind();
  for (int s = 0; s < kMaxStreams; ++s)
    if (streams_[s]) streams_[s]->Unbind();
  if (indices_) indices_->Unbind();
  DestroySwapBuffers();
  for (auto& [key, program] : programs_) glDeleteProgram(program.program);
  for (auto& shader : shaders_)
    if (shader && shader->shader) glDeleteShader(shader->shader);
  glDeleteProgram(presentProgram_);
  glDeleteTextures(1, &gammaTexture_);
  glDeleteSamplers(kMaxStages, samplers_);
  GLuint fbos[] = {drawFbo_, readFbo_, resolveFbo_, frontFbo_};
  glDeleteFramebuffers(4, fbos);
  GLuint vaos[] = {vao_, presentVao_};
  glDeleteVertexArrays(2, vaos);
  context_.reset();
  d3d_->Release();
}

HRESULT Device::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Device::AddRef() { return ++refs_; }

ULONG Device::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

bool Device::ReserveTextureMemory(UINT bytes) {
  if (static_cast<uint64_t>(textureBytes_) + bytes > TextureBudget()) return false;
  textureBytes_ += bytes;
  return true;
}

// ---- Device queries ---------------------------------------------------------------------------

HRESULT Device::TestCooperativeLevel() {
  // A loss from the environment lifts after ten polls, as a desktop switch would.
  constexpr UINT kPollsWhileLost = 10;
  if (condition_ == DeviceCondition::kLost && lostByEnvironment_ && ++lostPolls_ >= kPollsWhileLost)
    condition_ = DeviceCondition::kNotReset;
  switch (condition_) {
    case DeviceCondition::kLost: return D3DERR_DEVICELOST;
    case DeviceCondition::kNotReset: return D3DERR_DEVICENOTRESET;
    default: return D3D_OK;
  }
}

UINT Device::GetAvailableTextureMem() {
  const uint64_t budget = TextureBudget();
  const uint64_t left = budget > textureBytes_ ? budget - textureBytes_ : 0;
  return static_cast<UINT>(std::min<uint64_t>(left, 0xFFFFFFFFu));
}

HRESULT Device::ResourceManagerDiscardBytes(DWORD) { return D3D_OK; }

HRESULT Device::GetDirect3D(IDirect3D8** d3d) {
  if (!d3d) return D3DERR_INVALIDCALL;
  d3d_->AddRef();
  *d3d = d3d_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  FillDeviceCaps(creation_.AdapterOrdinal, caps);
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (!mode) return D3DERR_INVALIDCALL;
  if (!params_.Windowed) {
    *mode = {params_.BackBufferWidth, params_.BackBufferHeight, params_.FullScreen_RefreshRateInHz,
             params_.BackBufferFormat};
    return D3D_OK;
  }
  return d3d_->GetAdapterDisplayMode(creation_.AdapterOrdinal, mode);
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  *params = creation_;
  return D3D_OK;
}

// The saver hides the cursor through the window layer; the device draws none of its own.
HRESULT Device::SetCursorProperties(UINT, UINT, IDirect3DSurface8*) { return D3D_OK; }
void Device::SetCursorPosition(int, int, DWORD) {}
BOOL Device::ShowCursor(BOOL) { return FALSE; }

HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8** swapChain) {
  if (swapChain) *swapChain = nullptr;
  return D3DERR_NOTAVAILABLE;
}

HRESULT Device::GetRasterStatus(D3DRASTER_STATUS* status) {
  if (!status) return D3DERR_INVALIDCALL;
  *status = {FALSE, 0};
  return D3DERR_INVALIDCALL;  // the stand-in reports no scan line (no D3DCAPS_READ_SCANLINE)
}

// ---- Reset, present, gamma --------------------------------------------------------------------

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  // Direct3D 8 refuses to reset while the program still holds default-pool resources.
  if (defaultPoolObjects_ > 0) return D3DERR_DEVICELOST;
  context_->Bind();
  for (int s = 0; s < kMaxStages; ++s)
    if (textures_[s]) SetTexture(static_cast<DWORD>(s), nullptr);
  for (int s = 0; s < kMaxStreams; ++s)
    if (streams_[s]) SetStreamSource(static_cast<UINT>(s), nullptr, 0);
  SetIndices(nullptr, 0);
  DestroySwapBuffers();
  params_ = *params;
  if (params_.BackBufferWidth == 0 || params_.BackBufferHeight == 0) {
    int w = 0, h = 0;
    if (!context_->WindowSize(&w, &h)) return D3DERR_INVALIDCALL;
    if (params_.BackBufferWidth == 0) params_.BackBufferWidth = static_cast<UINT>(std::max(w, 1));
    if (params_.BackBufferHeight == 0) params_.BackBufferHeight = static_cast<UINT>(std::max(h, 1));
  }
  const HRESULT hr = CreateSwapBuffers();
  if (FAILED(hr)) {
    condition_ = DeviceCondition::kNotReset;
    return hr;
  }
  *params = params_;
  InitDeviceState(&state_, params_.BackBufferWidth, params_.BackBufferHeight, autoDepth_ != nullptr);
  shaderHandle_ = 0;
  programDirty_ = targetDirty_ = true;
  fixedDirty_ = kDirtyAll;
  for (bool& d : samplerDirty_) d = true;
  inScene_ = false;
  condition_ = DeviceCondition::kOperational;
  return D3D_OK;
}

void Device::RenderGamma(GLuint targetFbo, int width, int height, bool flip) {
  GLuint image = backBuffer_->image().texture;
  const GLsizei w = static_cast<GLsizei>(params_.BackBufferWidth), h = static_cast<GLsizei>(params_.BackBufferHeight);
  if (backBuffer_->image().renderbuffer) {
    glNamedFramebufferRenderbuffer(readFbo_, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backBuffer_->image().renderbuffer);
    glNamedFramebufferTexture(readFbo_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    glBlitNamedFramebuffer(readFbo_, resolveFbo_, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    image = resolveTexture_;
  }
  if (gammaIdentity_ && width == w && height == h) {
    // Nothing to look up: a copy, turned upside down for a window (its rows run bottom up).
    glNamedFramebufferTexture(readFbo_, GL_COLOR_ATTACHMENT0, image, 0);
    glNamedFramebufferReadBuffer(readFbo_, GL_COLOR_ATTACHMENT0);
    glDisable(GL_SCISSOR_TEST);
    glBlitNamedFramebuffer(readFbo_, targetFbo, 0, 0, w, h, 0, flip ? h : 0, w, flip ? 0 : h, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
    glNamedFramebufferTexture(readFbo_, GL_COLOR_ATTACHMENT0, 0, 0);
    fixedDirty_ = kDirtyAll;
    return;
  }
  if (gammaDirty_) {
    WORD texels[256 * 4];
    for (int i = 0; i < 256; ++i) {
      texels[4 * i] = gamma_.red[i];
      texels[4 * i + 1] = gamma_.green[i];
      texels[4 * i + 2] = gamma_.blue[i];
      texels[4 * i + 3] = 0xFFFF;
    }
    glTextureSubImage1D(gammaTexture_, 0, 0, 256, GL_RGBA, GL_UNSIGNED_SHORT, texels);
    gammaDirty_ = false;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFbo);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUseProgram(presentProgram_);
  glProgramUniform1f(presentProgram_, presentFlipLocation_, flip ? 1.f : -1.f);
  glBindTextureUnit(0, image);
  glBindTextureUnit(1, gammaTexture_);
  // Stretch with filtering only when the window differs from the back buffer.
  const GLint filter = (width == w && height == h) ? GL_NEAREST : GL_LINEAR;
  glSamplerParameteri(samplers_[0], GL_TEXTURE_MIN_FILTER, filter);
  glSamplerParameteri(samplers_[0], GL_TEXTURE_MAG_FILTER, filter);
  glSamplerParameteri(samplers_[0], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(samplers_[0], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindSampler(1, 0);
  glBindVertexArray(presentVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindSampler(1, samplers_[1]);
  glBindVertexArray(vao_);
  // Everything the pass touched is re-established before the next draw.
  lastProgram_ = nullptr;
  samplerDirty_[0] = samplerDirty_[1] = true;
  targetDirty_ = programDirty_ = true;
  fixedDirty_ = kDirtyAll;
  texturesStale_ = 0xFF;
}

HRESULT Device::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
  if (condition_ != DeviceCondition::kOperational) return D3DERR_DEVICELOST;
  if (++presents_ == loseAtPresent_) {
    condition_ = DeviceCondition::kLost;
    lostByEnvironment_ = true;
    return D3DERR_DEVICELOST;
  }
  context_->Bind();
  int width = 0, height = 0;
  if (context_->WindowSize(&width, &height)) {
    RenderGamma(0, width, height, true);
    context_->Swap();
  } else {
    RenderGamma(frontFbo_, static_cast<int>(params_.BackBufferWidth), static_cast<int>(params_.BackBufferHeight),
                false);
    glFlush();
  }
  return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (index >= params_.BackBufferCount) return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *surface = backBuffer_.get();
  return D3D_OK;
}

void Device::SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp) {
  if (!ramp) return;
  gamma_ = *ramp;
  gammaDirty_ = true;
  gammaIdentity_ = true;
  for (int i = 0; i < 256; ++i) {
    const WORD identity = static_cast<WORD>(i * 257);
    if (gamma_.red[i] != identity || gamma_.green[i] != identity || gamma_.blue[i] != identity) gammaIdentity_ = false;
  }
}

void Device::GetGammaRamp(D3DGAMMARAMP* ramp) {
  if (ramp) *ramp = gamma_;
}

HRESULT Device::GetFrontBuffer(IDirect3DSurface8* dest) {
  Surface* d = AsSurface(dest);
  if (!d || d->kind() != Surface::Kind::kImage || d->desc().Format != D3DFMT_A8R8G8B8 ||
      d->desc().Width < params_.BackBufferWidth || d->desc().Height < params_.BackBufferHeight)
    return D3DERR_INVALIDCALL;
  context_->Bind();
  const GLsizei w = static_cast<GLsizei>(params_.BackBufferWidth), h = static_cast<GLsizei>(params_.BackBufferHeight);
  // A window shows what the last Present drew; headless, the front image is kept at Present.
  int ww = 0, wh = 0;
  if (context_->WindowSize(&ww, &wh)) RenderGamma(frontFbo_, w, h, false);
  glNamedFramebufferReadBuffer(frontFbo_, GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frontFbo_);
  std::vector<BYTE>& memory = d->memory();
  const UINT pitch = d->desc().Width * 4;
  std::fill(memory.begin(), memory.end(), 0);
  for (GLsizei y = 0; y < h; ++y)
    glReadPixels(0, y, w, 1, GL_BGRA, GL_UNSIGNED_BYTE, memory.data() + static_cast<size_t>(y) * pitch);
  // The front image has no alpha of its own: Direct3D reports it opaque.
  for (GLsizei y = 0; y < h; ++y)
    for (GLsizei x = 0; x < w; ++x) memory[static_cast<size_t>(y) * pitch + 4 * x + 3] = 0xFF;
  targetDirty_ = true;
  return D3D_OK;
}

// ---- Resource creation ------------------------------------------------------------------------

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const FormatInfo* info = FindFormat(format);
  if (width == 0 || height == 0 || width > 4096 || height > 4096 || !info || info->depth) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !info->renderable)) return D3DERR_INVALIDCALL;
  if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
  // Size of the full chain first: the budget decides before anything is allocated.
  UINT bytes = 0, count = 0;
  for (UINT w = width, h = height;; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
    bytes += w * h * info->bytesPerPixel;
    ++count;
    if ((levels && count == levels) || (w == 1 && h == 1)) break;
  }
  if (!ReserveTextureMemory(bytes)) return D3DERR_OUTOFVIDEOMEMORY;
  context_->Bind();
  Texture* t = new Texture(this, width, height, levels, usage, info, pool);
  if (t->bytes() != bytes) {
    // Keep the account exact should the chain come out differently.
    ReleaseTextureMemory(bytes);
    ReserveTextureMemory(t->bytes());
  }
  *texture = t;
  return D3D_OK;
}

HRESULT Device::CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                    IDirect3DVolumeTexture8** texture) {
  if (texture) *texture = nullptr;
  return D3DERR_NOTAVAILABLE;
}

HRESULT Device::CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8** texture) {
  if (texture) *texture = nullptr;
  return D3DERR_NOTAVAILABLE;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0) return D3DERR_INVALIDCALL;
  context_->Bind();
  *buffer = new VertexBuffer(this, {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf});
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  context_->Bind();
  *buffer = new IndexBuffer(this, {format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                   BOOL lockable, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  const FormatInfo* info = FindFormat(format);
  if (!width || !height || !info || !info->renderable) return D3DERR_INVALIDCALL;
  if (samples != D3DMULTISAMPLE_NONE && !SupportsSampleCount(samples)) return D3DERR_INVALIDCALL;
  context_->Bind();
  D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                       width * height * info->bytesPerPixel, samples, width, height};
  auto* owned = new OwnedSurface(this, Surface::Kind::kColorTarget, desc);
  owned->surface.lockable = lockable != 0;
  GlImage& image = owned->surface.image();
  if (samples != D3DMULTISAMPLE_NONE) {
    glCreateRenderbuffers(1, &image.renderbuffer);
    glNamedRenderbufferStorageMultisample(image.renderbuffer, samples, info->internalFormat,
                                          static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    image.samples = samples;
  } else {
    glCreateTextures(GL_TEXTURE_2D, 1, &image.texture);
    glTextureStorage2D(image.texture, 1, info->internalFormat, static_cast<GLsizei>(width),
                       static_cast<GLsizei>(height));
  }
  *surface = &owned->surface;
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                          IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  const FormatInfo* info = FindFormat(format);
  if (!width || !height || !info || !info->depth) return D3DERR_INVALIDCALL;
  if (samples != D3DMULTISAMPLE_NONE && !SupportsSampleCount(samples)) return D3DERR_INVALIDCALL;
  context_->Bind();
  D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                       width * height * info->bytesPerPixel, samples, width, height};
  auto* owned = new OwnedSurface(this, Surface::Kind::kDepthStencil, desc);
  GlImage& image = owned->surface.image();
  glCreateRenderbuffers(1, &image.renderbuffer);
  image.samples = samples == D3DMULTISAMPLE_NONE ? 0 : samples;
  glNamedRenderbufferStorageMultisample(image.renderbuffer, image.samples, info->internalFormat,
                                        static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  *surface = &owned->surface;
  return D3D_OK;
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  const FormatInfo* info = FindFormat(format);
  if (!width || !height || width > 16384 || height > 16384 || !info || info->depth) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, D3DPOOL_SYSTEMMEM, width * height * info->bytesPerPixel,
                       D3DMULTISAMPLE_NONE, width, height};
  *surface = &(new OwnedSurface(this, Surface::Kind::kImage, desc))->surface;
  return D3D_OK;
}

// ---- Copies between surfaces ------------------------------------------------------------------

void Device::ReadSurface(Surface* surface, const RECT& rect, BYTE* out, UINT pitch) {
  context_->Bind();
  const GlImage& image = surface->image();
  const FormatInfo* f = surface->format();
  const GLsizei w = static_cast<GLsizei>(surface->desc().Width), h = static_cast<GLsizei>(surface->desc().Height);
  GLuint source = readFbo_;
  if (image.renderbuffer) {
    glNamedFramebufferRenderbuffer(readFbo_, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, image.renderbuffer);
    if (image.samples) {
      // Multisampled: resolve into a plain texture of the same size first.
      GLuint resolved = 0, fbo = 0;
      glCreateTextures(GL_TEXTURE_2D, 1, &resolved);
      glTextureStorage2D(resolved, 1, f->internalFormat, w, h);
      glCreateFramebuffers(1, &fbo);
      glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, resolved, 0);
      glBlitNamedFramebuffer(readFbo_, fbo, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glNamedFramebufferTexture(readFbo_, GL_COLOR_ATTACHMENT0, resolved, 0);
      glDeleteFramebuffers(1, &fbo);
      glDeleteTextures(1, &resolved);  // stays alive while attached to readFbo_
    }
  } else {
    glNamedFramebufferTexture(readFbo_, GL_COLOR_ATTACHMENT0, image.texture, image.level);
  }
  glNamedFramebufferReadBuffer(source, GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  const GLsizei rw = rect.right - rect.left;
  for (LONG y = rect.top; y < rect.bottom; ++y)
    glReadPixels(rect.left, y, rw, 1, f->uploadFormat, f->uploadType, out + static_cast<size_t>(y - rect.top) * pitch);
  glNamedFramebufferTexture(readFbo_, GL_COLOR_ATTACHMENT0, 0, 0);
}

void Device::WriteSurface(Surface* surface, const RECT& rect, const BYTE* in, UINT pitch) {
  context_->Bind();
  const GlImage& image = surface->image();
  const FormatInfo* f = surface->format();
  if (!image.texture) return;  // multisampled targets take no uploads, as in Direct3D
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / f->bytesPerPixel));
  glTextureSubImage2D(image.texture, image.level, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      f->uploadFormat, f->uploadType, in);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

HRESULT Device::CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count, IDirect3DSurface8* dest,
                          const POINT* points) {
  Surface* src = AsSurface(source);
  Surface* dst = AsSurface(dest);
  if (!src || !dst || src == dst || src->desc().Format != dst->desc().Format) return D3DERR_INVALIDCALL;
  if (src->kind() == Surface::Kind::kDepthStencil || dst->kind() == Surface::Kind::kDepthStencil)
    return D3DERR_INVALIDCALL;
  const RECT whole{0, 0, static_cast<LONG>(src->desc().Width), static_cast<LONG>(src->desc().Height)};
  const UINT n = rects ? count : 1;
  const UINT bpp = src->format()->bytesPerPixel;
  for (UINT i = 0; i < n; ++i) {
    const RECT r = rects ? rects[i] : whole;
    const POINT p = points ? points[i] : POINT{r.left, r.top};
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > whole.right || r.bottom > whole.bottom ||
        p.x < 0 || p.y < 0 || p.x + w > static_cast<LONG>(dst->desc().Width) ||
        p.y + h > static_cast<LONG>(dst->desc().Height))
      return D3DERR_INVALIDCALL;
    // Source pixels into memory, top row first.
    std::vector<BYTE> pixels(static_cast<size_t>(w) * h * bpp);
    const UINT pitch = static_cast<UINT>(w) * bpp;
    auto memoryOf = [](Surface* s) -> std::vector<BYTE>* {
      if (s->kind() == Surface::Kind::kImage) return &s->memory();
      if (s->kind() == Surface::Kind::kTextureLevel) return &s->texture()->levelMemory(s->level());
      return nullptr;
    };
    if (std::vector<BYTE>* m = memoryOf(src)) {
      const UINT spitch = src->desc().Width * bpp;
      for (LONG y = 0; y < h; ++y)
        memcpy(&pixels[static_cast<size_t>(y) * pitch], m->data() + static_cast<size_t>(r.top + y) * spitch + r.left * bpp,
               pitch);
    } else {
      ReadSurface(src, r, pixels.data(), pitch);
    }
    const RECT target{p.x, p.y, p.x + w, p.y + h};
    if (std::vector<BYTE>* m = memoryOf(dst)) {
      const UINT dpitch = dst->desc().Width * bpp;
      for (LONG y = 0; y < h; ++y)
        memcpy(m->data() + static_cast<size_t>(p.y + y) * dpitch + p.x * bpp, &pixels[static_cast<size_t>(y) * pitch],
               pitch);
      if (dst->kind() == Surface::Kind::kTextureLevel) dst->texture()->UploadLevel(dst->level());
    } else {
      WriteSurface(dst, target, pixels.data(), pitch);
    }
  }
  targetDirty_ = true;
  return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* dest) {
  if (!source || !dest) return D3DERR_INVALIDCALL;
  Texture* s = AsTexture(source);
  Texture* d = AsTexture(dest);
  if (s->GetLevelCount() != d->GetLevelCount()) return D3DERR_INVALIDCALL;
  for (UINT level = 0; level < s->GetLevelCount(); ++level) {
    IDirect3DSurface8 *from = nullptr, *to = nullptr;
    s->GetSurfaceLevel(level, &from);
    d->GetSurfaceLevel(level, &to);
    const HRESULT hr = CopyRects(from, nullptr, 0, to, nullptr);
    from->Release();
    to->Release();
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

// ---- Render targets ---------------------------------------------------------------------------

HRESULT Device::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
  Surface* t = target ? AsSurface(target) : target_;
  Surface* d = AsSurface(depth);
  if (!t || t->kind() != Surface::Kind::kColorTarget) return D3DERR_INVALIDCALL;
  if (d && (d->kind() != Surface::Kind::kDepthStencil || d->desc().Width < t->desc().Width ||
            d->desc().Height < t->desc().Height || d->image().samples != t->image().samples))
    return D3DERR_INVALIDCALL;
  t->Bind();
  if (d) d->Bind();
  if (target_) target_->Unbind();
  if (depth_) depth_->Unbind();
  target_ = t;
  depth_ = d;
  // Direct3D 8 sets the viewport to the whole new target.
  state_.viewport = {0, 0, t->desc().Width, t->desc().Height, 0.f, 1.f};
  Touch(kTransforms);
  targetDirty_ = true;
  fixedDirty_ = kDirtyAll;
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** target) {
  if (!target) return D3DERR_INVALIDCALL;
  target_->AddRef();
  *target = target_;
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** depth) {
  if (!depth) return D3DERR_INVALIDCALL;
  *depth = depth_;
  if (!depth_) return D3DERR_NOTFOUND;
  depth_->AddRef();
  return D3D_OK;
}

void Device::ApplyRenderTarget() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
  const GlImage& color = target_->image();
  if (color.renderbuffer)
    glNamedFramebufferRenderbuffer(drawFbo_, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color.renderbuffer);
  else
    glNamedFramebufferTexture(drawFbo_, GL_COLOR_ATTACHMENT0, color.texture, color.level);
  glNamedFramebufferRenderbuffer(drawFbo_, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  if (depth_) {
    const GLenum attachment =
        depth_->format()->uploadFormat == GL_DEPTH_STENCIL ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glNamedFramebufferRenderbuffer(drawFbo_, attachment, GL_RENDERBUFFER, depth_->image().renderbuffer);
  }
  targetDirty_ = false;
}

// ---- Scenes and clears ------------------------------------------------------------------------

HRESULT Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && depth_->format()->uploadFormat != GL_DEPTH_STENCIL) return D3DERR_INVALIDCALL;
  if (condition_ != DeviceCondition::kOperational) return D3D_OK;
  context_->Bind();
  if (targetDirty_) ApplyRenderTarget();
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    ColorToVec(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    glClearDepthf(std::clamp(z, 0.f, 1.f));
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_STENCIL) {
    glClearStencil(static_cast<GLint>(stencil));
    glStencilMask(0xFF);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // Direct3D clears only inside the viewport, and inside the rectangles when there are any.
  const D3DVIEWPORT8& vp = state_.viewport;
  const LONG vx0 = static_cast<LONG>(vp.X), vy0 = static_cast<LONG>(vp.Y);
  const LONG vx1 = vx0 + static_cast<LONG>(vp.Width), vy1 = vy0 + static_cast<LONG>(vp.Height);
  const LONG tw = static_cast<LONG>(target_->desc().Width), th = static_cast<LONG>(target_->desc().Height);
  auto clearInside = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
    x0 = std::max(x0, vx0), y0 = std::max(y0, vy0), x1 = std::min(x1, vx1), y1 = std::min(y1, vy1);
    if (x1 <= x0 || y1 <= y0) return;
    // A clear of the whole target goes without a scissor: GL's fast clear path needs that.
    if (x0 == 0 && y0 == 0 && x1 >= tw && y1 >= th) {
      glDisable(GL_SCISSOR_TEST);
    } else {
      glEnable(GL_SCISSOR_TEST);
      glScissor(x0, y0, x1 - x0, y1 - y0);
    }
    glClear(mask);
  };
  if (rects && count > 0) {
    for (DWORD i = 0; i < count; ++i) clearInside(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  } else {
    clearInside(vx0, vy0, vx1, vy1);
  }
  glDisable(GL_SCISSOR_TEST);
  fixedDirty_ = kDirtyAll;
  return D3D_OK;
}

// ---- Transforms, viewport, material, lights ---------------------------------------------------

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  const int t = static_cast<int>(type);
  if (t == D3DTS_VIEW) state_.view = *matrix;
  else if (t == D3DTS_PROJECTION) state_.projection = *matrix;
  else if (t == static_cast<int>(D3DTS_WORLD)) state_.world = *matrix;
  else if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) state_.textureMatrix[t - D3DTS_TEXTURE0] = *matrix;
  else if (t > static_cast<int>(D3DTS_WORLD) && t <= 511) return D3D_OK;  // blend matrices: no vertex blending
  else return D3DERR_INVALIDCALL;
  Touch(kTransforms);
  if (t == D3DTS_VIEW) Touch(kLighting);  // lights are uploaded in view space
  if (t == D3DTS_PROJECTION) Touch(kFragmentConstants);
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  const int t = static_cast<int>(type);
  if (t == D3DTS_VIEW) *matrix = state_.view;
  else if (t == D3DTS_PROJECTION) *matrix = state_.projection;
  else if (t == static_cast<int>(D3DTS_WORLD)) *matrix = state_.world;
  else if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) *matrix = state_.textureMatrix[t - D3DTS_TEXTURE0];
  else return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  D3DMATRIX current;
  const HRESULT hr = GetTransform(type, &current);
  if (FAILED(hr)) return hr;
  const D3DMATRIX product = Multiply(*matrix, current);
  return SetTransform(type, &product);
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& d = target_->desc();
  if (viewport->Width == 0 || viewport->Height == 0 || viewport->X + viewport->Width > d.Width ||
      viewport->Y + viewport->Height > d.Height)
    return D3DERR_INVALIDCALL;
  state_.viewport = *viewport;
  Touch(kTransforms);
  fixedDirty_ |= kDirtyViewport;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = state_.viewport;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* material) {
  if (!material) return D3DERR_INVALIDCALL;
  state_.material = *material;
  Touch(kMaterial);
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* material) {
  if (!material) return D3DERR_INVALIDCALL;
  *material = state_.material;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light) {
  if (!light || index >= DeviceState::kLightIndices) return D3DERR_INVALIDCALL;
  if (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  if (state_.lights[index].light.Type != light->Type) programDirty_ = true;
  state_.lights[index].light = *light;
  Touch(kLighting);
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light) {
  if (!light || index >= DeviceState::kLightIndices) return D3DERR_INVALIDCALL;
  *light = state_.lights[index].light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  if (index >= DeviceState::kLightIndices) return D3DERR_INVALIDCALL;
  if (state_.lights[index].enabled != (enable != 0)) {
    state_.lights[index].enabled = enable != 0;
    programDirty_ = true;
    Touch(kLighting);
  }
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  if (!enable || index >= DeviceState::kLightIndices) return D3DERR_INVALIDCALL;
  *enable = state_.lights[index].enabled;
  return D3D_OK;
}

// User clip planes are not offered (MaxUserClipPlanes 0).
HRESULT Device::SetClipPlane(DWORD, const float*) { return D3DERR_INVALIDCALL; }
HRESULT Device::GetClipPlane(DWORD, float*) { return D3DERR_INVALIDCALL; }

// ---- Render and texture-stage states ----------------------------------------------------------

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE type, DWORD value) {
  const int s = static_cast<int>(type);
  if (s <= 0 || s >= kRenderStates) return D3DERR_INVALIDCALL;
  if (state_.render[s] == value) return D3D_OK;
  state_.render[s] = value;
  switch (s) {
    case D3DRS_AMBIENT: Touch(kLighting); break;
    case D3DRS_TEXTUREFACTOR: case D3DRS_FOGCOLOR: case D3DRS_FOGSTART: case D3DRS_FOGEND: case D3DRS_FOGDENSITY:
    case D3DRS_ALPHAREF:
      Touch(kFragmentConstants);
      Touch(kMaterial);  // vertex fog reads the fog range from the material group
      break;
    case D3DRS_LIGHTING: case D3DRS_COLORVERTEX: case D3DRS_NORMALIZENORMALS: case D3DRS_LOCALVIEWER:
    case D3DRS_SPECULARENABLE: case D3DRS_DIFFUSEMATERIALSOURCE: case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE: case D3DRS_EMISSIVEMATERIALSOURCE: case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE: case D3DRS_FOGVERTEXMODE: case D3DRS_RANGEFOGENABLE: case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
      programDirty_ = true;
      break;
    case D3DRS_ZENABLE: case D3DRS_ZWRITEENABLE: case D3DRS_ZFUNC: fixedDirty_ |= kDirtyDepth; break;
    case D3DRS_CULLMODE: case D3DRS_FILLMODE: fixedDirty_ |= kDirtyRaster; break;
    case D3DRS_ALPHABLENDENABLE: case D3DRS_SRCBLEND: case D3DRS_DESTBLEND: case D3DRS_BLENDOP:
      fixedDirty_ |= kDirtyBlend;
      break;
    case D3DRS_COLORWRITEENABLE: fixedDirty_ |= kDirtyColorMask; break;
    case D3DRS_STENCILENABLE: case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC: case D3DRS_STENCILREF: case D3DRS_STENCILMASK: case D3DRS_STENCILWRITEMASK:
      fixedDirty_ |= kDirtyStencil;
      break;
    default: break;  // states the stand-in does not map to GL (dithering, clipping ...)
  }
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE type, DWORD* value) {
  const int s = static_cast<int>(type);
  if (!value || s <= 0 || s >= kRenderStates) return D3DERR_INVALIDCALL;
  *value = state_.render[s];
  return D3D_OK;
}

// The program uses no state blocks; the stand-in offers none.
HRESULT Device::BeginStateBlock() { return D3DERR_INVALIDCALL; }
HRESULT Device::EndStateBlock(DWORD*) { return D3DERR_INVALIDCALL; }
HRESULT Device::ApplyStateBlock(DWORD) { return D3DERR_INVALIDCALL; }
HRESULT Device::CaptureStateBlock(DWORD) { return D3DERR_INVALIDCALL; }
HRESULT Device::DeleteStateBlock(DWORD) { return D3DERR_INVALIDCALL; }
HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE, DWORD*) { return D3DERR_INVALIDCALL; }
HRESULT Device::SetClipStatus(const D3DCLIPSTATUS8*) { return D3DERR_INVALIDCALL; }
HRESULT Device::GetClipStatus(D3DCLIPSTATUS8*) { return D3DERR_INVALIDCALL; }

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  if (!texture || stage >= kMaxStages) return D3DERR_INVALIDCALL;
  *texture = textures_[stage];
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (stage >= kMaxStages) return D3DERR_INVALIDCALL;
  if (textures_[stage] == texture) return D3D_OK;
  if (texture) AsTexture(texture)->Bind();
  if (textures_[stage]) AsTexture(textures_[stage])->Unbind();
  if (!texture != !textures_[stage]) programDirty_ = true;
  textures_[stage] = texture;
  texturesStale_ |= static_cast<uint8_t>(1u << stage);
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (!value || stage >= kMaxStages || type <= 0 || type >= kStageStates) return D3DERR_INVALIDCALL;
  *value = state_.stage[stage][type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= kMaxStages || type <= 0 || type >= kStageStates) return D3DERR_INVALIDCALL;
  if (state_.stage[stage][type] == value) return D3D_OK;
  state_.stage[stage][type] = value;
  switch (type) {
    case D3DTSS_ADDRESSU: case D3DTSS_ADDRESSV: case D3DTSS_ADDRESSW: case D3DTSS_BORDERCOLOR:
    case D3DTSS_MAGFILTER: case D3DTSS_MINFILTER: case D3DTSS_MIPFILTER: case D3DTSS_MIPMAPLODBIAS:
    case D3DTSS_MAXMIPLEVEL: case D3DTSS_MAXANISOTROPY:
      samplerDirty_[stage] = true;
      break;
    default: programDirty_ = true;
  }
  return D3D_OK;
}

HRESULT Device::ValidateDevice(DWORD* passes) {
  if (!passes) return D3DERR_INVALIDCALL;
  *passes = 1;
  return D3D_OK;
}

HRESULT Device::GetInfo(DWORD, void*, DWORD) { return S_FALSE; }

// No palettised formats (P8 is not offered).
HRESULT Device::SetPaletteEntries(UINT, const PALETTEENTRY*) { return D3DERR_INVALIDCALL; }
HRESULT Device::GetPaletteEntries(UINT, PALETTEENTRY*) { return D3DERR_INVALIDCALL; }
HRESULT Device::SetCurrentTexturePalette(UINT) { return D3DERR_INVALIDCALL; }
HRESULT Device::GetCurrentTexturePalette(UINT*) { return D3DERR_INVALIDCALL; }

// ---- Streams and indices ----------------------------------------------------------------------

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  if (stream >= kMaxStreams || (buffer && stride > 255)) return D3DERR_INVALIDCALL;
  auto* vb = static_cast<VertexBuffer*>(buffer);
  if (vb) vb->Bind();
  if (streams_[stream]) streams_[stream]->Unbind();
  streams_[stream] = vb;
  strides_[stream] = stride;
  streamsStale_ = true;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
  if (!buffer || !stride || stream >= kMaxStreams) return D3DERR_INVALIDCALL;
  *buffer = streams_[stream];
  *stride = strides_[stream];
  if (*buffer) (*buffer)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex) {
  auto* ib = static_cast<IndexBuffer*>(buffer);
  if (ib) ib->Bind();
  if (indices_) indices_->Unbind();
  indices_ = ib;
  baseVertex_ = baseVertex;
  indicesStale_ = true;
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertex) {
  if (!buffer || !baseVertex) return D3DERR_INVALIDCALL;
  *buffer = indices_;
  *baseVertex = baseVertex_;
  if (indices_) indices_->AddRef();
  return D3D_OK;
}

// ---- Unsupported parts of the interface -------------------------------------------------------

HRESULT Device::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) { return D3DERR_INVALIDCALL; }
// Pixel shaders: PixelShaderVersion 0.
HRESULT Device::CreatePixelShader(const DWORD*, DWORD* handle) {
  if (handle) *handle = 0;
  return D3DERR_INVALIDCALL;
}
HRESULT Device::SetPixelShader(DWORD handle) { return handle == 0 ? D3D_OK : D3DERR_INVALIDCALL; }
HRESULT Device::GetPixelShader(DWORD* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = 0;
  return D3D_OK;
}
HRESULT Device::DeletePixelShader(DWORD) { return D3DERR_INVALIDCALL; }
HRESULT Device::SetPixelShaderConstant(DWORD, const void*, DWORD) { return D3DERR_INVALIDCALL; }
HRESULT Device::GetPixelShaderConstant(DWORD, void*, DWORD) { return D3DERR_INVALIDCALL; }
HRESULT Device::GetPixelShaderFunction(DWORD, void*, DWORD*) { return D3DERR_INVALIDCALL; }
// Patches: no D3DDEVCAPS_RTPATCHES / NPATCHES.
HRESULT Device::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) { return D3DERR_INVALIDCALL; }
HRESULT Device::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) { return D3DERR_INVALIDCALL; }
HRESULT Device::DeletePatch(UINT) { return D3DERR_INVALIDCALL; }

}  // namespace d3d8
