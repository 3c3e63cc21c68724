// Loading the embedded audio library: a copy in memory where the system allows it, else a
// private temporary file; every entry point the program calls resolved; nothing left behind;
// a run that cannot load it says so.
#include "sound/audio_library.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "win32_memory_files.h"

namespace {

// Runs LoadAudioLibrary and UnloadAudioLibrary for real and checks where the copy went, which
// entry points resolved and what remains. Each test points TMPDIR at a fresh directory, and
// switching memory files off sends the loader there. Counting the directory's entries then shows
// what was left behind: names starting with a dot are skipped, which drops "." and "..", and a
// directory that cannot be opened gives -1 so that it cannot pass for an empty one.
int FilesIn(const std::string& directory) {
  int count = 0;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

class AudioLibraryLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brennmoor-audio-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array rather than a
    // literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    setenv("TMPDIR", directory.c_str(), 1);
  }
  void TearDown() override {
    // Switched back on here so that a test that turned memory files off does not affect the next
    // one.
    win32::SetMemoryFilesAvailable(true);
    // rmdir removes only an empty directory.
    rmdir(directory.c_str());
  }
  std::string directory;
};

TEST_F(AudioLibraryLoader, LoadsFromMemoryWithNothingOnDisk) {
  AudioLibrary library;
  ASSERT_EQ(LoadAudioLibrary(&library), 1);
  const std::string name = library.tempFileName;
  EXPECT_EQ(name.rfind("/proc/self/fd/", 0), 0u) << name;
  EXPECT_NE(library.Init, nullptr);
  EXPECT_EQ(FilesIn(directory), 0);
  char target[256] = {};
  // readlink does not terminate its result; the zeroed buffer and the byte held back do.
  const ssize_t length = readlink(name.c_str(), target, sizeof target - 1);
  // The descriptor number may have been reused by now, so a link that resolves is accepted as long
  // as it does not lead to the memory file.
  EXPECT_TRUE(length < 0 || std::string(target).find("brennmoor-temporary") == std::string::npos)
      << "the memory file's descriptor is closed once the library is loaded: " << target;
  EXPECT_TRUE(UnloadAudioLibrary(&library));
  EXPECT_FALSE(UnloadAudioLibrary(&library)) << "a second unload does nothing";
}

TEST_F(AudioLibraryLoader, WithoutMemoryFilesWritesAPrivateCopyLoadsItAndRemovesIt) {
  win32::SetMemoryFilesAvailable(false);
  AudioLibrary library;
  ASSERT_EQ(LoadAudioLibrary(&library), 1);
  std::string name = library.tempFileName;
  EXPECT_EQ(name.rfind(directory + "/bas", 0), 0u) << name;
  EXPECT_NE(library.module, nullptr);
  struct stat info;
  // The name can go while the library stays usable, because the mapping keeps the file's contents
  // alive.
  EXPECT_NE(stat(name.c_str(), &info), 0) << "the loaded copy is removed at once";
  EXPECT_NE(library.Init, nullptr);
  EXPECT_NE(library.ChannelSet3DPosition, nullptr);
  // The load still returned 1 with this entry NULL, since only the entry points the program calls
  // are required.
  EXPECT_EQ(library.entries[25], nullptr) << kAudioEntryNames[25] << " is not offered and is never called";

  EXPECT_TRUE(UnloadAudioLibrary(&library));
  EXPECT_EQ(library.module, nullptr);
  EXPECT_NE(stat(name.c_str(), &info), 0);
  EXPECT_EQ(FilesIn(directory), 0);
  EXPECT_FALSE(UnloadAudioLibrary(&library)) << "a second unload does nothing";
}

TEST_F(AudioLibraryLoader, UnwritableTemporaryFolderWithoutMemoryFilesMeansNoLibraryAndSaysSo) {
  win32::SetMemoryFilesAvailable(false);
  // This subdirectory is never created, so no temporary file can be made in it.
  setenv("TMPDIR", (directory + "/missing").c_str(), 1);
  AudioLibrary library;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadAudioLibrary(&library), 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("running without sound"), std::string::npos) << said;
  EXPECT_EQ(library.module, nullptr);
  EXPECT_EQ(FilesIn(directory), 0);
}

}  // namespace
