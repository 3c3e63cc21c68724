// A private temporary folder for one test program, removed with everything in it when the
// program ends, so that no test writes into the source tree or the folder it was started from.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

inline const std::string& ScratchFolder() {
  struct Folder {
    std::string path;
    pid_t owner = getpid();  // a forked child that exits must not remove its parent's folder
    Folder() {
      // The system's temporary folder (TMPDIR, or what Windows names), under a name no other
      // test program holds: create_directory fails on a name that exists.
      std::error_code error;
      const std::filesystem::path base = std::filesystem::temp_directory_path(error);
      std::random_device entropy;
      for (int attempt = 0; attempt < 100 && !error && path.empty(); ++attempt) {
        const std::filesystem::path candidate = base / ("brennmoor-test-" + std::to_string(entropy()));
        if (std::filesystem::create_directory(candidate, error)) path = candidate.generic_string();
      }
      if (path.empty()) abort();  // nowhere to write: the test cannot run
    }
    ~Folder() {
      if (getpid() != owner) return;
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

// `name` inside the scratch folder.
inline std::string ScratchPath(const std::string& name) { return ScratchFolder() + "/" + name; }

// Writes `size` bytes as the whole file at `path`; like a folder that cannot be made, a scratch
// file that cannot be written leaves nothing to run (abort).
inline void WriteScratchFile(const std::string& path, const void* bytes, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr || (size > 0 && fwrite(bytes, 1, size, file) != size) || fclose(file) != 0) abort();
}
