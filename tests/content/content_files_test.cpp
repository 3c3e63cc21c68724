// Every file the program loads is generated, parses, and comes out the same on every run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "media_tree.h"
#include "scene/model.h"
#include "scene/model_animation.h"
#include "scene/scene_map.h"
#include "scene/sky_box.h"
#include "scene/terrain.h"

namespace fs = std::filesystem;

namespace {

// Paths inside the data files separate their parts with backslashes, while the tests ask for media
// by forward slashes. The string is taken by value, so the caller's copy stays as stored.
std::string Slashes(std::string s) {
  for (char& c : s) if (c == '\\') c = '/';
  return s;
}

// A name counts as present only when ReadMedia can deliver its content, so an entry that is listed
// but unreadable fails too. The bytes themselves are dropped.
bool Exists(const std::string& relative) {
  std::vector<uint8_t> bytes;
  return ReadMedia(relative, bytes);
}

// Entries of an archive as its blocks list them: name, method, whether a directory.
struct Entry {
  std::string name;
  // The raw method byte of the file header; 0x30 is RAR's code for stored without compression.
  int method;
  bool directory;
};

// Walks the RAR block headers in order without unpacking anything. A block that does not fit ends
// the walk quietly with the entries found so far, so callers must compare the count with what they
// expect.
std::vector<Entry> ListArchive(const std::vector<uint8_t>& a) {
  std::vector<Entry> out;
  // 20 bytes are the 7-byte marker and a 13-byte main header; anything shorter holds no entries,
  // and the reads of bytes 12 and 13 below need the check.
  if (a.size() < 20) return out;
  // The main header follows the marker at 7, and its size field lies 5 bytes into it, low byte
  // first. With a size of 13 the first entry starts at 20.
  size_t at = 7 + (a[12] | a[13] << 8);
  // 32 bytes is the fixed part of a file header, so every fixed offset read below stays inside the
  // buffer. A short closing block at the end of the archive also stops the loop here.
  while (at + 32 <= a.size()) {
    const int type = a[at + 2], flags = a[at + 3] | a[at + 4] << 8, header = a[at + 5] | a[at + 6] << 8;
    uint32_t packed = 0;
    // Flag 0x8000 says that data follows the header, its length being the four bytes after the 7
    // common ones. The offset may be unaligned, hence memcpy; without the flag the next block
    // follows the header directly.
    if (flags & 0x8000) std::memcpy(&packed, &a[at + 7], 4);
    if (type == 0x74) {
      const int nameLength = a[at + 26] | a[at + 27] << 8;
      if (at + 32 + static_cast<size_t>(nameLength) > a.size()) break;
      // The name has no terminating zero in the archive, so its length is passed along. A
      // directory is marked by all three bits of 0x00E0 being set; file entries use them for other
      // values.
      out.push_back({std::string(reinterpret_cast<const char*>(&a[at + 32]), static_cast<size_t>(nameLength)),
                     a[at + 25], (flags & 0x00E0) == 0x00E0});
    }
    // No header is shorter than its 7 common bytes, and a size of 0 without data would keep the
    // loop on the same block for ever.
    if (header < 7) break;
    // Steps over the header and the packed data: a 45-byte header with 100 packed bytes moves on
    // by 145.
    at += header + packed;
  }
  return out;
}

struct LoadedModel {
  Model model;
  bool ok = false;
};

// Parses an EMD file (and its animation) with the program's loaders; without a device no
// buffers are made, which these checks do not need.
LoadedModel* LoadModelFile(const std::string& emd, const std::string& esa) {
  // The caller owns the result and deletes it, also when ok is false.
  auto* m = new LoadedModel;
  std::vector<uint8_t> bytes;
  m->ok = ReadMedia("media453/Models/" + emd, bytes) &&
          LoadModel(&m->model, bytes.data(), static_cast<DWORD>(bytes.size())) == S_OK;
  // The animation is loaded into the model just parsed, so it has to come second. The name "none"
  // marks a model without one, and then ok rests on the model alone.
  if (m->ok && esa != "none") {
    m->ok = ReadMedia("media453/Models/" + esa, bytes) &&
            LoadAnimation(&m->model, bytes.data(), static_cast<DWORD>(bytes.size())) == S_OK;
  }
  return m;
}

}  // namespace

TEST(ContentFiles, FixedNamesOfTheLoadersAreAllThere) {
  const char* names[] = {
      "media453/Data/Cam_Tracks.evd", "media453/Data/Land.eld", "media453/Data/Road.erd",
      "media453/Data/grass.egr", "media453/Data/Billboard.ebl", "media453/Data/Map.emp",
      "media453/Data/SkyBox.esb", "media453/Texture/grass5.tga", "media453/Texture/smoke.tga",
      "media453/Texture/corona.tga", "media453/Texture/coronacircle.tga", "media453/Texture/coronaringa.tga",
      "media453/Texture/Terra/Black.bmp", "media453/shaders/River.vsh", "media453/shaders/WaterFall.vsh",
      "media453/shaders/grass.vsh", "media453/shaders/BillBoard.vsh",
      "media452/Digits/digit_ddot.jpg", "media452/Digits/digit_dot.jpg", "media452/Digits/digit_A.jpg",
      "media452/Digits/digit_M.jpg", "media452/Digits/digit_P.jpg"};
  for (const char* n : names) EXPECT_TRUE(Exists(n)) << n;
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(Exists("media452/Digits/digit_" + std::to_string(i) + ".jpg")) << i;
    EXPECT_TRUE(Exists("media453/Texture/tree0" + std::to_string(i) + ".tga")) << i;
  }
}

TEST(ContentFiles, NamesInsideTheDataFilesResolve) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadMedia("media453/Data/Land.eld", bytes));
  // Static storage keeps the object off the stack.
  static Terrain terrain;
  ReadTerrain(&terrain, bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(terrain.textureCount, 15);  // black base and fourteen ground textures
  for (int i = 0; i < terrain.textureCount; ++i) {
    EXPECT_TRUE(Exists(std::string("media453/Texture/Terra/") + terrain.slots[i].fileName)) << terrain.slots[i].fileName;
  }

  ASSERT_TRUE(ReadMedia("media453/Data/SkyBox.esb", bytes));
  static SkyBox sky;
  LoadSkyBox(&sky, bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(sky.setCount, 1);
  // These paths already carry their folder below media453, unlike the bare file names of the
  // terrain and the river strips.
  for (const TextureRef& face : sky.sets[0].faces) EXPECT_TRUE(Exists("media453/" + Slashes(face.path))) << face.path;

  ASSERT_TRUE(ReadMedia("media453/Data/Road.erd", bytes));
  std::vector<RiverRecord> strips;
  ASSERT_TRUE(ReadRoad(bytes, strips));
  ASSERT_EQ(strips.size(), 4u);
  for (const RiverRecord& strip : strips) EXPECT_TRUE(Exists("media453/Texture/" + strip.texture)) << strip.texture;
}

TEST(ContentFiles, ModelsAnimationsAndTheirPicturesParse) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadMedia("media453/Data/Map.emp", bytes));
  static SceneMap map;
  ReadSceneMap(&map, bytes.data(), static_cast<DWORD>(bytes.size()));
  EXPECT_EQ(map.modelCount, 23);
  EXPECT_EQ(map.objectCount, 39);
  for (int i = 0; i < map.modelCount; ++i) {
    const MapModelSlot& slot = map.slots[i];
    const std::string emd = slot.emdName, esa = slot.esaName;
    LoadedModel* m = LoadModelFile(emd, esa);
    ASSERT_TRUE(m->ok) << emd;
    for (const ModelMaterial& mat : m->model.materials) {
      EXPECT_TRUE(Exists(std::string("media453/Texture/") + mat.texture.path)) << emd << " " << mat.texture.path;
    }
    if (esa == "none") {
      EXPECT_TRUE(m->model.bones.empty()) << emd;
    } else {
      EXPECT_EQ(m->model.bones.size(), emd == "fish.emd" ? 18u : 3u) << emd;
      EXPECT_TRUE(m->model.animationLoaded) << esa;
      // Every bone has a key at each multiple of the spacing, the last one at the loop's end,
      // so the pose at the end of a loop is the pose at its start.
      for (const ModelBone& b : m->model.bones) {
        ASSERT_FALSE(b.positionKeys.empty()) << esa;
        // Together with the spacing check below this ties the three values together: four keys at
        // a spacing of 5 lie at 0, 5, 10 and 15, and the duration must be 15.
        EXPECT_EQ(b.positionKeys.back().time, m->model.duration) << esa;
        EXPECT_EQ(b.rotationKeys.size(), b.positionKeys.size()) << esa;
        for (size_t k = 0; k < b.positionKeys.size(); ++k) {
          EXPECT_EQ(b.positionKeys[k].time, static_cast<int32_t>(k) * m->model.keySpacing) << esa;
        }
        const Vec3 first = b.positionKeys.front().position, last = b.positionKeys.back().position;
        EXPECT_NEAR(Vec3Length(Vec3Sub(first, last)), 0.0f, 1e-3f) << esa;
      }
    }
    delete m;
  }
}

// Closed shapes face outwards: with Direct3D's clockwise front faces, (b - a) x (c - a) of
// each face must agree with the normals stored for its corners.
TEST(ContentFiles, FacesOfSolidModelsWindClockwiseOutwards) {
  // The animation is left out because only the stored positions and normals are compared.
  for (const char* name : {"rock1.emd", "rock3.emd", "rock7.emd", "fish.emd", "stump1.emd"}) {
    LoadedModel* m = LoadModelFile(name, "none");
    ASSERT_TRUE(m->ok) << name;
    size_t agree = 0, total = 0;
    for (const ModelMesh& mesh : m->model.meshes) {
      for (size_t f = 0; f < mesh.positionFaces.size(); ++f) {
        const Triple& pf = mesh.positionFaces[f];
        // Positions and normals have separate index lists; entry f of both describes the same
        // triangle.
        const Triple& nf = mesh.normalFaces[f];
        const Vec3 a = mesh.positions[static_cast<size_t>(pf.i[0])], b = mesh.positions[static_cast<size_t>(pf.i[1])],
                   c = mesh.positions[static_cast<size_t>(pf.i[2])];
        const Vec3 n = Vec3Cross(Vec3Sub(b, a), Vec3Sub(c, a));
        if (Vec3LengthSq(n) == 0) continue;  // a sliver at a pole
        Vec3 stored = {0, 0, 0};
        // Only the sign of the dot product matters, so the sum of the three corner normals needs
        // no scaling.
        for (int k = 0; k < 3; ++k) stored = Vec3Add(stored, mesh.normals[static_cast<size_t>(nf.i[k])]);
        ++total;
        agree += Vec3Dot(n, stored) > 0;
      }
    }
    // Without a minimum, a model with no counted faces would pass the next check as 0 of 0.
    EXPECT_GT(total, 50u) << name;
    // Two-sided cards (the fish's fins) carry one normal on both faces; everything else agrees.
    EXPECT_GE(agree, total - (std::string(name) == "fish.emd" ? 8u : 0u)) << name;
    delete m;
  }
}

// The archives hold exactly the generated trees: the program's reader and Debian's unar both
// extract every entry to the generated bytes; the clock digits are stored, not compressed.
TEST(ContentFiles, ArchivesHoldTheGeneratedFilesByteForByte) {
  for (const char* id : {"452", "453"}) {
    std::vector<uint8_t> packed;
    ASSERT_TRUE(ReadFile(MediaPath(std::string(id) + ".rar"), packed)) << id;
    const std::vector<Entry> entries = ListArchive(packed);
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(MediaPath(std::string("media") + id))) {
      if (!e.is_regular_file()) continue;
      const std::string rel = fs::relative(e.path(), MediaPath(std::string("media") + id)).string();
      std::vector<uint8_t> tree, extracted;
      ASSERT_TRUE(ReadFile(e.path().string(), tree));
      ASSERT_TRUE(ReadMedia(std::string("media") + id + "/" + rel, extracted)) << rel;
      // Comparing inside EXPECT_TRUE keeps the vectors' bytes out of the failure message.
      EXPECT_TRUE(tree == extracted) << rel;
      ++files;
    }
    size_t listedFiles = 0;
    for (const Entry& e : entries) {
      listedFiles += !e.directory;
      EXPECT_EQ(e.name.find('/'), std::string::npos) << e.name;  // a backslash separates the parts
      if (std::string(id) == "452" && !e.directory) {
        EXPECT_EQ(e.method, 0x30) << e.name;
      }
    }
    // The loop over the tree showed that each generated file can be read; equal counts show that
    // the archive lists no extra ones.
    EXPECT_EQ(listedFiles, files) << id;
    // The second extraction is optional: where the shell finds no unar, the test goes on to the
    // next archive.
    if (std::system("command -v unar > /dev/null 2>&1") != 0) continue;
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path out = fs::temp_directory_path() / ("unar_" + std::string(id) + "_" + std::to_string(::getpid()));
    fs::remove_all(out);
    // With -D unar makes no enclosing folder, so the extracted paths match the relative ones used
    // below; -f overwrites without asking.
    const std::string cmd = "unar -q -f -D -o " + out.string() + " " + MediaPath(std::string(id) + ".rar") + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const auto& e : fs::recursive_directory_iterator(MediaPath(std::string("media") + id))) {
      if (!e.is_regular_file()) continue;
      std::vector<uint8_t> tree, fromUnar;
      ASSERT_TRUE(ReadFile(e.path().string(), tree));
      const fs::path rel = fs::relative(e.path(), MediaPath(std::string("media") + id));
      ASSERT_TRUE(ReadFile((out / rel).string(), fromUnar)) << rel;
      EXPECT_TRUE(tree == fromUnar) << rel;
    }
    fs::remove_all(out);
  }
}

// Same sources, same bytes: a second run of the generator reproduces every file.
TEST(ContentFiles, GeneratorOutputIsDeterministic) {
  const fs::path again = fs::temp_directory_path() / ("mediagen_again_" + std::to_string(::getpid()));
  fs::remove_all(again);
  const std::string cmd = std::string(BRENNMOOR_MEDIAGEN) + " --sources " + BRENNMOOR_SOURCE_DIR +
                          "/resources/scene --font " + BRENNMOOR_FONT + " --shaders " + BRENNMOOR_SOURCE_DIR +
                          "/resources/shaders --out " + again.string() + " > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  size_t compared = 0;
  for (const auto& e : fs::recursive_directory_iterator(again)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), again).string();
    std::vector<uint8_t> built, fresh;
    ASSERT_TRUE(ReadFile(MediaPath(rel), built)) << rel;
    std::FILE* f = std::fopen(e.path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fresh.resize(static_cast<size_t>(e.file_size()));
    EXPECT_EQ(std::fread(fresh.data(), 1, fresh.size(), f), fresh.size());
    std::fclose(f);
    EXPECT_TRUE(built == fresh) << rel;
    ++compared;
  }
  // A generator that wrote nothing would leave the loop without a single comparison, and the test
  // would pass unnoticed.
  EXPECT_GT(compared, 100u);
  fs::remove_all(again);
}
