// RAR 2.0 decoder: bit input, canonical Huffman tables, the code-length reader, the LZ and
// audio decode loops, and the window flush into the entry's output.
#include "rar20_unpack.h"

#include <stdlib.h>
#include <string.h>

// ---- Constant tables ----

const uint8_t LengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const uint8_t LengthExtraBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                     2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
const uint32_t DistanceBase[48] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,    32,    48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,  2048,  3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304, 131072,
    196608, 262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968,
    917504, 983040};
const uint8_t DistanceExtraBits[48] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,
                                       5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10,
                                       11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16,
                                       16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
const uint8_t ShortDistanceBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
const uint8_t ShortDistanceExtraBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

namespace {

// Refill margins: with them no step reads past the input buffer.
const uint32_t kMainLoopRefill = 8162;
const uint32_t kTableReadRefill = 8167;
const uint32_t kLengthSymbolRefill = 8187;
const uint32_t kKeptTail = 32;
// Fewer free bytes than this before unflushed data triggers a flush; a match writes at most 260.
const uint32_t kFlushMargin = 270;

// ---- Bit input ----

uint32_t PeekBits(const Rar20Unpacker& u) {
  // Four bytes at once, most significant first; the buffer's spare bytes keep this in bounds.
  const uint8_t* p = u.InputBuffer + u.InputBytePos;
  uint32_t word;
  memcpy(&word, p, 4);
  word = __builtin_bswap32(word);
  return (word << u.InputBitPos) >> 16;
}

void SkipBits(Rar20Unpacker& u, uint32_t count) {
  const uint32_t total = u.InputBitPos + count;
  u.InputBytePos += total >> 3;
  u.InputBitPos = total & 7;
}

uint32_t ReadBits(Rar20Unpacker& u, uint32_t count) {
  if (count == 0) {
    return 0;
  }
  const uint32_t value = PeekBits(u) >> (16 - count);
  SkipBits(u, count);
  return value;
}

void FirstRefill(Rar20Unpacker& u) {
  u.InputEnd = u.Io->readPacked(u.Io->context, u.InputBuffer, kInputBufferSize);
  u.InputBytePos = 0;
}

void LaterRefill(Rar20Unpacker& u) {
  const uint32_t tailStart = kInputBufferSize - kKeptTail;
  if (u.InputBytePos < tailStart || u.InputBytePos >= kInputBufferSize) {
    return;  // only called past the margins, which lie inside the tail
  }
  memmove(u.InputBuffer, u.InputBuffer + tailStart, kKeptTail);
  u.InputBytePos -= tailStart;
  const uint32_t read = u.Io->readPacked(u.Io->context, u.InputBuffer + kKeptTail, tailStart);
  // When nothing more came, only the valid part of the kept tail still counts as input.
  u.InputEnd = read > 0 ? read + kKeptTail : (u.InputEnd > tailStart ? u.InputEnd - tailStart : 0);
  if (read < tailStart) {
    memset(u.InputBuffer + kKeptTail + read, 0, tailStart - read);
  }
}

// True once decoding has consumed bits that no packed byte supplied: the entry is damaged or
// cut short, and running on over stale bytes could loop without producing output.
bool InputExhausted(const Rar20Unpacker& u) {
  return u.InputBytePos > u.InputEnd || (u.InputBytePos == u.InputEnd && u.InputBitPos > 0);
}

// ---- Huffman tables ----

// Where in Symbols the code that starts bits (16 bits, left-aligned) leads, and its length.
uint32_t LookUpIndex(const DecodeTable& table, uint32_t bits, uint32_t& length) {
  bits &= 0xFFFE;
  // The limits grow with the length, so codes past the shortcut's limit skip the short lengths.
  length = bits >= table.LengthLimit[kQuickBits] ? kQuickBits + 1 : 1;
  while (length < 15 && bits >= table.LengthLimit[length]) {
    ++length;
  }
  uint32_t index =
      table.FirstIndex[length] + ((bits - table.LengthLimit[length - 1]) >> (16 - length));
  return index >= table.SymbolCount ? 0 : index;
}

uint32_t DecodeSymbol(Rar20Unpacker& u, const DecodeTable& table) {
  const uint32_t bits = PeekBits(u);
  const uint32_t quick = bits >> (16 - kQuickBits);
  if (table.QuickLength[quick] != 0) {
    SkipBits(u, table.QuickLength[quick]);
    return table.QuickSymbol[quick];
  }
  uint32_t length = 0;
  const uint32_t index = LookUpIndex(table, bits, length);
  SkipBits(u, length);
  return table.Symbols[index];
}

void ReadCodeLengths(Rar20Unpacker& u) {
  if (u.InputBytePos > kTableReadRefill) {
    LaterRefill(u);
  }
  const uint32_t header = PeekBits(u);
  u.AudioMode = (header & 0x8000) != 0;
  if ((header & 0x4000) == 0) {
    memset(u.PreviousLengths, 0, sizeof(u.PreviousLengths));
  }
  SkipBits(u, 2);
  uint32_t tableSize = kLzTableSize;
  if (u.AudioMode) {
    u.ChannelCount = ((header >> 12) & 3) + 1;
    if (u.CurrentChannel >= u.ChannelCount) {
      u.CurrentChannel = 0;
    }
    SkipBits(u, 2);
    tableSize = kAudioSymbols * u.ChannelCount;
  }
  uint8_t codeLengths[kLengthCodeSymbols];
  for (uint32_t i = 0; i < kLengthCodeSymbols; ++i) {
    codeLengths[i] = uint8_t(ReadBits(u, 4));
  }
  BuildDecodeTable(u.LengthCodeTable, codeLengths, kLengthCodeSymbols);

  // Lengths past the table size stay zero, so the next delta read starts from zero there.
  uint8_t lengths[kAllTablesSize] = {};
  uint32_t i = 0;
  while (i < tableSize) {
    if (u.InputBytePos > kLengthSymbolRefill) {
      LaterRefill(u);
    }
    const uint32_t symbol = DecodeSymbol(u, u.LengthCodeTable);
    if (symbol <= 15) {
      lengths[i] = uint8_t((symbol + u.PreviousLengths[i]) & 15);
      ++i;
      continue;
    }
    uint32_t run;
    uint8_t value = 0;
    if (symbol == 16) {
      run = ReadBits(u, 2) + 3;
      value = i > 0 ? lengths[i - 1] : 0;  // nothing to repeat at the start: repeat zero
    } else if (symbol == 17) {
      run = ReadBits(u, 3) + 3;
    } else {
      run = ReadBits(u, 7) + 11;
    }
    for (; run > 0 && i < tableSize; --run, ++i) {
      lengths[i] = value;
    }
  }
  if (u.AudioMode) {
    for (uint32_t k = 0; k < u.ChannelCount; ++k) {
      BuildDecodeTable(u.AudioTable[k], lengths + kAudioSymbols * k, kAudioSymbols);
    }
  } else {
    BuildDecodeTable(u.MainTable, lengths, kMainSymbols);
    BuildDecodeTable(u.DistanceTable, lengths + kMainSymbols, kDistanceSymbols);
    BuildDecodeTable(u.RepeatLengthTable, lengths + kMainSymbols + kDistanceSymbols,
                     kRepeatLengthSymbols);
  }
  memcpy(u.PreviousLengths, lengths, sizeof(u.PreviousLengths));
}

// ---- Output ----

void AppendWindow(Rar20Unpacker& u, uint32_t from, uint32_t to) {
  if (from == to) {
    return;
  }
  if (u.Io->output != nullptr) {
    const uint32_t count = (to - from) & kRar20WindowMask;
    const uint32_t written = *u.Io->written;
    if (uint64_t(written) + count > u.Io->unpackedSize) {
      u.BytesLeft = -1;  // more output than the entry holds: drop it, the CRC check fails
      return;
    }
    uint8_t* out = u.Io->output + written;
    if (from < to) {
      memcpy(out, u.Window + from, count);
    } else {
      memcpy(out, u.Window + from, kRar20WindowSize - from);
      memcpy(out + (kRar20WindowSize - from), u.Window, to);
    }
    *u.Io->written = written + count;
  }
}

void CopyMatch(Rar20Unpacker& u, uint32_t length, uint32_t distance) {
  u.RecentDistances[u.RecentCount & 3] = distance;
  ++u.RecentCount;
  u.LastDistance = distance;
  u.LastLength = length;
  u.BytesLeft -= length;
  uint32_t source = (u.WritePos - distance) & kRar20WindowMask;
  uint8_t* window = u.Window;
  uint32_t dest = u.WritePos;
  if (distance >= length && source + length <= kRar20WindowSize &&
      dest + length <= kRar20WindowSize) {
    // A distance near the window size puts the source just ahead of the destination; memmove
    // then gives what the forward byte copy gives.
    memmove(window + dest, window + source, length);
    u.WritePos = (dest + length) & kRar20WindowMask;
    return;
  }
  for (uint32_t n = 0; n < length; ++n) {
    window[dest] = window[source];
    dest = (dest + 1) & kRar20WindowMask;
    source = (source + 1) & kRar20WindowMask;
  }
  u.WritePos = dest;
}

void DecodeLzStep(Rar20Unpacker& u) {
  const uint32_t symbol = DecodeSymbol(u, u.MainTable);
  if (symbol < 256) {
    u.Window[u.WritePos] = uint8_t(symbol);
    u.WritePos = (u.WritePos + 1) & kRar20WindowMask;
    --u.BytesLeft;
    return;
  }
  if (symbol >= kFirstNewMatch) {
    const uint32_t i = symbol - kFirstNewMatch;
    uint32_t length = LengthBase[i] + 3 + ReadBits(u, LengthExtraBits[i]);
    const uint32_t d = DecodeSymbol(u, u.DistanceTable);
    const uint32_t distance = DistanceBase[d] + 1 + ReadBits(u, DistanceExtraBits[d]);
    length += (distance >= 0x2000) + (distance >= 0x40000);
    CopyMatch(u, length, distance);
  } else if (symbol == kTableSwitch) {
    ReadCodeLengths(u);
  } else if (symbol == kRepeatLastMatch) {
    CopyMatch(u, u.LastLength, u.LastDistance);
  } else if (symbol < kFirstShortDistance) {
    const uint32_t distance = u.RecentDistances[(u.RecentCount - (symbol - 256)) & 3];
    const uint32_t i = DecodeSymbol(u, u.RepeatLengthTable);
    uint32_t length = LengthBase[i] + 2 + ReadBits(u, LengthExtraBits[i]);
    length += (distance >= 0x101) + (distance >= 0x2000) + (distance >= 0x40000);
    CopyMatch(u, length, distance);
  } else {
    const uint32_t i = symbol - kFirstShortDistance;
    const uint32_t distance = ShortDistanceBase[i] + 1 + ReadBits(u, ShortDistanceExtraBits[i]);
    CopyMatch(u, 2, distance);
  }
}

void DecodeAudioStep(Rar20Unpacker& u) {
  const uint32_t symbol = DecodeSymbol(u, u.AudioTable[u.CurrentChannel]);
  if (symbol == kAudioTableSwitch) {
    ReadCodeLengths(u);
    return;
  }
  u.Window[u.WritePos] = DecodeAudioByte(u.Audio[u.CurrentChannel], u.SharedDelta, symbol);
  u.WritePos = (u.WritePos + 1) & kRar20WindowMask;
  if (++u.CurrentChannel == u.ChannelCount) {
    u.CurrentChannel = 0;
  }
  --u.BytesLeft;
}

// Lets a following solid entry start with the tables sent after this entry's last symbol.
void PeekTableSwitch(Rar20Unpacker& u) {
  if (u.InputEnd < u.InputBytePos + 5) {
    return;
  }
  if (u.AudioMode) {
    if (DecodeSymbol(u, u.AudioTable[u.CurrentChannel]) == kAudioTableSwitch) {
      ReadCodeLengths(u);
    }
  } else if (DecodeSymbol(u, u.MainTable) == kTableSwitch) {
    ReadCodeLengths(u);
  }
}

}  // namespace

void BuildDecodeTable(DecodeTable& table, const uint8_t* lengths, uint32_t count) {
  uint32_t lengthCount[16] = {};
  for (uint32_t i = 0; i < count; ++i) {
    ++lengthCount[lengths[i] & 15];
  }
  lengthCount[0] = 0;
  uint32_t fill[16];
  uint32_t n = 0;
  table.LengthLimit[0] = 0;
  table.FirstIndex[0] = 0;
  fill[0] = 0;
  for (uint32_t length = 1; length < 16; ++length) {
    n = 2 * (n + lengthCount[length]);
    uint32_t limit = n << (15 - length);
    table.LengthLimit[length] = limit > 0xFFFF ? 0xFFFF : limit;
    table.FirstIndex[length] = table.FirstIndex[length - 1] + lengthCount[length - 1];
    fill[length] = table.FirstIndex[length];
  }
  // Slots left unfilled by an incomplete code decode as symbol 0.
  memset(table.Symbols, 0, sizeof(table.Symbols));
  for (uint32_t symbol = 0; symbol < count; ++symbol) {
    const uint32_t length = lengths[symbol] & 15;
    if (length != 0) {
      table.Symbols[fill[length]++] = uint16_t(symbol);
    }
  }
  table.SymbolCount = count;
  // A prefix goes into the shortcut when every code it can start gives the same length (at
  // most kQuickBits) and symbol; lengths and indexes grow with the input bits, so the two
  // ends of the prefix's range decide it.
  const uint32_t rest = 16 - kQuickBits;
  for (uint32_t prefix = 0; prefix < (1u << kQuickBits); ++prefix) {
    uint32_t lowLength = 0;
    uint32_t highLength = 0;
    const uint32_t low = LookUpIndex(table, prefix << rest, lowLength);
    const uint32_t high = LookUpIndex(table, (prefix << rest) | ((1u << rest) - 1), highLength);
    const bool quick = lowLength == highLength && lowLength <= kQuickBits && low == high;
    table.QuickLength[prefix] = quick ? uint8_t(lowLength) : 0;
    table.QuickSymbol[prefix] = quick ? table.Symbols[low] : 0;
  }
}

uint8_t PredictAudioByte(const AudioChannelState& v, int32_t sharedDelta) {
  const int32_t delta2 = v.LastDelta - v.Delta1;
  const int32_t sum = 8 * v.LastValue + v.Weight1 * v.LastDelta + v.Weight2 * delta2 +
                      v.Weight3 * v.Delta2 + v.Weight4 * v.Delta3 + v.Weight5 * sharedDelta;
  return uint8_t(sum >> 3);
}

uint8_t DecodeAudioByte(AudioChannelState& v, int32_t& sharedDelta, uint32_t x) {
  const uint8_t prediction = PredictAudioByte(v, sharedDelta);
  ++v.ByteCount;
  v.Delta4 = v.Delta3;
  v.Delta3 = v.Delta2;
  v.Delta2 = v.LastDelta - v.Delta1;
  v.Delta1 = v.LastDelta;
  const int32_t ch = int32_t(prediction) - int32_t(x);
  const int32_t e = int32_t(int8_t(uint8_t(x))) * 8;
  v.ErrorSum[0] += abs(e);
  v.ErrorSum[1] += abs(e - v.Delta1);
  v.ErrorSum[2] += abs(e + v.Delta1);
  v.ErrorSum[3] += abs(e - v.Delta2);
  v.ErrorSum[4] += abs(e + v.Delta2);
  v.ErrorSum[5] += abs(e - v.Delta3);
  v.ErrorSum[6] += abs(e + v.Delta3);
  v.ErrorSum[7] += abs(e - v.Delta4);
  v.ErrorSum[8] += abs(e + v.Delta4);
  v.ErrorSum[9] += abs(e - sharedDelta);
  v.ErrorSum[10] += abs(e + sharedDelta);
  v.LastDelta = sharedDelta = int32_t(int8_t(uint8_t(ch - v.LastValue)));
  v.LastValue = ch;
  if ((v.ByteCount & 31) == 0) {
    uint32_t best = 0;
    for (uint32_t i = 1; i < 11; ++i) {
      if (v.ErrorSum[i] < v.ErrorSum[best]) {
        best = i;
      }
    }
    memset(v.ErrorSum, 0, sizeof(v.ErrorSum));
    int32_t* weights[5] = {&v.Weight1, &v.Weight2, &v.Weight3, &v.Weight4, &v.Weight5};
    if (best > 0) {
      int32_t& w = *weights[(best - 1) / 2];
      if (best & 1) {
        if (w >= -16) {
          --w;
        }
      } else if (w < 16) {
        ++w;
      }
    }
  }
  return uint8_t(ch);
}

void ResetUnpacker(Rar20Unpacker& u, uint8_t* window) {
  u.Window = window;
  u.CurrentChannel = 0;
  u.SharedDelta = 0;
  memset(u.Audio, 0, sizeof(u.Audio));
  memset(u.RecentDistances, 0, sizeof(u.RecentDistances));
  u.RecentCount = 0;
  u.LastLength = 0;
  u.LastDistance = 0;
  memset(window, 0, kRar20WindowSize);
  memset(u.PreviousLengths, 0, sizeof(u.PreviousLengths));
  u.WritePos = 0;
  u.FlushPos = 0;
  u.AudioMode = false;
  u.ChannelCount = 1;
}

void UnpackEntry(Rar20Unpacker& u, uint8_t* window, const UnpackEntryIo& io) {
  u.Window = window;
  u.Io = &io;
  if (!io.solid) {
    ResetUnpacker(u, window);
  }
  u.InputBytePos = 0;
  u.InputBitPos = 0;
  memset(u.InputBuffer + kInputBufferSize, 0, sizeof(u.InputBuffer) - kInputBufferSize);
  FirstRefill(u);
  if (!io.solid) {
    ReadCodeLengths(u);
  }
  u.BytesLeft = int64_t(io.unpackedSize) - 1;
  while (u.BytesLeft >= 0) {
    u.WritePos &= kRar20WindowMask;
    if (u.InputBytePos > kMainLoopRefill) {
      LaterRefill(u);
    }
    if (InputExhausted(u)) {
      break;
    }
    if (((u.FlushPos - u.WritePos) & kRar20WindowMask) < kFlushMargin &&
        u.FlushPos != u.WritePos) {
      AppendWindow(u, u.FlushPos, u.WritePos);
      u.FlushPos = u.WritePos;
      if (u.BytesLeft < 0) {
        break;
      }
    }
    if (u.AudioMode) {
      DecodeAudioStep(u);
    } else {
      DecodeLzStep(u);
    }
  }
  if (!InputExhausted(u)) {
    PeekTableSwitch(u);
  }
  AppendWindow(u, u.FlushPos, u.WritePos);
  u.FlushPos = u.WritePos;
  u.Io = nullptr;
}
