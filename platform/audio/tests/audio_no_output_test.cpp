// With no output device to be had, the library's initialisation fails with an error that is
// not "no 3-D support", so the sound system switches itself off; the user is told so in one
// line, not in the messages of every layer underneath.
#include <bass.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(AudioLibraryWithoutOutput, InitFailsAndSaysSoInOneLine) {
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(BASS_Init(1, 44100, BASS_DEVICE_3D, nullptr, nullptr));
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(BASS_ErrorGetCode(), BASS_ERROR_NO3D);
  EXPECT_NE(BASS_ErrorGetCode(), BASS_OK);

  EXPECT_NE(said.find("no audio output"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  EXPECT_EQ(getenv("ALSOFT_LOGLEVEL"), nullptr) << "the environment is left as it was";
}

}  // namespace
