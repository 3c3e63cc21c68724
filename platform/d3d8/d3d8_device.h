// IDirect3DDevice8 of the stand-in: one GL 4.5 core context per device, rendering into the
// device's own framebuffer object; its swap chain presents it through the gamma ramp. The
// definitions are split by concern: d3d8_device.cpp (life, queries, resources, targets,
// clears), _state (state calls), _shaders (vertex shaders, programs, uniforms), _draw (GL
// state and draws), _present, _copy (surface copies and read-back), _unsupported.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "d3d8.h"
#include "d3d8_context.h"
#include "d3d8_gl_state.h"
#include "d3d8_pipeline.h"
#include "d3d8_resources.h"
#include "d3d8_state.h"
#include "d3d8_swap_chain.h"
#include "d3d8_uniforms.h"

namespace d3d8 {

// A GL program pipeline of a vertex and a fragment stage, with the uniform locations the device
// feeds (each in the stage that declares it) and the generations of the uniform groups it last
// received. Each stage is a separable program shared by every pipeline that uses it, so that
// the GL implementation compiles it once, not once for each pairing.
struct Program {
  GLuint pipeline = 0;
  GLuint vertex = 0, fragment = 0;
  // Counterpart of the generation counters in DeviceState that Touch raises. GL keeps uniform
  // values per program object, so each program needs its own record: one that was not in use for a
  // while may be several generations behind.
  uint64_t seen[kGroupCount] = {};
  GLint location[uniform::kCount] = {};
};

struct VertexShader {
  VertexLayout layout;
  std::vector<DWORD> declaration, function;
  std::vector<DeclaredConstant> constants;  // loaded each time the shader is set
  GLuint program = 0;  // separable vertex stage; 0 for a declaration-only (fixed-function) shader
  UINT id = 0;
};

// Draw turns every condition but kOperational into a D3D_OK that draws nothing, so a lost device
// does not show up as a failed draw. A bad primitive type or count is still refused first.
enum class DeviceCondition { kOperational, kLost, kNotReset };

class Device final : public IDirect3DDevice8 {
 public:
  // The constructor is private, so a device is made here. refs_ starts at 1, which by COM
  // convention is the reference the caller receives.
  static HRESULT Create(IDirect3D8* d3d, UINT adapter, HWND focusWindow, DWORD behaviorFlags,
                        D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device);
  ~Device();

  // ---- IUnknown ----
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // ---- IDirect3DDevice8 ----
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
  UINT STDMETHODCALLTYPE GetAvailableTextureMem() override;
  HRESULT STDMETHODCALLTYPE ResourceManagerDiscardBytes(DWORD bytes) override;
  HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8** d3d) override;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) override;
  HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT x, UINT y, IDirect3DSurface8* bitmap) override;
  void STDMETHODCALLTYPE SetCursorPosition(UINT x, UINT y, DWORD flags) override;
  BOOL STDMETHODCALLTYPE ShowCursor(BOOL show) override;
  HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* params,
                                                      IDirect3DSwapChain8** swapChain) override;
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT STDMETHODCALLTYPE Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) override;
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
  HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS* status) override;
  void STDMETHODCALLTYPE SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
  void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP* ramp) override;
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                          D3DPOOL pool, IDirect3DTexture8** texture) override;
  HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                                IDirect3DVolumeTexture8** texture) override;
  HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                              IDirect3DCubeTexture8** texture) override;
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                               IDirect3DVertexBuffer8** buffer) override;
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DIndexBuffer8** buffer) override;
  HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                               D3DMULTISAMPLE_TYPE samples, BOOL lockable,
                                               IDirect3DSurface8** surface) override;
  HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                      D3DMULTISAMPLE_TYPE samples, IDirect3DSurface8** surface) override;
  HRESULT STDMETHODCALLTYPE CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                                               IDirect3DSurface8** surface) override;
  HRESULT STDMETHODCALLTYPE CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count,
                                      IDirect3DSurface8* dest, const POINT* points) override;
  HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* dest) override;
  HRESULT STDMETHODCALLTYPE GetFrontBuffer(IDirect3DSurface8* dest) override;
  HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override;
  HRESULT STDMETHODCALLTYPE GetRenderTarget(IDirect3DSurface8** target) override;
  HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface8** depth) override;
  HRESULT STDMETHODCALLTYPE BeginScene() override;
  HRESULT STDMETHODCALLTYPE EndScene() override;
  HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                  DWORD stencil) override;
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL8* material) override;
  HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT STDMETHODCALLTYPE GetLight(DWORD index, D3DLIGHT8* light) override;
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, BOOL enable) override;
  HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD index, const float* plane) override;
  HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD index, float* plane) override;
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT STDMETHODCALLTYPE BeginStateBlock() override;
  HRESULT STDMETHODCALLTYPE EndStateBlock(DWORD* token) override;
  HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD token) override;
  HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD token) override;
  HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD token) override;
  HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) override;
  HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS8* status) override;
  HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS8* status) override;
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* passes) override;
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD id, void* info, DWORD size) override;
  HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) override;
  HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT palette, PALETTEENTRY* entries) override;
  HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT palette) override;
  HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* palette) override;
  // `start` counts vertices here and indices in DrawIndexedPrimitive; `count` is a number of
  // primitives in both.
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override;
  // `minIndex` and `vertices` are only hints and are not used: Draw works out from the index
  // buffer itself how far the indices reach.
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT start,
                                                 UINT count) override;
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data,
                                            UINT stride) override;
  // Stream 0 ends up unset, but the index buffer and base vertex bound before the call are put
  // back.
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT count,
                                                   const void* indices, D3DFORMAT indexFormat, const void* data,
                                                   UINT stride) override;
  HRESULT STDMETHODCALLTYPE ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) override;
  HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                                               DWORD usage) override;
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD handle) override;
  HRESULT STDMETHODCALLTYPE GetVertexShader(DWORD* handle) override;
  HRESULT STDMETHODCALLTYPE DeleteVertexShader(DWORD handle) override;
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstant(DWORD reg, void* data, DWORD count) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* size) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderFunction(DWORD handle, void* data, DWORD* size) override;
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT STDMETHODCALLTYPE GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override;
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex) override;
  HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertex) override;
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* function, DWORD* handle) override;
  HRESULT STDMETHODCALLTYPE SetPixelShader(DWORD handle) override;
  HRESULT STDMETHODCALLTYPE GetPixelShader(DWORD* handle) override;
  HRESULT STDMETHODCALLTYPE DeletePixelShader(DWORD handle) override;
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) override;
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstant(DWORD reg, void* data, DWORD count) override;
  HRESULT STDMETHODCALLTYPE GetPixelShaderFunction(DWORD handle, void* data, DWORD* size) override;
  HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override;
  HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override;
  HRESULT STDMETHODCALLTYPE DeletePatch(UINT) override;

  // ---- For resources and the test hooks ----
  void MakeCurrent() { context_->Bind(); }
  // Texture memory budget: false when `bytes` more would exceed it.
  bool ReserveTextureMemory(UINT bytes);
  void ReleaseTextureMemory(UINT bytes) { textureBytes_ -= bytes; }
  void CountDefaultPool(int delta) { defaultPoolObjects_ += delta; }
  void SetCondition(DeviceCondition condition) { condition_ = condition; }
  UINT programsBuilt() const { return programsBuilt_; }
  // Reads a rectangle of a GL-backed surface in its Direct3D format, rows top first.
  void ReadSurface(Surface* surface, const RECT& rect, BYTE* out, UINT pitch);
  void WriteSurface(Surface* surface, const RECT& rect, const BYTE* in, UINT pitch);
  // A surface's GL image is going away: the draw framebuffer must not take it as attached.
  void ForgetImage(const GlImage& image);
  // A texture has a new GL name: the stages that hold it bind it again before the next draw.
  void TextureReplaced(const Texture* texture);
  // Where a DXT5 level GL holds as DXT1 is converted on its way to GL, kept between uploads.
  std::vector<BYTE>& dxt1Staging() { return dxt1Staging_; }

 private:
  Device() = default;
  HRESULT Initialise(IDirect3D8* d3d, UINT adapter, HWND focusWindow, DWORD behaviorFlags,
                     const D3DPRESENT_PARAMETERS& params);
  HRESULT CreateSwapBuffers();
  void DestroySwapBuffers();
  void ApplyRenderTarget();
  bool PrepareDraw(const VertexLayout& layout);
  void ApplyVertexLayout(const VertexLayout& layout);
  uint64_t LastIndexedVertex(UINT start, UINT count, uint64_t limit);
  // The vertex layout of the current shader handle (a declaration's or an FVF code's).
  void UpdateShaderLayout();
  Program* CurrentProgram();
  Program* BuildProgram(const ProgramKey& key, GLuint vertexStage);
  void UploadUniforms(Program* program);
  void ApplyFixedState();
  void ApplySampler(int stage);
  // After the swap chain's pass: nothing of the cached GL state is taken as bound any more.
  void ForgetGlState();
  HRESULT CreateTargetSurface(const FormatInfo& format, Surface::Kind kind, UINT width, UINT height,
                              D3DMULTISAMPLE_TYPE samples, bool lockable, IDirect3DSurface8** surface);
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT count, bool indexed, UINT start);
  void Touch(UniformGroup group) { ++state_.generation[group]; }
  VertexShader* FindShader(DWORD handle);

  ULONG refs_ = 1;
  IDirect3D8* d3d_ = nullptr;
  D3DDEVICE_CREATION_PARAMETERS creation_{};
  // The back buffer size in here is the size GetFrontBuffer reads and the least its destination
  // must have.
  D3DPRESENT_PARAMETERS params_{};
  // Members are destroyed in reverse order of declaration, so standing ahead of swapChain_ lets
  // the context outlive it. Keep that order.
  std::unique_ptr<GlContext> context_;
  DeviceCondition condition_ = DeviceCondition::kOperational;
  UINT presents_ = 0, loseAtPresent_ = 0, loseEvery_ = 0, lostPolls_ = 0;
  bool lostByEnvironment_ = false;
  bool inScene_ = false;

  DeviceState state_;
  DWORD shaderHandle_ = 0;
  std::vector<std::unique_ptr<VertexShader>> shaders_;
  // Starts at 1, so that an id of 0 is left to a VertexShader that was given none.
  UINT nextShaderId_ = 1;

  // Bindings; each holds a device binding (Counted::Bind) on its resource.
  IDirect3DBaseTexture8* textures_[kMaxStages] = {};
  VertexBuffer* streams_[kMaxStreams] = {};
  UINT strides_[kMaxStreams] = {};
  IndexBuffer* indices_ = nullptr;
  UINT baseVertex_ = 0;
  VertexBuffer* upVertices_ = nullptr;  // what UP draws stream through, kept between them
  IndexBuffer* upIndices_ = nullptr;

  std::unique_ptr<SwapChain> swapChain_;
  // Must be set whenever a draw runs, since ApplyFixedState reads its size. depth_ may be null,
  // which turns the depth and stencil tests off.
  Surface* target_ = nullptr;
  Surface* depth_ = nullptr;
  // ReadSurface borrows readFbo_ for one read at a time and leaves its colour attachment empty.
  GLuint drawFbo_ = 0, readFbo_ = 0;
  // Also set by CopyRects and GetFrontBuffer, which may change the framebuffer bindings, so that
  // the next draw sets up its target again.
  bool targetDirty_ = true;
  // Bit s stands for stage s: 0x05 has stages 0 and 2 bound again. All bits start set, so the
  // first draw binds everything.
  uint8_t texturesStale_ = 0xFF;  // stages whose texture binding must be redone
  // PrepareDraw shifts this right until it is zero, indexing streams_ by the bit number, so a set
  // bit must name an existing stream.
  uint8_t streamsStale_ = 0xFF;  // streams whose GL binding must be redone
  // Draw acts on this for indexed draws only, so it can stay set across any number of other draws.
  bool indicesStale_ = true;

  // Draw machinery.
  GLuint vao_ = 0;
  VertexLayout boundLayout_{};
  bool layoutValid_ = false;
  GLuint samplers_[kMaxStages] = {};
  bool samplerDirty_[kMaxStages] = {};
  SamplerParameters samplerSent_[kMaxStages];
  GlStateCache gl_;
  VertexLayout shaderLayout_{};
  bool shaderLayoutValid_ = false;
  // What the draw framebuffer has attached (GL names), so that rebinding it re-attaches nothing.
  GlImage attachedColor_{}, attachedDepth_{};
  bool framebufferBound_ = false;
  std::unordered_map<ProgramKey, Program, ProgramKeyHash> programs_;
  // Separable fixed-function stages: vertex ones keyed by the vertex key alone, fragment ones by
  // the fragment key alone.
  std::unordered_map<ProgramKey, GLuint, ProgramKeyHash> vertexStages_, fragmentStages_;
  UINT programsBuilt_ = 0;
  // The program last given to glUseProgram. Null makes PrepareDraw look one up even when
  // programDirty_ is clear.
  Program* lastProgram_ = nullptr;
  // Groups of fixed GL state to re-apply before the next draw.
  enum : uint32_t { kDirtyViewport = 1, kDirtyDepth = 2, kDirtyRaster = 4, kDirtyBlend = 8, kDirtyColorMask = 16,
                    kDirtyStencil = 32, kDirtyAll = 63 };
  // The bits combine: 12 re-applies the raster and blend groups, and 63 is the sum of all six.
  uint32_t fixedDirty_ = kDirtyAll;
  // Set when another program may be needed; PrepareDraw sets it itself after a layout change.
  // While clear, draws reuse lastProgram_ without a lookup.
  bool programDirty_ = true;

  UINT textureBytes_ = 0;
  int defaultPoolObjects_ = 0;
  std::vector<BYTE> dxt1Staging_;
};

}  // namespace d3d8
