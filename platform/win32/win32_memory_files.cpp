// Temporary files held in memory (see win32_memory_files.h). Each live file keeps its
// descriptor open until it is deleted; the names are only ever those this process made.
#include "win32_memory_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace win32 {
namespace {

constexpr const char* kPrefix = "/proc/self/fd/";

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

struct MemoryFiles {
  std::mutex mutex;
  std::vector<int> live;
  std::atomic<bool> available{true};
};

MemoryFiles& Files() {
  static MemoryFiles files;
  return files;
}

int OpenMemoryFile() {
  // Kernels with vm.memfd_noexec want executability asked for; older ones refuse the flag.
  int fd = memfd_create("brennmoor-temporary", MFD_CLOEXEC | MFD_EXEC);
  if (fd < 0) fd = memfd_create("brennmoor-temporary", MFD_CLOEXEC);
  return fd;
}

// A temporary file may be loaded as a module: refuse memory the system will not map for
// execution, so that the caller gets a disk file instead of a load that fails later.
bool MapsForExecution(int fd) {
  const long page = sysconf(_SC_PAGESIZE);
  if (ftruncate(fd, page) != 0) return false;
  void* mapped = mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
  if (mapped != MAP_FAILED) munmap(mapped, static_cast<size_t>(page));
  return ftruncate(fd, 0) == 0 && mapped != MAP_FAILED;
}

// The descriptor a name of ours stands for, or -1.
int DescriptorOf(const std::string& name) {
  if (!IsMemoryFileName(name)) return -1;
  int fd = 0;
  for (size_t i = std::char_traits<char>::length(kPrefix); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || fd > 100000000) return -1;
    fd = fd * 10 + (name[i] - '0');
  }
  return fd;
}

}  // namespace

std::string CreateMemoryFile() {
  MemoryFiles& files = Files();
  if (!files.available) return std::string();
  const int fd = OpenMemoryFile();
  if (fd < 0) return std::string();
  const std::string name = kPrefix + std::to_string(fd);
  if (!MapsForExecution(fd) || access(name.c_str(), R_OK | W_OK) != 0) {
    close(fd);
    return std::string();
  }
  std::lock_guard lock(files.mutex);
  files.live.push_back(fd);
  return name;
}

bool IsMemoryFileName(const std::string& name) { return name.rfind(kPrefix, 0) == 0; }

bool DeleteMemoryFile(const std::string& name) {
  const int fd = DescriptorOf(name);
  MemoryFiles& files = Files();
  std::lock_guard lock(files.mutex);
  const auto found = std::find(files.live.begin(), files.live.end(), fd);
  if (fd < 0 || found == files.live.end()) return false;
  files.live.erase(found);
  close(fd);
  return true;
}

void SetMemoryFilesAvailable(bool available) { Files().available = available; }

}  // namespace win32
