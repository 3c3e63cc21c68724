// Archive reader: name matching, the block scan, stored entries, encryption, and every way a
// damaged or hostile archive must fail without reading outside its bytes.
#include <gtest/gtest.h>

#include <string.h>

#include "archive_fixture.h"

namespace {

// Builds small archives in memory, damages or mislabels chosen bytes, and checks what a lookup by
// name gives back. Most tests go through Extract, which yields the entry's bytes or the text
// "<failed>"; those that care about the returned pointer and size call ExtractArchiveFile on a
// MemoryArchive view of the bytes. Several tests look up two names in one archive, to show that a
// bad entry leaves its neighbour reachable. Offsets patched by hand rely on the fixture's layout:
// 20 bytes of marker and main header before the first file header, and 7 bytes after the last
// entry's data.
std::vector<uint8_t> ThreeEntries() {
  return BuildArchive({StoredEntry("Data\\Land.eld", "land"), StoredEntry("Data\\Empty.txt", ""),
                       StoredEntry("texture\\Terra\\rock.jpg", "rock bytes")});
}

// Backslash also matches underscore, so two entries named "a\b" and "a_b" could not be told apart
// by a lookup.
TEST(NamesMatch, SeparatorsAndAsciiCaseAreInterchangeable) {
  struct Case {
    const char* a;
    const char* b;
    bool match;
  } cases[] = {
      {"Data\\Land.eld", "Data/Land.eld", true},
      {"Data\\Land.eld", "DATA\\LAND.ELD", true},
      {"Data\\Land.eld", "data_land.eld", true},
      {"Digits\\digit_0.jpg", "Digits\\digit_0.JPG", true},
      {"Data\\Land.eld", "Data\\Land.el", false},
      {"Data\\Land.eld", "Data\\Land.eldx", false},
      {"\xC4pfel", "\xE4pfel", false},  // only ASCII letters fold
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamesMatch(c.a, c.b), c.match) << c.a << " vs " << c.b;
  }
}

TEST(ExtractArchiveFile, FindsStoredEntriesByAnySpelling) {
  const std::vector<uint8_t> archive = ThreeEntries();
  EXPECT_EQ(Extract(archive, "Data/Land.eld"), "land");
  EXPECT_EQ(Extract(archive, "DATA\\LAND.ELD"), "land");
  EXPECT_EQ(Extract(archive, "data_land.eld"), "land");
  EXPECT_EQ(Extract(archive, "texture/terra/ROCK.jpg"), "rock bytes");
}

TEST(ExtractArchiveFile, MissingNameFailsWithNoBufferAndEmptyEntrySucceeds) {
  const std::vector<uint8_t> archive = ThreeEntries();
  EXPECT_EQ(Extract(archive, "Data\\Missing.eld"), "<failed>");
  MemoryArchive view = {archive.data(), uint32_t(archive.size()), 0};
  uint8_t* data = nullptr;
  // Starts nonzero so that the check for 0 proves the call wrote it.
  uint32_t size = 99;
  ASSERT_EQ(ExtractArchiveFile(&data, &size, "Data\\Empty.txt", &view, nullptr), 1);
  // An empty entry still gets a buffer, so a null pointer means failure and never just "no bytes".
  // The caller frees it even at size 0.
  EXPECT_NE(data, nullptr);
  EXPECT_EQ(size, 0u);
  free(data);
}

TEST(ExtractArchiveFile, ZeroedArchiveFailsEveryExtraction) {
  MemoryArchive none = {nullptr, 0, 0};
  uint8_t* data = nullptr;
  uint32_t size = 7;
  EXPECT_EQ(ExtractArchiveFile(&data, &size, "Data\\Land.eld", &none, nullptr), 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(ExtractArchiveFile, SkipsTheRestOfALongerMainHeader) {
  // The 40 lengthens the main header beyond its usual 13 bytes, so the scan has to step by the
  // size the header states.
  const std::vector<uint8_t> archive = BuildArchive({StoredEntry("a.txt", "abc")}, 0, 40);
  EXPECT_EQ(Extract(archive, "a.txt"), "abc");
}

TEST(ExtractArchiveFile, AcceptsOnlyTheTwoSignatures) {
  std::vector<uint8_t> archive = BuildArchive({StoredEntry("a.txt", "abc")});
  std::vector<uint8_t> unique = archive;
  // Replaces the 7-byte marker only; everything after it keeps its place and meaning.
  memcpy(unique.data(), "UniquE!", 7);
  EXPECT_EQ(Extract(unique, "a.txt"), "abc");
  // The older format's marker, with a main-header size field that would point anywhere.
  std::vector<uint8_t> old = {'R', 'E', '~', '^', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Extract(old, "a.txt"), "<failed>");
}

TEST(ExtractArchiveFile, TruncatedArchivesFailCleanly) {
  const std::vector<uint8_t> archive = ThreeEntries();
  // Every prefix: marker, main header, file headers and data cut at each byte.
  for (size_t cut = 0; cut < archive.size() - 7; ++cut) {
    // The wanted entry is the last one, so even the longest prefix lacks the final byte of its
    // data. One byte more and the lookup would succeed, which is why the loop stops there.
    std::vector<uint8_t> prefix(archive.begin(), archive.begin() + cut);
    EXPECT_EQ(Extract(prefix, "texture\\Terra\\rock.jpg"), "<failed>") << "cut at " << cut;
  }
  // A main header claiming more bytes than there are.
  std::vector<uint8_t> claims = archive;
  claims.resize(20);
  // The main header starts at byte 7 and its 16-bit size lies 5 bytes in, so these two bytes make
  // it claim 65535 in an archive of 20.
  claims[12] = 0xFF;
  claims[13] = 0xFF;
  EXPECT_EQ(Extract(claims, "a"), "<failed>");
}

TEST(ExtractArchiveFile, SizesBeyondTheResourceFailOnlyThatEntry) {
  FixtureEntry overrun = StoredEntry("big.bin", "0123456789");
  std::vector<uint8_t> archive = BuildArchive({StoredEntry("first.txt", "first"), overrun});
  // Claim a packed and unpacked size far beyond the archive's end.
  const size_t header = archive.size() - 7 - overrun.packed.size() - kFileHeaderBytes - overrun.name.size();
  // The packed size is at offset 7 of the header and the unpacked size at 11, both little-endian.
  // Setting the lowest and highest byte of each turns 10 into 0x7F0000F0.
  archive[header + 7] = archive[header + 11] = 0xF0;
  archive[header + 10] = archive[header + 14] = 0x7F;
  EXPECT_EQ(Extract(archive, "big.bin"), "<failed>");
  EXPECT_EQ(Extract(archive, "first.txt"), "first");
}

TEST(ExtractArchiveFile, SizesNoDataCouldProduceAreRefused) {
  // A few packed bytes claiming gigabytes, stored and compressed.
  for (uint8_t method : {0x30, 0x33}) {
    FixtureEntry entry = StoredEntry("huge.bin", "tiny");
    entry.method = method;
    // Only the unpacked size lies. The packed size still says 4, so the scan can step over this
    // entry and find "next".
    entry.unpackedSize = 0xF0000000u;
    EXPECT_EQ(Extract(BuildArchive({entry, StoredEntry("next", "ok")}), "huge.bin"), "<failed>");
    EXPECT_EQ(Extract(BuildArchive({entry, StoredEntry("next", "ok")}), "next"), "ok");
  }
}

TEST(ExtractArchiveFile, NamesLongerThanTheLimitAreRejected) {
  const std::string longName(300, 'n');
  const std::string cutName(kMaxEntryName, 'n');
  const std::vector<uint8_t> archive =
      BuildArchive({StoredEntry(longName, "long"), StoredEntry("short", "short")});
  EXPECT_EQ(Extract(archive, longName.c_str()), "<failed>");
  EXPECT_EQ(Extract(archive, cutName.c_str()), "<failed>");  // no match on the cut prefix
  // The long name is refused for its own entry only; the scan still has to step over it to reach
  // this one.
  EXPECT_EQ(Extract(archive, "short"), "short");
}

TEST(ExtractArchiveFile, DamagedStoredEntryFailsAloneOnItsCrc) {
  std::vector<uint8_t> archive = ThreeEntries();
  const size_t at = std::search(archive.begin(), archive.end(), std::begin("rock"), std::begin("rock") + 4) - archive.begin();
  archive[at] ^= 0x01;
  EXPECT_EQ(Extract(archive, "texture\\Terra\\rock.jpg"), "<failed>");
  EXPECT_EQ(Extract(archive, "Data\\Land.eld"), "land");
}

TEST(ExtractArchiveFile, UnsupportedVersionFails) {
  for (uint8_t version : {12, 13, 20, 21, 29}) {
    FixtureEntry entry = StoredEntry("a.txt", "abc");
    entry.version = version;
    // 12 and 21 lie just outside the accepted range and 13 and 20 are its ends. The entry is
    // stored, so no decoder is involved and the version alone decides.
    const bool supported = version >= 13 && version <= 20;
    EXPECT_EQ(Extract(BuildArchive({entry}), "a.txt"), supported ? "abc" : "<failed>") << int(version);
  }
}

TEST(ExtractArchiveFile, OtherBlocksAreSkippedSubBlocksIncluded) {
  std::vector<uint8_t> archive = BuildArchive({StoredEntry("a.txt", "abc"), StoredEntry("b.txt", "def")});
  // Insert a sub-block with 4 data bytes and a comment block between the entries.
  const std::vector<uint8_t> blocks = {0, 0, kSubBlock, 0x00, 0x80, 11, 0, 4, 0, 0, 0, 1, 2, 3, 4,
                                       0, 0, 0x75, 0x00, 0x00, 13, 0, 1, 2, 3, 4, 5, 6};
  // Start of b.txt's header: the first entry takes its fixed header, 5 name bytes and 3 data
  // bytes.
  const size_t second = 20 + kFileHeaderBytes + 5 + 3;
  // The sub-block is 11 header bytes plus 4 data bytes, the comment block 13 bytes in all. A scan
  // that stepped by the header size alone would land on the sub-block's data and lose b.txt.
  archive.insert(archive.begin() + second, blocks.begin(), blocks.end());
  EXPECT_EQ(Extract(archive, "b.txt"), "def");
}

TEST(ExtractArchiveFile, BlockThatDoesNotAdvanceEndsTheScan) {
  std::vector<uint8_t> archive = BuildArchive({StoredEntry("a.txt", "abc"), StoredEntry("b.txt", "def")});
  const size_t second = 20 + kFileHeaderBytes + 5 + 3;
  archive[second + 5] = 3;  // HeaderSize below 7
  archive[second + 6] = 0;
  // A stated size of 3 is less than the 7 bytes every block header has, so the scan gives up here.
  // a.txt comes earlier and is still found.
  EXPECT_EQ(Extract(archive, "b.txt"), "<failed>");
  EXPECT_EQ(Extract(archive, "a.txt"), "abc");
}

TEST(ExtractArchiveFile, EncryptedStoredEntryNeedsItsPassword) {
  const std::string text = "a secret of twenty-one";
  std::vector<uint8_t> packed(text.begin(), text.end());
  // The cipher works on 16-byte blocks, so the 22 bytes of text are padded to 32.
  packed.resize((packed.size() + 15) / 16 * 16, 0);
  Rar20Cipher cipher;
  SetRar20Key(cipher, "hunter2");
  for (size_t i = 0; i < packed.size(); i += 16) {
    EncryptRar20Block(cipher, packed.data() + i);
  }
  // The entry is described by its plain text, so extraction must drop the 10 padding bytes and
  // check the CRC after decrypting.
  FixtureEntry entry = StoredEntry("secret.txt", text);
  entry.packed = packed;
  entry.flags = kEntryEncrypted;
  const std::vector<uint8_t> archive = BuildArchive({entry});
  EXPECT_EQ(Extract(archive, "secret.txt", "hunter2"), text);
  // Stored data has no structure that a wrong key could break, so the CRC is what gives a wrong
  // password away.
  EXPECT_EQ(Extract(archive, "secret.txt", "hunter3"), "<failed>");
  EXPECT_EQ(Extract(archive, "secret.txt", ""), "<failed>");
  // The password does not stick to the reader: the next call without one reads raw bytes.
  EXPECT_EQ(Extract(archive, "secret.txt", nullptr), "<failed>");
}

}  // namespace
