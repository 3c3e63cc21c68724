// Direct3D 8's documented initial render, texture-stage and transform state.
#include "d3d8_state.h"

#include <cstring>

namespace d3d8 {
namespace {

// Clears every element first, so only the diagonal needs setting.
D3DMATRIX Identity() {
  D3DMATRIX m;
  memset(&m, 0, sizeof m);
  m._11 = m._22 = m._33 = m._44 = 1.f;
  return m;
}

}  // namespace

// Overwrites the whole record, so whatever the program set before is lost. The record must already
// hold valid generation counters, because they are read before the overwrite. States not assigned
// below keep the zero that DeviceState{} gives them.
void InitDeviceState(DeviceState* state, UINT width, UINT height, bool hasDepth) {
  // Saved before the assignment below zeroes them. The list has one entry per uniform group and
  // must grow with UniformGroup, since an omitted entry would count as 0.
  const uint64_t kept[kGroupCount] = {state->generation[0], state->generation[1], state->generation[2],
                                      state->generation[3], state->generation[4]};
  *state = DeviceState{};
  // Moving each counter on, rather than restarting it, makes programs see all their uniforms as
  // stale: one that last received generation 7 now finds 8. Restarting at zero could later match a
  // remembered number and leave old values in place.
  for (int g = 0; g < kGroupCount; ++g) state->generation[g] = kept[g] + 1;

  auto& rs = state->render;
  rs[D3DRS_ZENABLE] = hasDepth ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_FOGCOLOR] = 0;
  rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
  // Float-valued states are stored as their bit pattern, so 1.f is kept as 0x3F800000 and not as
  // the integer 1. Read them back with AsFloat.
  rs[D3DRS_FOGSTART] = AsDword(0.f);
  rs[D3DRS_FOGEND] = AsDword(1.f);
  rs[D3DRS_FOGDENSITY] = AsDword(1.f);
  rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
  rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_AMBIENT] = 0;
  rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_NORMALIZENORMALS] = FALSE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_VERTEXBLEND] = D3DVBF_DISABLE;
  rs[D3DRS_POINTSIZE] = AsDword(1.f);
  rs[D3DRS_POINTSIZE_MIN] = AsDword(0.f);
  rs[D3DRS_POINTSIZE_MAX] = AsDword(64.f);
  rs[D3DRS_POINTSCALE_A] = AsDword(1.f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs[D3DRS_PATCHSEGMENTS] = AsDword(1.f);
  // One bit for each of red, green, blue and alpha, so all four channels are written.
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs[D3DRS_POSITIONORDER] = D3DORDER_CUBIC;
  rs[D3DRS_NORMALORDER] = D3DORDER_LINEAR;

  for (int s = 0; s < kMaxStages; ++s) {
    auto& ts = state->stage[s];
    // Stage 0 modulates texture and diffuse; every later stage starts disabled.
    ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    // Stage 0 takes alpha from the texture alone, so ALPHAARG2 has no effect until the operation
    // changes.
    ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    // Stage s reads coordinate set s.
    ts[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);
    ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    ts[D3DTSS_MAXANISOTROPY] = 1;
    ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    // DeviceState{} leaves the matrices zeroed, which would collapse every coordinate to the
    // origin.
    state->textureMatrix[s] = Identity();
  }
  state->world = state->view = state->projection = Identity();
  state->viewport = {0, 0, width, height, 0.f, 1.f};
  // Direct3D 8's default light, used when LightEnable names an index never set.
  for (LightSlot& slot : state->lights) {
    // Clears ambient, specular, range and attenuation, so only the fields set below differ from
    // zero.
    slot.light = D3DLIGHT8{};
    slot.light.Type = D3DLIGHT_DIRECTIONAL;
    slot.light.Diffuse = {1.f, 1.f, 1.f, 0.f};
    slot.light.Direction = {0.f, 0.f, 1.f};
    slot.enabled = false;
  }
}

}  // namespace d3d8
