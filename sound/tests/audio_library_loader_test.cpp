// Loading the embedded audio library: a private temporary copy, every entry point the program
// calls resolved, and nothing left on disk after unloading.
#include "sound/audio_library.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

namespace {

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
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    setenv("TMPDIR", directory.c_str(), 1);
  }
  void TearDown() override { rmdir(directory.c_str()); }
  std::string directory;
};

TEST_F(AudioLibraryLoader, WritesAPrivateCopyLoadsItAndRemovesIt) {
  AudioLibrary library;
  ASSERT_EQ(LoadAudioLibrary(&library), 1);
  std::string name = library.tempFileName;
  EXPECT_EQ(name.rfind(directory + "/bas", 0), 0u) << name;
  EXPECT_NE(library.module, nullptr);
  struct stat info;
  EXPECT_NE(stat(name.c_str(), &info), 0) << "the loaded copy is removed at once";
  EXPECT_NE(library.Init, nullptr);
  EXPECT_NE(library.ChannelSet3DPosition, nullptr);
  EXPECT_EQ(library.entries[25], nullptr) << kAudioEntryNames[25] << " is not offered and is never called";

  EXPECT_TRUE(UnloadAudioLibrary(&library));
  EXPECT_EQ(library.module, nullptr);
  EXPECT_NE(stat(name.c_str(), &info), 0);
  EXPECT_EQ(FilesIn(directory), 0);
  EXPECT_FALSE(UnloadAudioLibrary(&library)) << "a second unload does nothing";
}

TEST_F(AudioLibraryLoader, UnwritableTemporaryFolderMeansNoLibraryAndNoFile) {
  setenv("TMPDIR", (directory + "/missing").c_str(), 1);
  AudioLibrary library;
  EXPECT_EQ(LoadAudioLibrary(&library), 0);
  EXPECT_EQ(library.module, nullptr);
  EXPECT_EQ(FilesIn(directory), 0);
}

}  // namespace
