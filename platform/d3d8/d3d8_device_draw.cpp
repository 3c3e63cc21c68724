// Drawing: fixed GL state, samplers, vertex input and the draw calls themselves.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "d3d8_device.h"
#include "d3d8_gl_util.h"

namespace d3d8 {
namespace {

// Factors without a case here come out as GL_ONE. The BOTH factors have none, so ApplyFixedState
// has to split them into a source and destination pair before it calls this.
GLenum BlendOf(DWORD blend) {
  switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
  }
  return GL_ONE;
}

// D3DCMP_ALWAYS has no case of its own: it shares the fallback with values outside the
// enumeration, so an unknown function lets fragments pass.
GLenum CompareOf(DWORD func) {
  switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
  }
  return GL_ALWAYS;
}

// The names cross over between the APIs: GL_INCR and GL_DECR clamp, so they serve the SAT
// operations, while Direct3D's plain INCR and DECR wrap and need the _WRAP forms. KEEP and unknown
// values fall through to GL_KEEP.
GLenum StencilOpOf(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
  }
  return GL_KEEP;
}

// D3DTADDRESS_WRAP falls through to GL_REPEAT, as does an unknown mode.
GLenum AddressOf(DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
  }
  return GL_REPEAT;
}

// Turns a primitive count into GL's mode and vertex count: 10 triangles take 30 vertices as a list
// but 12 as a strip or fan. The cap also keeps the arithmetic within a UINT, as 3 * 0xFFFFF is
// 3,145,725. On false the outputs are left unwritten. A count of zero passes, and a strip then
// still yields 2 vertices, so Draw tests the count itself.
bool Shape(D3DPRIMITIVETYPE type, UINT count, GLenum* mode, UINT* vertices) {
  constexpr UINT kMaxPrimitives = 0xFFFFF;  // D3DCAPS8::MaxPrimitiveCount
  if (count > kMaxPrimitives) return false;
  switch (type) {
    case D3DPT_POINTLIST: *mode = GL_POINTS, *vertices = count; return true;
    case D3DPT_LINELIST: *mode = GL_LINES, *vertices = 2 * count; return true;
    case D3DPT_LINESTRIP: *mode = GL_LINE_STRIP, *vertices = count + 1; return true;
    case D3DPT_TRIANGLELIST: *mode = GL_TRIANGLES, *vertices = 3 * count; return true;
    case D3DPT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP, *vertices = count + 2; return true;
    case D3DPT_TRIANGLEFAN: *mode = GL_TRIANGLE_FAN, *vertices = count + 2; return true;
    default: return false;
  }
}

// Describes one input register to the vertex array. Colours are normalised, so byte 255 reaches
// the shader as 1.0; UBYTE4 and the shorts are not, so 255 arrives as 255.0.
void AttribFormat(GLuint vao, GLuint location, const VertexElement& e) {
  switch (e.type) {
    case D3DVSDT_D3DCOLOR:
      // D3DCOLOR is ARGB in a DWORD, bytes B, G, R, A: GL reads that with the BGRA size.
      glVertexArrayAttribFormat(vao, location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, e.offset);
      break;
    case D3DVSDT_UBYTE4: glVertexArrayAttribFormat(vao, location, 4, GL_UNSIGNED_BYTE, GL_FALSE, e.offset); break;
    case D3DVSDT_SHORT2: glVertexArrayAttribFormat(vao, location, 2, GL_SHORT, GL_FALSE, e.offset); break;
    case D3DVSDT_SHORT4: glVertexArrayAttribFormat(vao, location, 4, GL_SHORT, GL_FALSE, e.offset); break;
    // The float types are numbered from D3DVSDT_FLOAT1 = 0 to D3DVSDT_FLOAT4 = 3, so type + 1 is
    // the component count.
    default: glVertexArrayAttribFormat(vao, location, e.type + 1, GL_FLOAT, GL_FALSE, e.offset);
  }
  // The stream number doubles as the GL binding index; PrepareDraw attaches the buffers under the
  // same numbers.
  glVertexArrayAttribBinding(vao, location, e.stream);
}

}  // namespace

// ---- Fixed GL state ---------------------------------------------------------------------------

void Device::ApplyFixedState() {
  // A flagged group is sent whole from the current render states, so a state change has only to
  // set its group's bit. The viewport group also reads target_, and the depth and stencil groups
  // read depth_, so a change of render target concerns those groups too.
  const auto& rs = state_.render;
  GlStateCache& gl = gl_;
  if (fixedDirty_ & kDirtyViewport) {
    const D3DVIEWPORT8& vp = state_.viewport;
    // Half a pixel: Direct3D 8 samples pixel centres at integer coordinates, GL at +0.5. One
    // sub-pixel step less, so that an edge through a pixel centre falls to the side Direct3D's
    // top-left rule gives it, whatever fill convention GL uses with the upper-left origin.
    constexpr float kShift = 0.5f - 1.f / 256.f;
    // With the shift, a vertex at x = 10 lands at about 10.496, just left of GL's pixel centre at
    // 10.5. Pixel 10 is therefore inside a shape whose left edge is there and outside one whose
    // right edge is there. The same holds for top and bottom edges.
    gl.Viewport(static_cast<float>(vp.X) + kShift, static_cast<float>(vp.Y) + kShift, static_cast<float>(vp.Width),
                static_cast<float>(vp.Height));
    gl.DepthRange(vp.MinZ, vp.MaxZ);
    // Geometry shifted by half a pixel must not reach past the viewport's own pixels; a viewport
    // over the whole target has the target's edge for that.
    const D3DSURFACE_DESC& t = target_->desc();
    const bool whole = vp.X == 0 && vp.Y == 0 && vp.Width == t.Width && vp.Height == t.Height;
    gl.Enable(GL_SCISSOR_TEST, !whole);
    if (!whole)
      gl.Scissor(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
                 static_cast<GLsizei>(vp.Height));
  }
  if (fixedDirty_ & kDirtyDepth) {
    // Without a depth surface the test stays off whatever ZENABLE says. GL writes no depth while
    // the test is off, so the mask below matters only when it is on.
    const bool test = depth_ && rs[D3DRS_ZENABLE];
    gl.Enable(GL_DEPTH_TEST, test);
    if (test) gl.DepthFunc(CompareOf(rs[D3DRS_ZFUNC]));
    gl.DepthMask(rs[D3DRS_ZWRITEENABLE] != 0);
  }
  if (fixedDirty_ & kDirtyRaster) {
    // Clockwise triangles are the front in Direct3D; GL decides facing in clip space terms,
    // which the upper-left origin does not flip.
    gl.FrontFace(GL_CW);
    const DWORD cull = rs[D3DRS_CULLMODE];
    // Clockwise faces are GL's front faces here, so culling CW means culling GL_FRONT and culling
    // CCW means GL_BACK. Other values turn culling off and leave the last face selection in place.
    gl.Enable(GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW);
    if (cull == D3DCULL_CW) gl.CullFace(GL_FRONT);
    if (cull == D3DCULL_CCW) gl.CullFace(GL_BACK);
    const DWORD fill = rs[D3DRS_FILLMODE];
    gl.PolygonMode(fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
  }
  if (fixedDirty_ & kDirtyBlend) {
    const bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    gl.Enable(GL_BLEND, blend);
    // Factors and equation are not sent while blending is off, so turning it on has to flag
    // kDirtyBlend again for them to reach GL.
    if (blend) {
      DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
      // The BOTH factors set source and destination together, overriding DESTBLEND.
      if (src == D3DBLEND_BOTHSRCALPHA) src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
      else if (src == D3DBLEND_BOTHINVSRCALPHA) src = D3DBLEND_INVSRCALPHA, dst = D3DBLEND_SRCALPHA;
      gl.BlendFunc(BlendOf(src), BlendOf(dst));
      switch (rs[D3DRS_BLENDOP]) {
        case D3DBLENDOP_SUBTRACT: gl.BlendEquation(GL_FUNC_SUBTRACT); break;
        case D3DBLENDOP_REVSUBTRACT: gl.BlendEquation(GL_FUNC_REVERSE_SUBTRACT); break;
        case D3DBLENDOP_MIN: gl.BlendEquation(GL_MIN); break;
        case D3DBLENDOP_MAX: gl.BlendEquation(GL_MAX); break;
        default: gl.BlendEquation(GL_FUNC_ADD);
      }
    }
  }
  if (fixedDirty_ & kDirtyColorMask) gl.ColorMask(rs[D3DRS_COLORWRITEENABLE]);
  if (fixedDirty_ & kDirtyStencil) {
    // As with depth, no surface means no test. Function, operations and write mask are sent only
    // with the test on, so enabling it must flag this group again.
    const bool test = depth_ && rs[D3DRS_STENCILENABLE];
    gl.Enable(GL_STENCIL_TEST, test);
    if (test) {
      gl.StencilFunc(CompareOf(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]),
                     rs[D3DRS_STENCILMASK]);
      gl.StencilOp(StencilOpOf(rs[D3DRS_STENCILFAIL]), StencilOpOf(rs[D3DRS_STENCILZFAIL]),
                   StencilOpOf(rs[D3DRS_STENCILPASS]));
      gl.StencilMask(rs[D3DRS_STENCILWRITEMASK]);
    }
  }
  fixedDirty_ = 0;
}

// Translates one stage's texture states into its GL sampler object and sends only the parameters
// that differ from samplerSent_. That is right only as long as samplerSent_ mirrors what the
// sampler really holds, so a parameter set elsewhere has to be recorded there too.
void Device::ApplySampler(int stage) {
  const auto& ts = state_.stage[stage];
  const GLuint s = samplers_[stage];
  SamplerParameters& sent = samplerSent_[stage];
  const DWORD min = ts[D3DTSS_MINFILTER], mip = ts[D3DTSS_MIPFILTER];
  // Filters other than POINT and NONE, anisotropic among them, are treated as linear.
  const bool linear = min != D3DTEXF_POINT && min != D3DTEXF_NONE;
  GLenum minFilter = linear ? GL_LINEAR : GL_NEAREST;
  // GL folds both Direct3D filters into one value: the first part of the name is the filter within
  // a level, the second the choice between levels. Linear MINFILTER with point MIPFILTER gives
  // GL_LINEAR_MIPMAP_NEAREST. With MIPFILTER NONE the plain filter stays and GL reads the base
  // level alone.
  if (mip == D3DTEXF_POINT) minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  else if (mip != D3DTEXF_NONE) minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  const DWORD mag = ts[D3DTSS_MAGFILTER];
  const GLenum magFilter = mag == D3DTEXF_POINT || mag == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR;
  const GLenum wrapS = AddressOf(ts[D3DTSS_ADDRESSU]), wrapT = AddressOf(ts[D3DTSS_ADDRESSV]);
  std::array<float, 4> border;
  ColorToVec(ts[D3DTSS_BORDERCOLOR], border.data());
  // The bias is a float carried in a DWORD's bits, whereas MAXMIPLEVEL is a plain integer. It
  // names the largest level that may be used, which is GL's lowest LOD: a value of 2 keeps a
  // mipmapped lookup off levels 0 and 1.
  const float lodBias = AsFloat(ts[D3DTSS_MIPMAPLODBIAS]), minLod = static_cast<float>(ts[D3DTSS_MAXMIPLEVEL]);
  if (sent.minFilter != minFilter) glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  if (sent.magFilter != magFilter) glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
  if (sent.wrapS != wrapS) glSamplerParameteri(s, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapS));
  if (sent.wrapT != wrapT) glSamplerParameteri(s, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapT));
  if (sent.border != border) glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border.data());
  if (sent.lodBias != lodBias) glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, lodBias);
  if (sent.minLod != minLod) glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, minLod);
  sent = {minFilter, magFilter, wrapS, wrapT, border, lodBias, minLod};
  samplerDirty_[stage] = false;
}

// ---- Draw calls -------------------------------------------------------------------------------

void Device::ApplyVertexLayout(const VertexLayout& layout) {
  // Sends only the registers that differ from boundLayout_. With layoutValid_ false nothing is
  // known of the vertex array, so each register is explicitly enabled or disabled. A register
  // coming back into use gets its format again, because boundLayout_ does not keep the format it
  // had before it was dropped.
  for (int r = 0; r < kInputRegisters; ++r) {
    const VertexElement& e = layout.reg[r];
    const VertexElement& was = boundLayout_.reg[r];
    const bool known = layoutValid_;
    if (e.used && (!known || !was.used || memcmp(&e, &was, sizeof e) != 0))
      AttribFormat(vao_, static_cast<GLuint>(r), e);
    if (!known || e.used != was.used) {
      if (e.used) glEnableVertexArrayAttrib(vao_, static_cast<GLuint>(r));
      else glDisableVertexArrayAttrib(vao_, static_cast<GLuint>(r));
    }
  }
  boundLayout_ = layout;
  layoutValid_ = true;
}

// Brings GL in line with the device state by working through the dirty flags, and clears those it
// handles here. False means that there is no usable program and nothing may be drawn. It expects
// the context to be bound, which Draw sees to.
bool Device::PrepareDraw(const VertexLayout& layout) {
  if (targetDirty_) ApplyRenderTarget();
  if (fixedDirty_) ApplyFixedState();
  if (!layoutValid_ || memcmp(&layout, &boundLayout_, sizeof layout) != 0) {
    ApplyVertexLayout(layout);
    // A different layout may call for a different program, so CurrentProgram has to be asked
    // again.
    programDirty_ = true;
  }
  // This covers each stream that is set, whether the layout uses it or not, and comes before the
  // loop below reads the buffer names.
  for (int s = 0; s < kMaxStreams; ++s) {
    if (streams_[s]) streams_[s]->store().Upload();
  }
  // Bit s stands for stream s. Shifting the mask down ends the loop after the highest stale stream
  // and leaves the mask at zero, so it needs no separate reset: 0b101 rebinds streams 0 and 2. An
  // unset stream gets buffer 0.
  for (int s = 0; streamsStale_; ++s, streamsStale_ >>= 1) {
    if (streamsStale_ & 1)
      glVertexArrayVertexBuffer(vao_, static_cast<GLuint>(s), streams_[s] ? streams_[s]->store().buffer : 0, 0,
                                static_cast<GLsizei>(strides_[s]));
  }
  if (texturesStale_) {
    for (int s = 0; s < kMaxStages; ++s)
      if (texturesStale_ & (1u << s))
        glBindTextureUnit(static_cast<GLuint>(s), textures_[s] ? AsTexture(textures_[s])->glTexture() : 0);
    texturesStale_ = 0;
  }
  for (int s = 0; s < kMaxStages; ++s)
    if (samplerDirty_[s]) ApplySampler(s);

  if (programDirty_ || !lastProgram_) {
    Program* p = CurrentProgram();
    if (p != lastProgram_) {
      glBindProgramPipeline(p->pipeline);
      lastProgram_ = p;
    }
    programDirty_ = false;
  }
  // A program without a pipeline stays in lastProgram_, so later draws with the same state are
  // refused here as well, without another lookup.
  if (!lastProgram_->pipeline) return false;
  UploadUniforms(lastProgram_);
  return true;
}

// The highest vertex the drawn indices reach. The buffer's highest index so far answers without
// a scan when it is in range; only a buffer holding some index past the streams' ends has the
// drawn range scanned, so that such a draw is refused only when it would read past them.
uint64_t Device::LastIndexedVertex(UINT start, UINT count, uint64_t limit) {
  // The caller must have checked that the index range lies within the buffer, since the scan does
  // not. The quick answer is an upper bound for the whole buffer, not the exact vertex, and is
  // good only for comparing with `limit`. If limit is 99 and the buffer holds a 200 somewhere, but
  // the drawn range reaches only 50, the scan returns 50 plus baseVertex_.
  const UINT size = indices_->indexSize();
  const uint64_t highest = indices_->HighestIndex();
  if (highest + baseVertex_ <= limit) return highest + baseVertex_;
  const ZeroedBytes& bytes = indices_->store().bytes;
  uint32_t drawn = 0;
  for (UINT i = start; i < start + count; ++i) {
    uint32_t index = 0;
    // Copying `size` bytes into a zeroed 32-bit value handles both index sizes on a little-endian
    // host: a 16-bit index fills the low half.
    memcpy(&index, &bytes[static_cast<size_t>(i) * size], size);
    drawn = std::max(drawn, index);
  }
  return static_cast<uint64_t>(drawn) + baseVertex_;
}

// The common path of all four draw calls: validate, let PrepareDraw sync the state, then issue the
// GL call. `start` is a first vertex, or a first index when `indexed` is set.
HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT count, bool indexed, UINT start) {
  GLenum mode;
  UINT vertices;
  if (!Shape(type, count, &mode, &vertices)) return D3DERR_INVALIDCALL;
  // A bad type or count fails even on a lost device, but an otherwise valid draw there reports
  // success and draws nothing. Leaving on a zero count also keeps `vertices - 1` below from
  // wrapping for list types.
  if (condition_ != DeviceCondition::kOperational || count == 0) return D3D_OK;
  if (!shaderLayoutValid_) return D3DERR_INVALIDCALL;
  context_->Bind();
  const VertexLayout& layout = shaderLayout_;
  // Reads stay inside the buffers: every used stream must hold the vertices drawn. `limit` is
  // the last vertex every used stream holds.
  uint64_t limit = UINT64_MAX;
  for (int r = 0; r < kInputRegisters; ++r) {
    const VertexElement& e = layout.reg[r];
    if (!e.used) continue;
    VertexBuffer* vb = streams_[e.stream];
    const UINT stride = strides_[e.stream];
    if (!vb || stride == 0) return D3DERR_INVALIDCALL;
    const uint64_t bytes = vb->store().bytes.size(), element = e.offset + VertexElementSize(e.type);
    if (bytes < element) return D3DERR_INVALIDCALL;
    // The last vertex needs room only up to the end of its element, not a full stride. With 100
    // bytes, a stride of 32 and an element ending at byte 16, (100 - 16) / 32 = 2: vertex 2 ends
    // at 80, while vertex 3 would need 112. The test above keeps the subtraction from wrapping.
    limit = std::min(limit, (bytes - element) / stride);
  }
  uint64_t lastVertex = static_cast<uint64_t>(start) + vertices - 1;
  if (indexed) {
    if (!indices_) return D3DERR_INVALIDCALL;
    // Done in 64 bits so that a huge start cannot wrap past the test. It must come before
    // LastIndexedVertex, which may read these indices.
    if ((static_cast<uint64_t>(start) + vertices) * indices_->indexSize() > indices_->store().bytes.size())
      return D3DERR_INVALIDCALL;
    lastVertex = LastIndexedVertex(start, vertices, limit);
  }
  if (lastVertex > limit) return D3DERR_INVALIDCALL;
  if (!PrepareDraw(layout)) return D3DERR_INVALIDCALL;
  if (indexed) {
    indices_->store().Upload();
    if (indicesStale_) {
      glVertexArrayElementBuffer(vao_, indices_->store().buffer);
      indicesStale_ = false;
    }
    const UINT size = indices_->indexSize();
    // GL takes the first index as a byte offset into the element buffer, so start 6 with 16-bit
    // indices becomes 12. The base vertex is added after the index is fetched, so the sum may
    // exceed 65535 even with 16-bit indices.
    glDrawElementsBaseVertex(mode, static_cast<GLsizei>(vertices), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * size),
                             static_cast<GLint>(baseVertex_));
  } else {
    glDrawArrays(mode, static_cast<GLint>(start), static_cast<GLsizei>(vertices));
  }
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  return Draw(type, count, false, start);
}

// The caller's vertex range is ignored; Draw works out the reach from the indices themselves.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT, UINT start, UINT count) {
  return Draw(type, count, true, start);
}

namespace {

// The buffer UP draws stream through, kept by the device from draw to draw (as a binding) and
// made anew only when a draw needs more room or another index size: a GL buffer made and
// deleted per draw costs the software renderer more than the copy.
template <typename Buffer, typename Desc>
Buffer* Refill(Device* device, Buffer** kept, const Desc& desc, const void* data) {
  Desc keptDesc{};
  if (*kept) (*kept)->GetDesc(&keptDesc);
  // A kept buffer may be larger than asked for: after a 400-byte draw, a 100-byte one reuses it.
  // The format matters for indices, where it decides their size.
  if (!*kept || keptDesc.Size < desc.Size || keptDesc.Format != desc.Format) {
    // The binding is what keeps the buffer alive between draws. The new one is bound before its
    // creation reference is released, so that something holds it throughout.
    if (*kept) (*kept)->Unbind();
    *kept = new Buffer(device, desc);
    (*kept)->Bind();
    (*kept)->Release();
  }
  BufferStore& store = (*kept)->store();
  memcpy(store.bytes.data(), data, desc.Size);
  // Only the bytes just copied are marked for upload, not the whole of a larger kept buffer.
  store.dirtyBegin = 0, store.dirtyEnd = desc.Size;
  return *kept;
}

}  // namespace

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
  GLenum mode;
  UINT vertices;
  if (!data || stride == 0 || !Shape(type, count, &mode, &vertices)) return D3DERR_INVALIDCALL;
  // Refill may create or drop a buffer, so the context is made current before it rather than left
  // to Draw.
  context_->Bind();
  SetStreamSource(0, Refill(this, &upVertices_,
                            D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, 0, D3DPOOL_SYSTEMMEM,
                                                 vertices * stride, 0},
                            data),
                  stride);
  // The result is held back so that stream 0 is unset after a refused draw too.
  const HRESULT hr = Draw(type, count, false, 0);
  // Direct3D 8 leaves stream 0 unset after a UP draw.
  SetStreamSource(0, nullptr, 0);
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT count,
                                       const void* indexData, D3DFORMAT indexFormat, const void* data, UINT stride) {
  GLenum mode;
  UINT vertices;
  if (!data || !indexData || stride == 0 || !Shape(type, count, &mode, &vertices)) return D3DERR_INVALIDCALL;
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  context_->Bind();
  const UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
  // Indices count from the start of `data`, not from minIndex, so the copy includes the vertices
  // before it: minIndex 4 with 8 vertices at a stride of 32 copies 12 * 32 = 384 bytes.
  VertexBuffer* up = Refill(this, &upVertices_,
                            D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, 0, D3DPOOL_SYSTEMMEM,
                                                 (minIndex + vertexCount) * stride, 0},
                            data);
  IndexBuffer* ib = Refill(this, &upIndices_,
                           D3DINDEXBUFFER_DESC{indexFormat, D3DRTYPE_INDEXBUFFER, 0, D3DPOOL_SYSTEMMEM,
                                               vertices * indexSize},
                           indexData);
  // The copy went straight into the store, so the new indices are marked as unscanned here for
  // HighestIndex to take them into account; LastIndexedVertex relies on its answer.
  ib->store().unscannedBegin = 0, ib->store().unscannedEnd = vertices * indexSize;
  IndexBuffer* keptIndices = indices_;
  const UINT keptBase = baseVertex_;
  // SetIndices(ib, 0) takes the application's buffer out of the device, which could drop the last
  // hold on it. This reference carries it over until it is set again below.
  if (keptIndices) keptIndices->AddRef();
  SetStreamSource(0, up, stride);
  SetIndices(ib, 0);
  const HRESULT hr = Draw(type, count, true, 0);
  SetStreamSource(0, nullptr, 0);
  // The application's index buffer and base vertex come back whether or not the draw succeeded;
  // the extra reference is released only after the device holds the buffer again.
  SetIndices(keptIndices, keptBase);
  if (keptIndices) keptIndices->Release();
  return hr;
}

}  // namespace d3d8
