// Huffman code lengths by merging the two lightest nodes, then limited to 15 bits by lengthening
// the deepest short codes until the code fits (Kraft sum of 1).
#include "huffman_lengths.h"

#include <algorithm>
#include <queue>
#include <vector>

namespace {

// Turns symbol frequencies into code lengths, then lengths into canonical codes. BuildCodeLengths
// merges weights into a tree, takes each leaf's depth as its length and has LimitLengths repair
// what exceeds the maximum; AssignCanonicalCodes needs only the finished lengths. Length 0 marks
// an unused symbol throughout.
const uint32_t kKraftOne = 1u << kMaxCodeLength;

void LimitLengths(const uint32_t* frequencies, uint32_t count, uint8_t* lengths) {
  uint32_t kraft = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (lengths[i] > kMaxCodeLength) {
      lengths[i] = kMaxCodeLength;
    }
    if (lengths[i] > 0) {
      // A code's share of the code space: with a 15-bit limit, length 3 takes 4096 of 32768.
      kraft += kKraftOne >> lengths[i];
    }
  }
  // Too many short codes: lengthen the rarest symbol among the longest codes that can grow.
  while (kraft > kKraftOne) {
    int pick = -1;
    for (uint32_t i = 0; i < count; ++i) {
      if (lengths[i] > 0 && lengths[i] < kMaxCodeLength &&
          (pick < 0 || lengths[i] > lengths[pick] ||
           (lengths[i] == lengths[pick] && frequencies[i] < frequencies[pick]))) {
        pick = int(i);
      }
    }
    // One more bit halves the share, so going from length 3 to 4 frees 2048.
    kraft -= kKraftOne >> (lengths[pick] + 1);
    ++lengths[pick];
  }
  // Room left over: shorten the most frequent codes that fit again.
  for (bool changed = true; changed && kraft < kKraftOne;) {
    changed = false;
    int pick = -1;
    for (uint32_t i = 0; i < count; ++i) {
      // Dropping one bit doubles the share, so the current share must fit once more. Length 1
      // stays, since 0 would mean unused.
      if (lengths[i] > 1 && kraft + (kKraftOne >> lengths[i]) <= kKraftOne &&
          (pick < 0 || frequencies[i] > frequencies[pick])) {
        pick = int(i);
      }
    }
    if (pick >= 0) {
      kraft += kKraftOne >> lengths[pick];
      --lengths[pick];
      changed = true;
    }
  }
}

}  // namespace

void BuildCodeLengths(const uint32_t* frequencies, uint32_t count, uint8_t* lengths) {
  std::vector<uint32_t> weight(frequencies, frequencies + count);
  uint32_t used = 0;
  for (uint32_t i = 0; i < count; ++i) {
    used += weight[i] > 0;
  }
  // A lone symbol would be the root at depth 0 and get no code, so unused symbols are given weight
  // 1 until two take part.
  for (uint32_t i = 0; i < count && used < 2; ++i) {
    if (weight[i] == 0) {
      weight[i] = 1;
      ++used;
    }
  }
  // Nodes 0..count-1 are leaves; inner nodes follow. parent[] gives each node's depth.
  struct Node {
    uint64_t weight;
    uint32_t index;
    // Equal weights fall back to the index, which keeps the result reproducible.
    bool operator>(const Node& o) const {
      return weight != o.weight ? weight > o.weight : index > o.index;
    }
  };
  std::priority_queue<Node, std::vector<Node>, std::greater<Node>> queue;
  std::vector<uint32_t> parent(2 * count, 0);
  for (uint32_t i = 0; i < count; ++i) {
    if (weight[i] > 0) {
      queue.push({weight[i], i});
    }
  }
  uint32_t next = count;
  while (queue.size() > 1) {
    const Node a = queue.top();
    queue.pop();
    const Node b = queue.top();
    queue.pop();
    parent[a.index] = next;
    parent[b.index] = next;
    queue.push({a.weight + b.weight, next});
    ++next;
  }
  const uint32_t root = next - 1;
  std::vector<uint32_t> depth(next, 0);
  // A parent is numbered after its children, so walking down from the root finds its depth already
  // set.
  for (uint32_t node = root; node-- > 0;) {
    if (node >= count || weight[node] > 0) {
      depth[node] = depth[parent[node]] + 1;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    // Capped before narrowing so that a large depth cannot wrap.
    lengths[i] = weight[i] > 0 ? uint8_t(std::min<uint32_t>(depth[i], 255)) : 0;
  }
  LimitLengths(weight.data(), count, lengths);
}

void AssignCanonicalCodes(const uint8_t* lengths, uint32_t count, uint16_t* codes) {
  uint32_t lengthCount[kMaxCodeLength + 1] = {};
  for (uint32_t i = 0; i < count; ++i) {
    ++lengthCount[lengths[i]];
  }
  lengthCount[0] = 0;
  uint32_t nextCode[kMaxCodeLength + 2] = {};
  uint32_t code = 0;
  for (uint32_t length = 1; length <= kMaxCodeLength; ++length) {
    // Lengths 2, 1, 2 start at code 0 for one bit and 2 for two bits, giving binary 10, 0, 11.
    code = (code + lengthCount[length - 1]) << 1;
    nextCode[length] = code;
  }
  for (uint32_t i = 0; i < count; ++i) {
    codes[i] = lengths[i] > 0 ? uint16_t(nextCode[lengths[i]]++) : 0;
  }
}
