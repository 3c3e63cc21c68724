// Hash-chain match finder over the 1 MB window of the byte stream being packed (the whole
// solid stream, so later entries find matches in earlier ones).
#pragma once

#include <stdint.h>

#include <vector>

struct MatchCandidate {
  uint32_t length;
  uint32_t distance;
};

class MatchFinder {
 public:
  // Largest distance the compressor uses: a little under the window, so that a match never
  // reaches the byte it is about to overwrite.
  static const uint32_t kMaxDistance = 0x100000 - 0x200;

  void Reset();
  // Registers position pos of data (every position must be inserted in order).
  void Insert(const uint8_t* data, uint32_t pos, uint32_t end);
  // Collects up to maxResults matches of increasing length at pos (before pos is inserted),
  // at most maxLength long, walking at most chainDepth candidates.
  uint32_t Find(const uint8_t* data, uint32_t pos, uint32_t end, uint32_t maxLength,
                uint32_t chainDepth, MatchCandidate* results, uint32_t maxResults) const;
  // The nearest earlier position with the same two bytes, or 0 distance when none is near.
  uint32_t NearestPair(const uint8_t* data, uint32_t pos) const;

 private:
  static const uint32_t kHashBits = 17;
  static const uint32_t kWindowMask = 0xFFFFF;
  std::vector<uint32_t> head_;   // position + 1 of the newest string with each hash, 0 = none
  std::vector<uint32_t> chain_;  // position + 1 of the previous string with the same hash
  std::vector<uint32_t> pairs_;  // position + 1 of the newest occurrence of each byte pair
};
