// Media archive reader: block scan, entry search by name, stored copy, packed-data input for
// the decoder (with the RAR 2.0 cipher), CRC-32 check.
#include "archive_reader.h"

#include <stdlib.h>
#include <string.h>

#include "crc32.h"
#include "rar20_cipher.h"
#include "rar20_unpack.h"

namespace {

// ---- Types ----

const uint8_t kRarMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
const uint8_t kUniqueMarker[7] = {0x55, 0x6E, 0x69, 0x71, 0x75, 0x45, 0x21};
const uint32_t kMinBlockHeader = 7;
const uint8_t kOldestVersion = 13;
const uint8_t kNewestVersion = 20;
const uint8_t kCipherVersion = 20;
const uint32_t kCipherBlock = 16;
// The most one packed bit can produce (a repeat of the longest match), with room for the
// tables: an entry claiming more than this per packed byte cannot decode to its size.
const uint64_t kMaxBytesPerPackedByte = 8 * 260;
const uint64_t kMaxExpansionSlack = 1024;

enum class ScanResult { Entry, End, Damaged };

// ---- State ----

// The reader's program-wide state, kept between the steps of one extraction.
struct ArchiveReaderState {
  MemoryArchive* Archive;
  char Password[kMaxEntryName + 1];
  ArchiveMainHeader MainHeader;
  ArchiveFileHeader Header;
  ArchiveFileHeader SavedHeader;
  uint32_t BlockStart;
  uint32_t NextBlockStart;
  char EntryName[kMaxEntryName + 1];
  uint8_t* Output;
  uint32_t Written;
  bool Found;
  uint8_t* Window;
  uint32_t PackedLeft;
  uint32_t UnpackedLeft;
  bool Encrypted;
  Rar20Cipher Cipher;
  Rar20Unpacker Unpacker;
};

ArchiveReaderState TheArchiveReader;

// ---- Functions ----

uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void ParseFileHeader(const uint8_t* p, ArchiveFileHeader& h) {
  h.HeaderCrc = Load16(p);
  h.BlockType = p[2];
  h.Flags = Load16(p + 3);
  h.HeaderSize = Load16(p + 5);
  h.PackedSize = Load32(p + 7);
  h.UnpackedSize = Load32(p + 11);
  h.HostSystem = p[15];
  h.FileCrc = Load32(p + 16);
  h.FileTime = Load32(p + 20);
  h.VersionNeeded = p[24];
  h.Method = p[25];
  h.NameLength = Load16(p + 26);
  h.Attributes = Load32(p + 28);
}

// Finds the next file header from the read position, skipping other blocks (sub-blocks
// included: they belong to the entry before them and leave the entries after them readable).
// On return the read position is just past the header's name.
ScanResult ReadNextFileHeader(ArchiveReaderState& r) {
  r.SavedHeader = r.Header;
  MemoryArchive& archive = *r.Archive;
  for (;;) {
    const uint32_t blockStart = archive.offset;
    uint32_t next = 0;
    if (!PeekBlock(archive, r.Header, r.EntryName, next)) {
      r.Header = r.SavedHeader;
      archive.offset = blockStart;
      const bool cleanEnd = archive.offset > archive.size || archive.size - archive.offset < kFileHeaderBytes;
      return cleanEnd ? ScanResult::End : ScanResult::Damaged;
    }
    r.BlockStart = blockStart;
    r.NextBlockStart = next;
    if (r.Header.BlockType == kFileBlock) {
      const uint32_t nameBytes = r.Header.NameLength > kMaxEntryName ? kMaxEntryName : r.Header.NameLength;
      archive.offset = blockStart + kFileHeaderBytes + nameBytes;
      return ScanResult::Entry;
    }
    archive.offset = next;
  }
}

uint32_t ReadPackedData(ArchiveReaderState& r, uint8_t* buffer, uint32_t count) {
  MemoryArchive& archive = *r.Archive;
  if (count > r.PackedLeft) {
    count = r.PackedLeft;
  }
  // A packed size that runs past the resource delivers what the resource still holds.
  const uint32_t available = archive.offset < archive.size ? archive.size - archive.offset : 0;
  if (count > available) {
    count = available;
  }
  const uint32_t read = ReadArchiveBytes(archive, buffer, count);
  r.PackedLeft -= read;
  if (r.Encrypted) {
    for (uint32_t i = 0; i + kCipherBlock <= read; i += kCipherBlock) {
      DecryptRar20Block(r.Cipher, buffer + i);
    }
  }
  return read;
}

uint32_t ReadPackedForDecoder(void* context, uint8_t* buffer, uint32_t count) {
  return ReadPackedData(*static_cast<ArchiveReaderState*>(context), buffer, count);
}

// Copies a stored entry; an enciphered one ends in a whole cipher block of which only the
// first bytes belong to the file.
uint32_t CopyStoredEntry(ArchiveReaderState& r) {
  const uint32_t wanted = r.Header.UnpackedSize < r.Header.PackedSize ? r.Header.UnpackedSize
                                                                        : r.Header.PackedSize;
  const uint32_t whole = r.Encrypted ? wanted & ~(kCipherBlock - 1) : wanted;
  uint32_t copied = ReadPackedData(r, r.Output, whole);
  if (copied == whole && wanted > whole) {
    uint8_t block[kCipherBlock];
    if (ReadPackedData(r, block, kCipherBlock) == kCipherBlock) {
      memcpy(r.Output + whole, block, wanted - whole);
      copied = wanted;
    }
  }
  return copied;
}

// Decodes or copies the current entry; true when it is the one sought and its bytes check out.
bool ProcessEntry(ArchiveReaderState& r) {
  const ArchiveFileHeader& h = r.Header;
  r.Encrypted = r.Password[0] != '\0' && (h.Flags & kEntryEncrypted) != 0 &&
                h.VersionNeeded == kCipherVersion;
  if (r.Encrypted) {
    SetRar20Key(r.Cipher, r.Password);
  }
  r.PackedLeft = h.PackedSize;
  r.UnpackedLeft = h.UnpackedSize;
  r.Written = 0;
  if (h.Method == kMethodStored) {
    if (r.Found) {
      r.Written = CopyStoredEntry(r);
    }
  } else {
    UnpackEntryIo io;
    io.readPacked = ReadPackedForDecoder;
    io.context = &r;
    io.output = r.Found ? r.Output : nullptr;
    io.written = &r.Written;
    io.unpackedSize = h.UnpackedSize;
    io.solid = (h.Flags & kEntrySolid) != 0;
    UnpackEntry(r.Unpacker, r.Window, io);
  }
  return r.Found && r.Written == h.UnpackedSize && ComputeCrc32(r.Output, h.UnpackedSize) == h.FileCrc;
}

bool Search(ArchiveReaderState& r, const ArchiveVisitor& visitor) {
  MemoryArchive& archive = *r.Archive;
  archive.offset = 0;
  if (!ReadArchiveStart(archive, r.MainHeader)) {
    return false;
  }
  r.Window = static_cast<uint8_t*>(malloc(kRar20WindowSize));
  if (r.Window == nullptr) {
    return false;
  }
  // A solid-flagged first entry then continues from a clean state, never from stale memory.
  memset(&r.Unpacker, 0, sizeof(r.Unpacker));
  ResetUnpacker(r.Unpacker, r.Window);
  const bool solidArchive = (r.MainHeader.Flags & kMainSolid) != 0;
  for (;;) {
    const ScanResult scan = ReadNextFileHeader(r);
    if (scan != ScanResult::Entry) {
      return scan == ScanResult::End;
    }
    const ArchiveFileHeader& h = r.Header;
    const bool wellFormed = h.NameLength <= kMaxEntryName &&
                            uint32_t(h.HeaderSize) >= kFileHeaderBytes + h.NameLength;
    const bool picked = visitor.want(visitor.context, h, r.EntryName);
    // Sizes no packed data could produce are refused before the buffer is allocated, so a
    // damaged header cannot ask for gigabytes.
    const uint64_t dataStart = uint64_t(r.BlockStart) + h.HeaderSize;
    const uint64_t present = dataStart < archive.size ? archive.size - dataStart : 0;
    const uint64_t packed = h.PackedSize < present ? h.PackedSize : present;
    const uint64_t producible =
        h.Method == kMethodStored ? packed : packed * kMaxBytesPerPackedByte + kMaxExpansionSlack;
    // What happens to the solid chain must not depend on which entries are picked: a checker
    // visiting every entry then reports good exactly those a lookup by name can extract.
    r.Found = picked && h.UnpackedSize <= producible;
    r.Output = nullptr;
    if (r.Found) {
      // One byte at least, so that an empty entry still gets a buffer to hand over.
      r.Output = static_cast<uint8_t*>(malloc(h.UnpackedSize > 0 ? h.UnpackedSize : 1));
      if (r.Output == nullptr) {
        return false;
      }
    }
    bool ok = false;
    bool chainEnds = false;
    if ((solidArchive || r.Found) && wellFormed) {
      if (h.VersionNeeded < kOldestVersion || h.VersionNeeded > kNewestVersion) {
        chainEnds = solidArchive;  // the chain cannot go on past an entry it cannot decode
      } else {
        archive.offset = r.BlockStart + h.HeaderSize;
        ok = ProcessEntry(r);
      }
    }
    archive.offset = r.NextBlockStart;
    if (picked) {
      uint8_t* data = r.Output;
      r.Output = nullptr;
      if (!ok) {
        free(data);
        data = nullptr;
      }
      if (!visitor.done(visitor.context, h, r.EntryName, data, ok ? h.UnpackedSize : 0, ok)) {
        return true;
      }
    }
    if (chainEnds) {
      return false;
    }
  }
}

bool RunVisit(MemoryArchive* archive, const char* password, const ArchiveVisitor& visitor) {
  ArchiveReaderState& r = TheArchiveReader;
  r.Archive = archive;
  if (password != nullptr) {
    strncpy(r.Password, password, kMaxEntryName);
    r.Password[kMaxEntryName] = '\0';
  }
  r.Window = nullptr;
  const bool result = archive != nullptr && Search(r, visitor);
  // A later call without a password must not inherit this one.
  memset(r.Password, 0, sizeof(r.Password));
  free(r.Window);
  r.Window = nullptr;
  free(r.Output);
  r.Output = nullptr;
  return result;
}

// ExtractArchiveFile's search: the first entry whose name matches, and stop there.
struct NamedSearch {
  const char* name;
  uint8_t* data;
  uint32_t size;
  bool ok;
};

bool WantNamed(void* context, const ArchiveFileHeader& header, const char* name) {
  // A longer stored name was cut when read and must not match a name it only starts with.
  return header.NameLength <= kMaxEntryName &&
         NamesMatch(static_cast<NamedSearch*>(context)->name, name);
}

bool KeepNamed(void* context, const ArchiveFileHeader&, const char*, uint8_t* data,
               uint32_t size, bool ok) {
  NamedSearch& search = *static_cast<NamedSearch*>(context);
  search.data = data;
  search.size = size;
  search.ok = ok;
  return false;
}

void NormaliseName(const char* in, char* out, size_t capacity) {
  size_t i = 0;
  for (; i + 1 < capacity && in[i] != '\0'; ++i) {
    char c = in[i];
    if (c == '\\' || c == '/') {
      c = '_';
    } else if (c >= 'a' && c <= 'z') {
      c = char(c - 'a' + 'A');
    }
    out[i] = c;
  }
  out[i] = '\0';
}

}  // namespace

bool NamesMatch(const char* a, const char* b) {
  const size_t kCapacity = 513;
  char left[kCapacity];
  char right[kCapacity];
  NormaliseName(a, left, kCapacity);
  NormaliseName(b, right, kCapacity);
  return strcmp(left, right) == 0;
}

bool ReadArchiveStart(MemoryArchive& archive, ArchiveMainHeader& h) {
  uint8_t marker[7];
  if (ReadArchiveBytes(archive, marker, sizeof(marker)) != sizeof(marker)) {
    return false;
  }
  // Anything else (such as the older format's 4-byte marker) has no main header to trust.
  if (memcmp(marker, kRarMarker, 7) != 0 && memcmp(marker, kUniqueMarker, 7) != 0) {
    return false;
  }
  uint8_t p[kMainHeaderBytes];
  if (ReadArchiveBytes(archive, p, sizeof(p)) != sizeof(p)) {
    return false;
  }
  h.HeaderCrc = Load16(p);
  h.BlockType = p[2];
  h.Flags = Load16(p + 3);
  h.HeaderSize = Load16(p + 5);
  h.Reserved1 = Load16(p + 7);
  h.Reserved2 = Load32(p + 9);
  if (h.HeaderSize < kMainHeaderBytes || h.HeaderSize - kMainHeaderBytes > archive.size - archive.offset) {
    return false;
  }
  archive.offset += h.HeaderSize - kMainHeaderBytes;
  return true;
}

bool PeekBlock(const MemoryArchive& archive, ArchiveFileHeader& header, char name[kMaxEntryName + 1],
               uint32_t& nextBlock) {
  MemoryArchive view = archive;
  const uint32_t blockStart = view.offset;
  uint8_t fixed[kFileHeaderBytes];
  if (ReadArchiveBytes(view, fixed, sizeof(fixed)) != sizeof(fixed)) {
    return false;
  }
  ArchiveFileHeader h;
  ParseFileHeader(fixed, h);
  if (h.HeaderSize < kMinBlockHeader) {
    return false;
  }
  uint64_t next = uint64_t(blockStart) + h.HeaderSize;
  if (h.Flags & kBlockHasData) {
    next += h.PackedSize;
  }
  nextBlock = next > archive.size ? archive.size : uint32_t(next);
  header = h;
  name[0] = '\0';
  if (h.BlockType == kFileBlock) {
    const uint32_t nameBytes = h.NameLength > kMaxEntryName ? kMaxEntryName : h.NameLength;
    if (nameBytes > 0 && ReadArchiveBytes(view, name, nameBytes) != nameBytes) {
      return false;
    }
    name[nameBytes] = '\0';
  }
  return true;
}

int ExtractArchiveFile(uint8_t** data, uint32_t* size, const char* name, MemoryArchive* archive,
                       const char* password) {
  NamedSearch search = {name, nullptr, 0, false};
  const bool nameFits = name != nullptr && strnlen(name, kMaxEntryName + 1) <= kMaxEntryName;
  const ArchiveVisitor visitor = {WantNamed, KeepNamed, &search};
  const bool found = nameFits && RunVisit(archive, password, visitor) && search.ok;
  *data = found ? search.data : nullptr;
  *size = found ? search.size : 0;
  return found ? 1 : 0;
}

bool VisitArchive(MemoryArchive* archive, const char* password, const ArchiveVisitor& visitor) {
  return RunVisit(archive, password, visitor);
}
