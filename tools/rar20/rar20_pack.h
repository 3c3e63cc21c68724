// RAR 2.0 compressor: LZ77 over the 1 MB window with a hash-chain match finder and lazy
// parsing over all match kinds, Huffman tables sent as delta-coded code lengths, and the audio
// mode where a trial per block finds it smaller. Mirrors the decoder's state across the
// entries of a solid archive.
#pragma once

#include <stdint.h>

#include <vector>

#include "bit_writer.h"
#include "match_finder.h"
#include "rar20_unpack.h"

struct PackedEntry {
  std::vector<uint8_t> bytes;
  bool solid;  // continues the previous entry's decoder state (file-header flag 0x0010)
};

class Rar20Packer {
 public:
  // level 1 (fastest) .. 5 (best): how hard the match finder and parser look.
  explicit Rar20Packer(int level);

  // Packs one entry. With solid set it continues the previous entry's stream: the tables of
  // its first block go at the end of that entry, where the decoder peeks for them.
  void AddEntry(const uint8_t* data, uint32_t size, bool solid);
  // Completes the entry still open.
  void Finish();
  // The entries completed so far, in the order they were added.
  std::vector<PackedEntry> TakeCompleted();

  struct LzState {
    uint32_t recent[4];
    uint32_t recentCount;
    uint32_t lastDistance;
    uint32_t lastLength;
  };
  struct AudioState {
    AudioChannelState channels[kMaxAudioChannels];
    int32_t sharedDelta;
    uint32_t currentChannel;
  };
  struct Token {
    uint16_t main;
    uint8_t second;  // distance or repeat-length symbol, 0xFF when none
    uint8_t bits1, bits2;
    uint32_t value1, value2;
  };
  // One run of the stream under one set of tables.
  struct Block {
    bool audio;
    uint32_t channels;
    std::vector<Token> tokens;           // LZ
    std::vector<uint8_t> audioSymbols;   // audio: one per byte
    std::vector<uint8_t> audioChannel;   // audio: the channel of each byte
    uint32_t endChannel;                 // audio: the decoder's current channel after it
  };

 private:
  void Reset();
  Block ParseLz(uint32_t start, uint32_t end, LzState& state);
  Block ParseOptimal(uint32_t start, uint32_t end, LzState& state);
  uint32_t TokenPrice(const Token& token) const;
  void InsertUpTo(uint32_t pos);
  Block TryAudio(uint32_t start, uint32_t end, uint32_t channels, AudioState& state) const;
  uint64_t BlockCost(const Block& block) const;
  std::vector<Block> PlanEntry(uint32_t start, uint32_t size);
  void EmitTables(BitWriter& out, const Block& block, bool switchFirst);
  void EmitSymbols(BitWriter& out, const Block& block) const;
  void CloseOpenEntry();
  void BuildBlockLengths(const Block& block, uint8_t* lengths, uint32_t& tableSize) const;
  uint64_t WriteTables(BitWriter& out, const uint8_t* lengths, uint32_t tableSize,
                       bool audio, uint32_t channels) const;
  void UpdatePrices(const uint8_t* lengths);

  int level_;
  uint32_t chainDepth_;
  std::vector<uint8_t> history_;  // every byte the decoder's window has seen in this stream
  uint32_t inserted_ = 0;
  MatchFinder finder_;
  LzState lz_;
  AudioState audio_;
  uint8_t previousLengths_[kAllTablesSize];
  uint32_t previousTableSize_ = 0;
  bool haveTables_ = false;
  bool lastAudio_ = false;
  uint32_t lastEndChannel_ = 0;
  uint8_t currentLengths_[kAllTablesSize];
  BitWriter open_;  // the entry whose end may still receive the next entry's tables
  bool haveOpen_ = false;
  bool openSolid_ = false;
  std::vector<PackedEntry> completed_;
  // Estimated bit prices of the parser, refreshed from every LZ block's tables.
  uint8_t mainPrice_[kMainSymbols];
  uint8_t distancePrice_[kDistanceSymbols];
  uint8_t repeatPrice_[kRepeatLengthSymbols];
};
