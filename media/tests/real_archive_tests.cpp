// Archives made by RAR 2.x itself (from BRENNMOOR_SHARED_DIR/rar20, skipped when absent):
// every entry extracts byte for byte, the encrypted ones with their password only, and a
// damaged entry fails without taking its neighbours with it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive_fixture.h"

namespace {

std::string SharedDir() {
  const char* dir = getenv("BRENNMOOR_SHARED_DIR");
  return dir != nullptr ? std::string(dir) + "/rar20" : "";
}

// Paths are UTF-8 (one expected file has a Cyrillic name); a narrow path on Windows would be
// read in the ANSI code page.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())), std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

struct RealEntry {
  const char* archive;
  const char* entry;     // as stored (the ASCII form for the Unicode name)
  const char* expected;  // file under expected/<archive>/
  const char* password;
};

const RealEntry kEntries[] = {
    {"sharpcompress__Rar2.rar", "exe\\test.exe", "exe/test.exe", nullptr},
    {"sharpcompress__Rar2.rar", "jpg/test.jpg", "jpg/test.jpg", nullptr},
    {"sharpcompress__Rar2.rar", "????.txt", "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt", nullptr},
    {"rarfile__rar202-comment-nopsw.rar", "FILE1.TXT", "FILE1.TXT", nullptr},
    {"rarfile__rar202-comment-nopsw.rar", "FILE2.TXT", "FILE2.TXT", nullptr},
    {"rarfile__rar202-comment-psw.rar", "FILE1.TXT", "FILE1.TXT", "password"},
    {"rarfile__rar202-comment-psw.rar", "FILE2.TXT", "FILE2.TXT", "password"},
    {"rarfile__rar2-unix-owner.rar", "file.txt", "file.txt", nullptr},
    {"rar-research__BIGLZ.RAR", "BIGLZ.BIN", "BIGLZ.BIN", nullptr},
    {"rar-research__AUTOREJ.RAR", "PLAIN.TXT", "PLAIN.TXT", nullptr},
};

class RealArchives : public testing::Test {
 protected:
  void SetUp() override {
    if (SharedDir().empty() || !ReadFile(SharedDir() + "/README.md", readme_)) {
      GTEST_SKIP() << "no shared RAR 2.x archives";
    }
  }
  std::vector<uint8_t> Archive(const char* name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFile(SharedDir() + "/archives/" + name, bytes)) << name;
    return bytes;
  }
  std::string Expected(const RealEntry& e) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFile(SharedDir() + "/expected/" + e.archive + "/" + e.expected, bytes));
    return std::string(bytes.begin(), bytes.end());
  }
  std::vector<uint8_t> readme_;
};

TEST_F(RealArchives, EveryEntryExtractsByteForByte) {
  for (const RealEntry& e : kEntries) {
    EXPECT_EQ(Extract(Archive(e.archive), e.entry, e.password), Expected(e)) << e.archive << " " << e.entry;
  }
  // Directory entries of a compressed method are empty and succeed.
  EXPECT_EQ(Extract(Archive("sharpcompress__Rar2.rar"), "exe"), "");
}

TEST_F(RealArchives, EncryptedEntriesFailWithoutTheirPassword) {
  const std::vector<uint8_t> archive = Archive("rarfile__rar202-comment-psw.rar");
  EXPECT_EQ(Extract(archive, "FILE1.TXT", ""), "<failed>");
  EXPECT_EQ(Extract(archive, "FILE1.TXT", nullptr), "<failed>");
  EXPECT_EQ(Extract(archive, "FILE2.TXT", "Password"), "<failed>");
}

TEST_F(RealArchives, FlippedPackedByteFailsThatEntryOnly) {
  std::vector<uint8_t> archive = Archive("sharpcompress__Rar2.rar");
  // The executable's packed data starts after its header; flip a byte in its middle.
  const uint8_t name[] = "exe\\test.exe";
  const size_t at = std::search(archive.begin(), archive.end(), name, name + 12) - archive.begin();
  ASSERT_LT(at, archive.size());
  archive[at + 12 + 9000] ^= 0x40;
  EXPECT_EQ(Extract(archive, "exe\\test.exe"), "<failed>");
  EXPECT_EQ(Extract(archive, "jpg\\test.jpg"), Expected(kEntries[1]));
  EXPECT_EQ(Extract(archive, "????.txt"), Expected(kEntries[2]));
}

}  // namespace
