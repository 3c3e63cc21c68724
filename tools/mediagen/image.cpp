// Picture helpers and encoders. Every encoder writes bottom-up rows where its format defaults
// to them (TGA, BMP, the icon's DIBs), so any reader that follows the format gets the picture upright.
#include "image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <jpeglib.h>

#include "byte_writer.h"

// Does the pixel arithmetic the painting code relies on and turns finished pictures into file
// bytes. Over and BleedColour change an Image in place, while SampleWrap and Resized only read it.
// The encoders reach pixels through At, which checks no bounds, and pass each channel through
// Byte, so colours outside 0..1 saturate instead of wrapping round. Since row 0 is the top in
// memory, the bottom-up formats loop from the last row and only JPEG counts upwards.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

Rgba Mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Texels with alpha above 0.01 count as known. Each pass gives the unknown texels touching them
// the average colour of their known neighbours, so colour spreads one texel per pass. Alpha is
// kept, which leaves the cut-out's shape unchanged.
void BleedColour(Image& im, int passes) {
  std::vector<uint8_t> known(im.pixels.size());
  for (size_t i = 0; i < known.size(); ++i) known[i] = im.pixels[i].a > 0.01f;
  for (int pass = 0; pass < passes; ++pass) {
    // Newly filled texels are marked in a copy and become sources only in the next pass. Marking
    // them in known directly would let colour run right and down in scan order within one pass.
    std::vector<uint8_t> next = known;
    for (int y = 0; y < im.height; ++y) {
      for (int x = 0; x < im.width; ++x) {
        const size_t i = static_cast<size_t>(y) * im.width + x;
        if (known[i]) continue;
        float r = 0, g = 0, b = 0;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= im.width || ny >= im.height) continue;
            const size_t j = static_cast<size_t>(ny) * im.width + nx;
            if (!known[j]) continue;
            r += im.pixels[j].r; g += im.pixels[j].g; b += im.pixels[j].b;
            ++n;
          }
        }
        if (n > 0) {
          im.pixels[i] = {r / n, g / n, b / n, im.pixels[i].a};
          next[i] = 1;
        }
      }
    }
    known.swap(next);
  }
}

Image::Image(int w, int h, Rgba fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

// Pixels outside the picture are ignored, so shapes may run over its edges. Alpha closes part of
// the gap to 1: 0.5 painted with k = 0.5 becomes 0.75.
void Image::Over(int x, int y, Rgba c, float cover) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const float k = Clamp01(cover * c.a);
  Rgba& p = At(x, y);
  p.r += (c.r - p.r) * k;
  p.g += (c.g - p.g) * k;
  p.b += (c.b - p.b) * k;
  p.a = p.a + (1.0f - p.a) * k;
}

// Floor, not truncation, keeps the fractions in 0..1 for negative positions. With width 64, u =
// -0.25 gives column 63 and weight 0.75 towards column 0, so the picture tiles without a seam.
Rgba Image::SampleWrap(float u, float v) const {
  const float fu = std::floor(u), fv = std::floor(v);
  const float tu = u - fu, tv = v - fv;
  // The remainder of a negative int is zero or negative in C++, hence the added n.
  auto wrap = [](int i, int n) { i %= n; return i < 0 ? i + n : i; };
  const int x0 = wrap(static_cast<int>(fu), width), x1 = wrap(x0 + 1, width);
  const int y0 = wrap(static_cast<int>(fv), height), y1 = wrap(y0 + 1, height);
  return Mix(Mix(At(x0, y0), At(x1, y0), tu), Mix(At(x0, y1), At(x1, y1), tu), tv);
}

Image Image::Resized(int w, int h) const {
  Image out(w, h, {0, 0, 0, 0});
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Integer spans cover the source without gaps: 5 columns to 2 gives columns 0-1 and 2-4.
      // When enlarging, the max keeps at least one source column in each span.
      const int sx0 = x * width / w, sx1 = std::max(sx0 + 1, (x + 1) * width / w);
      const int sy0 = y * height / h, sy1 = std::max(sy0 + 1, (y + 1) * height / h);
      Rgba sum{0, 0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy) {
        for (int sx = sx0; sx < sx1; ++sx) {
          const Rgba& p = At(sx, sy);
          // Colour is weighted by alpha so clear texels do not tint the result; the sum is divided
          // by total alpha below, and alpha itself by the texel count.
          sum = {sum.r + p.r * p.a, sum.g + p.g * p.a, sum.b + p.b * p.a, sum.a + p.a};
        }
      }
      const float n = static_cast<float>((sx1 - sx0) * (sy1 - sy0));
      // A fully clear box would divide by zero; with 1 it comes out as clear black.
      const float a = sum.a > 0.0f ? sum.a : 1.0f;
      out.At(x, y) = {sum.r / a, sum.g / a, sum.b / a, sum.a / n};
    }
  }
  return out;
}

namespace {

// Rounds to the nearest step, so 0.5 (127.5) becomes 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

}  // namespace

std::vector<uint8_t> EncodeTga(const Image& image, bool withAlpha) {
  ByteWriter w;
  w.U8(0);      // no image id
  w.U8(0);      // no colour map
  w.U8(2);      // uncompressed true colour
  w.U16(0); w.U16(0); w.U8(0);  // colour map spec
  w.U16(0); w.U16(0);           // origin
  w.U16(static_cast<uint32_t>(image.width));
  w.U16(static_cast<uint32_t>(image.height));
  w.U8(withAlpha ? 32 : 24);
  w.U8(withAlpha ? 8 : 0);      // alpha bits, bottom-left origin
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgba& p = image.At(x, y);
      w.U8(Byte(p.b)); w.U8(Byte(p.g)); w.U8(Byte(p.r));
      if (withAlpha) w.U8(Byte(p.a));
    }
  }
  return w.bytes;
}

std::vector<uint8_t> EncodeBmp(const Image& image) {
  // BMP rows are padded to a multiple of four bytes: width 5 needs 15 bytes and takes 16.
  const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(image.height);
  ByteWriter w;
  w.U8('B'); w.U8('M');
  // 54 is the 14-byte file header plus the 40-byte info header, which is where the pixels start.
  w.U32(54 + pixelBytes); w.U32(0); w.U32(54);
  w.U32(40);
  w.I32(image.width); w.I32(image.height);
  w.U16(1); w.U16(24); w.U32(0); w.U32(pixelBytes);
  w.I32(2835); w.I32(2835); w.U32(0); w.U32(0);
  for (int y = image.height - 1; y >= 0; --y) {
    uint32_t n = 0;
    for (int x = 0; x < image.width; ++x, n += 3) {
      const Rgba& p = image.At(x, y);
      w.U8(Byte(p.b)); w.U8(Byte(p.g)); w.U8(Byte(p.r));
    }
    for (; n < rowBytes; ++n) w.U8(0);
  }
  return w.bytes;
}

bool EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  // A null buffer with size 0 makes libjpeg allocate the memory itself; it is released with free
  // once copied.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < image.width; ++x) {
      const Rgba& p = image.At(x, y);
      row[x * 3] = Byte(p.r); row[x * 3 + 1] = Byte(p.g); row[x * 3 + 2] = Byte(p.b);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Buffer and size are final only after jpeg_finish_compress.
  out.assign(buffer, buffer + size);
  std::free(buffer);
  return !out.empty();
}

// The bitmaps are built first, because the directory in front of them needs their sizes and
// offsets.
std::vector<uint8_t> EncodeIco(const std::vector<Image>& sizes) {
  std::vector<std::vector<uint8_t>> dibs;
  for (const Image& im : sizes) {
    ByteWriter d;
    // One mask bit per pixel, padded to four bytes: width 48 takes 8 bytes.
    const uint32_t maskRow = ((static_cast<uint32_t>(im.width) + 31) / 32) * 4;
    d.U32(40); d.I32(im.width); d.I32(im.height * 2);  // colour rows then the AND mask rows
    d.U16(1); d.U16(32); d.U32(0);
    d.U32(static_cast<uint32_t>(im.width * im.height * 4) + maskRow * static_cast<uint32_t>(im.height));
    d.I32(0); d.I32(0); d.U32(0); d.U32(0);
    for (int y = im.height - 1; y >= 0; --y) {
      for (int x = 0; x < im.width; ++x) {
        const Rgba& p = im.At(x, y);
        d.U8(Byte(p.b)); d.U8(Byte(p.g)); d.U8(Byte(p.r)); d.U8(Byte(p.a));
      }
    }
    for (int y = im.height - 1; y >= 0; --y) {
      std::vector<uint8_t> mask(maskRow, 0);
      for (int x = 0; x < im.width; ++x) {
        // A set bit means transparent, and the leftmost pixel is the top bit: x = 10 sets 0x20 in
        // byte 1.
        if (im.At(x, y).a < 0.5f) mask[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      d.Raw(mask.data(), mask.size());
    }
    dibs.push_back(d.bytes);
  }
  ByteWriter w;
  w.U16(0); w.U16(1); w.U16(static_cast<uint32_t>(sizes.size()));
  // A 6-byte header and 16 bytes per entry, so three pictures start at 54.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    // The size field is one byte wide, and 0 stands for 256.
    w.U8(sizes[i].width >= 256 ? 0 : static_cast<uint32_t>(sizes[i].width));
    w.U8(sizes[i].height >= 256 ? 0 : static_cast<uint32_t>(sizes[i].height));
    w.U8(0); w.U8(0); w.U16(1); w.U16(32);
    w.U32(static_cast<uint32_t>(dibs[i].size())); w.U32(offset);
    offset += static_cast<uint32_t>(dibs[i].size());
  }
  for (const auto& d : dibs) w.Raw(d.data(), d.size());
  return w.bytes;
}
