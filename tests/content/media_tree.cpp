// Reads of the generated media for the content tests.
#include "media_tree.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>

#include "media/archive_reader.h"
#include "media/memory_archive.h"

// Gives the content tests raw bytes, decoded pictures and road strips from the generated media.
// ReadMedia looks at the start of the path to choose between an entry in a packed archive and a
// loose file, and LoadPicture hands the bytes it gets to a decoder picked by the name's ending.
// ReadRoad instead walks bytes that the caller has already read. Failure shows in the bool result,
// so outputs are meant to be used only after true.
std::string MediaPath(const std::string& relative) { return std::string(BRENNMOOR_MEDIA_DIR) + "/" + relative; }

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return true;
}

bool ReadMedia(const std::string& relative, std::vector<uint8_t>& bytes) {
  // Packed archives stay in memory for the life of the process, so each is read from disk once; an
  // empty entry counts as not yet read and is tried again.
  static std::map<std::string, std::vector<uint8_t>> archives;
  for (const char* id : {"452", "453"}) {
    const std::string prefix = std::string("media") + id + "/";
    if (relative.compare(0, prefix.size(), prefix) != 0) continue;
    std::vector<uint8_t>& packed = archives[id];
    if (packed.empty() && !ReadFile(MediaPath(std::string(id) + ".rar"), packed)) return false;
    MemoryArchive archive{packed.data(), static_cast<uint32_t>(packed.size()), 0};
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // The entry name is what follows the prefix: "media453/" has 9 characters, so
    // "media453/Data/Land.eld" asks for "Data/Land.eld".
    if (!ExtractArchiveFile(&data, &size, relative.c_str() + prefix.size(), &archive, nullptr)) return false;
    bytes.assign(data, data + size);
    std::free(data);
    return true;
  }
  return ReadFile(MediaPath(relative), bytes);
}

// Strips are appended to what the vector already holds. A one-strip file with the name "a" and two
// points takes 4 + 2 + 2 + 2 + 4 + 4 + 32 = 50 bytes, and a single byte more or less makes the
// result false.
bool ReadRoad(const std::vector<uint8_t>& bytes, std::vector<RiverRecord>& strips) {
  Reader r{bytes};
  const int32_t n = r.I32();
  for (int32_t k = 0; k < n && r.ok; ++k) {
    RiverRecord strip;
    const int points = r.U16();
    r.U16();
    strip.texture = r.Str();
    strip.textureLength = r.F32();
    strip.closed = r.I32();
    // A braced list is evaluated left to right, which keeps the four reads in file order; plain
    // function arguments would not promise that.
    for (int i = 0; i < points && r.ok; ++i) strip.points.push_back({r.F32(), r.F32(), r.F32(), r.F32()});
    strips.push_back(strip);
  }
  return r.ok && r.at == bytes.size();
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, Picture& out) {
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  // Must stand between reading the header, which sets the default colour space, and starting,
  // which fixes the output format.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.channels = 3;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.pixels.data() + static_cast<size_t>(info.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Uncompressed true-colour TGA, either origin.
bool DecodeTga(const std::vector<uint8_t>& b, Picture& out) {
  if (b.size() < 18 || b[2] != 2 || (b[16] != 24 && b[16] != 32)) return false;
  out.width = b[12] | b[13] << 8;
  out.height = b[14] | b[15] << 8;
  out.channels = b[16] / 8;
  // Byte 0 is the length of an optional ID field between the 18-byte header and the pixels.
  const size_t start = 18 + b[0];
  const size_t size = static_cast<size_t>(out.width) * out.height * out.channels;
  if (b.size() < start + size) return false;
  out.pixels.resize(size);
  const bool topDown = (b[17] & 0x20) != 0;
  const size_t row = static_cast<size_t>(out.width) * out.channels;
  for (int y = 0; y < out.height; ++y) {
    // In a bottom-up file of height 4, output row 0 comes from file row 3.
    const int src = topDown ? y : out.height - 1 - y;
    std::memcpy(&out.pixels[y * row], &b[start + src * row], row);  // BGR(A) order kept
  }
  return true;
}

bool LoadPicture(const std::string& relative, Picture& p) {
  std::vector<uint8_t> bytes;
  if (!ReadMedia(relative, bytes)) return false;
  if (relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".jpg") == 0) return DecodeJpeg(bytes, p);
  if (relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".tga") == 0) return DecodeTga(bytes, p);
  if (bytes.size() >= 54 && bytes[0] == 'B' && bytes[1] == 'M') {
    int32_t w, h;
    uint16_t bits;
    std::memcpy(&w, &bytes[18], 4);
    std::memcpy(&h, &bytes[22], 4);
    std::memcpy(&bits, &bytes[28], 2);
    p.width = w;
    p.height = h;
    p.channels = bits / 8;
    // BMP rows are padded to four bytes: 3 pixels of 3 bytes make 9, rounded up to 12.
    const uint32_t rowBytes = (static_cast<uint32_t>(w) * p.channels + 3) & ~3u;
    return bytes.size() >= 54 + rowBytes * static_cast<uint32_t>(h);
  }
  return false;
}
