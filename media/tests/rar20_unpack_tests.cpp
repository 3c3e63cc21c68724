// RAR 2.0 decoder: the match kinds and their length rules, window wrap, delta code lengths,
// audio channels, table switches (inside an entry and between solid entries) and damaged input.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "archive_fixture.h"

namespace {

std::string Decode(const std::vector<uint8_t>& stream, const std::string& expected) {
  return Extract(BuildArchive({PackedEntry("e", stream, expected)}), "e");
}

TEST(Rar20Unpack, LiteralsAndAnOverlappingMatchRepeatTheLastByte) {
  StreamBuilder s;
  s.LzTables();
  s.Main('a');
  s.Main('b');
  s.NewMatch(10, 1);  // distance shorter than the length repeats the pattern
  const std::string expected = "ab" + std::string(10, 'b');
  EXPECT_EQ(Decode(s.Finish(), expected), expected);
}

TEST(Rar20Unpack, MatchBeforeTheStartReadsTheZeroedWindow) {
  StreamBuilder s;
  s.LzTables();
  s.Main('x');
  s.NewMatch(4, 3);  // two bytes before position 0, then 'x' and the zero it copied
  const std::string expected = std::string("x") + '\0' + '\0' + 'x' + '\0';
  EXPECT_EQ(Decode(s.Finish(), expected), expected);
}

TEST(Rar20Unpack, RecentDistancesShortMatchesAndRepeatOfTheLastMatch) {
  StreamBuilder s;
  s.LzTables();
  for (char c : std::string("abcdefgh")) s.Main(uint8_t(c));
  s.NewMatch(3, 8);           // abc     ring: 8
  s.NewMatch(3, 5);           // fgh     ring: 8 5
  s.Main(kRepeatLastMatch);   // abc     (length 3, distance 5) ring: 8 5 5
  s.Main(kFirstRecentDistance + 2);  // third most recent: 8; length slot 1 -> 3
  s.RepeatLength(1);
  s.Main(kFirstShortDistance + 0);   // short distance 1 + 2 extra bits (value 1) -> 2, length 2
  s.Bits(1, 2);
  std::string expected = "abcdefgh";
  auto copy = [&](size_t length, size_t distance) {
    for (size_t i = 0; i < length; ++i) expected += expected[expected.size() - distance];
  };
  copy(3, 8);
  copy(3, 5);
  copy(3, 5);
  copy(3, 8);
  copy(2, 2);
  EXPECT_EQ(Decode(s.Finish(), expected), expected);
}

TEST(Rar20Unpack, LengthBonusesAtFarDistancesAndTheLargestDistance) {
  // Fill just over one window, then copy from exactly one window back (distance 1,048,576)
  // and from 0x2000 back, where new matches are one longer than their code says.
  StreamBuilder s;
  s.LzTables();
  std::string expected;
  for (int i = 0; i < 4096; ++i) {
    s.Main(uint8_t(i * 7 + i / 256));
    expected += char(uint8_t(i * 7 + i / 256));
  }
  while (expected.size() < kRar20WindowSize) {
    const size_t length = std::min<size_t>(255, kRar20WindowSize - expected.size());
    if (length < 3) {
      s.Main('z');
      expected += 'z';
      continue;
    }
    s.NewMatch(uint32_t(length), 4096);
    for (size_t i = 0; i < length; ++i) expected += expected[expected.size() - 4096];
  }
  s.NewMatch(5, kRar20WindowSize);  // coded 5, decoded 7: distance >= 0x40000
  for (size_t i = 0; i < 7; ++i) expected += expected[expected.size() - kRar20WindowSize];
  s.NewMatch(3, 0x2000);            // coded 3, decoded 4
  for (size_t i = 0; i < 4; ++i) expected += expected[expected.size() - 0x2000];
  // A source that lies just ahead of the write position in the window (a distance three short
  // of the window size), overlapping the bytes being written.
  s.NewMatch(40, kRar20WindowSize - 3);
  for (size_t i = 0; i < 42; ++i) expected += expected[expected.size() - (kRar20WindowSize - 3)];
  EXPECT_EQ(Decode(s.Finish(), expected), expected);
}

TEST(Rar20Unpack, TableSwitchWithDeltaOrFreshLengths) {
  for (bool keep : {false, true}) {
    StreamBuilder s;
    s.LzTables();
    s.Main('p');
    s.Main(kTableSwitch);
    // New lengths: the 8-bit and 9-bit halves of the main table swapped around.
    std::vector<uint8_t> second = StreamBuilder::StandardLzLengths();
    for (uint32_t i = 0; i < kMainSymbols; ++i) second[i] = i < 84 ? 9 : 8;
    s.Tables(second, false, 1, keep, s.Lengths());
    s.Main('q');
    s.Main('r');
    EXPECT_EQ(Decode(s.Finish(), "pqr"), "pqr") << "keep " << keep;
  }
}

TEST(Rar20Unpack, AudioChannelsInterleaveAndKeepTheirCurrentChannel) {
  // Until the 32nd byte of a channel its weights are zero: each byte is the channel's previous
  // byte minus the coded symbol.
  struct Case {
    uint32_t channels;
    uint32_t nextChannels;
  } cases[] = {{1, 1}, {2, 2}, {4, 2}, {3, 4}};
  for (const Case& c : cases) {
    StreamBuilder s;
    s.AudioTables(c.channels);
    std::vector<uint8_t> last(4, 0);
    std::string expected;
    uint32_t channel = 0;
    auto emit = [&](uint32_t channels, uint32_t symbol) {
      s.Audio(channel, symbol);
      last[channel] = uint8_t(last[channel] - symbol);
      expected += char(last[channel]);
      channel = (channel + 1) % channels;
    };
    for (uint32_t i = 0; i < 7; ++i) emit(c.channels, 3 + 5 * i);
    s.Audio(channel, kAudioTableSwitch);
    std::vector<uint8_t> lengths(kAudioSymbols * c.nextChannels);
    for (size_t i = 0; i < lengths.size(); ++i) lengths[i] = (i % kAudioSymbols) < 255 ? 8 : 9;
    s.Tables(lengths, true, c.nextChannels, false);
    if (channel >= c.nextChannels) channel = 0;
    for (uint32_t i = 0; i < 6; ++i) emit(c.nextChannels, 200 + i);
    EXPECT_EQ(Decode(s.Finish(), expected), expected) << c.channels << " -> " << c.nextChannels;
  }
}

TEST(Rar20Unpack, EmptyEntryReadsItsTablesAndSucceeds) {
  StreamBuilder s;
  s.LzTables();
  EXPECT_EQ(Decode(s.Finish(), ""), "");
}

TEST(Rar20Unpack, SolidEntryUsesTablesSentAtTheEndOfThePreviousOne) {
  std::vector<uint8_t> swapped = StreamBuilder::StandardLzLengths();
  for (uint32_t i = 0; i < kMainSymbols; ++i) swapped[i] = i < 84 ? 9 : 8;
  StreamBuilder first;
  first.LzTables();
  first.Main('a');
  first.Main(kTableSwitch);  // after the last byte: found by the end-of-entry peek
  first.Tables(swapped, false, 1, false);
  StreamBuilder second;
  second.UseTables(swapped);
  second.Main('b');
  second.NewMatch(3, 2);  // reaches back into the first entry
  const std::vector<uint8_t> archive =
      BuildArchive({PackedEntry("one", first.Finish(), "a"),
                    PackedEntry("two", second.Finish(), "baba", kEntrySolid)},
                   kMainSolid);
  EXPECT_EQ(Extract(archive, "two"), "baba");
  EXPECT_EQ(Extract(archive, "one"), "a");
}

// What a visit of every entry reports good (as `rar20 t` does) must be what a lookup by name
// extracts. A checker once went on past an entry the solid chain could not decode, or left an
// implausibly large one out of the chain, while a lookup stopped at it or decoded it.
TEST(Rar20Unpack, CheckingEveryEntryAgreesWithLookupsOnDamagedSolidArchives) {
  StreamBuilder first;
  first.LzTables();
  first.Main('a');
  StreamBuilder second;
  second.UseTables(StreamBuilder::StandardLzLengths());
  second.Main('b');
  second.NewMatch(3, 2);
  const FixtureEntry one = PackedEntry("one", first.Finish(), "a");
  const FixtureEntry two = PackedEntry("two", second.Finish(), "baba", kEntrySolid);
  FixtureEntry unsupported = StoredEntry("mid", "xyz");
  unsupported.version = 29;
  FixtureEntry huge = one;
  huge.unpackedSize = 0x7FFFFFFF;
  const std::vector<std::vector<FixtureEntry>> archives = {
      {one, unsupported, two},
      {huge, two},
      {one, StoredEntry("mid", "xyz"), two},
  };
  for (size_t a = 0; a < archives.size(); ++a) {
    const std::vector<uint8_t> bytes = BuildArchive(archives[a], kMainSolid);
    MemoryArchive archive = {bytes.data(), uint32_t(bytes.size()), 0};
    std::map<std::string, std::string> good;
    const ArchiveVisitor visitor = {
        [](void*, const ArchiveFileHeader&, const char*) { return true; },
        [](void* context, const ArchiveFileHeader&, const char* name, uint8_t* data, uint32_t size, bool ok) {
          if (ok) (*static_cast<std::map<std::string, std::string>*>(context))[name] =
              std::string(reinterpret_cast<char*>(data), size);
          free(data);
          return true;
        },
        &good};
    VisitArchive(&archive, nullptr, visitor);
    for (const FixtureEntry& entry : archives[a]) {
      const auto checked = good.find(entry.name);
      EXPECT_EQ(Extract(bytes, entry.name.c_str()), checked != good.end() ? checked->second : "<failed>")
          << "archive " << a << ", entry " << entry.name;
    }
  }
}

TEST(Rar20Unpack, DamagedOrShortStreamsFailWithoutOverrunningTheEntry) {
  StreamBuilder s;
  s.LzTables();
  for (char c : std::string("hello, world")) s.Main(uint8_t(c));
  s.NewMatch(200, 5);
  const std::vector<uint8_t> stream = s.Finish();
  std::string expected = "hello, world";
  for (int i = 0; i < 200; ++i) expected += expected[expected.size() - 5];
  ASSERT_EQ(Decode(stream, expected), expected);
  // Declared shorter than the stream produces: the output must stop at the declared size.
  FixtureEntry shorter = PackedEntry("e", stream, expected.substr(0, 20));
  EXPECT_EQ(Extract(BuildArchive({shorter}), "e"), "<failed>");
  // Cut at every length short of the last byte (it may hold only padding): decoding runs out
  // of input and fails instead of looping on.
  for (size_t cut = 0; cut + 1 < stream.size(); ++cut) {
    std::vector<uint8_t> part(stream.begin(), stream.begin() + cut);
    EXPECT_EQ(Decode(part, expected), "<failed>") << cut;
  }
}

}  // namespace
