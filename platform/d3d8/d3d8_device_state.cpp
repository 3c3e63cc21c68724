// Device state calls: transforms, viewport, material, lights, render and texture-stage states,
// texture and stream bindings. Each records the value and marks what must reach GL before the
// next draw; nothing here calls GL.
#include "d3d8_device.h"

#include "d3d8_gl_util.h"

namespace d3d8 {

// ---- Transforms, viewport, material, lights ---------------------------------------------------

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  // Compared as an int because the world matrices run from 256 to 511, beyond the named
  // enumerators. 256 is the world matrix; 257 to 511 are accepted and dropped without marking
  // anything, and GetTransform refuses them.
  const int t = static_cast<int>(type);
  if (t == D3DTS_VIEW) state_.view = *matrix;
  else if (t == D3DTS_PROJECTION) state_.projection = *matrix;
  else if (t == static_cast<int>(D3DTS_WORLD)) state_.world = *matrix;
  else if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) state_.textureMatrix[t - D3DTS_TEXTURE0] = *matrix;
  else if (t > static_cast<int>(D3DTS_WORLD) && t <= 511) return D3D_OK;  // blend matrices: no vertex blending
  else return D3DERR_INVALIDCALL;
  Touch(kTransforms);
  if (t == D3DTS_VIEW) Touch(kLighting);  // lights are uploaded in view space
  // The fog parameters in that group include a flag taken from the projection's _34.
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

// Works through GetTransform and SetTransform, so the types they refuse fail here and the right
// groups get marked.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  D3DMATRIX current;
  const HRESULT hr = GetTransform(type, &current);
  if (FAILED(hr)) return hr;
  // The given matrix goes on the left, so with row vectors it acts before the transform already
  // set.
  const D3DMATRIX product = Multiply(*matrix, current);
  return SetTransform(type, &product);
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& d = target_->desc();
  // The rectangle must be non-empty and lie inside the current render target: on a 640 by 480
  // target, X = 600 with Width = 100 is refused because 700 > 640.
  if (viewport->Width == 0 || viewport->Height == 0 || viewport->X + viewport->Width > d.Width ||
      viewport->Y + viewport->Height > d.Height)
    return D3DERR_INVALIDCALL;
  state_.viewport = *viewport;
  // The viewport is used twice: the transform group carries it as the pixel-to-NDC and depth
  // uniforms, and kDirtyViewport covers the fixed GL state.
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
  // Compared before the old light is overwritten. A new type calls for another program choice,
  // while other changes to a light are only new uniform values.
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
  // Any nonzero BOOL counts as on, so going from 1 to 2 is no change. Only a real switch marks the
  // program and the light arrays.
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

// ---- Render and texture-stage states ----------------------------------------------------------

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE type, DWORD value) {
  const int s = static_cast<int>(type);
  if (s <= 0 || s >= kRenderStates) return D3DERR_INVALIDCALL;
  // Repeating a value marks nothing, so redundant calls cost no upload or program lookup.
  if (state_.render[s] == value) return D3D_OK;
  state_.render[s] = value;
  // A state reaches GL in one of three ways: as a uniform through Touch, as part of the program
  // key through programDirty_, or as fixed GL state through fixedDirty_. A state that gains an
  // effect needs a case here, or its change goes unnoticed until something else marks the same
  // group.
  switch (s) {
    // The global ambient colour is uploaded together with the lights.
    case D3DRS_AMBIENT: Touch(kLighting); break;
    case D3DRS_TEXTUREFACTOR: case D3DRS_FOGCOLOR: case D3DRS_FOGSTART: case D3DRS_FOGEND: case D3DRS_FOGDENSITY:
    case D3DRS_ALPHAREF:
      Touch(kFragmentConstants);
      Touch(kMaterial);  // vertex fog reads the fog range from the material group
      break;
    // These select shader code rather than values. The alpha function is among them, while the
    // alpha reference above is a plain uniform and needs no other program.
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


HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  if (!texture || stage >= kMaxStages) return D3DERR_INVALIDCALL;
  *texture = textures_[stage];
  // The caller receives its own reference and must release it. An empty stage yields null and
  // still succeeds.
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (stage >= kMaxStages) return D3DERR_INVALIDCALL;
  if (textures_[stage] == texture) return D3D_OK;
  // The new texture is bound before the old one is let go; null on either side means there is
  // nothing to do for it.
  if (texture) AsTexture(texture)->Bind();
  if (textures_[stage]) AsTexture(textures_[stage])->Unbind();
  // True only when exactly one of the two is null. The program key records whether a stage has a
  // texture, not which one, so swapping one texture for another keeps the program. This must run
  // before textures_ is overwritten.
  if (!texture != !textures_[stage]) programDirty_ = true;
  textures_[stage] = texture;
  // One bit per stage: stage 3 sets 8.
  texturesStale_ |= static_cast<uint8_t>(1u << stage);
  return D3D_OK;
}

// Marks every stage that holds the texture, since one texture may be bound at several.
void Device::TextureReplaced(const Texture* texture) {
  for (int s = 0; s < kMaxStages; ++s)
    if (textures_[s] && AsTexture(textures_[s]) == texture) texturesStale_ |= static_cast<uint8_t>(1u << s);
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
  // Filtering and addressing belong to the stage's sampler, so they mark only that one. Other
  // stage states are treated as input to the program key.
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

// Answers one pass for any combination of stage states; none of them is examined.
HRESULT Device::ValidateDevice(DWORD* passes) {
  if (!passes) return D3DERR_INVALIDCALL;
  *passes = 1;
  return D3D_OK;
}

// ---- Streams and indices ----------------------------------------------------------------------

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  // The stride limit applies only when a buffer is given, so unbinding with null works with any
  // stride.
  if (stream >= kMaxStreams || (buffer && stride > 255)) return D3DERR_INVALIDCALL;
  auto* vb = static_cast<VertexBuffer*>(buffer);
  if (vb == streams_[stream] && stride == strides_[stream]) return D3D_OK;
  // The same buffer can get this far with a new stride. Binding first means it is never without a
  // binding in between.
  if (vb) vb->Bind();
  if (streams_[stream]) streams_[stream]->Unbind();
  streams_[stream] = vb;
  strides_[stream] = stride;
  streamsStale_ |= static_cast<uint8_t>(1u << stream);
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
  if (!buffer || !stride || stream >= kMaxStreams) return D3DERR_INVALIDCALL;
  *buffer = streams_[stream];
  *stride = strides_[stream];
  // As in GetTexture, the caller must release the reference; an empty stream gives null.
  if (*buffer) (*buffer)->AddRef();
  return D3D_OK;
}

// There is no early return for an unchanged buffer, so every call marks the indices stale. Passing
// the same buffer with a new baseVertex is valid, and Bind before Unbind keeps it bound
// throughout.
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
  // Adds the caller's reference. With no index buffer set, the result is null and the call still
  // succeeds.
  if (indices_) indices_->AddRef();
  return D3D_OK;
}


}  // namespace d3d8
