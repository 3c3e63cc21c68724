// The rar20 command line end to end: what it packs, Debian's unar (an independent reader)
// extracts to the same bytes; x keeps extraction inside its folder; t reports damage.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive_writer.h"
#include "corpus.h"
#include "entry_names.h"

namespace fs = std::filesystem;

namespace {

// Drives the built rar20 program through the shell and judges it by its exit status and the files
// it leaves behind. The fixture builds a fresh source tree in the temp folder before a test and
// removes it afterwards. The tests pack that tree or a handmade archive, then compare what comes
// out with what went in. Those that need unar or the shared archives skip when these are absent.
// The last test calls the name functions directly and runs no program.
const std::string kTool = std::string(BRENNMOOR_BINARY_DIR) + "/bin/rar20";

// system() gives a wait status, not the plain exit code, so callers compare the result with zero
// and nothing else.
int Shell(const std::string& command) { return system((command + " >/dev/null 2>&1").c_str()); }

void WriteFile(const fs::path& path, const std::vector<uint8_t>& data) {
  // An ofstream does not create missing folders, so the parent has to exist first.
  fs::create_directories(path.parent_path());
  // The stream is a temporary: it is flushed and closed at the end of this statement, before a
  // shell command reads the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
}

// A file that cannot be opened reads as an empty vector, the same as an empty file. Check
// existence separately where the difference matters.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file under a equals the one at the same place under b, and both hold the same paths.
void ExpectSameTree(const fs::path& a, const fs::path& b) {
  // Folders are counted as well as files, so a lost empty folder shows. The first loop proves that
  // each path of a exists in b; equal counts then rule out extra paths in b.
  size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(a)) {
    const fs::path other = b / fs::relative(entry.path(), a);
    // ASSERT_TRUE leaves this function but not the calling test, which goes on with its next
    // statement.
    ASSERT_TRUE(fs::exists(other)) << other;
    if (entry.is_regular_file()) {
      EXPECT_EQ(ReadFile(entry.path()), ReadFile(other)) << other;
    }
    ++count;
  }
  size_t otherCount = 0;
  for (auto it = fs::recursive_directory_iterator(b); it != fs::recursive_directory_iterator(); ++it) {
    ++otherCount;
  }
  EXPECT_EQ(count, otherCount);
}

class Rar20Tool : public testing::Test {
 protected:
  void SetUp() override {
    // A private scratch folder, wherever the test runs from.
    root_ = fs::temp_directory_path() / ("rar20_tool_" + std::to_string(getpid()));
    // The process id keeps parallel runs apart, but ids are reused, so a leftover tree of the same
    // name is cleared first.
    fs::remove_all(root_);
    const fs::path src = root_ / "src";
    WriteFile(src / "text.txt", Text(50000, 1));
    WriteFile(src / "empty.txt", {});
    WriteFile(src / "pcm" / "mono8.wav", Pcm8(40000, 2));
    WriteFile(src / "pcm" / "mono16.wav", Pcm16(30000, 1, 3));
    WriteFile(src / "pcm" / "stereo16.wav", Pcm16(30000, 2, 4));
    // 777 bytes more than the 1 MB window; the next file stays 5 bytes below it, so both sides of
    // the boundary are packed.
    WriteFile(src / "big" / "window.bin", Text(0x100000 + 777, 5));
    WriteFile(src / "big" / "near_window.bin", Text(0x100000 - 5, 7));
    WriteFile(src / "big" / "noise.bin", Noise(20000, 6));
    fs::create_directories(src / "empty_folder");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(Rar20Tool, UnarExtractsWhatWePackSolidOrNot) {
  // The shell's own "command -v" fails when the program is not on the path.
  if (Shell("command -v unar") != 0) {
    GTEST_SKIP() << "unar is not installed";
  }
  for (const char* options : {"", "--solid", "-m 1", "--store", "--solid -m 5"}) {
    const fs::path archive = root_ / "out.rar";
    const fs::path out = root_ / "unar";
    // Files left from the previous round's options would otherwise mix with this round's output.
    fs::remove_all(out);
    // Packing from inside root_ with the relative name src makes the stored paths start at src,
    // which is why the result is compared under out / "src".
    ASSERT_EQ(Shell("cd " + root_.string() + " && " + kTool + " a out.rar " + options + " src"), 0);
    ASSERT_EQ(Shell("unar -q -o " + out.string() + " " + archive.string()), 0) << options;
    ExpectSameTree(root_ / "src", out / "src");
    EXPECT_EQ(Shell("lsar -t " + archive.string()), 0) << options;
    EXPECT_EQ(Shell(kTool + " t " + archive.string()), 0) << options;
  }
}

TEST_F(Rar20Tool, ExtractsInsideItsFolderAndRefusesEscapingNames) {
  ArchiveOptions options;
  const std::vector<uint8_t> archive = WriteArchive(
      {{"..\\escape.txt", false, {'x'}}, {"\\absolute.txt", false, {'y'}},
       {"C:\\drive.txt", false, {'z'}}, {"ok\\inside.txt", false, {'o', 'k'}}},
      options);
  WriteFile(root_ / "bad.rar", archive);
  const fs::path out = root_ / "x";
  // The archive holds three escaping names and one good one. The run must end in failure and still
  // extract the good entry.
  EXPECT_NE(Shell(kTool + " x " + (root_ / "bad.rar").string() + " " + out.string()), 0);
  EXPECT_EQ(ReadFile(out / "ok" / "inside.txt"), (std::vector<uint8_t>{'o', 'k'}));
  // Extraction goes to root_/x, so "..\escape.txt" would land directly in root_.
  EXPECT_FALSE(fs::exists(root_ / "escape.txt"));
  EXPECT_FALSE(fs::exists("/absolute.txt"));
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(out)) files += e.is_regular_file();
  // Exactly one file also rules out a refused entry being written inside the folder under an
  // altered name.
  EXPECT_EQ(files, 1u);
}

TEST_F(Rar20Tool, TestReportsADamagedEntryAndListShowsEveryBlock) {
  ASSERT_EQ(Shell("cd " + root_.string() + " && " + kTool + " a out.rar src"), 0);
  std::vector<uint8_t> archive = ReadFile(root_ / "out.rar");
  EXPECT_EQ(Shell(kTool + " t " + (root_ / "out.rar").string()), 0);
  // Flips a single bit. The damaged copy gets its own file, so out.rar stays intact for the
  // listing below.
  archive[archive.size() / 2] ^= 0x10;
  WriteFile(root_ / "damaged.rar", archive);
  EXPECT_NE(Shell(kTool + " t " + (root_ / "damaged.rar").string()), 0);
  const std::string listing = (root_ / "list.txt").string();
  // Calls system() directly because Shell would send the listing to /dev/null.
  ASSERT_EQ(system((kTool + " l " + (root_ / "out.rar").string() + " >" + listing).c_str()), 0);
  const std::vector<uint8_t> text = ReadFile(listing);
  const std::string shown(text.begin(), text.end());
  for (const char* expected : {"main", "dir ", "src\\pcm\\stereo16.wav", "src\\empty_folder", "end"}) {
    EXPECT_NE(shown.find(expected), std::string::npos) << expected;
  }
}

TEST_F(Rar20Tool, ExtractsTheSharedRealArchivesToTheirExpectedTrees) {
  const char* shared = getenv("BRENNMOOR_SHARED_DIR");
  const fs::path dir = shared != nullptr ? fs::path(shared) / "rar20" : fs::path();
  if (dir.empty() || !fs::exists(dir / "archives")) {
    GTEST_SKIP() << "no shared RAR 2.x archives";
  }
  for (const auto& archive : fs::directory_iterator(dir / "archives")) {
    const std::string name = archive.path().filename().string();
    const fs::path out = root_ / "real" / name;
    // The file name decides whether a password is passed: "-psw" anywhere in it adds the -p
    // option.
    const std::string password = name.find("-psw") != std::string::npos ? " -p password" : "";
    EXPECT_EQ(Shell(kTool + " x " + archive.path().string() + " " + out.string() + password), 0) << name;
    ExpectSameTree(dir / "expected" / name, out);
  }
}

TEST(EntryNames, SafePathsUnicodeNamesAndArchiveNames) {
  // An empty safe value means the name is refused. The name is a std::string because one case has
  // a zero character inside, which needs an explicit length. A drive is refused even after a
  // leading ".\", while "a\C:" is accepted.
  struct Case {
    std::string name;
    const char* safe;
  } cases[] = {
      {"Data\\Land.eld", "Data/Land.eld"}, {"a/./b", "a/b"},       {"..\\x", ""},
      {"a\\..\\..\\x", ""},                {"\\abs", ""},          {"/abs", ""},
      {"C:\\x", ""},                       {"dir\\", "dir"},        {"", ""},
      {std::string("a\0/..", 5), ""},      {"a\nb", ""},            {"a\x7f", ""},
      {"\xD1\x82.txt", "\xD1\x82.txt"},   {".\\C:\\x", ""},         {"a\\C:", "a/C:"},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeRelativePath(c.name), c.safe) << c.name;
  // The Unicode form: ASCII name, zero, high byte 0x04, four high-byte characters, a copied run.
  const char stored[] = "????.txt\0\x04UB5AB\xC0\x02";
  // sizeof - 1 drops the literal's own terminator but keeps the inner zero and what follows it.
  // The stored B (0x42) with high byte 0x04 is U+0442, in UTF-8 D1 82. With the flag false the
  // name ends at the zero.
  EXPECT_EQ(DecodeEntryName(stored, sizeof(stored) - 1, true), "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt");
  EXPECT_EQ(DecodeEntryName(stored, sizeof(stored) - 1, false), "????.txt");
  // A Unicode form may hold a zero character; the name it gives is refused for extraction.
  const char withZero[] = "ab\0\x00\x00" "a\x00" "b";
  const std::string decoded = DecodeEntryName(withZero, sizeof(withZero) - 1, true);
  EXPECT_EQ(decoded, std::string("a\0b", 3));
  EXPECT_EQ(SafeRelativePath(decoded), "");
  EXPECT_EQ(ArchiveNameForPath("./src/pcm/a.wav"), "src\\pcm\\a.wav");
  EXPECT_EQ(ArchiveNameForPath("/abs/b"), "abs\\b");
  EXPECT_EQ(ArchiveNameForPath("../up"), "");
}

}  // namespace
