// With no output device to be had, the library's initialisation fails with an error that is
// not "no 3-D support", so the sound system switches itself off.
#include <bass.h>
#include <gtest/gtest.h>

namespace {

TEST(AudioLibraryWithoutOutput, InitFailsWithAnErrorOtherThanNoThreeD) {
  EXPECT_FALSE(BASS_Init(1, 44100, BASS_DEVICE_3D, nullptr, nullptr));
  EXPECT_NE(BASS_ErrorGetCode(), BASS_ERROR_NO3D);
  EXPECT_NE(BASS_ErrorGetCode(), BASS_OK);
}

}  // namespace
