// Hash chains keyed by three bytes, plus the last position of every byte pair for the short
// two-byte matches.
#include "match_finder.h"

#include <stddef.h>

namespace {

// Keeps the top 17 bits of the product, which depend on all three bytes. The 17 has to equal
// kHashBits, or the result could index past head_.
uint32_t Hash3(const uint8_t* p) {
  return ((uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) * 2654435761u) >> (32 - 17);
}

uint32_t Pair(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

}  // namespace

void MatchFinder::Reset() {
  head_.assign(size_t(1) << kHashBits, 0);
  chain_.assign(size_t(kWindowMask) + 1, 0);
  pairs_.assign(65536, 0);
}

void MatchFinder::Insert(const uint8_t* data, uint32_t pos, uint32_t end) {
  if (pos + 2 < end) {
    const uint32_t h = Hash3(data + pos);
    // The old head must be saved before it is replaced. Link slots are reused every 0x100000
    // positions: position 0x100005 overwrites the link of position 5.
    chain_[pos & kWindowMask] = head_[h];
    head_[h] = pos + 1;
  }
  if (pos + 1 < end) {
    pairs_[Pair(data + pos)] = pos + 1;
  }
}

uint32_t MatchFinder::Find(const uint8_t* data, uint32_t pos, uint32_t end, uint32_t maxLength,
                           uint32_t chainDepth, MatchCandidate* results,
                           uint32_t maxResults) const {
  if (pos + 3 > end) {
    return 0;
  }
  if (maxLength > end - pos) {
    maxLength = end - pos;
  }
  uint32_t found = 0;
  // Starting at 2 means that only lengths of 3 or more are reported.
  uint32_t best = 2;
  const uint8_t* here = data + pos;
  uint32_t candidate = head_[Hash3(here)];
  for (uint32_t steps = 0; candidate != 0 && steps < chainDepth; ++steps) {
    const uint32_t from = candidate - 1;
    const uint32_t distance = pos - from;
    if (distance > kMaxDistance || from >= pos) {
      break;
    }
    const uint8_t* there = data + from;
    // Checking the byte at index best first rejects candidates that cannot beat the current match
    // without a full compare.
    if (there[best] == here[best] && there[0] == here[0]) {
      uint32_t length = 0;
      while (length < maxLength && there[length] == here[length]) {
        ++length;
      }
      if (length > best) {
        best = length;
        if (found < maxResults) {
          results[found++] = {length, distance};
        } else {
          results[maxResults - 1] = {length, distance};
        }
        if (length >= maxLength) {
          break;
        }
      }
    }
    const uint32_t next = chain_[from & kWindowMask];
    // Links must lead strictly backwards; anything else ends the walk.
    if (next == 0 || next - 1 >= from) {
      break;
    }
    candidate = next;
  }
  return found;
}

// Needs two readable bytes at pos. The distance is not limited here, so callers check the range
// themselves.
uint32_t MatchFinder::NearestPair(const uint8_t* data, uint32_t pos) const {
  const uint32_t previous = pairs_[Pair(data + pos)];
  return previous == 0 ? 0 : pos - (previous - 1);
}
