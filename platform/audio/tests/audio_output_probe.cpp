// Plays a mono WAVE file looping from one place for a while, through the library's entry
// points, so that a recording of the output shows where and how loud the library puts it.
// Usage: audio_output_probe FILE.wav X Z MILLISECONDS   (minimum distance 15, listener at 0)
#include <bass.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: audio_output_probe FILE.wav X Z MILLISECONDS\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<char> wave{std::istreambuf_iterator<char>(in), {}};
  if (!BASS_Init(1, 44100, BASS_DEVICE_3D, nullptr, nullptr)) {
    fprintf(stderr, "audio_output_probe: no output (error %d)\n", BASS_ErrorGetCode());
    return 1;
  }
  HSAMPLE sample = BASS_SampleLoad(TRUE, wave.data(), 0, DWORD(wave.size()), 1, BASS_SAMPLE_3D | BASS_SAMPLE_OVER_DIST);
  HCHANNEL channel = BASS_SampleGetChannel(sample, FALSE);
  BASS_3DVECTOR position = {float(atof(argv[2])), 0.0f, float(atof(argv[3]))}, still = {0, 0, 0};
  bool placed = BASS_ChannelSet3DAttributes(channel, BASS_3DMODE_NORMAL, 15.0f, 0.0f, 360, 360, 0) &&
                BASS_ChannelSet3DPosition(channel, &position, nullptr, &still);
  BASS_Apply3D();
  bool playing = placed && BASS_ChannelPlay(channel, TRUE) && BASS_ChannelSetFlags(sample, BASS_SAMPLE_LOOP);
  if (playing) Sleep(DWORD(atoi(argv[4])));
  BASS_SampleFree(sample);
  BASS_Free();
  if (!playing) fprintf(stderr, "audio_output_probe: the sample did not play (error %d)\n", BASS_ErrorGetCode());
  return playing ? 0 : 1;
}
