// Test helpers: small archives assembled byte by byte, and RAR 2.0 bit streams written symbol
// by symbol with fixed code tables, so that tests can state exactly what the decoder sees.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "archive_reader.h"
#include "crc32.h"
#include "rar20_cipher.h"
#include "rar20_unpack.h"

struct FixtureEntry {
  std::string name;
  std::vector<uint8_t> packed;
  uint32_t unpackedSize;
  uint32_t crc;
  uint8_t method;
  uint16_t flags;
  uint8_t version;
};

inline FixtureEntry StoredEntry(const std::string& name, const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  return {name, bytes, uint32_t(bytes.size()), ComputeCrc32(bytes.data(), uint32_t(bytes.size())),
          kMethodStored, 0, 20};
}

inline FixtureEntry PackedEntry(const std::string& name, const std::vector<uint8_t>& stream,
                                const std::string& text, uint16_t flags = 0) {
  return {name, stream, uint32_t(text.size()),
          ComputeCrc32(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())), 0x33,
          flags, 20};
}

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

inline void AppendFileHeader(std::vector<uint8_t>& out, const FixtureEntry& e) {
  out.insert(out.end(), {0, 0, kFileBlock});
  Put16(out, e.flags | kBlockHasData);
  Put16(out, uint32_t(kFileHeaderBytes + e.name.size()));
  Put32(out, uint32_t(e.packed.size()));
  Put32(out, e.unpackedSize);
  out.push_back(2);
  Put32(out, e.crc);
  Put32(out, 0);
  out.push_back(e.version);
  out.push_back(e.method);
  Put16(out, uint32_t(e.name.size()));
  Put32(out, 0x20);
  out.insert(out.end(), e.name.begin(), e.name.end());
}

// The "Rar!" marker, a main header of mainHeaderSize bytes (padding beyond 13 is zero), the
// entries, and the 7-byte end block.
inline std::vector<uint8_t> BuildArchive(const std::vector<FixtureEntry>& entries,
                                         uint16_t mainFlags = 0, uint16_t mainHeaderSize = 13) {
  std::vector<uint8_t> out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00, 0, 0, kMainBlock};
  Put16(out, mainFlags);
  Put16(out, mainHeaderSize);
  out.resize(out.size() + mainHeaderSize - 7, 0);
  for (const FixtureEntry& e : entries) {
    AppendFileHeader(out, e);
    out.insert(out.end(), e.packed.begin(), e.packed.end());
  }
  out.insert(out.end(), {0xC4, 0x3D, 0x7B, 0x00, 0x40, 0x07, 0x00});
  return out;
}

// Extracts name from bytes; returns the data, or "<failed>" (and checks the failure contract).
inline std::string Extract(const std::vector<uint8_t>& bytes, const char* name,
                           const char* password = nullptr) {
  MemoryArchive archive = {bytes.data(), uint32_t(bytes.size()), 0};
  uint8_t* data = reinterpret_cast<uint8_t*>(1);
  uint32_t size = 12345;
  if (!ExtractArchiveFile(&data, &size, name, &archive, password)) {
    return data == nullptr && size == 0 ? "<failed>" : "<failed, but left output>";
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  free(data);
  return text;
}

// Writes a RAR 2.0 stream with fixed, complete code tables: main symbols 0..213 get 8-bit
// codes and 214..297 9-bit ones, distances 0..15 5 bits and 16..47 6 bits, repeat lengths 0..3
// 4 bits and 4..27 5 bits; audio symbols 0..254 8 bits, 255 and 256 9 bits.
class StreamBuilder {
 public:
  void Bits(uint32_t value, uint32_t count) {
    for (uint32_t i = count; i-- > 0;) {
      bits_.push_back((value >> i) & 1);
    }
  }

  static std::vector<uint8_t> StandardLzLengths() {
    std::vector<uint8_t> lengths(kLzTableSize);
    for (uint32_t i = 0; i < kMainSymbols; ++i) lengths[i] = i < 214 ? 8 : 9;
    for (uint32_t i = 0; i < kDistanceSymbols; ++i) lengths[kMainSymbols + i] = i < 16 ? 5 : 6;
    for (uint32_t i = 0; i < kRepeatLengthSymbols; ++i)
      lengths[kMainSymbols + kDistanceSymbols + i] = i < 4 ? 4 : 5;
    return lengths;
  }

  // A code-length read: header bits, the 19 length-code lengths (0..12: 4 bits, 13..18:
  // 5 bits), then every length as a plain delta symbol against previous (all zero unless keep).
  void Tables(const std::vector<uint8_t>& lengths, bool audio, uint32_t channels, bool keep,
              const std::vector<uint8_t>& previous = {}) {
    Bits(audio ? 1 : 0, 1);
    Bits(keep ? 1 : 0, 1);
    if (audio) Bits(channels - 1, 2);
    uint8_t levelLengths[kLengthCodeSymbols];
    for (uint32_t i = 0; i < kLengthCodeSymbols; ++i) {
      levelLengths[i] = i < 13 ? 4 : 5;
      Bits(levelLengths[i], 4);
    }
    uint16_t levelCodes[kLengthCodeSymbols];
    Canonical(levelLengths, kLengthCodeSymbols, levelCodes);
    for (size_t i = 0; i < lengths.size(); ++i) {
      const uint32_t base = keep && i < previous.size() ? previous[i] : 0;
      const uint32_t symbol = (lengths[i] - base) & 15;
      Bits(levelCodes[symbol], levelLengths[symbol]);
    }
    lengths_ = lengths;
    audio_ = audio;
  }

  // Codes symbols with these tables without sending them (a solid entry's inherited tables).
  void UseTables(const std::vector<uint8_t>& lengths) { lengths_ = lengths; }

  void LzTables() { Tables(StandardLzLengths(), false, 1, false); }

  void AudioTables(uint32_t channels) {
    std::vector<uint8_t> lengths(kAudioSymbols * channels);
    for (size_t i = 0; i < lengths.size(); ++i) lengths[i] = (i % kAudioSymbols) < 255 ? 8 : 9;
    Tables(lengths, true, channels, false);
  }

  // A symbol of the main table (LZ) or of an audio channel's table.
  void Main(uint32_t symbol) { Code(0, kMainSymbols, symbol); }
  void Distance(uint32_t symbol) { Code(kMainSymbols, kDistanceSymbols, symbol); }
  void RepeatLength(uint32_t symbol) {
    Code(kMainSymbols + kDistanceSymbols, kRepeatLengthSymbols, symbol);
  }
  void Audio(uint32_t channel, uint32_t symbol) {
    Code(channel * kAudioSymbols, kAudioSymbols, symbol);
  }

  // A new match (main symbol 270 + length slot) with its extra bits; length and distance as
  // the decoder will produce them, before its distance bonus.
  void NewMatch(uint32_t length, uint32_t distance) {
    uint32_t slot = 27;
    while (LengthBase[slot] > length - 3) --slot;
    Main(kFirstNewMatch + slot);
    Bits(length - 3 - LengthBase[slot], LengthExtraBits[slot]);
    uint32_t d = 47;
    while (DistanceBase[d] > distance - 1) --d;
    Distance(d);
    Bits(distance - 1 - DistanceBase[d], DistanceExtraBits[d]);
  }

  std::vector<uint8_t> Finish(uint32_t spareBytes = 0) const {
    std::vector<uint8_t> out((bits_.size() + 7) / 8 + spareBytes, 0);
    for (size_t i = 0; i < bits_.size(); ++i) {
      if (bits_[i]) out[i / 8] |= uint8_t(0x80 >> (i % 8));
    }
    return out;
  }

  const std::vector<uint8_t>& Lengths() const { return lengths_; }

 private:
  static void Canonical(const uint8_t* lengths, uint32_t count, uint16_t* codes) {
    uint32_t code = 0;
    for (uint32_t length = 1; length <= 15; ++length) {
      for (uint32_t i = 0; i < count; ++i) {
        if (lengths[i] == length) codes[i] = uint16_t(code++);
      }
      code <<= 1;
    }
  }

  void Code(uint32_t offset, uint32_t count, uint32_t symbol) {
    uint16_t codes[kMainSymbols];
    Canonical(lengths_.data() + offset, count, codes);
    Bits(codes[symbol], lengths_[offset + symbol]);
  }

  std::vector<uint8_t> bits_;
  std::vector<uint8_t> lengths_;
  bool audio_ = false;
};
