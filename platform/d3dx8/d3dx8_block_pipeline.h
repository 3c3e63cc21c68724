// Compression of a texture's chain into S3TC blocks on this thread and one helper, while the
// chain's pixels are still being made: the loader publishes block rows as the rows under them
// become final (the top level's as the file decodes, the smaller levels' once they are halved),
// and the helper packs them as they come.
#pragma once

#include <stddef.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "d3dx8_pixels.h"

namespace d3dx8 {

class BlockPipeline {
 public:
  // The chain's block rows are counted image after image (as PackChainRows counts them). The
  // helper starts here, where the machine has a second core and the chain enough blocks to pay
  // for a thread; without it every row is packed in Finish.
  // `followUp`, if given, runs on the packing thread after each block row of the first image,
  // while its pixels are in the cache (the loader halves them into the next level there).
  BlockPipeline(const BlockImage* images, size_t count, D3DFORMAT format,
                std::function<void(uint32_t blockRow)> followUp = {});
  // An unfinished pipeline stops its helper (after the row it is packing), so that the pixels
  // may go.
  ~BlockPipeline();
  BlockPipeline(const BlockPipeline&) = delete;
  BlockPipeline& operator=(const BlockPipeline&) = delete;

  // Block rows [0, rows) may be packed: the pixels under them are final.
  void Publish(size_t rows);
  // Packs beside the helper until every published row is packed and followed up.
  void PackPublished();
  // Publishes every row and packs beside the helper until all are done.
  void Finish();

 private:
  // Packs published rows one at a time until none is left to take; the helper waits for more
  // while rows remain unpublished.
  void PackRows(bool waitForRows);

  std::vector<BlockImage> images_;
  D3DFORMAT format_;
  std::function<void(uint32_t)> followUp_;
  size_t rows_ = 0;  // in the whole chain
  std::mutex mutex_;
  std::condition_variable published_, packed_;
  size_t publishedRows_ = 0, nextRow_ = 0, packedRows_ = 0;
  bool stopping_ = false;
  std::thread helper_;
};

}  // namespace d3dx8
