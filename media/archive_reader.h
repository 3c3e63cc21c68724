// Reader of the media archives (RAR 2.0 layout): finds an entry by name, copies stored entries,
// hands compressed ones to the RAR 2.0 decoder and checks every result against its CRC-32.
// All reads come from the archive's memory; the reader keeps one program-wide state.
#pragma once

#include <stdint.h>

#include "memory_archive.h"

const uint32_t kMaxEntryName = 259;  // longest name, not counting the terminator
const uint32_t kMainHeaderBytes = 13;
const uint32_t kFileHeaderBytes = 32;
const uint8_t kMainBlock = 0x73;
const uint8_t kFileBlock = 0x74;
const uint8_t kSubBlock = 0x77;
const uint16_t kBlockHasData = 0x8000;
const uint16_t kMainSolid = 0x0008;
const uint16_t kEntryEncrypted = 0x0004;
const uint16_t kEntrySolid = 0x0010;
const uint16_t kEntryDirectory = 0x00E0;  // all three window-size bits
const uint8_t kMethodStored = 0x30;

struct ArchiveMainHeader {
  uint16_t HeaderCrc;
  uint8_t BlockType;
  uint16_t Flags;
  uint16_t HeaderSize;
  uint16_t Reserved1;
  uint32_t Reserved2;
};

struct ArchiveFileHeader {
  uint16_t HeaderCrc;
  uint8_t BlockType;
  uint16_t Flags;
  uint16_t HeaderSize;
  uint32_t PackedSize;
  uint32_t UnpackedSize;
  uint8_t HostSystem;
  uint32_t FileCrc;
  uint32_t FileTime;
  uint8_t VersionNeeded;
  uint8_t Method;
  uint16_t NameLength;
  uint32_t Attributes;
};

// Extracts the entry called name (see NamesMatch) into a malloc'ed buffer of exactly its size,
// checked against its CRC-32. Returns 1 and hands the buffer to the caller, who frees it; or
// returns 0 with *data = NULL and *size = 0. password may be NULL (empty).
int ExtractArchiveFile(uint8_t** data, uint32_t* size, const char* name, MemoryArchive* archive,
                       const char* password);

// True when two entry names are equal with "\", "/" and "_" alike and ASCII case ignored.
bool NamesMatch(const char* a, const char* b);

// Reads the marker and main header at the start of the archive and leaves the read position at
// the first block. Returns false for data that is not a RAR 2.0 archive or is cut short.
bool ReadArchiveStart(MemoryArchive& archive, ArchiveMainHeader& mainHeader);

// Parses the block at the read position without moving it: the common fields (and the data
// size) for any block, everything and the name (cut to kMaxEntryName) for a file header.
// nextBlock receives where the following block starts. Returns false when no block is there.
bool PeekBlock(const MemoryArchive& archive, ArchiveFileHeader& header, char name[kMaxEntryName + 1],
               uint32_t& nextBlock);

// Visits every file entry in order, as the tools need: want() picks the entries to extract,
// done() receives each picked entry's result (it owns data, NULL on failure) and returns
// whether to go on. Returns false when the archive cannot be read to its end.
struct ArchiveVisitor {
  bool (*want)(void* context, const ArchiveFileHeader& header, const char* name);
  bool (*done)(void* context, const ArchiveFileHeader& header, const char* name, uint8_t* data,
               uint32_t size, bool ok);
  void* context;
};
bool VisitArchive(MemoryArchive* archive, const char* password, const ArchiveVisitor& visitor);
