#include "d3dx8_block_pipeline.h"

#include <system_error>
#include <utility>

namespace d3dx8 {

// Only one helper: the loader runs beside the device's own threads, so more would contend.
BlockPipeline::BlockPipeline(const BlockImage* images, size_t count, D3DFORMAT format,
                             std::function<void(uint32_t blockRow)> followUp)
    : images_(images, images + count), format_(format), followUp_(std::move(followUp)) {
  size_t blocks = 0;
  for (const BlockImage& image : images_) {
    rows_ += (image.height + 3) / 4;
    blocks += static_cast<size_t>((image.height + 3) / 4) * ((image.width + 3) / 4);
  }
  constexpr size_t kBlocksWorthAThread = 4096;
  if (std::thread::hardware_concurrency() < 2 || rows_ < 2 || blocks < kBlocksWorthAThread) return;
  try {
    helper_ = std::thread(&BlockPipeline::PackRows, this, true);
  } catch (const std::system_error&) {
    // No thread to be had: Finish packs every row.
  }
}

BlockPipeline::~BlockPipeline() {
  if (!helper_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  published_.notify_one();
  helper_.join();
}

// A helper that has caught up sleeps; waking it costs the publisher a system call, so it is
// woken for a batch of rows (or the last ones) rather than for each.
void BlockPipeline::Publish(size_t rows) {
  constexpr size_t kRowsWorthAWake = 8;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (rows <= publishedRows_) return;
    publishedRows_ = rows < rows_ ? rows : rows_;
    if (publishedRows_ < rows_ && publishedRows_ - nextRow_ < kRowsWorthAWake) return;
  }
  published_.notify_one();
}

void BlockPipeline::PackPublished() {
  PackRows(false);
  std::unique_lock<std::mutex> lock(mutex_);
  packed_.wait(lock, [&] { return packedRows_ >= publishedRows_; });
}

void BlockPipeline::Finish() {
  Publish(rows_);
  PackRows(false);
  if (helper_.joinable()) helper_.join();
}

void BlockPipeline::PackRows(bool waitForRows) {
  for (;;) {
    size_t row;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (waitForRows)
        published_.wait(lock, [&] { return stopping_ || nextRow_ < publishedRows_ || nextRow_ >= rows_; });
      if (stopping_ || nextRow_ >= publishedRows_) return;
      row = nextRow_++;
    }
    PackChainRows(images_.data(), images_.size(), format_, row, row + 1);
    if (followUp_ && !images_.empty() && row < (images_[0].height + 3) / 4) followUp_(static_cast<uint32_t>(row));
    // Rows are taken in order, so all below the published ones are done when the counts meet.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (++packedRows_ >= publishedRows_) packed_.notify_all();
  }
}

void PackBlocks(const BlockImage* images, size_t count, D3DFORMAT format) {
  BlockPipeline(images, count, format).Finish();
}

void PackBlocks(const uint32_t* argb, uint32_t width, uint32_t height, D3DFORMAT format, void* out, uint32_t pitch) {
  const BlockImage image{argb, width, height, out, pitch};
  PackBlocks(&image, 1, format);
}

}  // namespace d3dx8
