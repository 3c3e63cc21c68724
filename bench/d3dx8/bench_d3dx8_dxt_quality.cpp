// Prints how closely the S3TC encoder keeps the scene's pictures: every JPEG under a folder (the
// generated media by default) decoded, halved into its mip chain as the texture loader does,
// compressed to DXT5 (the texture manager's choice) and decoded back. PSNR of the colour
// channels per file for the top level and for the whole chain, then over all files, and the
// time the encoder takes over all the chains.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx8/d3dx8_image.h"
#include "platform/d3dx8/d3dx8_pixels.h"
#include "platform/d3dx8/tests/dxt_decode.h"

namespace {

// Keeps the raw sum and the sample count instead of a mean, so adding levels or files together
// weighs each by its pixels. A 512x512 level then counts four times as much as a 256x256 one.
struct SquaredError {
  double sum = 0;
  double samples = 0;
  void Add(const SquaredError& other) { sum += other.sum, samples += other.samples; }
  // A sum of zero would divide by zero, so an exact match, or an error with no samples yet,
  // reports infinity. A mean squared error of 1 gives 10 * log10(65025), about 48.13 dB.
  double Psnr() const { return sum == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * samples / sum); }
};

// The colour error of one level compressed and decoded back.
SquaredError LevelError(const uint32_t* argb, uint32_t width, uint32_t height, D3DFORMAT format) {
  // Bytes in one row of 4x4 blocks, rounded up so that a partial block still gets its space: a
  // width of 5 takes 2 blocks, 32 bytes in DXT5, and a 1x1 level takes one whole block.
  const uint32_t pitch = (width + 3) / 4 * (format == D3DFMT_DXT1 ? 8 : 16);
  std::vector<unsigned char> blocks(size_t(pitch) * ((height + 3) / 4));
  d3dx8::PackBlocks(argb, width, height, format, blocks.data(), pitch);
  const std::vector<uint32_t> decoded =
      dxtdecode::DecodeImage(blocks.data(), pitch, format, int(width), int(height));
  SquaredError error;
  // The shifts pick the three colour bytes of an ARGB pixel; alpha at shift 24 stays out of the
  // error. argb must hold at least as many pixels as the decoded image.
  for (size_t i = 0; i < decoded.size(); ++i)
    for (int shift : {0, 8, 16}) {
      const int d = dxtdecode::Channel(decoded[i], shift) - dxtdecode::Channel(argb[i], shift);
      error.sum += d * d;
    }
  error.samples = 3.0 * double(decoded.size());
  return error;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : BRENNMOOR_MEDIA_TEXTURES;
  std::vector<std::filesystem::path> files;
  // The extension must match exactly, so files ending in .JPG or .jpeg are passed over.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().extension() == ".jpg") files.push_back(entry.path());
  // Directory iteration has no fixed order; sorting keeps the listing comparable between runs.
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    fprintf(stderr, "no JPEG under %s\n", folder.string().c_str());
    return 1;
  }
  printf("DXT5 colour PSNR of %zu JPEGs under %s (top level, whole mip chain)\n", files.size(),
         folder.string().c_str());
  SquaredError allTop, allChain;
  double worstTop = INFINITY;
  // Every level stays in memory past this loop so that the timing below covers the encoder alone,
  // without decoding or halving.
  std::vector<std::vector<d3dx8::PixelBuffer>> chains;
  std::vector<std::vector<uint32_t>> widths, heights;
  for (const std::filesystem::path& path : files) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    d3dx8::DecodedImage image;
    if (!d3dx8::DecodeImage(bytes.data(), bytes.size(), &image)) {
      fprintf(stderr, "cannot decode %s\n", path.string().c_str());
      return 1;
    }
    std::vector<d3dx8::PixelBuffer> levels;
    std::vector<uint32_t> levelWidths{image.width}, levelHeights{image.height};
    levels.push_back(std::move(image.argb));
    const SquaredError top = LevelError(levels[0].data(), image.width, image.height, D3DFMT_DXT5);
    SquaredError chain = top;
    // Runs until both sides are 1, holding the shorter side at 1 meanwhile: 8x2 goes to 4x1, 2x1
    // and 1x1. A 1x1 picture has no further levels.
    for (uint32_t width = image.width, height = image.height; width > 1 || height > 1;) {
      d3dx8::PixelBuffer next(size_t(std::max(1u, width / 2)) * std::max(1u, height / 2));
      // Takes the size of the level above, so width and height may only be halved after this call.
      d3dx8::HalveImage(levels.back().data(), width, height, next.data());
      width = std::max(1u, width / 2), height = std::max(1u, height / 2);
      chain.Add(LevelError(next.data(), width, height, D3DFMT_DXT5));
      levels.push_back(std::move(next));
      levelWidths.push_back(width), levelHeights.push_back(height);
    }
    chains.push_back(std::move(levels));
    widths.push_back(std::move(levelWidths)), heights.push_back(std::move(levelHeights));
    printf("  %-40s %4ux%-4u %6.2f dB %6.2f dB\n", path.lexically_relative(folder).string().c_str(), image.width,
           image.height, top.Psnr(), chain.Psnr());
    allTop.Add(top), allChain.Add(chain);
    worstTop = std::min(worstTop, top.Psnr());
  }
  printf("all files: top level %.2f dB (worst file %.2f dB), whole chains %.2f dB\n", allTop.Psnr(), worstTop,
         allChain.Psnr());

  std::vector<unsigned char> blocks(size_t(1024) * 1024);
  std::vector<double> times;
  const int runs = 9;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    // Each level overwrites the blocks of the last, since only the time matters here.
    for (size_t file = 0; file < chains.size(); ++file)
      for (size_t level = 0; level < chains[file].size(); ++level)
        d3dx8::PackBlocks(chains[file][level].data(), widths[file][level], heights[file][level], D3DFMT_DXT5,
                          blocks.data(), (widths[file][level] + 3) / 4 * 16);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // With nine sorted times, index 4 is the true middle, four on either side.
  printf("DXT5 encoding of every chain: median %.2f ms (%.2f..%.2f over %d runs)\n", times[runs / 2], times[0],
         times[runs - 1], runs);
  return 0;
}
