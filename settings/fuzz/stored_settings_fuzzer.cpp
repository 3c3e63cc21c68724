// libFuzzer target: any bytes as the registry file on disk, read through the registry calls as
// the program reads its settings. The settings read from it, written back, must read back the
// same, whatever else the file held.
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "settings/saver_settings.h"
#include "tests/support/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const std::string folder = ScratchPath("registry");
  static const std::string path = folder + "/registry.reg";
  static const bool pointed = setenv("BRENNMOOR_REGISTRY_FILE", path.c_str(), 1) == 0;
  if (!pointed) abort();
  // The reader keeps a damaged file's copy beside it: each input starts from an empty folder.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  WriteScratchFile(path, bytes, size);

  // Every number non-zero and every flag 0 or 1, so that each field reads back as written.
  const SaverSettings defaults = {1, 0, 1, 0, 1, 70, 800, 600, 32, 2, 1, 1, 128};
  SaverSettings read, again;  // copied whole, padding included, for the comparison
  memcpy(&read, &defaults, sizeof read);
  memcpy(&again, &defaults, sizeof again);
  ReadSettingsFromRegistry(&read);
  WriteSettingsToRegistry(read);
  ReadSettingsFromRegistry(&again);
  if (memcmp(&read, &again, sizeof read) != 0) abort();
  return 0;
}
