// Unicode name decoding, path safety for extraction and archive names for packing.
#include "entry_names.h"

#include <string.h>

#include <vector>

namespace {

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::vector<std::string> SplitParts(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

}  // namespace

std::string DecodeEntryName(const char* stored, uint32_t storedLength, bool unicode) {
  const uint32_t asciiLength = uint32_t(strnlen(stored, storedLength));
  std::string ascii(stored, asciiLength);
  if (!unicode || asciiLength + 1 >= storedLength) {
    return ascii;  // plain bytes, or the UTF-8 form of the flag
  }
  // The packed form after the zero: a high byte, then 2-bit modes (four per flag byte).
  const uint8_t* enc = reinterpret_cast<const uint8_t*>(stored) + asciiLength + 1;
  const uint32_t size = storedLength - asciiLength - 1;
  const uint32_t high = enc[0];
  std::vector<uint32_t> chars;
  uint32_t pos = 1;
  uint32_t flags = 0;
  uint32_t flagBits = 0;
  while (pos < size) {
    if (flagBits == 0) {
      flags = enc[pos++];
      flagBits = 8;
      if (pos >= size) {
        break;
      }
    }
    flagBits -= 2;
    const uint32_t mode = (flags >> flagBits) & 3;
    if (mode == 0) {
      chars.push_back(enc[pos++]);
    } else if (mode == 1) {
      chars.push_back(enc[pos++] | (high << 8));
    } else if (mode == 2) {
      if (pos + 1 >= size) {
        break;
      }
      chars.push_back(enc[pos] | (uint32_t(enc[pos + 1]) << 8));
      pos += 2;
    } else {
      uint32_t run = enc[pos++];
      uint32_t correction = 0;
      const bool corrected = (run & 0x80) != 0;
      if (corrected) {
        if (pos >= size) {
          break;
        }
        correction = enc[pos++];
        run &= 0x7F;
      }
      for (run += 2; run > 0 && chars.size() < asciiLength; --run) {
        const uint32_t base = uint8_t(ascii[chars.size()]);
        chars.push_back(corrected ? (((base + correction) & 0xFF) | (high << 8)) : base);
      }
    }
  }
  std::string out;
  for (uint32_t c : chars) {
    AppendUtf8(out, c);
  }
  return out;
}

std::string SafeRelativePath(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' ||
      (name.size() >= 2 && name[1] == ':')) {
    return "";
  }
  // A NUL would cut the path the file system sees short of the one checked here; other control
  // characters have no place in a file name either.
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "";
  }
  std::string out;
  for (const std::string& part : SplitParts(name)) {
    if (part == "..") {
      return "";
    }
    if (part.empty() || part == ".") {
      continue;
    }
    if (!out.empty()) {
      out += '/';
    }
    out += part;
  }
  // "./C:/x" is as much a drive path as "C:/x" once the "." is gone.
  if (out.size() >= 2 && out[1] == ':') {
    return "";
  }
  return out;
}

std::string ArchiveNameForPath(const std::string& path) {
  std::string out;
  for (const std::string& part : SplitParts(path)) {
    if (part == "..") {
      return "";
    }
    if (part.empty() || part == ".") {
      continue;
    }
    if (!out.empty()) {
      out += '\\';
    }
    out += part;
  }
  return out;
}
