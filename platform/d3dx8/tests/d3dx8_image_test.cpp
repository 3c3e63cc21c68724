// The image readers behind D3DXCreateTextureFromFileInMemoryEx: every TGA, BMP and JPEG variant
// the loader promises, pixel for pixel, and damaged files refused without reading out of bounds.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "d3dx8_image.h"
#include "test_images.h"

namespace {

using d3dx8::DecodedImage;
using d3dx8::DecodeImage;
using d3dx8::ImageLayout;
using testimages::Bytes;
using testimages::TgaKind;
using testimages::TgaOptions;

// 5 x 3 pixels with a run of equal pixels that crosses from the first row into the second, so
// that run-length packets span rows.
const std::vector<uint32_t> kPixels = {
    0xFF102030, 0x80405060, 0x00FFFFFF, 0xFF0000FF, 0xFF0000FF,  //
    0xFF0000FF, 0xFF0000FF, 0x7F123456, 0xFFFF0000, 0x01010101,  //
    0xFF00FF00, 0xFF000000, 0xFFFFFFFF, 0xC0ABCDEF, 0xFF808080};

uint32_t Expand5(uint32_t v8) {
  const uint32_t v = v8 >> 3;
  return (v << 3) | (v >> 2);
}

// What a pixel becomes after a trip through the file's storage.
uint32_t Stored(uint32_t p, const TgaOptions& o) {
  const uint32_t a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  if (o.kind == TgaKind::Grey) return 0xFF000000u | (b * 0x010101u);
  switch (o.depth) {
    case 16: {
      const uint32_t alpha = o.alphaBits ? (a >= 128 ? 0xFF : 0) : 0xFF;
      return (alpha << 24) | (Expand5(r) << 16) | (Expand5(g) << 8) | Expand5(b);
    }
    case 24: return 0xFF000000u | (p & 0xFFFFFF);
    default: return p;
  }
}

struct TgaCase {
  const char* name;
  TgaOptions options;
  ImageLayout layout;
};

class TgaVariants : public testing::TestWithParam<TgaCase> {};

TEST_P(TgaVariants, DecodeToTheStoredPixelsTopRowFirst) {
  const TgaCase& c = GetParam();
  for (bool rle : {false, true}) {
    for (bool topDown : {false, true}) {
      TgaOptions o = c.options;
      o.rle = rle;
      o.topDown = topDown;
      const Bytes file = testimages::MakeTga(5, 3, kPixels, o);
      DecodedImage image;
      ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image)) << "rle " << rle << " topDown " << topDown;
      ASSERT_EQ(image.width, 5u);
      ASSERT_EQ(image.height, 3u);
      EXPECT_EQ(image.layout, c.layout);
      for (size_t i = 0; i < kPixels.size(); ++i)
        EXPECT_EQ(image.argb[i], Stored(kPixels[i], o)) << "pixel " << i << " rle " << rle << " topDown " << topDown;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tga, TgaVariants,
    testing::Values(TgaCase{"Argb32", {TgaKind::TrueColour, 32, false, false, 8}, ImageLayout::Argb32},
                    TgaCase{"Rgb24", {TgaKind::TrueColour, 24, false, false, 0}, ImageLayout::Rgb24},
                    TgaCase{"Argb1555", {TgaKind::TrueColour, 16, false, false, 1}, ImageLayout::Argb1555},
                    TgaCase{"Xrgb1555", {TgaKind::TrueColour, 16, false, false, 0}, ImageLayout::Xrgb1555},
                    TgaCase{"Grey8", {TgaKind::Grey, 8, false, false, 0}, ImageLayout::Grey8}),
    [](const testing::TestParamInfo<TgaCase>& param) { return std::string(param.param.name); });

TEST(TgaColourMapped, LooksIndexesUpInThePalette) {
  const std::vector<uint32_t> palette = {0xFF112233, 0xFF445566, 0xFF778899};
  std::vector<uint32_t> indexes(15);
  for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = uint32_t(i % 3);
  for (bool rle : {false, true}) {
    TgaOptions o{TgaKind::ColourMapped, 8, rle, false, 0};
    const Bytes file = testimages::MakeTga(5, 3, indexes, o, palette);
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image));
    EXPECT_EQ(image.layout, ImageLayout::Palette8);
    for (size_t i = 0; i < indexes.size(); ++i) EXPECT_EQ(image.argb[i], palette[i % 3]) << i;
  }
}

TEST(TgaOrigin, RightToLeftMirrorsEachRow) {
  TgaOptions o{TgaKind::TrueColour, 32, false, true, 8};
  Bytes file = testimages::MakeTga(5, 3, kPixels, o);
  file[17] |= 0x10;
  DecodedImage image;
  ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image));
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(image.argb[y * 5 + x], kPixels[y * 5 + (4 - x)]);
}

struct BmpCase {
  int bits;
  bool topDown;
};

class BmpVariants : public testing::TestWithParam<BmpCase> {};

TEST_P(BmpVariants, DecodeWithRowPaddingAndEitherRowOrder) {
  const auto [bits, topDown] = GetParam();
  // Width 5 leaves padding at the end of each row for 8 and 24 bits.
  const std::vector<uint32_t> palette = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456};
  std::vector<uint32_t> pixels = kPixels;
  if (bits == 8)
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i % palette.size());
  const Bytes file = testimages::MakeBmp(5, 3, bits, topDown, pixels, bits == 8 ? palette : std::vector<uint32_t>{});
  DecodedImage image;
  ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image));
  EXPECT_EQ(image.layout, bits == 8 ? ImageLayout::Palette8 : ImageLayout::Xrgb32);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t expected = bits == 8 ? palette[i % palette.size()] : 0xFF000000u | (kPixels[i] & 0xFFFFFF);
    EXPECT_EQ(image.argb[i], expected) << "pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpVariants,
                         testing::Values(BmpCase{8, false}, BmpCase{8, true}, BmpCase{24, false},
                                         BmpCase{24, true}, BmpCase{32, false}, BmpCase{32, true}));

TEST(Jpeg, DecodesOpaqueColoursCloseToTheOriginal) {
  const std::vector<uint32_t> pixels = testimages::Checkerboard(32, 16, 8, 0xFF2040C0, 0xFFE0C020);
  const Bytes file = testimages::MakeJpeg(32, 16, pixels, 100);
  DecodedImage image;
  ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image));
  ASSERT_EQ(image.width, 32u);
  ASSERT_EQ(image.height, 16u);
  EXPECT_EQ(image.layout, ImageLayout::Xrgb32);
  // Cell centres are far from edges, where JPEG's error is a unit or two.
  for (uint32_t y : {3u, 12u})
    for (uint32_t x : {3u, 12u, 20u, 28u}) {
      const uint32_t got = image.argb[y * 32 + x], want = pixels[y * 32 + x];
      EXPECT_EQ(got >> 24, 0xFFu);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(int((got >> (8 * k)) & 255), int((want >> (8 * k)) & 255), 3);
    }
}

// Every prefix of a valid file is refused; the sanitizers catch any read past the data. A JPEG
// cut short was once reported as decoded, its missing rows grey; only its end marker may go.
TEST(DamagedFiles, TruncatedFilesAreRefusedWithoutOverrunning) {
  const std::vector<uint32_t> palette = {0xFF000000, 0xFFFFFFFF};
  std::vector<uint32_t> indexes(15, 1);
  std::vector<uint32_t> noise(16 * 16);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  const Bytes jpeg = testimages::MakeJpeg(16, 16, noise);
  const Bytes progressive = testimages::MakeJpeg(16, 16, noise, 95, true);
  const std::vector<Bytes> files = {
      testimages::MakeTga(5, 3, kPixels, {TgaKind::TrueColour, 32, false, false, 8}),
      testimages::MakeTga(5, 3, kPixels, {TgaKind::TrueColour, 24, true, false, 0}),
      testimages::MakeTga(5, 3, indexes, {TgaKind::ColourMapped, 8, true, false, 0}, palette),
      testimages::MakeBmp(5, 3, 24, false, kPixels),
      testimages::MakeBmp(5, 3, 8, false, indexes, palette),
      Bytes(progressive.begin(), progressive.end() - 2),
      Bytes(jpeg.begin(), jpeg.end() - 2),
  };
  for (size_t f = 0; f < files.size(); ++f) {
    for (size_t n = 0; n < files[f].size(); ++n) {
      std::vector<uint8_t> prefix(files[f].begin(), files[f].begin() + n);  // exact-size heap block
      DecodedImage image;
      EXPECT_FALSE(DecodeImage(prefix.data(), prefix.size(), &image)) << "file " << f << " cut at " << n;
      EXPECT_TRUE(image.argb.empty());
    }
  }
  DecodedImage image;
  EXPECT_TRUE(DecodeImage(files.back().data(), files.back().size(), &image));
}

TEST(DamagedFiles, ImplausibleHeadersAreRefused) {
  Bytes tga = testimages::MakeTga(5, 3, kPixels, {TgaKind::TrueColour, 32, false, false, 8});
  auto refused = [](Bytes file) {
    DecodedImage image;
    return !DecodeImage(file.data(), file.size(), &image);
  };
  Bytes zeroWidth = tga;
  zeroWidth[12] = zeroWidth[13] = 0;
  EXPECT_TRUE(refused(zeroWidth));
  Bytes oddDepth = tga;
  oddDepth[16] = 12;
  EXPECT_TRUE(refused(oddDepth));
  Bytes badType = tga;
  badType[2] = 5;
  EXPECT_TRUE(refused(badType));

  // 16000 x 16000 run-length pixels claimed by a file of a few dozen bytes: refused before a
  // gigabyte is set aside for them.
  Bytes huge = testimages::MakeTga(5, 3, kPixels, {TgaKind::TrueColour, 32, true, false, 8});
  huge[12] = huge[14] = 0x80;
  huge[13] = huge[15] = 0x3E;
  EXPECT_TRUE(refused(huge));

  // A JPEG header claiming 16384 x 16384 once made the decoder set aside a gigabyte.
  Bytes jpeg = testimages::MakeJpeg(8, 8, std::vector<uint32_t>(64, 0xFF406080));
  for (size_t i = 2; i + 9 < jpeg.size(); i += 2 + (jpeg[i + 2] << 8 | jpeg[i + 3])) {
    if (jpeg[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
      jpeg[i + 5] = jpeg[i + 7] = 0x40;
      jpeg[i + 6] = jpeg[i + 8] = 0x00;
      break;
    }
  }
  EXPECT_TRUE(refused(jpeg));
  // Huffman code counts adding up past 256 codes once overran the decoder's tables.
  Bytes codes = testimages::MakeJpeg(8, 8, std::vector<uint32_t>(64, 0xFF406080));
  for (size_t i = 2; i + 21 < codes.size(); i += 2 + (codes[i + 2] << 8 | codes[i + 3])) {
    if (codes[i + 1] == 0xC4) {  // DHT: length, class and id, 16 counts
      for (size_t k = i + 5; k < i + 21; ++k) codes[k] = 0xFF;
      break;
    }
  }
  EXPECT_TRUE(refused(codes));
  Bytes tall = testimages::MakeTga(5, 3, kPixels, {TgaKind::TrueColour, 32, true, false, 8});
  tall[14] = 0x01;  // 5 x 4097, past the largest texture side
  tall[15] = 0x10;
  EXPECT_TRUE(refused(tall));

  Bytes bmp = testimages::MakeBmp(5, 3, 24, false, kPixels);
  Bytes wide = bmp;  // claims 60000 x 3 pixels in a file of 15
  wide[18] = 0x60;
  wide[19] = 0xEA;
  EXPECT_TRUE(refused(wide));
  Bytes compressed = bmp;  // BI_RLE8 on a 24-bit image
  compressed[30] = 1;
  EXPECT_TRUE(refused(compressed));
  Bytes badOffset = bmp;
  badOffset[10] = 0xFF;
  badOffset[11] = 0xFF;
  EXPECT_TRUE(refused(badOffset));
  EXPECT_TRUE(refused(Bytes{}));
}

// A 16 x 16 grey progressive JPEG of one DC scan and `acScans` AC scans (each codes all 63
// coefficients of the four blocks as end-of-block): the first AC scan is the whole progression,
// the others repeat it, as a file made to keep the decoder busy would.
Bytes ProgressiveGrey(int acScans) {
  const auto segment = [](uint8_t marker, Bytes body) {
    Bytes out = {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  // One code of length 1 for one symbol: 0 for the DC table, end-of-block for the AC table.
  const auto table = [](uint8_t classAndId) {
    Bytes body = {classAndId, 1};
    body.resize(17);
    body.push_back(0);
    return body;
  };
  Bytes file = {0xFF, 0xD8};
  const auto add = [&file](const Bytes& part) { file.insert(file.end(), part.begin(), part.end()); };
  Bytes quantisation(65, 1);
  quantisation[0] = 0;
  add(segment(0xDB, quantisation));
  add(segment(0xC2, {8, 0, 16, 0, 16, 1, 1, 0x11, 0}));
  add(segment(0xC4, table(0x00)));
  add(segment(0xC4, table(0x10)));
  const uint8_t fourZeroBits = 0x0F;  // one 0 code per block, padded with 1 bits
  add(segment(0xDA, {1, 1, 0x00, 0, 0, 0}));
  file.push_back(fourZeroBits);
  for (int i = 0; i < acScans; ++i) {
    add(segment(0xDA, {1, 1, 0x00, 1, 63, 0}));
    file.push_back(fourZeroBits);
  }
  add({0xFF, 0xD9});
  return file;
}

// Every scan costs a pass over the whole image: a file holding more scans than a valid
// progression can (64 coefficients x 14 codings per component) is refused, not decoded for
// seconds.
TEST(DamagedFiles, ScansPastAValidProgressionAreRefused) {
  DecodedImage image;
  const Bytes valid = ProgressiveGrey(1);
  EXPECT_TRUE(DecodeImage(valid.data(), valid.size(), &image));
  const Bytes longest = ProgressiveGrey(64 * 14 - 1);
  EXPECT_TRUE(DecodeImage(longest.data(), longest.size(), &image));
  const Bytes tooMany = ProgressiveGrey(64 * 14);
  EXPECT_FALSE(DecodeImage(tooMany.data(), tooMany.size(), &image));
  EXPECT_TRUE(image.argb.empty());
}

// Random bytes changed anywhere in valid files: whatever the reader makes of them, it stays
// inside the data and the image it reports matches its size (the sanitizers check the rest).
TEST(DamagedFiles, RandomDamageIsReadSafely) {
  const std::vector<uint32_t> palette = {0xFF000000, 0xFFFFFFFF, 0xFF808080};
  std::vector<uint32_t> indexes(15, 2);
  const std::vector<Bytes> files = {
      testimages::MakeTga(5, 3, kPixels, {TgaKind::TrueColour, 32, true, false, 8}),
      testimages::MakeTga(5, 3, indexes, {TgaKind::ColourMapped, 8, true, true, 0}, palette),
      testimages::MakeTga(5, 3, kPixels, {TgaKind::TrueColour, 16, false, false, 1}),
      testimages::MakeBmp(5, 3, 8, false, indexes, palette),
      testimages::MakeBmp(5, 3, 32, true, kPixels),
      testimages::MakeJpeg(16, 8, std::vector<uint32_t>(128, 0xFF406080)),
  };
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (const Bytes& original : files) {
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> file(original);
      for (int flips = 1 + int(next() % 4); flips > 0; --flips) file[next() % file.size()] = uint8_t(next() >> 24);
      DecodedImage image;
      if (DecodeImage(file.data(), file.size(), &image)) {
        EXPECT_EQ(image.argb.size(), size_t(image.width) * image.height);
      }
    }
  }
}

}  // namespace
