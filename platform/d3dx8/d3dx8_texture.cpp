// D3DX texture creation: requirement checks against the device's caps and formats, and textures
// made from image files in memory, resized, converted and filled level by level through the
// public IDirect3DDevice8 / IDirect3DTexture8 interface only.
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "d3dx8_block_pipeline.h"
#include "d3dx8_image.h"
#include "d3dx8_pixels.h"
#include "d3dx8tex.h"

namespace {

using d3dx8::DecodedImage;
using d3dx8::ImageLayout;
using d3dx8::ResampleFilter;

// ---- Formats ----------------------------------------------------------------------------------

// The format a file's pixels are, as D3DXIMAGE_INFO reports it.
D3DFORMAT FileFormat(ImageLayout layout) {
  // The enumerators are listed without a default. Both palette layouts report P8, so this result
  // alone does not tell whether the palette carries alpha; TextureFormatFor makes that
  // distinction.
  switch (layout) {
    case ImageLayout::Argb32: return D3DFMT_A8R8G8B8;
    case ImageLayout::Xrgb32: return D3DFMT_X8R8G8B8;
    case ImageLayout::Rgb24: return D3DFMT_R8G8B8;
    case ImageLayout::Argb1555: return D3DFMT_A1R5G5B5;
    case ImageLayout::Xrgb1555: return D3DFMT_X1R5G5B5;
    case ImageLayout::Grey8: return D3DFMT_L8;
    case ImageLayout::Palette8:
    case ImageLayout::PaletteAlpha8: return D3DFMT_P8;
  }
  // Reached only for a value outside the listed layouts; it keeps the result defined.
  return D3DFMT_A8R8G8B8;
}

// The texture format D3DFMT_UNKNOWN stands for: the file's own, except that 24-bit pixels become
// X8R8G8B8 and palettised ones are expanded (no palettised textures are made).
D3DFORMAT TextureFormatFor(ImageLayout layout) {
  // Only layouts whose texture format differs from the file format are named, and the rest go
  // through FileFormat. PaletteAlpha8 needs a format with alpha, or the transparency in its
  // palette would be lost on expansion.
  switch (layout) {
    case ImageLayout::Rgb24:
    case ImageLayout::Palette8: return D3DFMT_X8R8G8B8;
    case ImageLayout::PaletteAlpha8: return D3DFMT_A8R8G8B8;
    default: return FileFormat(layout);
  }
}

// Formats tried, best first, when the device cannot make the requested one: keep alpha when the
// request has it, then the nearest bit depth.
int Substitutes(D3DFORMAT format, D3DFORMAT out[6]) {
  // The request goes first, so it wins whenever the device takes it. The longest list has four
  // entries, giving at most five of the six slots; a list of more than five would write past the
  // array. A format may appear twice, as X8R8G8B8 does for its own request, which only repeats a
  // query.
  int n = 0;
  out[n++] = format;
  auto add = [&](std::initializer_list<D3DFORMAT> list) {
    for (D3DFORMAT f : list) out[n++] = f;
  };
  switch (format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8: add({D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}); break;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_R3G3B2: add({D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}); break;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2: add({D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8}); break;
    case D3DFMT_L8: add({D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}); break;
    default: add({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}); break;
  }
  return n;
}

// Picks the first candidate the device accepts (and, when the pixels are to be written, that
// can be packed). Without an IDirect3D8 to ask, the request stands as it is.
D3DFORMAT ChooseFormat(IDirect3DDevice8* device, D3DFORMAT requested, DWORD usage, bool mustPack) {
  // Walks the list from Substitutes in order and stops at the first format that passes. If none
  // passes, the request itself is returned, so a caller cannot take the result as proof of
  // support.
  D3DFORMAT candidates[6];
  const int count = Substitutes(requested, candidates);
  IDirect3D8* d3d = nullptr;
  D3DDEVICE_CREATION_PARAMETERS creation{};
  D3DDISPLAYMODE mode{};
  // The calls run in order and stop at the first failure. The interface may therefore be held even
  // when canAsk is false, which is why the release below tests the pointer and not this flag.
  const bool canAsk = SUCCEEDED(device->GetDirect3D(&d3d)) && d3d &&
                      SUCCEEDED(device->GetCreationParameters(&creation)) &&
                      SUCCEEDED(device->GetDisplayMode(&mode));
  D3DFORMAT chosen = requested;
  for (int i = 0; i < count; ++i) {
    // This test comes before the device is asked and applies even when it cannot be asked, so with
    // mustPack an unpackable request still gives way to the first packable substitute.
    if (mustPack && !d3dx8::CanPackFormat(candidates[i])) continue;
    if (!canAsk || SUCCEEDED(d3d->CheckDeviceFormat(creation.AdapterOrdinal, creation.DeviceType, mode.Format,
                                                    usage, D3DRTYPE_TEXTURE, candidates[i]))) {
      chosen = candidates[i];
      break;
    }
  }
  if (d3d) d3d->Release();
  return chosen;
}

// ---- Sizes ------------------------------------------------------------------------------------

UINT NextPowerOfTwo(UINT v) {
  // Rounds up: 300 gives 512, 256 stays 256 and 0 gives 1. The loop stops at 0x80000000 because
  // one more shift would make p zero and it would never end.
  UINT p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

// Counts the levels down to 1x1, led by the larger side: 256x64 gives 9 (256, 128, 64, 32, 16, 8,
// 4, 2, 1). Sides of 0 or 1 give 1.
UINT FullChain(UINT width, UINT height) {
  UINT levels = 1;
  for (UINT side = width > height ? width : height; side > 1; side >>= 1) ++levels;
  return levels;
}

// Size and level rules of D3DXCheckTextureRequirements; `*width`/`*height` already hold the
// wanted size (not 0).
void FitToCaps(const D3DCAPS8& caps, UINT* width, UINT* height, UINT* levels) {
  const bool conditional = (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0;
  // With the conditional cap, odd sizes are kept only if exactly one level was requested. A
  // request of 0 or D3DX_DEFAULT means a full chain, so it is still rounded.
  if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) && !(conditional && *levels == 1)) {
    *width = NextPowerOfTwo(*width);
    *height = NextPowerOfTwo(*height);
  }
  // Clamping follows rounding: with a limit of 2048, a width of 3000 becomes 4096 and then 2048. A
  // limit of 0 in the caps is taken as no limit.
  if (caps.MaxTextureWidth && *width > caps.MaxTextureWidth) *width = caps.MaxTextureWidth;
  if (caps.MaxTextureHeight && *height > caps.MaxTextureHeight) *height = caps.MaxTextureHeight;
  // The larger side is kept, so 256x64 becomes 256x256.
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) *width = *height = (*width > *height ? *width : *height);
  // The chain length must come from the final size, after every change above, or the level count
  // would not match the texture.
  const UINT full = FullChain(*width, *height);
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) *levels = 1;
  else if (*levels == 0 || *levels == D3DX_DEFAULT || *levels > full) *levels = full;
}

bool ParseFilter(DWORD filter, DWORD fallback, ResampleFilter* out) {
  // D3DX_DEFAULT has to be tested before masking, since its low byte is no filter kind. The mask
  // drops the modifier flags in the higher bits, so they have no effect here. A kind of 0 is
  // rejected.
  const DWORD kind = filter == D3DX_DEFAULT ? fallback : (filter & 0xFF);
  switch (kind) {
    case D3DX_FILTER_NONE: *out = ResampleFilter::None; return true;
    case D3DX_FILTER_POINT: *out = ResampleFilter::Point; return true;
    case D3DX_FILTER_LINEAR:
    case D3DX_FILTER_TRIANGLE:
    case D3DX_FILTER_BOX: *out = ResampleFilter::Smooth; return true;
    default: return false;
  }
}

// ---- Filling ----------------------------------------------------------------------------------

// One level of the texture being filled: its description, its pixels and its lock.
struct FilledLevel {
  D3DSURFACE_DESC desc{};
  uint32_t* pixels = nullptr;
  D3DLOCKED_RECT locked{};
};

// The pixels of `level`, out.desc's size, made from the width x height ones above it (level 0
// from the file's image).
void MakeLevelPixels(const uint32_t* above, UINT width, UINT height, DWORD level, ResampleFilter filter,
                     ResampleFilter mipFilter, FilledLevel& out) {
  const D3DSURFACE_DESC& desc = out.desc;
  const ResampleFilter how = level == 0 ? filter : mipFilter;
  if (desc.Width == width && desc.Height == height) {
    std::copy(above, above + size_t(width) * height, out.pixels);
  } else if (level > 0 && how == ResampleFilter::Smooth && desc.Width == (width > 1 ? width / 2 : 1) &&
             desc.Height == (height > 1 ? height / 2 : 1)) {
    d3dx8::HalveImage(above, width, height, out.pixels);
  } else {
    // A mip level always shows the whole image, whatever the filter says.
    const ResampleFilter scaled = (level > 0 && how == ResampleFilter::None) ? ResampleFilter::Point : how;
    d3dx8::ResampleImage(above, width, height, out.pixels, desc.Width, desc.Height, scaled);
  }
}

// Locks every level of `levels`; on a failure unlocks those it locked and says why.
HRESULT LockLevels(IDirect3DTexture8* texture, std::vector<FilledLevel>& levels, DWORD first, DWORD end) {
  for (DWORD level = first; level < end; ++level) {
    HRESULT hr = texture->LockRect(level, &levels[level].locked, nullptr, 0);
    if (SUCCEEDED(hr) && !levels[level].locked.pBits) {
      texture->UnlockRect(level);
      hr = D3DERR_INVALIDCALL;
    }
    if (FAILED(hr)) {
      while (level-- > first) texture->UnlockRect(level);
      return hr;
    }
  }
  return S_OK;
}

// Writes every level: level 0 resized from the file's pixels, each next one reduced from the
// level above it. Level 0 reads the file's pixels in place where the sizes agree; the levels
// below share one allocation. Uncompressed levels are written as they are made, while their
// pixels are still in the cache. A compressed chain is locked from the start and its block rows
// handed to the encoder's pipeline as their pixels are final, so that a helper thread packs
// level 0 while the levels below are made, and (where the file is decoded row by row) while the
// file's later rows decode.
class LevelFill {
 public:
  LevelFill(IDirect3DTexture8* texture, ResampleFilter filter, ResampleFilter mipFilter)
      : texture_(texture), filter_(filter), mipFilter_(mipFilter) {}
  ~LevelFill() { Unlock(); }
  LevelFill(const LevelFill&) = delete;
  LevelFill& operator=(const LevelFill&) = delete;

  // Reads the levels' sizes and places their pixels; a compressed chain is locked and its
  // encoder started. The image needs its size only: its pixels may still be decoding.
  HRESULT Begin(DecodedImage& image) {
    levels_.resize(texture_->GetLevelCount());
    if (levels_.empty()) return S_OK;
    size_t below = 0;
    for (DWORD level = 0; level < levels_.size(); ++level) {
      const HRESULT hr = texture_->GetLevelDesc(level, &levels_[level].desc);
      if (FAILED(hr)) return hr;
      if (level > 0) below += size_t(levels_[level].desc.Width) * levels_[level].desc.Height;
    }
    const D3DSURFACE_DESC& top = levels_[0].desc;
    topIsImage_ = top.Width == image.width && top.Height == image.height;
    if (topIsImage_) {
      levels_[0].pixels = image.argb.data();
    } else {
      top_.resize(size_t(top.Width) * top.Height);
      levels_[0].pixels = top_.data();
    }
    rest_.resize(below);
    for (size_t level = 1, offset = 0; level < levels_.size(); ++level) {
      levels_[level].pixels = rest_.data() + offset;
      offset += size_t(levels_[level].desc.Width) * levels_[level].desc.Height;
    }
    if (!d3dx8::IsBlockFormat(top.Format)) return S_OK;
    const HRESULT hr = LockLevels(texture_, levels_, 0, DWORD(levels_.size()));
    if (FAILED(hr)) return hr;
    locked_ = true;
    std::vector<d3dx8::BlockImage> blocks;
    for (const FilledLevel& l : levels_)
      blocks.push_back({l.pixels, l.desc.Width, l.desc.Height, l.locked.pBits, static_cast<uint32_t>(l.locked.Pitch)});
    // Level 1 halved from level 0, as MakeLevelPixels would, by whichever thread packs each of
    // level 0's block rows: its four pixel rows make two of level 1's.
    std::function<void(uint32_t)> halve;
    halvesWhilePacking_ = levels_.size() > 1 && mipFilter_ == ResampleFilter::Smooth &&
                          levels_[1].desc.Width == (top.Width > 1 ? top.Width / 2 : 1) &&
                          levels_[1].desc.Height == (top.Height > 1 ? top.Height / 2 : 1);
    if (halvesWhilePacking_)
      halve = [this](uint32_t blockRow) {
        d3dx8::HalveRows(levels_[0].pixels, levels_[0].desc.Width, levels_[0].desc.Height, levels_[1].pixels,
                         2 * blockRow, 2 * blockRow + 2);
      };
    encoder_ = std::make_unique<d3dx8::BlockPipeline>(blocks.data(), blocks.size(), top.Format, std::move(halve));
    return S_OK;
  }

  // Whether level 0's blocks can be packed as the file's rows decode: its pixels are the file's.
  bool PacksRowsAsDecoded() const { return encoder_ && topIsImage_; }

  // The file's rows [0, rows) are decoded (PacksRowsAsDecoded only).
  void RowsDecoded(uint32_t rows) {
    const uint32_t height = levels_[0].desc.Height;
    encoder_->Publish(rows >= height ? (height + 3) / 4 : rows / 4);
  }

  // Makes every level from the decoded image and writes it.
  HRESULT Complete(const DecodedImage& image) {
    for (DWORD level = 0; level < levels_.size(); ++level) {
      FilledLevel& l = levels_[level];
      if (level == 0 && !topIsImage_) {
        MakeLevelPixels(image.argb.data(), image.width, image.height, 0, filter_, mipFilter_, l);
      } else if (level > 1 || (level == 1 && !halvesWhilePacking_)) {
        const FilledLevel& above = levels_[level - 1];
        MakeLevelPixels(above.pixels, above.desc.Width, above.desc.Height, level, filter_, mipFilter_, l);
      }
      if (encoder_) {
        if (level == 0) encoder_->Publish((l.desc.Height + 3) / 4);
        if (level == 0 && halvesWhilePacking_) encoder_->PackPublished();  // level 1 is made
        continue;
      }
      const HRESULT hr = LockLevels(texture_, levels_, level, level + 1);
      if (FAILED(hr)) return hr;
      for (UINT y = 0; y < l.desc.Height; ++y)
        d3dx8::PackRow(l.pixels + size_t(y) * l.desc.Width, l.desc.Width, l.desc.Format,
                       static_cast<BYTE*>(l.locked.pBits) + size_t(y) * l.locked.Pitch);
      texture_->UnlockRect(level);
    }
    if (encoder_) encoder_->Finish();
    Unlock();
    return S_OK;
  }

 private:
  // Stops the encoder (an unfinished one after its current row) and unlocks a locked chain.
  void Unlock() {
    encoder_.reset();
    if (!locked_) return;
    locked_ = false;
    for (DWORD level = 0; level < levels_.size(); ++level) texture_->UnlockRect(level);
  }

  IDirect3DTexture8* texture_;
  ResampleFilter filter_, mipFilter_;
  std::vector<FilledLevel> levels_;
  bool topIsImage_ = false;
  bool halvesWhilePacking_ = false;  // level 1 is made as level 0's blocks are packed
  d3dx8::PixelBuffer top_, rest_;
  bool locked_ = false;
  std::unique_ptr<d3dx8::BlockPipeline> encoder_;
};

// Reports the file as decoded, before any resizing or format change. It reads only sizes, layout
// and file type, not the pixels.
void DescribeImage(const DecodedImage& image, D3DXIMAGE_INFO* info) {
  info->Width = image.width;
  info->Height = image.height;
  info->Depth = 1;
  info->MipLevels = 1;
  info->Format = FileFormat(image.layout);
  info->ResourceType = D3DRTYPE_TEXTURE;
  // Any type other than Jpeg and Tga is reported as BMP, so a new file type needs its own branch
  // here.
  info->ImageFileFormat = image.fileType == d3dx8::ImageFileType::Jpeg  ? D3DXIFF_JPG
                          : image.fileType == d3dx8::ImageFileType::Tga ? D3DXIFF_TGA
                                                                        : D3DXIFF_BMP;
}

// What D3DXCreateTextureFromFileInMemoryEx is asked for, apart from the file.
struct TextureRequest {
  IDirect3DDevice8* device;
  UINT width, height, mipLevels;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
  DWORD filter, mipFilter;
  D3DCOLOR colorKey;
};

// The texture a request makes for an image of the given size and layout.
struct TexturePlan {
  UINT width, height, levels;
  D3DFORMAT format;
  ResampleFilter resize, reduce;
};

HRESULT PlanTexture(const TextureRequest& r, const DecodedImage& image, TexturePlan* plan) {
  if (!ParseFilter(r.filter, D3DX_FILTER_TRIANGLE, &plan->resize) ||
      !ParseFilter(r.mipFilter, D3DX_FILTER_BOX, &plan->reduce))
    return D3DERR_INVALIDCALL;
  D3DCAPS8 caps{};
  const HRESULT hr = r.device->GetDeviceCaps(&caps);
  if (FAILED(hr)) return hr;
  plan->width = (r.width == 0 || r.width == D3DX_DEFAULT) ? image.width : r.width;
  plan->height = (r.height == 0 || r.height == D3DX_DEFAULT) ? image.height : r.height;
  plan->levels = r.mipLevels;
  FitToCaps(caps, &plan->width, &plan->height, &plan->levels);
  const D3DFORMAT wanted = r.format == D3DFMT_UNKNOWN ? TextureFormatFor(image.layout) : r.format;
  plan->format = ChooseFormat(r.device, wanted, r.usage, true);
  return d3dx8::CanPackFormat(plan->format) ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT CreatePlanned(const TextureRequest& r, const TexturePlan& plan, IDirect3DTexture8** created) {
  const HRESULT hr =
      r.device->CreateTexture(plan.width, plan.height, plan.levels, r.usage, plan.format, r.pool, created);
  if (FAILED(hr)) return hr;  // D3DERR_OUTOFVIDEOMEMORY among others, as the device says
  return *created ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT CreateFromImage(const TextureRequest& r, DecodedImage& image, IDirect3DTexture8** texture) {
  TexturePlan plan;
  HRESULT hr = PlanTexture(r, image, &plan);
  if (FAILED(hr)) return hr;
  if (r.colorKey)
    for (uint32_t& p : image.argb)
      if (p == r.colorKey) p = 0;
  IDirect3DTexture8* created = nullptr;
  hr = CreatePlanned(r, plan, &created);
  if (FAILED(hr)) return hr;
  {
    LevelFill fill(created, plan.resize, plan.reduce);
    hr = fill.Begin(image);
    if (SUCCEEDED(hr)) hr = fill.Complete(image);
  }
  if (FAILED(hr)) {
    created->Release();
    return hr;
  }
  *texture = created;
  return S_OK;
}

// A compressed texture of the file's own size, created as soon as the file's header is read so
// that its top level's blocks are packed while the file's later rows decode. Any other texture
// waits for the whole file (CreateFromImage). A failure to create or lock the texture is kept
// until the file is known to be readable: an unreadable file reports that first.
class TextureWhileDecoding final : public d3dx8::RowListener {
 public:
  explicit TextureWhileDecoding(const TextureRequest& request) : request_(request) {}
  ~TextureWhileDecoding() {
    fill_.reset();
    if (texture_) texture_->Release();
  }
  TextureWhileDecoding(const TextureWhileDecoding&) = delete;
  TextureWhileDecoding& operator=(const TextureWhileDecoding&) = delete;

  void ImageStarted(DecodedImage& image) noexcept override {
    try {
      TexturePlan plan;
      if (FAILED(PlanTexture(request_, image, &plan)) || !d3dx8::IsBlockFormat(plan.format) ||
          plan.width != image.width || plan.height != image.height)
        return;
      started_ = true;
      result_ = CreatePlanned(request_, plan, &texture_);
      if (FAILED(result_)) return;
      fill_ = std::make_unique<LevelFill>(texture_, plan.resize, plan.reduce);
      result_ = fill_->Begin(image);
    } catch (...) {
      failure_ = std::current_exception();
      fill_.reset();
    }
  }
  void RowsDecoded(uint32_t rows) noexcept override {
    if (fill_ && SUCCEEDED(result_) && fill_->PacksRowsAsDecoded()) fill_->RowsDecoded(rows);
  }
  void DecodeFailed() noexcept override { fill_.reset(); }

  // A failure (out of memory) met while the file decoded is thrown here.
  void RethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }
  // Whether the texture was created while decoding; then Complete makes it, and nothing else.
  bool started() const { return started_; }
  HRESULT Complete(const DecodedImage& image, IDirect3DTexture8** texture) {
    if (SUCCEEDED(result_)) result_ = fill_->Complete(image);
    if (FAILED(result_)) return result_;
    fill_.reset();
    *texture = texture_;
    texture_ = nullptr;
    return S_OK;
  }

 private:
  TextureRequest request_;
  bool started_ = false;
  HRESULT result_ = S_OK;
  IDirect3DTexture8* texture_ = nullptr;
  std::unique_ptr<LevelFill> fill_;
  std::exception_ptr failure_;
};

}  // namespace

// ---- Functions --------------------------------------------------------------------------------

HRESULT WINAPI D3DXCheckTextureRequirements(LPDIRECT3DDEVICE8 pDevice, UINT* pWidth, UINT* pHeight,
                                            UINT* pNumMipLevels, DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool) {
  if (!pDevice) return D3DERR_INVALIDCALL;
  D3DCAPS8 caps{};
  const HRESULT hr = pDevice->GetDeviceCaps(&caps);
  if (FAILED(hr)) return hr;
  // A null pointer counts as 0, meaning the default, and the matching result is simply not written
  // back.
  UINT w = pWidth ? *pWidth : 0, h = pHeight ? *pHeight : 0;
  UINT levels = pNumMipLevels ? *pNumMipLevels : 0;
  // One side given: the other follows it; none given: 256.
  if (w == 0 || w == D3DX_DEFAULT) w = (h == 0 || h == D3DX_DEFAULT) ? 256 : h;
  // The width is settled by now, so a missing height copies it. A height of 64 alone gives 64x64.
  if (h == 0 || h == D3DX_DEFAULT) h = w;
  FitToCaps(caps, &w, &h, &levels);
  if (pWidth) *pWidth = w;
  if (pHeight) *pHeight = h;
  if (pNumMipLevels) *pNumMipLevels = levels;
  if (pFormat) {
    // No pixels are written on this path, so ChooseFormat is told not to require a packable
    // format.
    const D3DFORMAT wanted = *pFormat == D3DFMT_UNKNOWN ? D3DFMT_A8R8G8B8 : *pFormat;
    *pFormat = ChooseFormat(pDevice, wanted, Usage, false);
  }
  return S_OK;
}

HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE8 pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                 D3DFORMAT Format, D3DPOOL Pool, LPDIRECT3DTEXTURE8* ppTexture) {
  // Cleared before the checks, so a caller that passes a valid pointer sees null after an early
  // failure.
  if (ppTexture) *ppTexture = nullptr;
  if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
  // The requirements check adjusts these copies in place, and the texture is created with the
  // adjusted values.
  UINT w = Width, h = Height, levels = MipLevels;
  D3DFORMAT format = Format;
  const HRESULT hr = D3DXCheckTextureRequirements(pDevice, &w, &h, &levels, Usage, &format, Pool);
  if (FAILED(hr)) return hr;
  return pDevice->CreateTexture(w, h, levels, Usage, format, Pool, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE8 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                   UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                   D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                   D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                   PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE8* ppTexture) {
  if (ppTexture) *ppTexture = nullptr;
  if (!pDevice || !pSrcData || SrcDataSize == 0 || !ppTexture) return D3DERR_INVALIDCALL;
  try {
    const TextureRequest request{pDevice, Width,     Height,    MipLevels, Usage,
                                 Format,  Pool,      Filter,    MipFilter, ColorKey};
    // A colour key rewrites pixels after they are decoded, so its textures wait for the file.
    TextureWhileDecoding whileDecoding(request);
    DecodedImage image;
    const bool readable = d3dx8::DecodeImage(pSrcData, SrcDataSize, &image, ColorKey ? nullptr : &whileDecoding);
    whileDecoding.RethrowFailure();
    if (!readable) return D3DXERR_INVALIDDATA;
    if (pSrcInfo) DescribeImage(image, pSrcInfo);
    if (whileDecoding.started()) return whileDecoding.Complete(image, ppTexture);
    return CreateFromImage(request, image, ppTexture);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;  // host memory for decoding; the device reports its own shortage
  }
}

// With these defaults the texture takes the image's size and format as far as the device allows,
// with a full mip chain, triangle filtering for the resize, box filtering for the mips and no
// colour key.
HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE8 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                 LPDIRECT3DTEXTURE8* ppTexture) {
  return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                             D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                             D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

// Needs no device. The image is decoded in full, so data that fails to decode gives an error here
// too, and the pixels are dropped on return.
HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo) {
  if (!pSrcData || SrcDataSize == 0 || !pSrcInfo) return D3DERR_INVALIDCALL;
  try {
    DecodedImage image;
    if (!d3dx8::DecodeImage(pSrcData, SrcDataSize, &image)) return D3DXERR_INVALIDDATA;
    DescribeImage(image, pSrcInfo);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
