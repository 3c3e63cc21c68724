// Bounds-checked reading of the scene's little-endian, packed data files: every read either
// delivers all its bytes from inside the buffer or fails and leaves the position unchanged.
#pragma once

#include <stdint.h>
#include <string.h>
#include <windows.h>

#include "scene/scene_math.h"

struct ByteReader {
  const BYTE* bytes;
  DWORD size;
  DWORD offset;

  bool Has(DWORD n) const { return bytes != nullptr && offset <= size && size - offset >= n; }
  DWORD Remaining() const { return bytes != nullptr && offset <= size ? size - offset : 0; }

  bool ReadBytes(void* out, DWORD n) {
    if (!Has(n)) return false;
    memcpy(out, bytes + offset, n);
    offset += n;
    return true;
  }
  bool Skip(DWORD n) {
    if (!Has(n)) return false;
    offset += n;
    return true;
  }
  bool ReadInt32(int32_t* out) { return ReadBytes(out, 4); }
  bool ReadFloat(float* out) { return ReadBytes(out, 4); }
  bool ReadVec3(Vec3* out) { return ReadBytes(out, 12); }
  // A 16-bit count stored in a 4-byte slot: the upper two bytes are ignored.
  bool ReadInt16Slot(int16_t* out) {
    BYTE slot[4];
    if (!ReadBytes(slot, 4)) return false;
    *out = static_cast<int16_t>(slot[0] | slot[1] << 8);
    return true;
  }
  // Zero-terminated string: fails when no terminator lies inside the buffer; a longer string
  // than the capacity is cut to capacity - 1 characters but consumed whole.
  bool ReadString(char* out, DWORD capacity) {
    if (bytes == nullptr || offset >= size) return false;
    const void* end = memchr(bytes + offset, 0, size - offset);
    if (end == nullptr) return false;
    DWORD length = static_cast<DWORD>(static_cast<const BYTE*>(end) - (bytes + offset));
    DWORD kept = length < capacity ? length : capacity - 1;
    memcpy(out, bytes + offset, kept);
    out[kept] = 0;
    offset += length + 1;
    return true;
  }
};
