// Prints how long reading the 14 settings takes from registry files of growing size, each
// padded with other programs' keys and values, and what that is per megabyte of file.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include <windows.h>

namespace {

// Writes one registry text per size to a temporary file that BRENNMOOR_REGISTRY_FILE names, then
// times an open, a query per name and a close through the Windows registry calls. kKey and kNames
// serve both the file's writer and the timed reader, so every lookup asks for something the file
// holds.
constexpr const char* kKey = "Software\\ORVANTEK Studio\\3D Brennmoor Screensaver";
constexpr const char* kNames[] = {"Width", "Height", "Depth", "Adapter", "ShowFPS", "ShowClock", "Music", "SFX",
                                  "MusicVolume", "Gamma", "TextureFilter", "MouseSens", "VSync", "UseMoreGrass"};

std::string PaddedFile(size_t bytes) {
  std::string text = "Windows Registry Editor Version 5.00\n\n";
  // The size is tested only between whole keys, so the text ends a little above the request; the
  // report therefore divides by text.size(), not by kb.
  for (int k = 0; text.size() < bytes; ++k) {
    text += "[HKEY_CURRENT_USER\\Software\\Other\\Program" + std::to_string(k) + "]\n";
    for (int v = 0; v < 20; ++v) text += "\"Setting" + std::to_string(v) + "\"=\"some text of a value\"\n";
  }
  // The wanted key goes last, so a reader working front to back passes all the padding first.
  text += std::string("\n[HKEY_CURRENT_USER\\") + kKey + "]\n";
  for (const char* name : kNames) text += std::string("\"") + name + "\"=dword:00000001\n";
  return text;
}

double ReadSettingsMilliseconds() {
  const auto start = std::chrono::steady_clock::now();
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  for (const char* name : kNames) {
    DWORD value = 0, size = 4;
    RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  }
  RegCloseKey(key);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  char directory[] = "/tmp/bench_registry.XXXXXX";
  if (mkdtemp(directory) == nullptr) return 1;
  const std::string path = std::string(directory) + "/registry.reg";
  setenv("BRENNMOOR_REGISTRY_FILE", path.c_str(), 1);
  printf("%10s %8s %12s %10s\n", "file KB", "runs", "median ms", "ms per MB");
  for (size_t kb : {10, 150, 600, 1200, 4800}) {
    const std::string text = PaddedFile(kb * 1024);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the first timed read.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    constexpr int kRuns = 9;
    double times[kRuns];
    for (double& t : times) t = ReadSettingsMilliseconds();
    // A failed open gives -1, which sorts first, so five failures in nine make the median -1.
    std::sort(times, times + kRuns);
    printf("%10zu %8d %12.2f %10.2f\n", text.size() / 1024, kRuns, times[kRuns / 2],
           times[kRuns / 2] / (double(text.size()) / (1024 * 1024)));
  }
  unlink(path.c_str());
  rmdir(directory);
  return 0;
}
