// libFuzzer target: any bytes as the camera tracks; every usable track is then followed.
#include <memory>

#include "scene/camera_tracks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  auto set = std::make_unique<TrackSet>();
  InitTrackSet(set.get());
  if (FAILED(LoadTracks(set.get(), bytes, DWORD(size)))) return 0;
  for (int t = 0; t < set->trackCount; ++t) {
    PrepareTrack(set.get(), t);
    if (!TrackUsable(*set, t)) continue;
    SelectTrack(set.get(), t, 0);
    for (int step = 0; step < 8; ++step) Advance(set.get(), 0.5f);
  }
  return 0;
}
