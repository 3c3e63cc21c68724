// Build-time tool: renders the screensaver's music and sound effects into OUTDIR/sounds/.
// Usage: soundgen OUTDIR
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "sound_files.h"
#include "sounds.h"

using namespace soundgen;

namespace {

// Renders five seamless loops and writes each one to the output folder's "sounds" subfolder. The
// two stereo pieces go through the Vorbis encoder, and the three mono effects become dithered
// 16-bit wave files. The writes are chained, so the first failure skips the remaining sounds and
// the tool exits with 1.
bool WriteVorbis(const std::string& path, const LoopBuffer& loop, int rate) {
  std::vector<uint8_t> bytes = EncodeVorbis(loop.data, loop.channels, rate, 0.3f);
  return !bytes.empty() && WriteFile(path, bytes);
}

bool WriteWave(const std::string& path, const LoopBuffer& loop, uint64_t seed) {
  return WriteFile(path, EncodeWave(ToPcm16(loop, seed), loop.channels, kEffectRate));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: soundgen OUTDIR\n");
    return 2;
  }
  std::string dir = std::string(argv[1]) + "/sounds";
  // The results are ignored because an existing directory also makes mkdir fail. A directory that
  // is really missing shows up when the first file is written.
  mkdir(argv[1], 0755);
  mkdir(dir.c_str(), 0755);
  bool ok = WriteVorbis(dir + "/music_468.ogg", RenderMusic(), kMusicRate) &&
            WriteVorbis(dir + "/ambience_486.ogg", RenderAmbience(), kMusicRate) &&
            WriteWave(dir + "/river_482.wav", RenderRiver(), 482) &&
            WriteWave(dir + "/birds_483.wav", RenderBirds(), 483) &&
            WriteWave(dir + "/waterfall_484.wav", RenderWaterfall(), 484);
  if (!ok) {
    fprintf(stderr, "soundgen: cannot write the sounds into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
