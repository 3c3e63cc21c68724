// Image files held in memory (JPEG, TGA, BMP) decoded into 32-bit ARGB pixels, top row first.
// Internal to the D3DX stand-in; the texture loader turns these into Direct3D textures.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <utility>
#include <vector>

namespace d3dx8 {

// ---- Types ------------------------------------------------------------------------------------

// Allocates without zero-filling: every pixel buffer is written in full before it is read, and
// clearing megabytes first costs as much as a good part of a mip chain.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using PixelBuffer = std::vector<uint32_t, UninitializedAllocator<uint32_t>>;

enum class ImageFileType { Bmp, Jpeg, Tga };

// What the file itself stores, which decides the texture format when the caller asks for none.
enum class ImageLayout {
  Argb32,        // 8 bits per channel with alpha
  Xrgb32,        // 8 bits per channel, opaque (JPEG, 24-bit and plain 32-bit BMP)
  Rgb24,         // 24-bit pixels, opaque
  Argb1555,      // 16-bit TGA with an alpha bit
  Xrgb1555,      // 16-bit TGA without alpha
  Grey8,         // 8-bit luminance
  Palette8,      // 8-bit indexes into an opaque palette
  PaletteAlpha8  // 8-bit indexes into a palette with alpha
};

struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  ImageFileType fileType = ImageFileType::Bmp;
  ImageLayout layout = ImageLayout::Xrgb32;
  PixelBuffer argb;  // width * height pixels, 0xAARRGGBB, rows top to bottom
};

// Files larger than this on either side are refused as unreadable rather than allocated: the
// device's largest texture side (MaxTextureWidth/Height), four times the scene's largest picture
// (1024 x 1024); at this size the ARGB pixels take 64 MiB.
constexpr uint32_t kMaxImageSide = 4096;

// Each scan of a progressive JPEG costs a pass over the whole image, so a small file repeating
// scans could keep a decoder busy for seconds per megabyte. A valid progression codes each of a
// component's 64 coefficients at most 14 times (a first scan, then one per bit of the 13 that
// successive approximation may drop), so it never holds more scans than this per component.
constexpr int kMaxJpegScansPerComponent = 64 * 14;

// Told of an image's rows as a decoder that makes them in order (libjpeg-turbo's) finishes them,
// so that work on the top rows can go on while the rest decode. Decoders that make the whole
// image at once tell nothing. Called on the decoding thread from inside the decoder, which a
// throw would leak: neither may throw.
class RowListener {
 public:
  // The header is read and image.argb sized (width, height, file type and layout set); no row
  // holds pixels yet.
  virtual void ImageStarted(DecodedImage& image) noexcept = 0;
  // Rows [0, rows) hold their final pixels.
  virtual void RowsDecoded(uint32_t rows) noexcept = 0;
  // The file turned out unreadable after ImageStarted (or before it): image.argb is freed on
  // return, so nothing may read it any more.
  virtual void DecodeFailed() noexcept = 0;

 protected:
  ~RowListener() = default;
};

// ---- Functions --------------------------------------------------------------------------------

// Sizes image->argb for width x height pixels; false, with nothing allocated, when a side is 0
// or beyond kMaxImageSide. Every decoder, whatever library it wraps, sizes its image here once
// the header is read and before any pixel is decoded.
bool AllocateImage(DecodedImage* image, uint32_t width, uint32_t height);

// Each returns false for data it cannot read (truncated, unsupported variant, absurd size);
// the image is then left empty.
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* image, RowListener* listener = nullptr);
bool DecodeTga(const uint8_t* data, size_t size, DecodedImage* image);
bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage* image);

// Recognises the file by its content (BMP and JPEG by signature, TGA by a plausible header).
// `listener`, if any, hears of the rows of decoders that make them in order.
bool DecodeImage(const void* data, size_t size, DecodedImage* image, RowListener* listener = nullptr);

}  // namespace d3dx8
