// Copies between surfaces and read-back: CopyRects, UpdateTexture, GetFrontBuffer, and the
// reads and writes of GL-backed surfaces that locks and copies go through.
#include <algorithm>
#include <cstring>

#include "d3d8_device.h"
#include "d3d8_swap_chain.h"

namespace d3d8 {

// The destination must be an A8R8G8B8 image surface at least as large as the back buffer, as
// nothing is scaled or converted. In a larger one the picture sits at the top left and the rest is
// zeroed.
HRESULT Device::GetFrontBuffer(IDirect3DSurface8* dest) {
  Surface* d = AsSurface(dest);
  if (!d || d->kind() != Surface::Kind::kImage || d->desc().Format != D3DFMT_A8R8G8B8 ||
      d->desc().Width < params_.BackBufferWidth || d->desc().Height < params_.BackBufferHeight)
    return D3DERR_INVALIDCALL;
  context_->Bind();
  const GLsizei w = static_cast<GLsizei>(params_.BackBufferWidth), h = static_cast<GLsizei>(params_.BackBufferHeight);
  // A window shows what the last Present drew; headless, the front image is kept at Present.
  int ww = 0, wh = 0;
  if (context_->WindowSize(&ww, &wh)) {
    // A scissor box left from a partial viewport would crop what the swap chain draws. Going
    // through the cache keeps its record of the test right.
    gl_.Enable(GL_SCISSOR_TEST, false);
    if (swapChain_->PresentToFront()) ForgetGlState();
  }
  const GLuint front = swapChain_->frontFramebuffer();
  glNamedFramebufferReadBuffer(front, GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, front);
  std::vector<BYTE>& memory = d->memory();
  // The pitch follows the surface and not the back buffer: an 800 pixel row in a surface 1024 wide
  // fills 3200 of its 4096 bytes.
  const UINT pitch = d->desc().Width * 4;
  std::fill(memory.begin(), memory.end(), 0);
  // GL_BGRA bytes are the memory order of A8R8G8B8. Row y is stored as row y without a flip,
  // because the front image is kept top row first.
  for (GLsizei y = 0; y < h; ++y)
    glReadPixels(0, y, w, 1, GL_BGRA, GL_UNSIGNED_BYTE, memory.data() + static_cast<size_t>(y) * pitch);
  // The front image has no alpha of its own: Direct3D reports it opaque.
  for (GLsizei y = 0; y < h; ++y)
    for (GLsizei x = 0; x < w; ++x) memory[static_cast<size_t>(y) * pitch + 4 * x + 3] = 0xFF;
  targetDirty_ = true;
  return D3D_OK;
}

// Attaches the surface's image to readFbo_, reads it row by row and detaches it. `rect` is not
// checked here and must lie inside the surface, and `out` must hold `pitch` bytes for each row but
// the last.
void Device::ReadSurface(Surface* surface, const RECT& rect, BYTE* out, UINT pitch) {
  context_->Bind();
  const GlImage& image = surface->image();
  const FormatInfo* f = surface->format();
  const GLsizei w = static_cast<GLsizei>(surface->desc().Width), h = static_cast<GLsizei>(surface->desc().Height);
  GLuint source = readFbo_;
  if (image.renderbuffer) {
    glNamedFramebufferRenderbuffer(readFbo_, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, image.renderbuffer);
    // glReadPixels fails with GL_INVALID_OPERATION on a multisampled framebuffer.
    if (image.samples) {
      // Multisampled: resolve into a plain texture of the same size first.
      GLuint resolved = 0, fbo = 0;
      glCreateTextures(GL_TEXTURE_2D, 1, &resolved);
      glTextureStorage2D(resolved, 1, f->internalFormat, w, h);
      glCreateFramebuffers(1, &fbo);
      glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, resolved, 0);
      // The whole surface is resolved, however small `rect` is, so that its coordinates mean the
      // same in the copy.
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
  // With one row per call the rows land `pitch` bytes apart without any GL pack setting, and row
  // rect.top goes to the start of `out`.
  for (LONG y = rect.top; y < rect.bottom; ++y)
    glReadPixels(rect.left, y, rw, 1, f->uploadFormat, f->uploadType, out + static_cast<size_t>(y - rect.top) * pitch);
  // An attachment keeps a GL image alive, so the borrowed one is let go here. Texture 0 empties
  // the attachment point whether it held a texture or a renderbuffer.
  glNamedFramebufferTexture(readFbo_, GL_COLOR_ATTACHMENT0, 0, 0);
}

void Device::WriteSurface(Surface* surface, const RECT& rect, const BYTE* in, UINT pitch) {
  context_->Bind();
  const GlImage& image = surface->image();
  const FormatInfo* f = surface->format();
  if (!image.texture) return;  // multisampled targets take no uploads, as in Direct3D
  // GL wants the row length in pixels: a pitch of 256 bytes with 4-byte pixels gives 64. The
  // setting belongs to the context, so it goes back to 0 (rows as wide as the upload) before other
  // uploads run.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / f->bytesPerPixel));
  glTextureSubImage2D(image.texture, image.level, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      f->uploadFormat, f->uploadType, in);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Null `rects` copies the whole source once and ignores `count`; null `points` puts each rectangle
// at its own position in the destination. Formats must be equal, since bytes are moved
// unconverted.
HRESULT Device::CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count, IDirect3DSurface8* dest,
                          const POINT* points) {
  Surface* src = AsSurface(source);
  Surface* dst = AsSurface(dest);
  if (!src || !dst || src == dst || src->desc().Format != dst->desc().Format) return D3DERR_INVALIDCALL;
  if (src->kind() == Surface::Kind::kDepthStencil || dst->kind() == Surface::Kind::kDepthStencil)
    return D3DERR_INVALIDCALL;
  const RECT whole{0, 0, static_cast<LONG>(src->desc().Width), static_cast<LONG>(src->desc().Height)};
  const UINT n = rects ? count : 1;
  const FormatInfo& f = *src->format();
  // Null means that the pixels are to be had only through GL, by ReadSurface and WriteSurface.
  auto memoryOf = [](Surface* s) -> std::vector<BYTE>* {
    if (s->kind() == Surface::Kind::kImage) return &s->memory();
    if (s->kind() == Surface::Kind::kTextureLevel) return &s->texture()->levelMemory(s->level());
    return nullptr;
  };
  // Each rectangle is checked just before it is copied, so a bad one ends the call with the
  // earlier ones already copied.
  for (UINT i = 0; i < n; ++i) {
    const RECT r = rects ? rects[i] : whole;
    const POINT p = points ? points[i] : POINT{r.left, r.top};
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > whole.right || r.bottom > whole.bottom ||
        p.x < 0 || p.y < 0 || p.x + w > static_cast<LONG>(dst->desc().Width) ||
        p.y + h > static_cast<LONG>(dst->desc().Height))
      return D3DERR_INVALIDCALL;
    const RECT target{p.x, p.y, p.x + w, p.y + h};
    // Compressed surfaces copy whole blocks; they live in memory only.
    if (!BlockAligned(f, r, src->desc().Width, src->desc().Height) ||
        !BlockAligned(f, target, dst->desc().Width, dst->desc().Height))
      return D3DERR_INVALIDCALL;
    if (f.blockBytes && (!memoryOf(src) || !memoryOf(dst))) return D3DERR_INVALIDCALL;
    // Source rows (of pixels or blocks) into memory, top row first.
    const UINT rowBytes = RowPitch(f, static_cast<UINT>(w)), rows = RowCount(f, static_cast<UINT>(h));
    // Staging rows without gaps between them, so that memory and GL can each be source or
    // destination through one path. A rectangle of 32 by 24 pixels of 4 bytes takes 24 rows of 128
    // bytes.
    std::vector<BYTE> pixels(static_cast<size_t>(rowBytes) * rows);
    if (std::vector<BYTE>* m = memoryOf(src)) {
      const UINT spitch = RowPitch(f, src->desc().Width);
      const BYTE* from = m->data() + PixelOffset(f, spitch, r.left, r.top);
      for (UINT y = 0; y < rows; ++y) memcpy(&pixels[static_cast<size_t>(y) * rowBytes], from + y * spitch, rowBytes);
    } else {
      ReadSurface(src, r, pixels.data(), rowBytes);
    }
    if (std::vector<BYTE>* m = memoryOf(dst)) {
      const UINT dpitch = RowPitch(f, dst->desc().Width);
      BYTE* to = m->data() + PixelOffset(f, dpitch, p.x, p.y);
      for (UINT y = 0; y < rows; ++y) memcpy(to + y * dpitch, &pixels[static_cast<size_t>(y) * rowBytes], rowBytes);
      // The memory copy alone would not be seen by draws, which sample the GL texture, so the
      // level is sent on.
      if (dst->kind() == Surface::Kind::kTextureLevel) dst->texture()->UploadLevel(dst->level());
    } else {
      WriteSurface(dst, target, pixels.data(), rowBytes);
    }
  }
  targetDirty_ = true;
  return D3D_OK;
}

// Copies level by level through CopyRects, so formats must match and each destination level must
// be at least as large as its source. A failure leaves the levels before it updated.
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
    // Both level references are released before the result is looked at, so that the early return
    // leaks none.
    from->Release();
    to->Release();
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}


}  // namespace d3d8
