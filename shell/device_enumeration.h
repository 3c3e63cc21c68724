// The Direct3D adapter table: accepted adapters with their full-screen modes (at least 640 x 400),
// depth formats and multisample types, and the mode in force. Read by the configuration dialog's
// lists and by the scene's render target.
#pragma once

#include <d3d8.h>
#include <windows.h>

class LogFile;

struct DeviceChoice {
  int width;
  int height;
  D3DFORMAT format;
  D3DFORMAT depthFormat;
  D3DMULTISAMPLE_TYPE multisampleType;
};

struct DisplayModeEntry {
  unsigned width;
  unsigned height;
  D3DFORMAT format;
};

constexpr int kMultisampleTypeCount = 16;
// None, then 2 ... 16 samples: index p stands for p + 1 samples when p >= 1.
extern const D3DMULTISAMPLE_TYPE MultisampleTypes[kMultisampleTypeCount];

struct AdapterInfo {
  static constexpr int kModeCapacity = 150;
  D3DADAPTER_IDENTIFIER8 identifier;
  D3DCAPS8 caps;
  const char* deviceTypeName;
  int modeCount;
  DisplayModeEntry modes[kModeCapacity];
  int currentMode;
  D3DMULTISAMPLE_TYPE multisampleType;
  int multisampleSupported[kMultisampleTypeCount];
  D3DFORMAT depthFormat;
  int depth16Ok, depth24Ok, depth32Ok;
};

// 32 for the two 8-bit-per-channel formats, 16 for every other format.
int FormatBitCount(D3DFORMAT format);

class DeviceEnumeration {
 public:
  static constexpr int kAdapterCapacity = 10;

  // Creates Direct3D (unless d3d is already set, which tests use) and fills the table; on
  // failure reports the error (box and log) and returns its code.
  HRESULT EnumerateDevices();
  // Picks the first multisample type equal to samples that is supported and the first mode of
  // that size and bit count; what does not match stays as it was.
  void SelectDisplayMode(int width, int height, int bitCount, int samples);
  void UpdateChoice();

  DeviceChoice choice = {};
  AdapterInfo adapters[kAdapterCapacity] = {};
  int adapterCount = 0;
  int currentAdapter = 0;
  IDirect3D8* d3d = nullptr;
  LogFile* log = nullptr;
};
