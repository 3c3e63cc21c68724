// libFuzzer target: any bytes as a media archive. Extraction by name and a visit that decodes
// every entry, each with and without a password, must never read or write out of bounds, leak
// or hang; and every entry the visit reports good must extract by its name to the same bytes,
// so that the archive checker and the program agree.
#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "archive_reader.h"

namespace {

struct CheckedEntry {
  std::string name;
  std::vector<uint8_t> data;
  bool shadowed;  // an earlier entry has a matching name, so a lookup finds that one
};

struct Visit {
  std::vector<CheckedEntry> good;
  std::vector<std::string> seen;
};

bool WantEvery(void*, const ArchiveFileHeader&, const char*) { return true; }

bool Keep(void* context, const ArchiveFileHeader& header, const char* name, uint8_t* data, uint32_t size,
          bool ok) {
  Visit& visit = *static_cast<Visit*>(context);
  bool shadowed = header.NameLength > kMaxEntryName;
  for (const std::string& earlier : visit.seen) shadowed = shadowed || NamesMatch(earlier.c_str(), name);
  visit.seen.push_back(name);
  if (ok && visit.good.size() < 8) visit.good.push_back({name, std::vector<uint8_t>(data, data + size), shadowed});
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
  // With the password, every enciphered entry goes through the cipher.
  for (const char* password : {static_cast<const char*>(nullptr), "password"}) {
    Visit visit;
    const ArchiveVisitor visitor = {WantEvery, Keep, &visit};
    VisitArchive(&archive, password, visitor);
    for (const CheckedEntry& entry : visit.good) {
      if (entry.shadowed) continue;
      if (!ExtractArchiveFile(&data, &length, entry.name.c_str(), &archive, password)) abort();
      if (length != entry.data.size() || (length > 0 && memcmp(data, entry.data.data(), length) != 0)) abort();
      free(data);
    }
  }
  return 0;
}
