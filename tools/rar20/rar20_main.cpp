// rar20: lists, tests and extracts RAR 2.0 archives with the program's own reader and decoder,
// and packs files and folders into new archives with our compressor.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive_reader.h"
#include "archive_writer.h"
#include "entry_names.h"

namespace fs = std::filesystem;

namespace {

// Header flag handed on to DecodeEntryName, which is told through it how the stored name bytes are
// to be read.
const uint16_t kUnicodeName = 0x0200;

// Returns 2, so that a wrong command line can be told from a failed operation, which exits with 1.
int Usage() {
  fprintf(stderr,
          "usage: rar20 l ARCHIVE\n"
          "       rar20 t ARCHIVE [-p PASSWORD]\n"
          "       rar20 x ARCHIVE [DIR] [-p PASSWORD]\n"
          "       rar20 a ARCHIVE [--solid] [--store] [-m LEVEL] PATHS...\n");
  return 2;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A failed open leaves the stream in its fail state, so the write does nothing and the test at the
// end reports the open as well.
bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return bool(out);
}

// The archive only points into bytes, so the caller must keep that vector alive and unchanged for
// as long as it uses the archive. Sizes and offsets are 32-bit, hence the upper limit.
bool LoadArchive(const std::string& path, std::vector<uint8_t>& bytes, MemoryArchive& archive) {
  if (!ReadWholeFile(path, bytes) || bytes.size() > 0xFFFFFFFFu) {
    fprintf(stderr, "rar20: cannot read %s\n", path.c_str());
    return false;
  }
  archive = {bytes.data(), uint32_t(bytes.size()), 0};
  return true;
}

// The length comes from the header and is cut to kMaxEntryName, because the name buffer, as List
// declares it, holds no more than that plus one byte.
std::string EntryName(const ArchiveFileHeader& header, const char* name) {
  const uint32_t length = header.NameLength > kMaxEntryName ? kMaxEntryName : header.NameLength;
  return DecodeEntryName(name, length, (header.Flags & kUnicodeName) != 0);
}

// RAR 2.0 marks folders by the window-size bits; older writers only by the attributes of the
// host system (MS-DOS, OS/2 and Windows: 0x10; Unix: the mode's file type).
bool IsDirectory(const ArchiveFileHeader& header) {
  // kEntryDirectory is compared as a whole: an entry with only some of its bits set is not a
  // folder by this test and falls through to the attributes.
  const uint8_t kHostUnix = 3;
  return (header.Flags & kEntryDirectory) == kEntryDirectory ||
         (header.HostSystem < kHostUnix && (header.Attributes & 0x10) != 0) ||
         (header.HostSystem == kHostUnix && (header.Attributes & 0xF000) == 0x4000);
}

// ---- l ----

const char* BlockKind(uint8_t type) {
  switch (type) {
    case 0x73: return "main";
    case 0x74: return "file";
    case 0x75: return "comment";
    case 0x76: return "av";
    case 0x77: return "sub";
    case 0x78: return "recovery";
    case 0x79: return "sign";
    case 0x7B: return "end";
    default: return "block";
  }
}

// Walks the archive block by block through PeekBlock without unpacking anything. The walk ends at
// the first block that PeekBlock does not accept, and the result is still 0, since only an
// unreadable file or a bad start counts as an error.
int List(const std::string& path) {
  std::vector<uint8_t> bytes;
  MemoryArchive archive;
  if (!LoadArchive(path, bytes, archive)) {
    return 1;
  }
  ArchiveMainHeader main;
  if (!ReadArchiveStart(archive, main)) {
    fprintf(stderr, "rar20: %s is not a RAR 2.0 archive\n", path.c_str());
    return 1;
  }
  printf("%-8s %-6s %10s %10s %4s %8s %3s %6s  %s\n", "block", "flags", "packed", "unpacked",
         "host", "crc", "ver", "method", "name");
  printf("%-8s %04x\n", BlockKind(main.BlockType), main.Flags);
  for (;;) {
    ArchiveFileHeader h;
    char name[kMaxEntryName + 1];
    uint32_t next = 0;
    // Remembered so that the raw bytes of the block can be looked at when PeekBlock fails.
    const uint32_t start = archive.offset;
    if (!PeekBlock(archive, h, name, next)) {
      // The 7-byte end block is shorter than a file header; show it too.
      if (archive.size - start >= 7 && bytes[start + 2] == 0x7B) {
        // The flags are put together by hand, low byte first: bytes 01 40 print as 4001.
        printf("%-8s %04x\n", "end", bytes[start + 3] | (bytes[start + 4] << 8));
      }
      break;
    }
    if (h.BlockType == kFileBlock) {
      printf("%-8s %04x %10u %10u %4u %08x %3u %#6x  %s%s\n", IsDirectory(h) ? "dir" : "file",
             h.Flags, h.PackedSize, h.UnpackedSize, h.HostSystem, h.FileCrc, h.VersionNeeded,
             h.Method, EntryName(h, name).c_str(), (h.Flags & kEntryEncrypted) ? " (encrypted)" : "");
    } else {
      // PackedSize counts only when the block is flagged as having data; otherwise 0 is shown.
      printf("%-8s %04x %10u\n", BlockKind(h.BlockType), h.Flags,
             (h.Flags & kBlockHasData) ? h.PackedSize : 0);
    }
    archive.offset = next;
  }
  return 0;
}

// ---- t and x ----

struct Extraction {
  // Word printed in front of each result line, "test" or "extract".
  const char* verb;
  fs::path target;  // empty when only testing
  // Entries that were damaged, refused or not written; a non-zero count makes the program exit
  // with 1.
  int failures;
};

bool WantAll(void*, const ArchiveFileHeader&, const char*) { return true; }

// Called by VisitArchive for an entry, with job as its context. It writes the data when there is a
// target and the entry decoded correctly, prints one result line and counts failures. It owns data
// and frees it at the end, so no path may return earlier. Returning true even after a failure lets
// the remaining entries be handled.
bool Deliver(void* context, const ArchiveFileHeader& header, const char* storedName,
             uint8_t* data, uint32_t size, bool ok) {
  Extraction& job = *static_cast<Extraction*>(context);
  const std::string name = EntryName(header, storedName);
  bool success = ok;
  const char* note = ok ? "OK" : "FAILED (CRC or data)";
  if (ok && !job.target.empty()) {
    // An empty result means that the name has no acceptable place below the target: nothing is
    // written and the entry counts as failed.
    const std::string relative = SafeRelativePath(name);
    std::error_code error;
    if (relative.empty()) {
      success = false;
      note = "REFUSED (outside the target folder)";
    } else if (IsDirectory(header)) {
      fs::create_directories(job.target / relative, error);
    } else {
      const fs::path file = job.target / relative;
      // The error is not looked at here, because without the parent folder the write that follows
      // fails and is reported.
      fs::create_directories(file.parent_path(), error);
      if (!WriteWholeFile(file.string(), data, size)) {
        success = false;
        note = "FAILED (cannot write)";
      }
    }
  }
  printf("%s %-40s %s\n", job.verb, name.c_str(), note);
  job.failures += success ? 0 : 1;
  free(data);
  return true;
}

// An empty target selects testing, which follows the same path as extraction but writes nothing.
// Returns 1 if the archive cannot be walked to its end or if at least one entry failed.
int TestOrExtract(const std::string& path, const char* password, const fs::path& target) {
  std::vector<uint8_t> bytes;
  MemoryArchive archive;
  if (!LoadArchive(path, bytes, archive)) {
    return 1;
  }
  Extraction job = {target.empty() ? "test" : "extract", target, 0};
  // The visitor keeps a pointer to job, which therefore has to outlive the VisitArchive call.
  const ArchiveVisitor visitor = {WantAll, Deliver, &job};
  if (!VisitArchive(&archive, password, visitor)) {
    fprintf(stderr, "rar20: %s: damaged or not a RAR 2.0 archive\n", path.c_str());
    return 1;
  }
  if (job.failures > 0) {
    fprintf(stderr, "rar20: %d entries failed\n", job.failures);
    return 1;
  }
  return 0;
}

// ---- a ----

bool Collect(const fs::path& path, std::vector<ArchiveInput>& entries) {
  // Collect adds a file, or a folder followed by everything below it, by calling itself for each
  // child. One refused or unreadable path makes the whole call return false, and Add then writes
  // no archive at all.
  const std::string name = ArchiveNameForPath(path.generic_string());
  if (name.empty()) {
    fprintf(stderr, "rar20: refusing path %s\n", path.string().c_str());
    return false;
  }
  if (name.size() > kMaxEntryName) {
    fprintf(stderr, "rar20: name too long: %s\n", name.c_str());
    return false;
  }
  std::error_code error;
  // A path that does not exist is not a directory either, so it goes on to the file branch and is
  // reported there as unreadable.
  if (fs::is_directory(path, error)) {
    entries.push_back({name, true, {}});
    for (const fs::directory_entry& child : fs::directory_iterator(path, error)) {
      if (!Collect(child.path(), entries)) {
        return false;
      }
    }
    // If the folder could not be opened, the loop ran zero times and the error is still set.
    return !error;
  }
  ArchiveInput file = {name, false, {}};
  if (!ReadWholeFile(path.string(), file.data) || file.data.size() > 0xFFFFFFFFu) {
    fprintf(stderr, "rar20: cannot read %s\n", path.string().c_str());
    return false;
  }
  entries.push_back(std::move(file));
  return true;
}

// Options and paths may be mixed in any order: paths are collected at once, but the options are
// used only after the loop and so apply to the whole archive.
int Add(const std::string& archivePath, int argc, char** argv, int first) {
  ArchiveOptions options;
  std::vector<ArchiveInput> entries;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--solid") {
      options.solid = true;
    } else if (arg == "--store") {
      options.level = 0;
    } else if (arg == "-m" && i + 1 < argc) {
      // The number is clamped, so "-m 9" means 5, and text that is not a number gives 0.
      options.level = std::clamp(atoi(argv[++i]), 0, 5);
    } else if (arg.rfind("-m", 0) == 0 && arg.size() == 3 && arg[2] >= '0' && arg[2] <= '5') {
      options.level = arg[2] - '0';
    } else if (!Collect(arg, entries)) {
      return 1;
    }
  }
  if (entries.empty()) {
    return Usage();
  }
  // Sorted so that the same inputs always give the same archive; entries without data (folders,
  // empty files) first, which keeps the packed files of a solid archive next to each other:
  // some readers lose the solid chain at an entry without data.
  auto hasData = [](const ArchiveInput& e) { return !e.directory && !e.data.empty(); };
  std::stable_sort(entries.begin(), entries.end(), [&](const ArchiveInput& a, const ArchiveInput& b) {
    return hasData(a) != hasData(b) ? !hasData(a) : a.name < b.name;
  });
  // Removes neighbours with equal names, which the sort has brought together within each group.
  // Because the sort is stable, the path given first is the one that stays.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const ArchiveInput& a, const ArchiveInput& b) { return a.name == b.name; }),
                entries.end());
  const std::vector<uint8_t> archive = WriteArchive(entries, options);
  // The archive is written under a temporary name and renamed when complete, so a failed write
  // leaves an existing archive as it was.
  const std::string temporary = archivePath + ".tmp";
  if (!WriteWholeFile(temporary, archive.data(), archive.size()) ||
      rename(temporary.c_str(), archivePath.c_str()) != 0) {
    fprintf(stderr, "rar20: cannot write %s\n", archivePath.c_str());
    remove(temporary.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// Add parses its own arguments; the other commands share the loop below, which accepts the
// password as "-p WORD" or "-pWORD" and one plain argument, the target folder, for x only.
int main(int argc, char** argv) {
  if (argc < 3) {
    return Usage();
  }
  const std::string command = argv[1];
  const std::string archive = argv[2];
  if (command == "a") {
    return Add(archive, argc, argv, 3);
  }
  // Stays null when no password was given.
  const char* password = nullptr;
  fs::path target;
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "-p") == 0 && i + 1 < argc) {
      password = argv[++i];
    } else if (strncmp(argv[i], "-p", 2) == 0 && argv[i][2] != '\0') {
      password = argv[i] + 2;
    } else if (command == "x" && target.empty()) {
      target = argv[i];
    } else {
      return Usage();
    }
  }
  if (command == "l") {
    return List(archive);
  }
  if (command == "t") {
    // The empty path is what tells TestOrExtract only to test.
    return TestOrExtract(archive, password, {});
  }
  if (command == "x") {
    // Without a folder, extraction goes to the current directory; an empty target here would turn
    // it into a test.
    return TestOrExtract(archive, password, target.empty() ? fs::path(".") : target);
  }
  return Usage();
}
