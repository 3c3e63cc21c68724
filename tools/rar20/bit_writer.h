// Most-significant-bit-first bit output, the order the RAR 2.0 decoder reads; can also just
// count bits, which the compressor uses to price alternatives.
#pragma once

#include <stdint.h>

#include <vector>

class BitWriter {
 public:
  explicit BitWriter(bool countOnly = false) : countOnly_(countOnly) {}

  void Write(uint32_t value, uint32_t bits) {
    bitCount_ += bits;
    if (countOnly_ || bits == 0) {
      return;
    }
    pending_ = (pending_ << bits) | (value & ((uint64_t(1) << bits) - 1));
    pendingBits_ += bits;
    while (pendingBits_ >= 8) {
      pendingBits_ -= 8;
      bytes_.push_back(uint8_t(pending_ >> pendingBits_));
    }
  }

  // Pads the last byte with zero bits and returns everything written.
  std::vector<uint8_t>& Finish() {
    if (pendingBits_ > 0) {
      bytes_.push_back(uint8_t(pending_ << (8 - pendingBits_)));
      pendingBits_ = 0;
    }
    return bytes_;
  }

  uint64_t BitCount() const { return bitCount_; }

 private:
  bool countOnly_;
  uint64_t pending_ = 0;
  uint32_t pendingBits_ = 0;
  uint64_t bitCount_ = 0;
  std::vector<uint8_t> bytes_;
};
