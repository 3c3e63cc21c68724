// A private temporary folder for one test program, removed with everything in it when the
// program ends, so that no test writes into the source tree or the folder it was started from.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

inline const std::string& ScratchFolder() {
  struct Folder {
    std::string path;
    pid_t owner = getpid();  // a forked child that exits must not remove its parent's folder
    Folder() {
      const char* base = getenv("TMPDIR");
      std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/brennmoor-test-XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) abort();  // nowhere to write: the test cannot run
      path = pattern;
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
