// The device of the scene-loader fuzz targets: the scene tests' recording device, whose buffers
// live in memory (the sanitizers see every write past them), given to the vertex-buffer pool and
// the texture manager as the shell gives them the real one. Textures are refused, so pictures
// named by the data are looked up but never decoded.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "media/memory_archive.h"
#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "scene/camera_tracks.h"
#include "scene/tests/recording_device.h"

class SceneFuzzDevice final : public RecordingDevice {
 public:
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8**) override {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
};

inline SceneFuzzDevice& FuzzDevice() {
  static SceneFuzzDevice* device = [] {
    auto* d = new SceneFuzzDevice;
    InitPool(d, nullptr);
    TheTextureManager.device = d;
    return d;
  }();
  return *device;
}

// Everything one input made: pool buffers and handles, textures, the device's buffers.
inline void ReleaseFuzzObjects() {
  SceneFuzzDevice& device = FuzzDevice();
  ReleasePool();
  TheVertexBufferPool = VertexBufferPool();
  InitPool(&device, nullptr);
  ReleaseTextures();
  for (MemoryVertexBuffer* b : device.buffers) b->Release();
  for (MemoryIndexBuffer* b : device.indexBuffers) b->Release();
  device.buffers.clear();
  device.indexBuffers.clear();
  device.Reset();
}

// A generated media file the build made, read whole; the target stops when it is missing.
inline std::vector<uint8_t> GeneratedFile(const char* relative) {
  const std::string path = std::string(BRENNMOOR_BINARY_DIR) + "/resources/" + relative;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) {
    fprintf(stderr, "missing %s: build the media first\n", path.c_str());
    abort();
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(file);
  return bytes;
}

// The generated scene's tracks, which the map's creatures follow (their index is in the map).
inline TrackSet* SceneTracks() {
  static TrackSet* tracks = [] {
    const std::vector<uint8_t> file = GeneratedFile("media453/Data/Cam_Tracks.evd");
    auto* set = new TrackSet;
    InitTrackSet(set);
    LoadTracks(set, file.data(), DWORD(file.size()));
    if (set->trackCount == 0) abort();
    return set;
  }();
  return tracks;
}
