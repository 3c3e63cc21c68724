// libFuzzer target: any bytes as a media archive. Extraction by name (with and without a
// password) and a visit that decodes every entry must never read or write out of bounds,
// leak, or hang.
#include <stdlib.h>

#include <initializer_list>

#include "archive_reader.h"

namespace {

bool WantEvery(void*, const ArchiveFileHeader&, const char*) { return true; }

bool Release(void*, const ArchiveFileHeader&, const char*, uint8_t* data, uint32_t, bool) {
  free(data);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size > 0xFFFFFFFFu) {
    return 0;
  }
  MemoryArchive archive = {bytes, uint32_t(size), 0};
  uint8_t* data = nullptr;
  uint32_t length = 0;
  for (const char* password : {static_cast<const char*>(nullptr), "password"}) {
    if (ExtractArchiveFile(&data, &length, "Data\\Land.eld", &archive, password)) {
      free(data);
    }
  }
  const ArchiveVisitor visitor = {WantEvery, Release, nullptr};
  VisitArchive(&archive, "password", visitor);
  return 0;
}
