// The adapter table: Direct3D creation, the usable full-screen modes of every adapter with their
// depth formats and multisample types, and the choice of mode from the user's screen settings.
#include "shell/device_enumeration.h"

#include <cstdlib>
#include <cstring>

#include "shell/log_file.h"

// Builds the table of usable Direct3D 8 adapters and reduces it to the one mode in force.
// EnumerateDevices has to succeed first, since SelectDisplayMode and UpdateChoice return at once
// while the table is empty. SelectDisplayMode moves the current adapter's mode index and
// multisample type, and both it and EnumerateDevices finish with UpdateChoice, which copies the
// result into choice. Positions in this array also index multisampleSupported, so the two must
// keep the same order.
const D3DMULTISAMPLE_TYPE MultisampleTypes[kMultisampleTypeCount] = {
    D3DMULTISAMPLE_NONE,       D3DMULTISAMPLE_2_SAMPLES,  D3DMULTISAMPLE_3_SAMPLES,
    D3DMULTISAMPLE_4_SAMPLES,  D3DMULTISAMPLE_5_SAMPLES,  D3DMULTISAMPLE_6_SAMPLES,
    D3DMULTISAMPLE_7_SAMPLES,  D3DMULTISAMPLE_8_SAMPLES,  D3DMULTISAMPLE_9_SAMPLES,
    D3DMULTISAMPLE_10_SAMPLES, D3DMULTISAMPLE_11_SAMPLES, D3DMULTISAMPLE_12_SAMPLES,
    D3DMULTISAMPLE_13_SAMPLES, D3DMULTISAMPLE_14_SAMPLES, D3DMULTISAMPLE_15_SAMPLES,
    D3DMULTISAMPLE_16_SAMPLES};

namespace {

// Bounds of one adapter's working lists; modes and formats beyond them are dropped.
constexpr int kListedModes = 100;
constexpr int kListedFormats = 20;

// Modes of equal size but different format compare as equal, and qsort promises no order between
// them. The widths are unsigned, so they are compared and not subtracted.
int CompareModes(const void* a, const void* b) {
  const auto* x = static_cast<const DisplayModeEntry*>(a);
  const auto* y = static_cast<const DisplayModeEntry*>(b);
  if (x->width != y->width) return x->width < y->width ? -1 : 1;
  if (x->height != y->height) return x->height < y->height ? -1 : 1;
  return 0;
}

// The order matches the depthFlags array in EnumerateDevices: entry d here sets flag d there.
const D3DFORMAT kDepthFormats[3] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32};

}  // namespace

int FormatBitCount(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 32 : 16;
}

HRESULT DeviceEnumeration::EnumerateDevices() {
  if (d3d == nullptr) d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (d3d == nullptr) {
    return ReportError(static_cast<HRESULT>(0x82000001));
  }
  if (log != nullptr) log->LogLine("\xD1reate D3D complete");  // Cyrillic Es in code page 1251

  adapterCount = 0;
  UINT ordinals = d3d->GetAdapterCount();
  for (UINT i = 0; i < ordinals && adapterCount < kAdapterCapacity; ++i) {
    // The row is taken at adapterCount, not at i. An adapter that ends up without modes is not
    // counted, and the next one overwrites its row, so a table index can differ from the Direct3D
    // ordinal.
    AdapterInfo& adapter = adapters[adapterCount];
    memset(&adapter, 0, sizeof(adapter));
    d3d->GetAdapterIdentifier(i, 0, &adapter.identifier);

    DisplayModeEntry listed[kListedModes];
    int listedCount = 0;
    D3DFORMAT formats[kListedFormats];
    int formatCount = 0;
    UINT modeTotal = d3d->GetAdapterModeCount(i);
    for (UINT m = 0; m < modeTotal; ++m) {
      D3DDISPLAYMODE mode;
      if (FAILED(d3d->EnumAdapterModes(i, m, &mode))) continue;
      if (mode.Width < 640 || mode.Height < 400) continue;
      bool known = false;
      // Direct3D lists a mode once per refresh rate, and the entry stores no rate. 1024 x 768 in
      // one format at 60 and 75 Hz therefore becomes a single row.
      for (int k = 0; k < listedCount && !known; ++k) {
        known = listed[k].width == mode.Width && listed[k].height == mode.Height && listed[k].format == mode.Format;
      }
      if (!known && listedCount < kListedModes) listed[listedCount++] = {mode.Width, mode.Height, mode.Format};
      bool formatKnown = false;
      for (int k = 0; k < formatCount && !formatKnown; ++k) formatKnown = formats[k] == mode.Format;
      if (!formatKnown && formatCount < kListedFormats) formats[formatCount++] = mode.Format;
    }
    qsort(listed, static_cast<size_t>(listedCount), sizeof(listed[0]), CompareModes);

    d3d->GetDeviceCaps(i, D3DDEVTYPE_HAL, &adapter.caps);
    adapter.deviceTypeName = "HAL";
    adapter.multisampleType = D3DMULTISAMPLE_NONE;

    bool usable[kListedFormats] = {};
    // Support is probed once per distinct format, not per mode. The depth and multisample flags
    // are merged over the formats: a set flag means that at least one usable format passed, so
    // CreateDevice checks the actual combination again.
    for (int f = 0; f < formatCount; ++f) {
      D3DFORMAT format = formats[f];
      usable[f] = SUCCEEDED(d3d->CheckDeviceType(i, D3DDEVTYPE_HAL, format, format, FALSE));
      if (!usable[f]) continue;
      int* depthFlags[3] = {&adapter.depth16Ok, &adapter.depth24Ok, &adapter.depth32Ok};
      for (int d = 0; d < 3; ++d) {
        if (SUCCEEDED(d3d->CheckDeviceFormat(i, D3DDEVTYPE_HAL, format, D3DUSAGE_DEPTHSTENCIL,
                                             D3DRTYPE_SURFACE, kDepthFormats[d])) &&
            SUCCEEDED(d3d->CheckDepthStencilMatch(i, D3DDEVTYPE_HAL, format, format, kDepthFormats[d]))) {
          *depthFlags[d] = 1;
        }
      }
      for (int p = 0; p < kMultisampleTypeCount; ++p) {
        if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(i, D3DDEVTYPE_HAL, format, FALSE, MultisampleTypes[p]))) {
          adapter.multisampleSupported[p] = 1;
        }
      }
    }
    // Copying in listed order keeps the modes sorted by size; those whose format failed the device
    // check are left out.
    for (int m = 0; m < listedCount && adapter.modeCount < AdapterInfo::kModeCapacity; ++m) {
      for (int f = 0; f < formatCount; ++f) {
        if (usable[f] && formats[f] == listed[m].format) {
          adapter.modes[adapter.modeCount++] = listed[m];
          break;
        }
      }
    }
    if (adapter.modeCount > 0) adapterCount += 1;
  }

  if (adapterCount == 0) {
    if (log != nullptr) log->LogLine("Cant Enumerate Device List");
    // Clearing the pointer after the release lets a later call create Direct3D anew.
    d3d->Release();
    d3d = nullptr;
    return ReportError(static_cast<HRESULT>(0x82000003));
  }
  currentAdapter = 0;
  AdapterInfo& first = adapters[0];
  // The modes are sorted, so index 0 is the smallest size.
  first.currentMode = 0;
  first.multisampleType = D3DMULTISAMPLE_NONE;
  // The deepest supported format wins: without 32 bits but with 24 the result is D3DFMT_D24X8.
  // D3DFMT_D16 is the last resort and is taken without looking at its flag.
  first.depthFormat = first.depth32Ok ? D3DFMT_D32 : first.depth24Ok ? D3DFMT_D24X8 : D3DFMT_D16;
  UpdateChoice();
  if (log != nullptr) log->LogLine("Enumerate Device List complete");
  return 0;
}

void DeviceEnumeration::SelectDisplayMode(int width, int height, int bitCount, int samples) {
  if (adapterCount <= 0) return;
  AdapterInfo& adapter = adapters[currentAdapter];
  // The enumerators equal their sample counts and D3DMULTISAMPLE_NONE is 0, so samples = 0 asks
  // for none, 4 for four samples, and 1 matches nothing and keeps the earlier type.
  for (int p = 0; p < kMultisampleTypeCount; ++p) {
    if (MultisampleTypes[p] == samples && adapter.multisampleSupported[p]) {
      adapter.multisampleType = MultisampleTypes[p];
      break;
    }
  }
  for (int m = 0; m < adapter.modeCount; ++m) {
    const DisplayModeEntry& mode = adapter.modes[m];
    if (static_cast<int>(mode.width) == width && static_cast<int>(mode.height) == height &&
        FormatBitCount(mode.format) == bitCount) {
      adapter.currentMode = m;
      break;
    }
  }
  UpdateChoice();
}

void DeviceEnumeration::UpdateChoice() {
  if (adapterCount <= 0) return;
  const AdapterInfo& adapter = adapters[currentAdapter];
  // An index outside the list falls back to mode 0, which exists because an adapter is counted
  // only when it has at least one mode.
  int index = adapter.currentMode >= 0 && adapter.currentMode < adapter.modeCount ? adapter.currentMode : 0;
  const DisplayModeEntry& mode = adapter.modes[index];
  choice.width = static_cast<int>(mode.width);
  choice.height = static_cast<int>(mode.height);
  choice.format = mode.format;
  choice.depthFormat = adapter.depthFormat;
  choice.multisampleType = adapter.multisampleType;
}
