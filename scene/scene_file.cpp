// Whole-file reads for the scene loaders (see scene_file.h).
#include "scene/scene_file.h"

// Reads 64 KB chunks until ReadFile delivers zero bytes, so the file size is never asked for. The
// vector grows by a chunk before each read and is cut back to what arrived; a failed read closes
// the handle and leaves it empty.
bool ReadSceneFile(const char* path, std::vector<BYTE>* bytes) {
  bytes->clear();
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  constexpr DWORD kChunk = 65536;
  bool ok = true;
  for (;;) {
    if (bytes->size() > 0xFFFFFFFFu - kChunk) {
      ok = false;
      break;
    }
    const size_t used = bytes->size();
    bytes->resize(used + kChunk);
    DWORD read = 0;
    if (!ReadFile(file, bytes->data() + used, kChunk, &read, nullptr)) {
      ok = false;
      break;
    }
    bytes->resize(used + read);
    if (read == 0) break;
  }
  CloseHandle(file);
  if (!ok) bytes->clear();
  return ok;
}
