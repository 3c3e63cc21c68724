// Archive benchmarks: decode throughput of our decoder against Debian's unar on the same
// archive, our packed size against gzip -9 on a mixed corpus (text, executables, JPEG, TGA,
// 16-bit PCM WAVE), against RAR 2.x on the shared real archives' contents, and packing speed.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive_reader.h"
#include "archive_writer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Builds a corpus of named byte buffers from files on disk and two synthesised media files, packs
// it in memory and prints sizes and speeds. Packed sizes are read back from the finished archive
// by walking its blocks, and they come out in entry order, so main matches them to the corpus by
// index. Decoding is timed on bytes in memory for our side and on a file for unar, so the archive
// must be on disk before the two are compared. Temporary files live in one scratch directory that
// main creates first and removes last.
struct File {
  std::string name;
  std::vector<uint8_t> data;
};

// A file that can't be opened gives an empty vector rather than an error, because the iterator
// over a failed stream is at its end at once. main relies on this to drop absent corpus files.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& data) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A WAVE file of 16-bit stereo PCM: a few seconds of a soft chord over wind-like noise.
std::vector<uint8_t> Wave(uint32_t frames) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own first 8 bytes: 36 remaining header bytes plus 4 per frame
  // (two channels of 2 bytes). The 88200 frames main asks for give 352836.
  Put32(out, 36 + frames * 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  // The format fields must agree with each other: PCM, 2 channels, 22050 frames per second, 88200
  // bytes per second, 4 bytes per frame, 16 bits per sample.
  Put16(out, 1);
  Put16(out, 2);
  Put32(out, 22050);
  Put32(out, 22050 * 4);
  Put16(out, 4);
  Put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, frames * 4);
  uint32_t seed = 1;
  double wind = 0;
  for (uint32_t t = 0; t < frames; ++t) {
    // A congruential generator that wraps modulo 2^32. The fixed seed gives the same noise on each
    // run, so packed sizes can be compared between runs.
    seed = seed * 1664525u + 1013904223u;
    // Leaky sum of noise: each step keeps 97% of the old value and adds at most 300 either way, so
    // it stays within 300 / 0.03 = 10000.
    wind = wind * 0.97 + (double(int32_t(seed >> 16) - 32768) / 32768.0) * 300;
    for (int c = 0; c < 2; ++c) {
      // The second channel plays the first tone at 1.5 times the pitch, so the channels differ but
      // share the other tone and the noise. The peak is below 5000 + 3000 + 10000 = 18000, which
      // fits 16 bits.
      const double v = 5000 * sin(t * 0.0627 * (1 + 0.5 * c)) * (0.6 + 0.4 * sin(t * 0.0002)) +
                       3000 * sin(t * 0.0941) + wind;
      // Going through int16_t keeps the bits of negative samples; converting a negative double
      // straight to an unsigned type is undefined.
      Put16(out, uint16_t(int16_t(v)));
    }
  }
  return out;
}

// A 32-bit TGA image: a terrain-like height shading with some grain.
std::vector<uint8_t> Tga(uint32_t width, uint32_t height) {
  // Image type 2 is uncompressed true colour. These 12 bytes, the two sizes, the depth and the
  // descriptor (8 alpha bits) make the 18-byte header.
  std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(out, width);
  Put16(out, height);
  out.push_back(32);
  out.push_back(8);
  uint32_t seed = 7;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The height stays within 0 to 1, since the two waves add at most 0.25 each to 0.5.
      const double h = 0.5 + 0.25 * sin(x * 0.05) * cos(y * 0.04) + 0.25 * sin((x + y) * 0.013);
      // The top four bits give a grain of -8 to 7, added equally to the three colours. The lowest
      // result is 40 - 8 = 32, so the casts below don't wrap.
      const int grain = int(seed >> 28) - 8;
      out.push_back(uint8_t(std::min(255.0, 40 + 60 * h + grain)));
      out.push_back(uint8_t(std::min(255.0, 70 + 120 * h + grain)));
      out.push_back(uint8_t(std::min(255.0, 50 + 80 * h + grain)));
      out.push_back(255);
    }
  }
  return out;
}

// Compresses through a shell pipeline and reads back the byte count. A result of 0 means the count
// couldn't be read, and main then prints a ratio of 0 for that file.
size_t GzipSize(const std::vector<uint8_t>& data, const fs::path& scratch) {
  WriteFile(scratch, data);
  const std::string command = "gzip -9 -c '" + scratch.string() + "' | wc -c";
  FILE* pipe = popen(command.c_str(), "r");
  size_t size = 0;
  if (pipe == nullptr || fscanf(pipe, "%zu", &size) != 1) size = 0;
  if (pipe != nullptr) pclose(pipe);
  return size;
}

// Packed size of each entry of an archive, in order.
std::vector<uint32_t> PackedSizes(const std::vector<uint8_t>& archive) {
  std::vector<uint32_t> sizes;
  // The view starts at offset 0, and ReadArchiveStart has to succeed before blocks are walked.
  // Otherwise the list comes back empty.
  MemoryArchive view = {archive.data(), uint32_t(archive.size()), 0};
  ArchiveMainHeader main;
  if (!ReadArchiveStart(view, main)) return sizes;
  for (;;) {
    ArchiveFileHeader h;
    char name[kMaxEntryName + 1];
    uint32_t next = 0;
    if (!PeekBlock(view, h, name, next)) break;
    // The directory flag is compared with its whole mask, so an entry counts as a directory only
    // when all of the mask's bits are set.
    if (h.BlockType == kFileBlock && (h.Flags & kEntryDirectory) != kEntryDirectory) {
      sizes.push_back(h.PackedSize);
    }
    view.offset = next;
  }
  return sizes;
}

bool WantAll(void*, const ArchiveFileHeader&, const char*) { return true; }
// Owns the decoded buffer and frees it whether or not the entry was good. Bytes of an entry with
// ok false aren't added, so they don't raise the throughput.
bool CountBytes(void* context, const ArchiveFileHeader&, const char*, uint8_t* data, uint32_t size, bool ok) {
  *static_cast<uint64_t*>(context) += ok ? size : 0;
  free(data);
  return true;
}

uint64_t DecodeAll(const std::vector<uint8_t>& archive) {
  MemoryArchive view = {archive.data(), uint32_t(archive.size()), 0};
  uint64_t bytes = 0;
  const ArchiveVisitor visitor = {WantAll, CountBytes, &bytes};
  VisitArchive(&view, nullptr, visitor);
  return bytes;
}

// Keeps the order of the files, which main needs to pair packed[i] with corpus[i].
std::vector<ArchiveInput> Inputs(const std::vector<File>& files) {
  std::vector<ArchiveInput> inputs;
  for (const File& f : files) inputs.push_back({f.name, false, f.data});
  return inputs;
}

// Decode throughput of our decoder and of unar on one archive file, each side's fastest of
// several rounds, which keeps a busy machine's noise out of the ratio.
void CompareThroughput(const char* title, const std::vector<uint8_t>& archive, const fs::path& path,
                       const fs::path& scratch) {
  const int rounds = 5;
  uint64_t produced = 0;
  double ourBest = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    produced = DecodeAll(archive);
    ourBest = std::min(ourBest, Seconds(start));
  }
  const double ourRate = produced / 1e6 / ourBest;
  printf("\ndecode throughput, %s: %.1f MB, fastest of %d rounds\n", title, produced / 1e6, rounds);
  printf("  rar20 decoder: %8.1f MB/s (to memory, CRC checked)\n", ourRate);
  if (system("command -v unar >/dev/null 2>&1") != 0) {
    printf("  unar not installed: no peer figure\n");
    return;
  }
  const fs::path out = scratch / "unar_out";
  // The -f switch overwrites existing files, as each round after the first unpacks onto the
  // previous round's output.
  const std::string command = "unar -q -f -o '" + out.string() + "' '" + path.string() + "' >/dev/null 2>&1";
  double unarBest = 1e30;
  bool ok = true;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    ok = ok && system(command.c_str()) == 0;
    unarBest = std::min(unarBest, Seconds(start));
  }
  // Uses our decoder's byte count for unar too, so the printed ratio comes down to unarBest /
  // ourBest.
  const double unarRate = produced / 1e6 / unarBest;
  printf("  unar:          %8.1f MB/s%s (to files, CRC checked, process start included)\n", unarRate,
         ok ? "" : " [unar reported errors]");
  printf("  ratio:         %8.2f x unar\n", ourRate / unarRate);
  // Removed here so that the next comparison starts with no earlier output.
  fs::remove_all(out);
}

}  // namespace

int main(int argc, char** argv) {
  const char* sharedEnv = getenv("BRENNMOOR_SHARED_DIR");
  // The environment variable wins; without it the shared directory is looked for next to the
  // source tree.
  const fs::path shared = fs::path(sharedEnv ? sharedEnv : BRENNMOOR_SOURCE_DIR "/../shared") / "rar20";
  const fs::path scratch = fs::temp_directory_path() / "bench_archives";
  fs::create_directories(scratch);
  const int level = argc > 1 ? atoi(argv[1]) : 5;

  // ---- Mixed corpus ----
  std::vector<File> corpus;
  const fs::path expected = shared / "expected" / "sharpcompress__Rar2.rar";
  if (fs::exists(expected)) {
    corpus.push_back({"exe\\test.exe", ReadFile(expected / "exe" / "test.exe")});
    corpus.push_back({"jpg\\test.jpg", ReadFile(expected / "jpg" / "test.jpg")});
    for (const auto& e : fs::directory_iterator(expected)) {
      if (e.is_regular_file()) corpus.push_back({"text.txt", ReadFile(e.path())});
    }
  }
  corpus.push_back({"bin\\rar20", ReadFile(BRENNMOOR_BINARY_DIR "/bin/rar20")});
  corpus.push_back({"src\\rar20_unpack.cpp", ReadFile(BRENNMOOR_SOURCE_DIR "/media/rar20_unpack.cpp")});
  corpus.push_back({"src\\design.md", ReadFile(shared.parent_path() / "design.md")});
  corpus.push_back({"texture\\terrain.tga", Tga(256, 256)});
  corpus.push_back({"sounds\\river.wav", Wave(22050 * 4)});
  // Drops entries whose file was absent or empty. Erasing moves the next entry into slot i, so i
  // advances only when an entry is kept.
  for (size_t i = 0; i < corpus.size();) {
    if (corpus[i].data.empty()) corpus.erase(corpus.begin() + long(i)); else ++i;
  }

  ArchiveOptions options;
  options.level = level;
  const auto packStart = Clock::now();
  // The input list is built inside the timed span, so packing speed includes that cost.
  const std::vector<uint8_t> archive = WriteArchive(Inputs(corpus), options);
  const double packSeconds = Seconds(packStart);
  const std::vector<uint32_t> packed = PackedSizes(archive);
  uint64_t rawTotal = 0, gzipTotal = 0, oursTotal = 0;
  printf("mixed corpus, level %d (per file, non-solid):\n", level);
  printf("  %-24s %10s %10s %10s %7s\n", "file", "size", "gzip -9", "rar20", "ratio");
  for (size_t i = 0; i < corpus.size(); ++i) {
    const size_t gz = GzipSize(corpus[i].data, scratch / "gz.tmp");
    rawTotal += corpus[i].data.size();
    gzipTotal += gz;
    oursTotal += packed[i];
    printf("  %-24s %10zu %10zu %10u %7.3f\n", corpus[i].name.c_str(), corpus[i].data.size(), gz,
           packed[i], gz ? double(packed[i]) / gz : 0.0);
  }
  printf("  %-24s %10llu %10llu %10llu %7.3f   (rar20 / gzip -9)\n", "total",
         (unsigned long long)rawTotal, (unsigned long long)gzipTotal, (unsigned long long)oursTotal,
         double(oursTotal) / gzipTotal);
  options.solid = true;
  const std::vector<uint8_t> solid = WriteArchive(Inputs(corpus), options);
  // This counts the whole archive, headers included, while the total above adds up packed data
  // only.
  printf("  solid archive: %zu bytes (%.3f of gzip -9 total)\n", solid.size(), double(solid.size()) / gzipTotal);
  printf("packing speed: %.2f MB/s (%.1f MB in %.3f s)\n", rawTotal / 1e6 / packSeconds, rawTotal / 1e6, packSeconds);

  // ---- Against RAR 2.x on the shared archives' contents ----
  if (fs::exists(shared / "archives")) {
    printf("\nagainst RAR 2.x on the same contents (level %d, one entry per archive):\n", level);
    printf("  %-36s %10s %10s %10s %7s\n", "entry", "size", "RAR 2.x", "rar20", "ratio");
    struct Real {
      const char* archive;
      const char* file;
      size_t index;  // among the archive's file entries
    } reals[] = {{"sharpcompress__Rar2.rar", "exe/test.exe", 0},
                 {"sharpcompress__Rar2.rar", "jpg/test.jpg", 1},
                 {"sharpcompress__Rar2.rar", "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt", 2},
                 {"rar-research__BIGLZ.RAR", "BIGLZ.BIN", 0},
                 {"rar-research__AUTOREJ.RAR", "PLAIN.TXT", 0}};
    uint64_t realTotal = 0, ourTotal = 0;
    for (const Real& r : reals) {
      // The index counts file entries the way PackedSizes does, with directories left out. The
      // archive's name is also the name of its directory under expected.
      const std::vector<uint32_t> realSizes = PackedSizes(ReadFile(shared / "archives" / r.archive));
      const std::vector<uint8_t> data = ReadFile(shared / "expected" / r.archive / r.file);
      ArchiveOptions one;
      one.level = level;
      // Packs one file on its own, so the list has a single size, comparable with the real
      // archive's entry without header bytes.
      const uint32_t ours = PackedSizes(WriteArchive({{"f", false, data}}, one))[0];
      const uint32_t real = realSizes[r.index];
      realTotal += real;
      ourTotal += ours;
      printf("  %-36s %10zu %10u %10u %7.3f\n", r.file, data.size(), real, ours, double(ours) / real);
    }
    printf("  %-36s %10s %10llu %10llu %7.3f   (rar20 / RAR 2.x)\n", "total", "",
           (unsigned long long)realTotal, (unsigned long long)ourTotal, double(ourTotal) / realTotal);
  }

  // ---- Decode throughput against unar on one archive ----
  std::vector<File> big;
  // The copy number becomes a leading folder, such as 0\src\design.md, so the four copies don't
  // unpack onto each other.
  for (int copy = 0; copy < 4; ++copy) {
    for (const File& f : corpus) big.push_back({std::to_string(copy) + "\\" + f.name, f.data});
  }
  ArchiveOptions bigOptions;
  bigOptions.level = level;
  const std::vector<uint8_t> bigArchive = WriteArchive(Inputs(big), bigOptions);
  const fs::path bigPath = scratch / "throughput.rar";
  WriteFile(bigPath, bigArchive);
  CompareThroughput("mixed corpus x4", bigArchive, bigPath, scratch);
  const fs::path media = BRENNMOOR_BINARY_DIR "/resources/453.rar";
  if (fs::exists(media)) {
    CompareThroughput("the program's archive 453", ReadFile(media), media, scratch);
  }
  // The earlier packing and gzip files go here too, so nothing may use the scratch directory after
  // this.
  fs::remove_all(scratch);
  return 0;
}
