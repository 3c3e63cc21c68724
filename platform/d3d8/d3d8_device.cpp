// IDirect3DDevice8 over OpenGL 4.5 core: creation and lifetime, queries, Reset, resource
// creation, render targets and clears. The device draws into its own framebuffer object with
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
#include "d3d8_swap_chain.h"

#include "win32_window_sdl.h"

// Weak, so that the device library links into programs and tests without the window layer:
// those run headless.
SDL_Window* Win32GetSdlWindow(HWND window) __attribute__((weak));

namespace d3d8 {
namespace {

// ---- Constants and small helpers --------------------------------------------------------------

// Texture memory the device may use unless BRENNMOOR_D3D8_TEXTURE_MEMORY says otherwise.
constexpr uint64_t kDefaultTextureBudget = 512ull << 20;

// The variable is read again on every call, so a change takes effect at the next reservation or
// query. Unset, empty or non-numeric text gives the default; "64m" gives 64 << 20 = 67108864
// bytes.
uint64_t TextureBudget() {
  const char* text = getenv("BRENNMOOR_D3D8_TEXTURE_MEMORY");
  if (!text || !*text) return kDefaultTextureBudget;
  char* end = nullptr;
  const unsigned long long value = strtoull(text, &end, 10);
  if (end == text) return kDefaultTextureBudget;
  // Just the first character after the number counts: "64MB" reads like "64m", while "64 m" stops
  // at the space and means 64 bytes.
  switch (*end) {
    case 'k': case 'K': return value << 10;
    case 'm': case 'M': return value << 20;
    case 'g': case 'G': return value << 30;
  }
  return value;
}

// BRENNMOOR_D3D8_LOSE_AT_PRESENT=N: the N-th Present loses the device;
// BRENNMOOR_D3D8_LOSE_EVERY=N: every N-th Present does (see d3d8_test_hooks.h).
UINT PresentCountFromEnvironment(const char* name) {
  const char* text = getenv(name);
  // Text that does not start with a number gives 0, the same as an unset variable.
  return text ? static_cast<UINT>(strtoul(text, nullptr, 10)) : 0;
}

}  // namespace

// ---- Creation and lifetime --------------------------------------------------------------------

HRESULT Device::Create(IDirect3D8* d3d, UINT adapter, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) {
  Device* created = new Device();
  // Initialise works on a copy of the parameters, so on failure the caller's structure and device
  // pointer stay unwritten. On success the caller gets back the back-buffer size that was filled
  // in.
  const HRESULT hr = created->Initialise(d3d, adapter, focusWindow, behaviorFlags, *params);
  if (FAILED(hr)) {
    created->Release();
    return hr;
  }
  *params = created->params_;
  *device = created;
  return D3D_OK;
}

// The order is fixed: window, context, GL objects, swap chain, buffers, state. An early return
// leaves a partly built device, and the destructor tells from context_ how far it came.
HRESULT Device::Initialise(IDirect3D8* d3d, UINT adapter, HWND focusWindow, DWORD behaviorFlags,
                           const D3DPRESENT_PARAMETERS& params) {
  d3d_ = d3d;
  // Taken before the first return that can fail, because the destructor gives this reference back
  // on both of its paths.
  d3d_->AddRef();
  loseAtPresent_ = PresentCountFromEnvironment("BRENNMOOR_D3D8_LOSE_AT_PRESENT");
  loseEvery_ = PresentCountFromEnvironment("BRENNMOOR_D3D8_LOSE_EVERY");
  creation_ = {adapter, D3DDEVTYPE_HAL, focusWindow, behaviorFlags};
  params_ = params;
  HWND window = params_.hDeviceWindow ? params_.hDeviceWindow : focusWindow;
  // The weak function's address is null when the window layer is not linked, so it is tested
  // before the call.
  SDL_Window* sdlWindow = (window && Win32GetSdlWindow) ? Win32GetSdlWindow(window) : nullptr;
  // A window without an SDL window is refused, not rendered headless: running headless takes null
  // for both window handles.
  if (window && !sdlWindow) return D3DERR_NOTAVAILABLE;
  if (sdlWindow) {
    // This device gets a context from its window and has no use for the probe's; the probe's
    // answers are kept apart from that context and stay valid.
    DropProbeContext();
    context_ = CreateWindowContext(sdlWindow);
    // Zero means "as large as the window", for each dimension by itself: 800x0 in a 1024x768
    // window becomes 800x768. A window that reports 0 still gives 1, so no buffer is empty. A
    // failed context is reported below, for both branches.
    if (context_ && (params_.BackBufferWidth == 0 || params_.BackBufferHeight == 0)) {
      int w = 0, h = 0;
      context_->WindowSize(&w, &h);
      if (params_.BackBufferWidth == 0) params_.BackBufferWidth = static_cast<UINT>(std::max(w, 1));
      if (params_.BackBufferHeight == 0) params_.BackBufferHeight = static_cast<UINT>(std::max(h, 1));
    }
  } else {
    // Without a window there is nothing to take a missing size from.
    if (params_.BackBufferWidth == 0 || params_.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
    context_ = TakeHeadlessContext();
  }
  if (!context_) return D3DERR_NOTAVAILABLE;
  context_->Bind();
  if (sdlWindow) {
    // Only a full-screen device waits for the monitor, and only if it did not ask for immediate
    // presentation.
    const bool vsync = !params_.Windowed && params_.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
    context_->SetSwapInterval(vsync ? 1 : 0);
  }

  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // Rows are packed without padding. With GL's default alignment of 4, a row of three 16-bit
  // pixels would be taken as 8 bytes instead of 6, and the image would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glCreateFramebuffers(1, &drawFbo_);
  glCreateFramebuffers(1, &readFbo_);
  // The core profile refuses to draw without a vertex array object, so one is made and bound for
  // the device's whole life.
  glCreateVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glCreateSamplers(kMaxStages, samplers_);
  // Each texture unit keeps its own sampler object, which overrides the sampling parameters stored
  // in a texture. Changing the texture therefore needs no new sampler binding, just an update when
  // the stage is dirty.
  for (int s = 0; s < kMaxStages; ++s) {
    glBindSampler(static_cast<GLuint>(s), samplers_[s]);
    samplerDirty_[s] = true;
  }
  swapChain_ = std::make_unique<SwapChain>(this);
  // The presenter is made once and survives Reset, which replaces only the buffers.
  swapChain_->CreatePresenter();

  const HRESULT hr = CreateSwapBuffers();
  if (FAILED(hr)) return hr;
  // Comes after the buffers, since the default state depends on their size and on whether there is
  // a depth buffer.
  InitDeviceState(&state_, params_.BackBufferWidth, params_.BackBufferHeight, depth_ != nullptr);
  UpdateShaderLayout();
  return D3D_OK;
}

// Shared by creation and Reset. Target and depth are taken from the swap chain without a Bind,
// which is why DestroySwapBuffers does not unbind them. Both dirty marks make the next use attach
// the new images and apply the fixed state again.
HRESULT Device::CreateSwapBuffers() {
  const HRESULT hr = swapChain_->CreateBuffers(&params_);
  if (FAILED(hr)) return hr;
  target_ = swapChain_->backBuffer();
  depth_ = swapChain_->autoDepth();
  targetDirty_ = true;
  fixedDirty_ = kDirtyAll;
  return D3D_OK;
}

void Device::DestroySwapBuffers() {
  // Only surfaces the program set itself are unbound here. The comparison needs the swap chain's
  // surfaces, so it has to come before DestroyBuffers.
  if (target_ && target_ != swapChain_->backBuffer()) target_->Unbind();
  if (depth_ && depth_ != swapChain_->autoDepth()) depth_->Unbind();
  target_ = depth_ = nullptr;
  swapChain_->DestroyBuffers();
}

Device::~Device() {
  // No context means Initialise failed before it made any GL object. With a context there is a
  // swap chain as well, because nothing returns between the two, so the code below may use it
  // unchecked.
  if (!context_) {
    if (d3d_) d3d_->Release();
    return;
  }
  // Another device's context may be current, and the deletions below would then hit that context's
  // objects.
  context_->Bind();
  for (int s = 0; s < kMaxStages; ++s)
    if (textures_[s]) AsTexture(textures_[s])->Unbind();
  for (int s = 0; s < kMaxStreams; ++s)
    if (streams_[s]) streams_[s]->Unbind();
  if (indices_) indices_->Unbind();
  if (upVertices_) upVertices_->Unbind();
  if (upIndices_) upIndices_->Unbind();
  DestroySwapBuffers();
  swapChain_.reset();
  // A pipeline only refers to its stage programs and does not own them, so the stages are deleted
  // separately from their own maps.
  for (auto& [key, program] : programs_) glDeleteProgramPipelines(1, &program.pipeline);
  for (auto* stages : {&vertexStages_, &fragmentStages_})
    for (auto& [key, stage] : *stages) glDeleteProgram(stage);
  for (auto& shader : shaders_)
    if (shader && shader->program) glDeleteProgram(shader->program);
  glDeleteSamplers(kMaxStages, samplers_);
  const GLuint fbos[] = {drawFbo_, readFbo_};
  glDeleteFramebuffers(2, fbos);
  glDeleteVertexArrays(1, &vao_);
  // Reset by hand so that the context outlives the last GL deletion above.
  context_.reset();
  d3d_->Release();
}

HRESULT Device::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Device::AddRef() { return ++refs_; }

ULONG Device::Release() {
  // The count is copied first because refs_ is gone once the object is deleted.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Charges the bytes only if they fit, otherwise leaves the account alone. The sum is made in 64
// bits so that it cannot wrap. With the default of 512 MiB and 500 in use, 12 more fit exactly and
// 16 are refused.
bool Device::ReserveTextureMemory(UINT bytes) {
  if (static_cast<uint64_t>(textureBytes_) + bytes > TextureBudget()) return false;
  textureBytes_ += bytes;
  return true;
}

// ---- Device queries ---------------------------------------------------------------------------

HRESULT Device::TestCooperativeLevel() {
  // A loss from the environment lifts after ten polls, as a desktop switch would.
  constexpr UINT kPollsWhileLost = 10;
  // The counter moves only while a loss from the environment lasts; other losses are not lifted
  // here. The poll that reaches the limit already answers "not reset", which tells the program to
  // call Reset.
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
  // The budget can be set below what is already in use; that gives 0 instead of a wrapped, huge
  // number.
  const uint64_t left = budget > textureBytes_ ? budget - textureBytes_ : 0;
  // The result has 32 bits: an unused budget of 8 GiB is reported as 4294967295.
  return static_cast<UINT>(std::min<uint64_t>(left, 0xFFFFFFFFu));
}

// Reports success without freeing anything; the texture account stays as it is.
HRESULT Device::ResourceManagerDiscardBytes(DWORD) { return D3D_OK; }

HRESULT Device::GetDirect3D(IDirect3D8** d3d) {
  if (!d3d) return D3DERR_INVALIDCALL;
  // The caller receives a reference of its own and has to release it.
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
  // In full screen the display mode is the one the back buffer asks for; in a window it is the
  // adapter's.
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

// ---- Reset ------------------------------------------------------------------------------------

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  // Reset keeps the context, the GL objects and the presenter. It drops the bindings, replaces the
  // swap buffers and returns the state to its defaults, so the program has to set its textures,
  // streams and states again.
  if (!params) return D3DERR_INVALIDCALL;
  // Direct3D 8 refuses to reset while the program still holds default-pool resources.
  if (defaultPoolObjects_ > 0) return D3DERR_DEVICELOST;
  context_->Bind();
  for (int s = 0; s < kMaxStages; ++s)
    if (textures_[s]) SetTexture(static_cast<DWORD>(s), nullptr);
  for (int s = 0; s < kMaxStreams; ++s)
    if (streams_[s]) SetStreamSource(static_cast<UINT>(s), nullptr, 0);
  SetIndices(nullptr, 0);
  // The old buffers go before the new ones are made, so both sets do not take up memory at once.
  DestroySwapBuffers();
  params_ = *params;
  // Zero sizes are filled in from the window as at creation; a headless context has no window size
  // to offer.
  if (params_.BackBufferWidth == 0 || params_.BackBufferHeight == 0) {
    int w = 0, h = 0;
    if (!context_->WindowSize(&w, &h)) return D3DERR_INVALIDCALL;
    if (params_.BackBufferWidth == 0) params_.BackBufferWidth = static_cast<UINT>(std::max(w, 1));
    if (params_.BackBufferHeight == 0) params_.BackBufferHeight = static_cast<UINT>(std::max(h, 1));
  }
  const HRESULT hr = CreateSwapBuffers();
  if (FAILED(hr)) {
    // There are no buffers now. This condition makes TestCooperativeLevel ask for another Reset
    // and makes Clear return before it uses the missing target.
    condition_ = DeviceCondition::kNotReset;
    return hr;
  }
  *params = params_;
  InitDeviceState(&state_, params_.BackBufferWidth, params_.BackBufferHeight, depth_ != nullptr);
  shaderHandle_ = 0;
  UpdateShaderLayout();
  // The GL objects still hold the settings from before the reset, so everything is marked for
  // sending again.
  programDirty_ = targetDirty_ = true;
  fixedDirty_ = kDirtyAll;
  for (bool& d : samplerDirty_) d = true;
  // A scene left open when the device was lost is forgotten; otherwise the next BeginScene would
  // be refused.
  inScene_ = false;
  condition_ = DeviceCondition::kOperational;
  return D3D_OK;
}

// ---- Resource creation ------------------------------------------------------------------------

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const FormatInfo* info = FindFormat(format);
  if (width == 0 || height == 0 || width > 4096 || height > 4096 || !info || info->depth) return D3DERR_INVALIDCALL;
  // A texture can be a render target only in the default pool and in a format GL can render to.
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !info->renderable)) return D3DERR_INVALIDCALL;
  if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
  // Size of the full chain first: the budget decides before anything is allocated.
  UINT bytes = 0, count = 0;
  // Each side halves but stays at least 1. A 64x16 texture with levels 0 counts 7: 64x16, 32x8,
  // 16x4, 8x2, 4x1, 2x1, 1x1. With levels 3 it stops at 16x4, and a number beyond the chain ends
  // at 1x1.
  for (UINT w = width, h = height;; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
    bytes += ImageBytes(*info, w, h);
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


HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0) return D3DERR_INVALIDCALL;
  // Unlike CreateTexture, this method reserves nothing from the texture budget.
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
  return CreateTargetSurface(*info, Surface::Kind::kColorTarget, width, height, samples, lockable != 0, surface);
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                          IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  const FormatInfo* info = FindFormat(format);
  if (!width || !height || !info || !info->depth) return D3DERR_INVALIDCALL;
  // Depth surfaces are created as not lockable; the interface gives the caller no choice here.
  return CreateTargetSurface(*info, Surface::Kind::kDepthStencil, width, height, samples, false, surface);
}

// The common end of both creators, which have already checked size and format; only the sample
// count is left to check.
HRESULT Device::CreateTargetSurface(const FormatInfo& format, Surface::Kind kind, UINT width, UINT height,
                                    D3DMULTISAMPLE_TYPE samples, bool lockable, IDirect3DSurface8** surface) {
  if (samples != D3DMULTISAMPLE_NONE && !SupportsSampleCount(samples)) return D3DERR_INVALIDCALL;
  context_->Bind();
  const DWORD usage = kind == Surface::Kind::kDepthStencil ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET;
  auto* owned = new OwnedSurface(this, kind, SurfaceDesc(format, usage, D3DPOOL_DEFAULT, width, height, samples));
  owned->surface.lockable = lockable;
  owned->surface.AllocateTargetImage();
  *surface = &owned->surface;
  return D3D_OK;
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  const FormatInfo* info = FindFormat(format);
  // Image surfaces live in system memory, so sides may reach 16384 instead of a texture's 4096,
  // and no context is bound.
  if (!width || !height || width > 16384 || height > 16384 || !info || info->depth) return D3DERR_INVALIDCALL;
  *surface = &(new OwnedSurface(this, Surface::Kind::kImage,
                                 SurfaceDesc(*info, 0, D3DPOOL_SYSTEMMEM, width, height, D3DMULTISAMPLE_NONE)))
                  ->surface;
  return D3D_OK;
}

// ---- Render targets ---------------------------------------------------------------------------

HRESULT Device::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
  // The two arguments treat null differently: a null target keeps the current one, a null depth
  // takes the depth buffer away.
  Surface* t = target ? AsSurface(target) : target_;
  Surface* d = AsSurface(depth);
  if (!t || t->kind() != Surface::Kind::kColorTarget) return D3DERR_INVALIDCALL;
  // The depth surface may be larger than the target but not smaller: 1024x1024 serves a 512x256
  // target, 256x256 does not. The sample counts must match, as GL requires of attachments drawn
  // together.
  if (d && (d->kind() != Surface::Kind::kDepthStencil || d->desc().Width < t->desc().Width ||
            d->desc().Height < t->desc().Height || d->image().samples != t->image().samples))
    return D3DERR_INVALIDCALL;
  // All checks are done, so target and depth change together or not at all. The new surfaces are
  // bound before the old are unbound, so setting the same surface again does not leave it unbound
  // in between.
  t->Bind();
  if (d) d->Bind();
  if (target_) target_->Unbind();
  if (depth_) depth_->Unbind();
  target_ = t;
  depth_ = d;
  // Direct3D 8 sets the viewport to the whole new target.
  state_.viewport = {0, 0, t->desc().Width, t->desc().Height, 0.f, 1.f};
  Touch(kTransforms);
  // Nothing is attached here; ApplyRenderTarget does that once the target is needed, so several
  // switches in a row cost one attachment.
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
  // Without a depth buffer the caller gets a null pointer along with the error.
  if (!depth_) return D3DERR_NOTFOUND;
  depth_->AddRef();
  return D3D_OK;
}

namespace {

// Compares GL names and the mip level only, so a name that GL hands out again looks like the old
// image; ForgetImage exists for that case.
bool SameImage(const GlImage& a, const GlImage& b) {
  return a.texture == b.texture && a.level == b.level && a.renderbuffer == b.renderbuffer;
}

}  // namespace

void Device::ApplyRenderTarget() {
  // The flag stands for GL's draw binding. Code that binds another draw framebuffer has to clear
  // it, or later drawing would land there.
  if (!framebufferBound_) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    framebufferBound_ = true;
  }
  const GlImage& color = target_->image();
  if (!SameImage(color, attachedColor_)) {
    // A colour image is either a renderbuffer or one level of a texture; a non-zero renderbuffer
    // name decides.
    if (color.renderbuffer)
      glNamedFramebufferRenderbuffer(drawFbo_, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color.renderbuffer);
    else
      glNamedFramebufferTexture(drawFbo_, GL_COLOR_ATTACHMENT0, color.texture, color.level);
    attachedColor_ = color;
  }
  // No depth buffer is represented by an empty image, which compares equal to "nothing attached".
  const GlImage depth = depth_ ? depth_->image() : GlImage{};
  if (!SameImage(depth, attachedDepth_)) {
    // Empties the depth and the stencil point together. Otherwise a change from a combined format
    // to a depth-only one would leave the old stencil buffer attached.
    glNamedFramebufferRenderbuffer(drawFbo_, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depth_) {
      const GLenum attachment =
          depth_->format()->uploadFormat == GL_DEPTH_STENCIL ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
      glNamedFramebufferRenderbuffer(drawFbo_, attachment, GL_RENDERBUFFER, depth.renderbuffer);
    }
    attachedDepth_ = depth;
  }
  targetDirty_ = false;
}

// To be called when an image's GL object goes away. GL may reuse the name, and the cache would
// then skip attaching the new image.
void Device::ForgetImage(const GlImage& image) {
  if (SameImage(image, attachedColor_)) attachedColor_ = {};
  if (SameImage(image, attachedDepth_)) attachedDepth_ = {};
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
  // The check above has already returned if depth_ is null, so it can be used here.
  if ((flags & D3DCLEAR_STENCIL) && depth_->format()->uploadFormat != GL_DEPTH_STENCIL) return D3DERR_INVALIDCALL;
  // A lost device accepts the clear and does nothing. This stands before any use of target_, which
  // is null after a failed Reset.
  if (condition_ != DeviceCondition::kOperational) return D3D_OK;
  context_->Bind();
  if (targetDirty_) ApplyRenderTarget();
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    ColorToVec(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    // GL's clear obeys the write masks while Direct3D's ignores them, so each buffer to be cleared
    // has its mask opened first, here all four colour channels.
    gl_.ColorMask(15);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    // Depth runs 0..1, so values outside are brought to the nearest end.
    glClearDepthf(std::clamp(z, 0.f, 1.f));
    gl_.DepthMask(true);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_STENCIL) {
    glClearStencil(static_cast<GLint>(stencil));
    gl_.StencilMask(0xFF);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // Direct3D clears only inside the viewport, and inside the rectangles when there are any.
  const D3DVIEWPORT8& vp = state_.viewport;
  // Signed values, because rectangles may have negative corners and are compared with these.
  const LONG vx0 = static_cast<LONG>(vp.X), vy0 = static_cast<LONG>(vp.Y);
  const LONG vx1 = vx0 + static_cast<LONG>(vp.Width), vy1 = vy0 + static_cast<LONG>(vp.Height);
  const LONG tw = static_cast<LONG>(target_->desc().Width), th = static_cast<LONG>(target_->desc().Height);
  auto clearInside = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
    // With a viewport at (100, 50) of 200x100, the rectangle (0, 0)-(150, 80) becomes (100,
    // 50)-(150, 80), a scissor of 50x30. Rectangles outside the viewport or turned inside out end
    // up empty and are skipped.
    x0 = std::max(x0, vx0), y0 = std::max(y0, vy0), x1 = std::min(x1, vx1), y1 = std::min(y1, vy1);
    if (x1 <= x0 || y1 <= y0) return;
    // A clear of the whole target goes without a scissor: GL's fast clear path needs that.
    const bool whole = x0 == 0 && y0 == 0 && x1 >= tw && y1 >= th;
    gl_.Enable(GL_SCISSOR_TEST, !whole);
    // y0 goes to GL unflipped, since row 0 is the target's top row.
    if (!whole) gl_.Scissor(x0, y0, x1 - x0, y1 - y0);
    glClear(mask);
  };
  // A null list or a count of zero clears the whole viewport.
  if (rects && count > 0) {
    for (DWORD i = 0; i < count; ++i) clearInside(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  } else {
    clearInside(vx0, vy0, vx1, vy1);
  }
  // Masks and scissor go back to what the draws want, through the cache.
  fixedDirty_ |= kDirtyViewport | kDirtyDepth | kDirtyColorMask | kDirtyStencil;
  return D3D_OK;
}

}  // namespace d3d8
