// libFuzzer target: the input cut into up to four files, packed by our archiver at the level
// and solidity its first byte picks, must extract by name to exactly those files.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "archive_reader.h"
#include "archive_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2) return 0;
  ArchiveOptions options;
  options.level = bytes[0] % 6;
  options.solid = (bytes[0] & 0x80) != 0;
  const size_t files = 1 + bytes[1] % 4;
  const uint8_t* data = bytes + 2;
  const size_t length = size - 2;
  std::vector<ArchiveInput> entries;
  for (size_t i = 0; i < files; ++i) {
    const size_t from = length * i / files, to = length * (i + 1) / files;
    entries.push_back({"dir\\file" + std::to_string(i), false, std::vector<uint8_t>(data + from, data + to)});
  }
  const std::vector<uint8_t> packed = WriteArchive(entries, options);
  for (const ArchiveInput& entry : entries) {
    MemoryArchive archive = {packed.data(), uint32_t(packed.size()), 0};
    uint8_t* out = nullptr;
    uint32_t outSize = 0;
    if (!ExtractArchiveFile(&out, &outSize, entry.name.c_str(), &archive, nullptr)) abort();
    if (outSize != entry.data.size() || (outSize > 0 && memcmp(out, entry.data.data(), outSize) != 0)) abort();
    free(out);
  }
  return 0;
}
