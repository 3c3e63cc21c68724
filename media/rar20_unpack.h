// Decoder of the RAR 2.0 compression (entries with version needed 20): LZ77 over a 1 MB window
// with canonical Huffman codes, and the audio mode that codes the errors of an adaptive
// per-channel predictor. The reader hands it one entry at a time; solid entries continue.
#pragma once

#include <stdint.h>

const uint32_t kRar20WindowSize = 0x100000;
const uint32_t kRar20WindowMask = kRar20WindowSize - 1;
const uint32_t kMainSymbols = 298;
const uint32_t kDistanceSymbols = 48;
const uint32_t kRepeatLengthSymbols = 28;
const uint32_t kLengthCodeSymbols = 19;
const uint32_t kAudioSymbols = 257;
const uint32_t kMaxAudioChannels = 4;
const uint32_t kLzTableSize = kMainSymbols + kDistanceSymbols + kRepeatLengthSymbols;
const uint32_t kAllTablesSize = kAudioSymbols * kMaxAudioChannels;
// Main symbols with a meaning of their own (literals are 0..255, new matches 270..297).
const uint32_t kRepeatLastMatch = 256;
const uint32_t kFirstRecentDistance = 257;
const uint32_t kFirstShortDistance = 261;
const uint32_t kTableSwitch = 269;
const uint32_t kFirstNewMatch = 270;
const uint32_t kAudioTableSwitch = 256;

// Constant tables of the format, shared with the compressor.
extern const uint8_t LengthBase[28];
extern const uint8_t LengthExtraBits[28];
extern const uint32_t DistanceBase[48];
extern const uint8_t DistanceExtraBits[48];
extern const uint8_t ShortDistanceBase[8];
extern const uint8_t ShortDistanceExtraBits[8];

const uint32_t kQuickBits = 10;

// One canonical Huffman decoder.
struct DecodeTable {
  uint32_t SymbolCount;
  uint32_t LengthLimit[16];  // left-aligned 16-bit limit of all codes of length <= L
  uint32_t FirstIndex[16];   // index in Symbols of the first symbol of length L
  uint16_t Symbols[kMainSymbols];
  // Shortcut for codes of up to kQuickBits bits, indexed by the next kQuickBits input bits:
  // the code length (0 = look the code up the long way) and the symbol.
  uint8_t QuickLength[1 << kQuickBits];
  uint16_t QuickSymbol[1 << kQuickBits];
};

struct AudioChannelState {
  int32_t Weight1, Weight2, Weight3, Weight4, Weight5;
  int32_t Delta1, Delta2, Delta3, Delta4;
  int32_t LastDelta;
  uint32_t ErrorSum[11];
  uint32_t ByteCount;
  int32_t LastValue;
};

// How the decoder reaches the entry it decodes: packed bytes come only through readPacked
// (limited to the entry and deciphered by the reader); output goes to output, which is null
// unless the entry is the one sought, appended at *written.
struct UnpackEntryIo {
  uint32_t (*readPacked)(void* context, uint8_t* buffer, uint32_t count);
  void* context;
  uint8_t* output;
  uint32_t* written;
  uint32_t unpackedSize;
  bool solid;
};

const uint32_t kInputBufferSize = 8192;

struct Rar20Unpacker {
  uint8_t* Window;
  uint32_t WritePos;
  uint32_t FlushPos;
  uint8_t InputBuffer[kInputBufferSize + 8];  // a few zero bytes past the end for the peek
  uint32_t InputBytePos;
  uint32_t InputBitPos;
  uint32_t InputEnd;
  int64_t BytesLeft;
  uint32_t RecentDistances[4];
  uint32_t RecentCount;
  uint32_t LastDistance;
  uint32_t LastLength;
  uint8_t PreviousLengths[kAllTablesSize];
  bool AudioMode;
  uint32_t ChannelCount;
  uint32_t CurrentChannel;
  int32_t SharedDelta;
  AudioChannelState Audio[kMaxAudioChannels];
  DecodeTable MainTable;
  DecodeTable DistanceTable;
  DecodeTable RepeatLengthTable;
  DecodeTable LengthCodeTable;
  DecodeTable AudioTable[kMaxAudioChannels];
  const UnpackEntryIo* Io;
};

// Builds a decoder from count code lengths (0..15, 0 = the symbol does not occur).
void BuildDecodeTable(DecodeTable& table, const uint8_t* lengths, uint32_t count);

// Clears the decoder state that a non-solid entry starts from (window included).
void ResetUnpacker(Rar20Unpacker& unpacker, uint8_t* window);

// Decodes one entry into io.output (when set). Success is judged by the caller's CRC check.
void UnpackEntry(Rar20Unpacker& unpacker, uint8_t* window, const UnpackEntryIo& io);

// The byte the audio predictor expects next on a channel; the coded symbol is its difference
// from the real byte (prediction - byte, modulo 256).
uint8_t PredictAudioByte(const AudioChannelState& state, int32_t sharedDelta);

// One step of the audio predictor: turns the coded symbol x into the channel's next byte and
// adapts the channel's state. The compressor runs the same step to stay in line.
uint8_t DecodeAudioByte(AudioChannelState& state, int32_t& sharedDelta, uint32_t x);
