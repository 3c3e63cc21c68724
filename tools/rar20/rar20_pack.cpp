// RAR 2.0 compressor: parsing, the audio trial, table coding and the bit stream of each block.
#include "rar20_pack.h"

#include <string.h>

#include <algorithm>

#include "bit_writer.h"
#include "huffman_lengths.h"

namespace {

// ---- Types ----

const uint32_t kSegmentSize = 0x10000;  // bytes per mode decision (LZ or audio)
const uint32_t kMaxNewMatch = 258;      // before the distance bonus
// Recent matches start at length 2 and new ones at 3, so both limits give the same largest coded
// value: 257 - 2 = 258 - 3 = 255.
const uint32_t kMaxRecentMatch = 257;
const uint32_t kMaxCandidates = 8;
// Marks a token without a second symbol. It cannot be mistaken for a slot, since the slot searches
// below start at 47 or less.
const uint8_t kNone = 0xFF;

// Bytes by which a coded length is shortened at long distances: 0 below 0x2000, 1 from there, 2
// from 0x40000. The shortest new match is therefore 3, 4 or 5 bytes long, and callers must check
// this before they build a token.
uint32_t NewMatchBonus(uint32_t distance) { return (distance >= 0x2000) + (distance >= 0x40000); }

// Has one step more than the bonus for new matches: distance 256 gives 0, 257 gives 1 and 0x40000
// gives 3, so a recent match at that last distance needs at least 5 bytes.
uint32_t RecentMatchBonus(uint32_t distance) {
  return (distance >= 0x101) + (distance >= 0x2000) + (distance >= 0x40000);
}

// Finds the last slot whose base is not above value; the rest, value minus that base, is sent as
// extra bits. The search runs downwards and relies on some base being small enough to stop it.
uint32_t LengthSlot(uint32_t value) {
  uint32_t slot = 27;
  while (LengthBase[slot] > value) {
    --slot;
  }
  return slot;
}

// Takes the distance minus 1, as distances are coded from 0.
uint32_t DistanceSlot(uint32_t value) {
  uint32_t slot = 47;
  while (DistanceBase[slot] > value) {
    --slot;
  }
  return slot;
}

uint32_t ShortSlot(uint32_t value) {
  uint32_t slot = 7;
  while (ShortDistanceBase[slot] > value) {
    --slot;
  }
  return slot;
}

// A gain of 0 means that no match pays off and the byte should go out as a literal.
struct Choice {
  Rar20Packer::Token token;
  uint32_t length;
  uint32_t distance;
  int32_t gain;  // bits saved against coding the same bytes as literals
};

// A distance of 0 is a recent slot not yet filled, and one above pos would read before the start
// of the history; both give 0. The length may exceed the distance: in "aaaa" at position 1,
// distance 1 matches all three remaining bytes.
uint32_t MatchLength(const uint8_t* data, uint32_t pos, uint32_t distance, uint32_t limit) {
  if (distance == 0 || distance > pos) {
    return 0;
  }
  const uint8_t* here = data + pos;
  const uint8_t* there = here - distance;
  uint32_t length = 0;
  while (length < limit && here[length] == there[length]) {
    ++length;
  }
  return length;
}

// Records a match of whatever kind, repeats included. The four distances form a ring: the fifth
// push, with recentCount 4, overwrites slot 0, and afterwards the newest is found at (5 - 1 - 0) &
// 3 = 0.
void PushMatch(Rar20Packer::LzState& state, uint32_t length, uint32_t distance) {
  state.recent[state.recentCount & 3] = distance;
  ++state.recentCount;
  state.lastDistance = distance;
  state.lastLength = length;
}

Rar20Packer::Token LiteralToken(uint8_t byte) { return {byte, kNone, 0, 0, 0, 0}; }

// Carries neither length nor distance, so it can only stand for a match with exactly the last
// length and distance.
Rar20Packer::Token RepeatLastToken() { return {uint16_t(kRepeatLastMatch), kNone, 0, 0, 0, 0}; }

// k = 0 for the most recent distance; length must be at least 2 + RecentMatchBonus(distance).
Rar20Packer::Token RecentToken(uint32_t k, uint32_t length, uint32_t distance) {
  // For example, length 10 at distance 300 has a bonus of 1 and codes the value 7. A length below
  // the minimum would wrap around to a huge value.
  const uint32_t value = length - RecentMatchBonus(distance) - 2;
  const uint32_t slot = LengthSlot(value);
  return {uint16_t(kFirstRecentDistance + k), uint8_t(slot), LengthExtraBits[slot], 0,
          value - LengthBase[slot], 0};
}

// length must be at least 3 + NewMatchBonus(distance).
Rar20Packer::Token NewMatchToken(uint32_t length, uint32_t distance) {
  // For example, length 5 at distance 0x2000 has a bonus of 1: the length is coded as 1 and the
  // distance as 0x1FFF.
  const uint32_t value = length - NewMatchBonus(distance) - 3;
  const uint32_t slot = LengthSlot(value);
  const uint32_t dslot = DistanceSlot(distance - 1);
  return {uint16_t(kFirstNewMatch + slot), uint8_t(dslot), LengthExtraBits[slot],
          DistanceExtraBits[dslot], value - LengthBase[slot], distance - 1 - DistanceBase[dslot]};
}

// distance 1..256, length 2.
Rar20Packer::Token ShortToken(uint32_t distance) {
  const uint32_t slot = ShortSlot(distance - 1);
  return {uint16_t(kFirstShortDistance + slot), kNone, ShortDistanceExtraBits[slot], 0,
          distance - 1 - ShortDistanceBase[slot], 0};
}

// Level symbols of one table: deltas against the previous lengths, with runs coded as 16
// (repeat the last length), 17 and 18 (zeros).
struct LevelCode {
  uint8_t symbol;
  // Number of extra bits written after the symbol, 0 for a plain delta.
  uint8_t bits;
  uint8_t value;
};

// Turns the lengths of all tables of a block, laid end to end, into level symbols, so a run may
// cross from one table into the next. Each code covers at least one length, so out needs room for
// count entries. With an all-zero base the deltas are the lengths themselves.
uint32_t MakeLevelCodes(const uint8_t* lengths, const uint8_t* base, uint32_t count,
                        LevelCode* out) {
  uint32_t n = 0;
  uint32_t i = 0;
  while (i < count) {
    if (lengths[i] == 0) {
      uint32_t run = 1;
      while (i + run < count && lengths[i + run] == 0 && run < 138) {
        ++run;
      }
      // Runs of 11 to 138 fit the seven extra bits (138 - 11 = 127) and runs of 3 to 10 the three
      // bits of symbol 17. Of 140 zeros, 138 become one code and the last two are written singly.
      if (run >= 11) {
        out[n++] = {18, 7, uint8_t(run - 11)};
        i += run;
        continue;
      }
      if (run >= 3) {
        out[n++] = {17, 3, uint8_t(run - 3)};
        i += run;
        continue;
      }
    } else if (i > 0 && lengths[i] == lengths[i - 1]) {
      uint32_t run = 1;
      while (i + run < count && lengths[i + run] == lengths[i - 1] && run < 6) {
        ++run;
      }
      // Two extra bits hold repeats of 3 to 6. Shorter runs are written as single deltas.
      if (run >= 3) {
        out[n++] = {16, 2, uint8_t(run - 3)};
        i += run;
        continue;
      }
    }
    // The difference is kept modulo 16: going from 5 to 3 gives 14, and (5 + 14) & 15 is 3 again.
    out[n++] = {uint8_t((lengths[i] - base[i]) & 15), 0, 0};
    ++i;
  }
  return n;
}

// Sends the level symbols with a small Huffman code of their own, whose lengths go first at four
// bits each, enough for the maximum of 15. Returns the number of bits written, so WriteTables can
// also use it on a throwaway writer to compare two encodings.
uint64_t WriteLevelCodes(BitWriter& out, const LevelCode* codes, uint32_t n) {
  uint32_t frequencies[kLengthCodeSymbols] = {};
  for (uint32_t i = 0; i < n; ++i) {
    ++frequencies[codes[i].symbol];
  }
  uint8_t lengths[kLengthCodeSymbols];
  BuildCodeLengths(frequencies, kLengthCodeSymbols, lengths);
  uint16_t bitsOf[kLengthCodeSymbols];
  AssignCanonicalCodes(lengths, kLengthCodeSymbols, bitsOf);
  const uint64_t before = out.BitCount();
  for (uint32_t i = 0; i < kLengthCodeSymbols; ++i) {
    out.Write(lengths[i], 4);
  }
  for (uint32_t i = 0; i < n; ++i) {
    out.Write(bitsOf[codes[i].symbol], lengths[codes[i].symbol]);
    out.Write(codes[i].value, codes[i].bits);
  }
  return out.BitCount() - before;
}

// Size of the symbols alone, without their table or extra bits. The local array limits count to
// kMainSymbols.
uint64_t HuffmanCost(const uint32_t* frequencies, uint32_t count) {
  uint8_t lengths[kMainSymbols];
  BuildCodeLengths(frequencies, count, lengths);
  uint64_t bits = 0;
  for (uint32_t i = 0; i < count; ++i) {
    bits += uint64_t(frequencies[i]) * lengths[i];
  }
  return bits;
}

// Adds to the caller's counters, which must start at zero. The second symbol of a token belongs to
// the distance table for new matches and to the repeat-length table for recent ones.
void CountTokens(const Rar20Packer::Block& block, uint32_t* main, uint32_t* distance,
                 uint32_t* repeat, uint64_t& extraBits) {
  for (const Rar20Packer::Token& t : block.tokens) {
    ++main[t.main];
    if (t.second != kNone) {
      ++(t.main >= kFirstNewMatch ? distance : repeat)[t.second];
    }
    extraBits += t.bits1 + t.bits2;
  }
  ++main[kTableSwitch];  // the next block (or solid entry) starts with it
}

// Every channel gets the switch symbol, because the switch is written with the table of whichever
// channel is next when the block ends.
void CountAudio(const Rar20Packer::Block& block, uint32_t frequencies[][kAudioSymbols]) {
  for (size_t i = 0; i < block.audioSymbols.size(); ++i) {
    ++frequencies[block.audioChannel[i]][block.audioSymbols[i]];
  }
  for (uint32_t c = 0; c < block.channels; ++c) {
    ++frequencies[c][kAudioTableSwitch];
  }
}

}  // namespace

// ---- Packer ----

Rar20Packer::Rar20Packer(int level) : level_(std::clamp(level, 1, 5)) {
  // Number of hash chain candidates tried per position, by level. Index 0 is never reached, as the
  // level is clamped to 1..5.
  static const uint32_t kDepth[6] = {0, 4, 16, 48, 192, 256};
  chainDepth_ = kDepth[level_];
  Reset();
}

// Forgets everything a solid stream carries from entry to entry. History, inserted_ and finder go
// together: the finder stores positions in the history, which would point at the wrong bytes once
// it is emptied.
void Rar20Packer::Reset() {
  history_.clear();
  inserted_ = 0;
  finder_.Reset();
  memset(&lz_, 0, sizeof(lz_));
  memset(&audio_, 0, sizeof(audio_));
  memset(previousLengths_, 0, sizeof(previousLengths_));
  memset(currentLengths_, 0, sizeof(currentLengths_));
  previousTableSize_ = 0;
  haveTables_ = false;
  lastAudio_ = false;
  lastEndChannel_ = 0;
  // Starting prices for the parser, used until the lengths of a real block are known.
  memset(mainPrice_, 9, sizeof(mainPrice_));
  memset(distancePrice_, 5, sizeof(distancePrice_));
  memset(repeatPrice_, 4, sizeof(repeatPrice_));
}

// Takes the code lengths of an LZ block as prices for the parsing that follows. Symbols the block
// did not use have length 0 and get a high price instead; at 0 they would look free and be chosen
// everywhere.
void Rar20Packer::UpdatePrices(const uint8_t* lengths) {
  for (uint32_t i = 0; i < kMainSymbols; ++i) {
    mainPrice_[i] = lengths[i] > 0 ? lengths[i] : 15;
  }
  for (uint32_t i = 0; i < kDistanceSymbols; ++i) {
    const uint8_t l = lengths[kMainSymbols + i];
    distancePrice_[i] = l > 0 ? l : 12;
  }
  for (uint32_t i = 0; i < kRepeatLengthSymbols; ++i) {
    const uint8_t l = lengths[kMainSymbols + kDistanceSymbols + i];
    repeatPrice_[i] = l > 0 ? l : 10;
  }
}

// Estimated size in bits: both symbols at the current prices plus the extra bits, which are exact.
uint32_t Rar20Packer::TokenPrice(const Token& t) const {
  uint32_t bits = mainPrice_[t.main] + t.bits1 + t.bits2;
  if (t.second != kNone) {
    bits += t.main >= kFirstNewMatch ? distancePrice_[t.second] : repeatPrice_[t.second];
  }
  return bits;
}

// Registers positions below pos, each once and in order. The limit passed on is the end of the
// history rather than of the segment, so strings that run into the next segment are hashed too.
void Rar20Packer::InsertUpTo(uint32_t pos) {
  const uint8_t* data = history_.data();
  for (; inserted_ < pos; ++inserted_) {
    finder_.Insert(data, inserted_, uint32_t(history_.size()));
  }
}

// Takes the match with the largest gain at each position; from level 3 on it first checks whether
// the next byte offers a better one. The tokens cover start to end exactly. state is advanced in
// place, so PlanEntry passes a copy and keeps it only if the result wins.
Rar20Packer::Block Rar20Packer::ParseLz(uint32_t start, uint32_t end, LzState& state) {
  Block block;
  block.audio = false;
  block.channels = 0;
  block.endChannel = 0;
  const uint8_t* data = history_.data();
  const bool lazy = level_ >= 3;

  auto literalBits = [&](uint32_t pos, uint32_t length) {
    int32_t bits = 0;
    for (uint32_t i = 0; i < length; ++i) {
      bits += mainPrice_[data[pos + i]];
    }
    return bits;
  };
  auto best = [&](uint32_t pos, const LzState& s) {
    Choice c{};
    c.gain = 0;
    // Matches stop at the end of the segment, because the next one may become a block of another
    // kind.
    const uint32_t room = end - pos;
    auto consider = [&](const Token& token, uint32_t length, uint32_t distance) {
      const int32_t gain = literalBits(pos, length) - int32_t(TokenPrice(token));
      if (gain > c.gain) {
        c = {token, length, distance, gain};
      }
    };
    // The token carries no length, so the whole last length has to match here; a partial match is
    // of no use.
    if (s.lastLength > 0 && s.lastLength <= room &&
        MatchLength(data, pos, s.lastDistance, s.lastLength) == s.lastLength) {
      consider(RepeatLastToken(), s.lastLength, s.lastDistance);
    }
    for (uint32_t k = 0; k < 4; ++k) {
      // Slots not yet filled hold distance 0, for which MatchLength returns 0.
      const uint32_t distance = s.recent[(s.recentCount - 1 - k) & 3];
      const uint32_t bonus = RecentMatchBonus(distance);
      const uint32_t length =
          MatchLength(data, pos, distance, std::min(room, kMaxRecentMatch + bonus));
      if (length >= 2 + bonus) {
        consider(RecentToken(k, length, distance), length, distance);
      }
    }
    MatchCandidate found[kMaxCandidates];
    // Asks for 260 bytes, the limit of 258 plus the largest bonus of 2; the bonus for the actual
    // distance decides below how much of it can be coded.
    const uint32_t n = finder_.Find(data, pos, end, kMaxNewMatch + 2, chainDepth_, found,
                                    kMaxCandidates);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t distance = found[i].distance;
      const uint32_t bonus = NewMatchBonus(distance);
      const uint32_t length = std::min(found[i].length, kMaxNewMatch + bonus);
      // A 3-byte match at distance 0x2000, for instance, cannot be coded and is passed over.
      if (length >= 3 + bonus) {
        consider(NewMatchToken(length, distance), length, distance);
      }
    }
    if (room >= 2) {
      const uint32_t distance = finder_.NearestPair(data, pos);
      if (distance >= 1 && distance <= 256 && distance <= pos) {
        consider(ShortToken(distance), 2, distance);
      }
    }
    return c;
  };

  uint32_t pos = start;
  // After a literal chosen for a better match one byte on, that match is already known: a
  // literal leaves the match state as it was.
  Choice ahead{};
  bool haveAhead = false;
  while (pos < end) {
    InsertUpTo(pos);
    // Only matches with a positive gain are returned, so a tie goes to the literals.
    const Choice here = haveAhead ? ahead : best(pos, state);
    haveAhead = false;
    if (here.gain <= 0) {
      block.tokens.push_back(LiteralToken(data[pos]));
      ++pos;
      continue;
    }
    if (lazy && pos + 1 < end && here.length < 64) {
      InsertUpTo(pos + 1);
      const Choice next = best(pos + 1, state);
      // Waiting costs a literal now, so the later match must gain more than this one by at least
      // its price: with a gain of 12 here and a literal of 8 bits, the next has to exceed 20.
      if (next.gain > here.gain + int32_t(mainPrice_[data[pos]])) {
        block.tokens.push_back(LiteralToken(data[pos]));
        ++pos;
        ahead = next;
        haveAhead = true;
        continue;
      }
    }
    block.tokens.push_back(here.token);
    PushMatch(state, here.length, here.distance);
    pos += here.length;
  }
  // Also registers the bytes covered by the last match, so that later segments can find them.
  InsertUpTo(end);
  return block;
}

// Has the same contract as ParseLz, but compares whole paths by their price rather than single
// matches by their gain.
Rar20Packer::Block Rar20Packer::ParseOptimal(uint32_t start, uint32_t end, LzState& state) {
  Block block;
  block.audio = false;
  block.channels = 0;
  block.endChannel = 0;
  const uint8_t* data = history_.data();
  // The cheapest path through a chunk of positions, each node reached by a literal or a
  // match from an earlier node; a very long match is taken as it comes.
  const uint32_t kChunk = 4096;
  const uint32_t kNiceLength = 128;
  const uint32_t kUnreached = 0xFFFFFFFFu;
  struct Node {
    uint32_t cost;
    uint32_t from;
    uint32_t length;    // 1 for a literal
    uint32_t distance;  // 0 for a literal
    Token token;
    LzState state;      // the match state after reaching this node
  };
  // A match from the last position of a chunk can land up to 259 nodes past its end (length 260),
  // so the array needs room beyond kChunk.
  std::vector<Node> nodes(kChunk + 2 * (kMaxNewMatch + 4));
  std::vector<Token> path;
  uint32_t pos = start;
  while (pos < end) {
    const uint32_t span = std::min(end, pos + kChunk) - pos;
    for (uint32_t i = 0; i <= span + kMaxNewMatch + 3 && i < nodes.size(); ++i) {
      nodes[i].cost = kUnreached;
    }
    nodes[0].cost = 0;
    nodes[0].state = state;
    // Normally the path ends exactly at the end of the chunk; matches landing beyond it are
    // dropped with their nodes.
    uint32_t target = span;
    Token longToken{};
    uint32_t longLength = 0;
    uint32_t longDistance = 0;
    for (uint32_t i = 0; i < span; ++i) {
      const uint32_t at = pos + i;
      InsertUpTo(at);
      Node& node = nodes[i];
      // Edges only lead forwards, so the cheapest way into this node is settled when the loop gets
      // here, and its match state can be derived once from its predecessor.
      if (i > 0) {
        node.state = nodes[node.from].state;
        if (node.distance != 0) {
          PushMatch(node.state, node.length, node.distance);
        }
      }
      const LzState& s = node.state;
      const uint32_t room = end - at;
      auto relax = [&](uint32_t length, uint32_t distance, const Token& token) {
        Node& next = nodes[i + length];
        const uint32_t cost = node.cost + TokenPrice(token);
        // On equal cost the edge found first stays.
        if (cost < next.cost) {
          next.cost = cost;
          next.from = i;
          next.length = length;
          next.distance = distance;
          next.token = token;
        }
      };
      // The literal edge makes every node reachable, so there is always a path to the target.
      relax(1, 0, LiteralToken(data[at]));
      if (s.lastLength > 0 && s.lastLength <= room &&
          MatchLength(data, at, s.lastDistance, s.lastLength) == s.lastLength) {
        relax(s.lastLength, s.lastDistance, RepeatLastToken());
      }
      uint32_t longest = 0;
      for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t distance = s.recent[(s.recentCount - 1 - k) & 3];
        const uint32_t bonus = RecentMatchBonus(distance);
        const uint32_t length =
            MatchLength(data, at, distance, std::min(room, kMaxRecentMatch + bonus));
        // Tries shorter lengths too, since a shorter match may lead to a cheaper continuation.
        for (uint32_t l = 2 + bonus; l <= length; ++l) {
          relax(l, distance, RecentToken(k, l, distance));
        }
        if (length >= kNiceLength && length > longest) {
          longest = length;
          longToken = RecentToken(k, length, distance);
          longDistance = distance;
        }
      }
      if (room >= 2) {
        const uint32_t distance = finder_.NearestPair(data, at);
        if (distance >= 1 && distance <= 256 && distance <= at) {
          relax(2, distance, ShortToken(distance));
        }
      }
      MatchCandidate found[kMaxCandidates];
      const uint32_t n = finder_.Find(data, at, end, kMaxNewMatch + 2, chainDepth_, found,
                                      kMaxCandidates);
      uint32_t covered = 0;
      for (uint32_t c = 0; c < n; ++c) {
        const uint32_t distance = found[c].distance;
        const uint32_t bonus = NewMatchBonus(distance);
        const uint32_t length = std::min(found[c].length, kMaxNewMatch + bonus);
        // Shorter lengths come from the nearer candidates before this one.
        for (uint32_t l = std::max(covered + 1, 3 + bonus); l <= length; ++l) {
          relax(l, distance, NewMatchToken(l, distance));
        }
        covered = std::max(covered, length);
        if (length >= kNiceLength && length > longest) {
          longest = length;
          longToken = NewMatchToken(length, distance);
          longDistance = distance;
        }
      }
      // Ends the chunk at this node. The long match is not part of the path; it is added after the
      // tokens leading up to it.
      if (longest > 0) {
        target = i;
        longLength = longest;
        break;
      }
    }
    // Walk back from the target and emit the path in order.
    path.clear();
    // Each node knows only its predecessor, so the tokens come out last first and are reversed
    // below.
    for (uint32_t i = target; i > 0; i = nodes[i].from) {
      path.push_back(nodes[i].token);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      block.tokens.push_back(*it);
    }
    if (target > 0) {
      // The target itself may not have been visited: derive its state from its predecessor.
      state = nodes[nodes[target].from].state;
      if (nodes[target].distance != 0) {
        PushMatch(state, nodes[target].length, nodes[target].distance);
      }
    }
    pos += target;
    // target is 0 only when a long match was found at the first position, so every round moves
    // forward.
    if (longLength > 0) {
      block.tokens.push_back(longToken);
      PushMatch(state, longLength, longDistance);
      pos += longLength;
    }
  }
  InsertUpTo(end);
  return block;
}

// Codes the segment as interleaved channels, one byte each in turn. The predictor is advanced by
// the decoder's own step, so it goes through the same states as when unpacking. Works on the
// caller's copy of the state and leaves the packer unchanged.
Rar20Packer::Block Rar20Packer::TryAudio(uint32_t start, uint32_t end, uint32_t channels,
                                         AudioState& state) const {
  Block block;
  block.audio = true;
  block.channels = channels;
  block.audioSymbols.resize(end - start);
  block.audioChannel.resize(end - start);
  if (state.currentChannel >= channels) {
    state.currentChannel = 0;  // as the decoder does when it reads the new channel count
  }
  const uint8_t* data = history_.data();
  for (uint32_t pos = start; pos < end; ++pos) {
    AudioChannelState& v = state.channels[state.currentChannel];
    // Prediction minus actual byte, modulo 256: predicted 100 and actual 97 give 3, the reverse
    // gives 253. Good predictions cluster around 0, which is what makes the Huffman code short.
    const uint8_t symbol = uint8_t(PredictAudioByte(v, state.sharedDelta) - data[pos]);
    DecodeAudioByte(v, state.sharedDelta, symbol);
    block.audioSymbols[pos - start] = symbol;
    block.audioChannel[pos - start] = uint8_t(state.currentChannel);
    if (++state.currentChannel == channels) {
      state.currentChannel = 0;
    }
  }
  // The channel whose turn is next; its table will code the switch to the following block.
  block.endChannel = state.currentChannel;
  return block;
}

// Lays the tables end to end in the order they are sent: one per channel for audio, otherwise
// main, distance and repeat lengths. Entries past tableSize stay 0. Depends only on the block, so
// planning and emitting get the same lengths.
void Rar20Packer::BuildBlockLengths(const Block& block, uint8_t* lengths,
                                    uint32_t& tableSize) const {
  memset(lengths, 0, kAllTablesSize);
  if (block.audio) {
    uint32_t frequencies[kMaxAudioChannels][kAudioSymbols] = {};
    CountAudio(block, frequencies);
    for (uint32_t c = 0; c < block.channels; ++c) {
      BuildCodeLengths(frequencies[c], kAudioSymbols, lengths + c * kAudioSymbols);
    }
    tableSize = kAudioSymbols * block.channels;
    return;
  }
  uint32_t main[kMainSymbols] = {};
  uint32_t distance[kDistanceSymbols] = {};
  uint32_t repeat[kRepeatLengthSymbols] = {};
  uint64_t extra = 0;
  CountTokens(block, main, distance, repeat, extra);
  BuildCodeLengths(main, kMainSymbols, lengths);
  BuildCodeLengths(distance, kDistanceSymbols, lengths + kMainSymbols);
  BuildCodeLengths(repeat, kRepeatLengthSymbols, lengths + kMainSymbols + kDistanceSymbols);
  tableSize = kLzTableSize;
}

// Size of a block in bits, tables included, found without writing anything. Table deltas are
// measured against the last emitted tables, not those of blocks still being planned, so this is an
// estimate.
uint64_t Rar20Packer::BlockCost(const Block& block) const {
  uint8_t lengths[kAllTablesSize];
  uint32_t tableSize = 0;
  BuildBlockLengths(block, lengths, tableSize);
  BitWriter counter(true);
  uint64_t bits = WriteTables(counter, lengths, tableSize, block.audio, block.channels);
  if (block.audio) {
    uint32_t frequencies[kMaxAudioChannels][kAudioSymbols] = {};
    CountAudio(block, frequencies);
    for (uint32_t c = 0; c < block.channels; ++c) {
      bits += HuffmanCost(frequencies[c], kAudioSymbols);
    }
    return bits;
  }
  uint32_t main[kMainSymbols] = {};
  uint32_t distance[kDistanceSymbols] = {};
  uint32_t repeat[kRepeatLengthSymbols] = {};
  uint64_t extra = 0;
  CountTokens(block, main, distance, repeat, extra);
  return bits + extra + HuffmanCost(main, kMainSymbols) + HuffmanCost(distance, kDistanceSymbols) +
         HuffmanCost(repeat, kRepeatLengthSymbols);
}

uint64_t Rar20Packer::WriteTables(BitWriter& out, const uint8_t* lengths, uint32_t tableSize,
                                  bool audio, uint32_t channels) const {
  static const uint8_t kZero[kAllTablesSize] = {};
  LevelCode absolute[kAllTablesSize];
  LevelCode delta[kAllTablesSize];
  const uint32_t absoluteCount = MakeLevelCodes(lengths, kZero, tableSize, absolute);
  // Deltas only against a table of the same shape: what lies beyond a smaller table is not
  // something every decoder keeps alike.
  bool useDelta = false;
  uint32_t deltaCount = 0;
  // Encodes the table both ways on writers used only for counting and takes the delta form if it
  // is strictly smaller.
  if (previousTableSize_ == tableSize) {
    deltaCount = MakeLevelCodes(lengths, previousLengths_, tableSize, delta);
    BitWriter a(true), d(true);
    useDelta = WriteLevelCodes(d, delta, deltaCount) < WriteLevelCodes(a, absolute, absoluteCount);
  }
  const uint64_t before = out.BitCount();
  out.Write(audio ? 1 : 0, 1);
  out.Write(useDelta ? 1 : 0, 1);
  if (audio) {
    // Channel counts 1 to 4 are sent as 0 to 3.
    out.Write(channels - 1, 2);
  }
  if (useDelta) {
    WriteLevelCodes(out, delta, deltaCount);
  } else {
    WriteLevelCodes(out, absolute, absoluteCount);
  }
  return out.BitCount() - before;
}

// Writes the header of a block and makes its tables current. Must be called right before
// EmitSymbols for the same block, which takes its code lengths from currentLengths_.
void Rar20Packer::EmitTables(BitWriter& out, const Block& block, bool switchFirst) {
  if (switchFirst) {
    uint16_t codes[kAllTablesSize];
    // The reader still decodes with the old tables at this point, so the switch symbol must be
    // written with them before they are replaced below. In audio that is the table of the channel
    // next in turn.
    if (lastAudio_) {
      const uint8_t* table = currentLengths_ + lastEndChannel_ * kAudioSymbols;
      AssignCanonicalCodes(table, kAudioSymbols, codes);
      out.Write(codes[kAudioTableSwitch], table[kAudioTableSwitch]);
    } else {
      AssignCanonicalCodes(currentLengths_, kMainSymbols, codes);
      out.Write(codes[kTableSwitch], currentLengths_[kTableSwitch]);
    }
  }
  uint8_t lengths[kAllTablesSize];
  uint32_t tableSize = 0;
  BuildBlockLengths(block, lengths, tableSize);
  WriteTables(out, lengths, tableSize, block.audio, block.channels);
  memcpy(previousLengths_, lengths, sizeof(previousLengths_));
  memcpy(currentLengths_, lengths, sizeof(currentLengths_));
  previousTableSize_ = tableSize;
  haveTables_ = true;
  lastAudio_ = block.audio;
  if (block.audio) {
    lastEndChannel_ = block.endChannel;
  }
}

// A new match is written as main symbol, extra length bits, distance slot and extra distance bits;
// a recent match as main symbol, length slot and its extra bits. Other tokens have at most extra
// bits after the main symbol.
void Rar20Packer::EmitSymbols(BitWriter& out, const Block& block) const {
  const uint8_t* lengths = currentLengths_;
  if (block.audio) {
    uint16_t codes[kMaxAudioChannels][kAudioSymbols];
    for (uint32_t c = 0; c < block.channels; ++c) {
      AssignCanonicalCodes(lengths + c * kAudioSymbols, kAudioSymbols, codes[c]);
    }
    for (size_t i = 0; i < block.audioSymbols.size(); ++i) {
      const uint32_t c = block.audioChannel[i];
      const uint32_t s = block.audioSymbols[i];
      out.Write(codes[c][s], lengths[c * kAudioSymbols + s]);
    }
    return;
  }
  uint16_t mainCodes[kMainSymbols], distanceCodes[kDistanceSymbols], repeatCodes[kRepeatLengthSymbols];
  const uint8_t* distanceLengths = lengths + kMainSymbols;
  const uint8_t* repeatLengths = lengths + kMainSymbols + kDistanceSymbols;
  AssignCanonicalCodes(lengths, kMainSymbols, mainCodes);
  AssignCanonicalCodes(distanceLengths, kDistanceSymbols, distanceCodes);
  AssignCanonicalCodes(repeatLengths, kRepeatLengthSymbols, repeatCodes);
  for (const Token& t : block.tokens) {
    out.Write(mainCodes[t.main], lengths[t.main]);
    if (t.main >= kFirstNewMatch) {
      out.Write(t.value1, t.bits1);
      out.Write(distanceCodes[t.second], distanceLengths[t.second]);
      out.Write(t.value2, t.bits2);
    } else if (t.second != kNone) {
      out.Write(repeatCodes[t.second], repeatLengths[t.second]);
      out.Write(t.value1, t.bits1);
    } else {
      out.Write(t.value1, t.bits1);
    }
  }
}

// Plans an entry in segments of 64 KB: each is parsed as LZ, tried as audio and kept in its
// smallest form, then joined to the block before it if that saves bits. An entry of 150000 bytes
// has segments of 65536, 65536 and 18928 bytes; an empty one gives no blocks.
std::vector<Rar20Packer::Block> Rar20Packer::PlanEntry(uint32_t start, uint32_t size) {
  std::vector<Block> blocks;
  // Finishes a block; if it is LZ, its code lengths become the prices for the segments still to be
  // parsed.
  auto close = [&](Block&& block) {
    if (!block.audio) {
      uint8_t lengths[kAllTablesSize];
      uint32_t tableSize = 0;
      BuildBlockLengths(block, lengths, tableSize);
      UpdatePrices(lengths);
    }
    blocks.push_back(std::move(block));
  };
  Block pending;
  bool havePending = false;
  for (uint32_t pos = start; pos < start + size;) {
    const uint32_t end = pos + std::min(kSegmentSize, start + size - pos);
    // Trials work on copies, so a losing attempt leaves lz_ untouched.
    LzState lzTrial = lz_;
    if (level_ >= 4) {
      // A first parse only to learn this segment's prices; the second one is kept.
      const MatchFinder finder = finder_;
      const uint32_t inserted = inserted_;
      Block trial = ParseLz(pos, end, lzTrial);
      uint8_t lengths[kAllTablesSize];
      uint32_t tableSize = 0;
      BuildBlockLengths(trial, lengths, tableSize);
      UpdatePrices(lengths);
      // The trial has registered the whole segment. Without going back, the hash heads would hold
      // positions at or after the one being parsed, and Find stops at those.
      finder_ = finder;
      inserted_ = inserted;
      lzTrial = lz_;
    }
    Block best;
    uint64_t bestCost = 0;
    if (level_ >= 5) {
      // The cheapest-path parse wins on most data, the lazy one on long repeats: keep the
      // smaller of the two.
      const MatchFinder finder = finder_;
      const uint32_t inserted = inserted_;
      LzState optimalState = lz_;
      Block optimal = ParseOptimal(pos, end, optimalState);
      const uint64_t optimalCost = BlockCost(optimal);
      // Goes back for the second parse. Both parsers register everything up to end, so the finder
      // is left in the same state whichever result is kept.
      finder_ = finder;
      inserted_ = inserted;
      best = ParseLz(pos, end, lzTrial);
      bestCost = BlockCost(best);
      if (optimalCost < bestCost) {
        best = std::move(optimal);
        bestCost = optimalCost;
        lzTrial = optimalState;
      }
    } else {
      best = ParseLz(pos, end, lzTrial);
      bestCost = BlockCost(best);
    }
    AudioState bestAudio{};
    // Tries every channel count, each from the same starting state. Audio has to be strictly
    // smaller to replace LZ, and a higher count to replace a lower one.
    for (uint32_t channels = 1; channels <= kMaxAudioChannels; ++channels) {
      AudioState trial = audio_;
      Block candidate = TryAudio(pos, end, channels, trial);
      const uint64_t cost = BlockCost(candidate);
      if (cost < bestCost) {
        best = std::move(candidate);
        bestCost = cost;
        bestAudio = trial;
      }
    }
    // Only the state of the winning kind moves on, as an audio block does not touch the match
    // state, nor an LZ block the predictors.
    if (best.audio) {
      audio_ = bestAudio;
    } else {
      lz_ = lzTrial;
    }
    // Keep one table for neighbouring blocks of the same kind while that is smaller.
    bool merged = false;
    if (havePending && pending.audio == best.audio && pending.channels == best.channels) {
      Block joined = pending;
      // The lists of the other kind are empty, so all three can be appended without asking which
      // kind it is.
      joined.tokens.insert(joined.tokens.end(), best.tokens.begin(), best.tokens.end());
      joined.audioSymbols.insert(joined.audioSymbols.end(), best.audioSymbols.begin(),
                                 best.audioSymbols.end());
      joined.audioChannel.insert(joined.audioChannel.end(), best.audioChannel.begin(),
                                 best.audioChannel.end());
      joined.endChannel = best.endChannel;
      // Joining saves one set of tables but makes the shared code fit each part less well; on a
      // tie the blocks are joined.
      if (BlockCost(joined) <= BlockCost(pending) + bestCost) {
        pending = std::move(joined);
        merged = true;
      }
    }
    if (!merged) {
      if (havePending) {
        close(std::move(pending));
      }
      pending = std::move(best);
      havePending = true;
    }
    pos = end;
  }
  if (havePending) {
    close(std::move(pending));
  }
  return blocks;
}

// Moves the open entry, if there is one, to the completed list and starts a fresh writer. Calling
// it with nothing open does nothing.
void Rar20Packer::CloseOpenEntry() {
  if (haveOpen_) {
    // One spare byte after the last symbol: Debian's unar reads that far ahead at the end of
    // an entry and fails without it. Our decoder needs five spare bytes before it peeks for
    // a table switch, so the byte changes nothing for it.
    open_.Write(0, 8);
    completed_.push_back({std::move(open_.Finish()), openSolid_});
    open_ = BitWriter();
    haveOpen_ = false;
  }
}

// Packs one entry and leaves it open until the next AddEntry or Finish. An entry asked to be solid
// continues the stream only if tables already exist; the first one starts afresh and is recorded
// as not solid.
void Rar20Packer::AddEntry(const uint8_t* data, uint32_t size, bool solid) {
  const bool continues = solid && haveTables_;
  if (!continues) {
    CloseOpenEntry();
    Reset();
  }
  // In a solid stream the new data follows that of earlier entries, so matches can reach back into
  // them.
  const uint32_t start = uint32_t(history_.size());
  history_.insert(history_.end(), data, data + size);
  std::vector<Block> blocks = PlanEntry(start, size);
  if (blocks.empty() && !continues) {
    // An empty non-solid entry still starts with tables: the decoder reads them first.
    blocks.push_back(Block{false, 0, {}, {}, {}, 0});
  }
  // A solid entry starts by switching from the previous entry's tables to its own.
  CloseOpenEntry();
  for (size_t i = 0; i < blocks.size(); ++i) {
    EmitTables(open_, blocks[i], continues || i > 0);
    EmitSymbols(open_, blocks[i]);
  }
  haveOpen_ = true;
  openSolid_ = continues;
}

// Needed after the last AddEntry, whose entry would otherwise never reach TakeCompleted.
void Rar20Packer::Finish() { CloseOpenEntry(); }

std::vector<PackedEntry> Rar20Packer::TakeCompleted() {
  std::vector<PackedEntry> taken = std::move(completed_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly before more entries
  // are added.
  completed_.clear();
  return taken;
}
