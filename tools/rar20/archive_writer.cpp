// Archive layout of the writer; the compressor supplies the packed data of each entry.
#include "archive_writer.h"

#include "archive_reader.h"
#include "crc32.h"
#include "rar20_pack.h"

namespace {

const uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
const uint16_t kWindow1Mb = 4 << 5;         // dictionary-size bits of a 1 MB window
const uint32_t kFixedTime = 0x5C210000;     // 2026-01-01 00:00:00 in MS-DOS form: output is reproducible
const uint8_t kHostWindows = 2;
const uint8_t kVersion20 = 20;
const uint32_t kAttributeDirectory = 0x10;
const uint32_t kAttributeArchive = 0x20;
const uint8_t kEndBlock = 0x7B;
const uint16_t kSkipIfUnknown = 0x4000;

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The header CRC is the low half of the CRC-32 of the header after its CRC field.
void SealHeader(std::vector<uint8_t>& out, size_t start) {
  const uint32_t crc = ComputeCrc32(out.data() + start + 2, uint32_t(out.size() - start - 2));
  out[start] = uint8_t(crc);
  out[start + 1] = uint8_t(crc >> 8);
}

void WriteFileHeader(std::vector<uint8_t>& out, const ArchiveInput& entry, uint16_t flags,
                     uint32_t packedSize, uint8_t method, uint32_t crc) {
  const size_t start = out.size();
  Put16(out, 0);
  out.push_back(kFileBlock);
  Put16(out, flags | kBlockHasData);
  Put16(out, uint32_t(kFileHeaderBytes + entry.name.size()));
  Put32(out, packedSize);
  Put32(out, uint32_t(entry.data.size()));
  out.push_back(kHostWindows);
  Put32(out, crc);
  Put32(out, kFixedTime);
  out.push_back(kVersion20);
  out.push_back(method);
  Put16(out, uint32_t(entry.name.size()));
  Put32(out, entry.directory ? kAttributeDirectory : kAttributeArchive);
  out.insert(out.end(), entry.name.begin(), entry.name.end());
  SealHeader(out, start);
}

}  // namespace

std::vector<uint8_t> WriteArchive(const std::vector<ArchiveInput>& entries, const ArchiveOptions& options) {
  std::vector<uint8_t> out(kMarker, kMarker + sizeof(kMarker));
  Put16(out, 0);
  out.push_back(kMainBlock);
  Put16(out, options.solid ? kMainSolid : 0);
  Put16(out, kMainHeaderBytes);
  Put16(out, 0);
  Put32(out, 0);
  SealHeader(out, sizeof(kMarker));

  // Pack first: in a solid archive an entry is complete only once the next one is packed.
  Rar20Packer packer(options.level);
  std::vector<PackedEntry> packed;
  std::vector<bool> isPacked(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    const ArchiveInput& entry = entries[i];
    // Empty files are stored: there is nothing a decoder could gain from tables.
    if (entry.directory || options.level == 0 || entry.data.empty()) {
      continue;
    }
    packer.AddEntry(entry.data.data(), uint32_t(entry.data.size()), options.solid);
    if (!options.solid) {
      packer.Finish();
    }
    isPacked[i] = true;
  }
  packer.Finish();
  packed = packer.TakeCompleted();

  size_t next = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ArchiveInput& entry = entries[i];
    if (entry.directory) {
      WriteFileHeader(out, entry, kEntryDirectory, 0, kMethodStored, 0);
      continue;
    }
    const uint32_t size = uint32_t(entry.data.size());
    const uint32_t crc = ComputeCrc32(entry.data.data(), size);
    if (isPacked[i]) {
      const PackedEntry& p = packed[next++];
      // In a solid archive every entry feeds the next one's window, so it stays packed.
      if (options.solid || p.bytes.size() < size) {
        const uint16_t flags = kWindow1Mb | (p.solid ? kEntrySolid : 0);
        WriteFileHeader(out, entry, flags, uint32_t(p.bytes.size()), uint8_t(kMethodStored + options.level), crc);
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
        continue;
      }
    }
    WriteFileHeader(out, entry, kWindow1Mb, size, kMethodStored, crc);
    out.insert(out.end(), entry.data.begin(), entry.data.end());
  }

  const size_t end = out.size();
  Put16(out, 0);
  out.push_back(kEndBlock);
  Put16(out, kSkipIfUnknown);
  Put16(out, 7);
  SealHeader(out, end);
  return out;
}
