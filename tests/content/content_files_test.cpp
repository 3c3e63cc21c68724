// Every file the program loads is generated, parses, and comes out the same on every run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "media_tree.h"
#include "scene/camera_tracks.h"
#include "scene/sky_box.h"
#include "scene/terrain.h"

namespace fs = std::filesystem;

namespace {

std::string Slashes(std::string s) {
  for (char& c : s) if (c == '\\') c = '/';
  return s;
}

bool Exists(const std::string& relative) { return fs::is_regular_file(MediaPath(relative)); }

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
  for (const TextureRef& face : sky.sets[0].faces) EXPECT_TRUE(Exists("media453/" + Slashes(face.path))) << face.path;

  ASSERT_TRUE(ReadMedia("media453/Data/Road.erd", bytes));
  Reader road{bytes};
  const int strips = road.I32();
  EXPECT_EQ(strips, 4);
  for (int s = 0; s < strips && road.ok; ++s) {
    const int points = road.U16();
    road.U16();
    const std::string texture = road.Str();
    EXPECT_TRUE(Exists("media453/Texture/" + texture)) << texture;
    road.F32();
    road.I32();
    road.at += static_cast<size_t>(points) * 16;
  }
  EXPECT_TRUE(road.ok && road.at == bytes.size());
}

TEST(ContentFiles, ModelsAnimationsAndTheirPicturesParse) {
  std::vector<MapModel> models;
  std::vector<MapObjectRecord> objects;
  ASSERT_TRUE(ReadMap(models, objects));
  EXPECT_EQ(models.size(), 23u);
  EXPECT_EQ(objects.size(), 39u);
  for (const MapModel& m : models) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadMedia("media453/Models/" + m.emd, bytes)) << m.emd;
    EmdShape shape;
    ASSERT_TRUE(ReadEmd(bytes, shape)) << m.emd;
    for (const std::string& t : shape.textures) EXPECT_TRUE(Exists("media453/Texture/" + t)) << m.emd << " " << t;
    if (m.esa == "none") {
      EXPECT_EQ(shape.bones, 0) << m.emd;
      continue;
    }
    EXPECT_EQ(shape.bones, m.emd == "fish.emd" ? 18 : 3) << m.emd;
    // An ESA file has one record per bone of its model and nothing after the last one.
    ASSERT_TRUE(ReadMedia("media453/Models/" + m.esa, bytes)) << m.esa;
    Reader r{bytes};
    const int duration = r.I32(), spacing = r.I32();
    EXPECT_GT(spacing, 0);
    for (int b = 0; b < shape.bones && r.ok; ++b) {
      const int np = r.I32();
      int lastTime = -1;
      for (int k = 0; k < np && r.ok; ++k) {
        const int t = r.I32();
        EXPECT_EQ(t, k * spacing) << m.esa;
        lastTime = t;
        r.at += 12;
      }
      EXPECT_EQ(lastTime, duration) << m.esa << " bone " << b;
      EXPECT_EQ(r.I32(), np);
      r.at += static_cast<size_t>(np) * 20;
    }
    EXPECT_TRUE(r.ok && r.at == bytes.size()) << m.esa;
  }
}

// Closed shapes face outwards: with Direct3D's clockwise front faces, (b - a) x (c - a) of
// each face must agree with the normals stored for its corners.
TEST(ContentFiles, FacesOfSolidModelsWindClockwiseOutwards) {
  for (const char* name : {"rock1.emd", "rock3.emd", "rock7.emd", "fish.emd", "stump1.emd"}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadMedia(std::string("media453/Models/") + name, bytes));
    EmdShape shape;
    ASSERT_TRUE(ReadEmd(bytes, shape));
    size_t agree = 0, total = 0;
    for (size_t m = 0; m < shape.faces.size(); ++m) {
      const std::vector<float>& p = shape.positions[m];
      const std::vector<int32_t>& f = shape.faces[m];
      for (size_t i = 0; i + 2 < f.size(); i += 3) {
        const float* a = &p[static_cast<size_t>(f[i]) * 3];
        const float* b = &p[static_cast<size_t>(f[i + 1]) * 3];
        const float* c = &p[static_cast<size_t>(f[i + 2]) * 3];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float* s = &shape.normals[m][i * 3];
        const float d = n[0] * (s[0] + s[3] + s[6]) + n[1] * (s[1] + s[4] + s[7]) + n[2] * (s[2] + s[5] + s[8]);
        if (n[0] == 0 && n[1] == 0 && n[2] == 0) continue;  // degenerate sliver at a pole
        ++total;
        agree += d > 0;
      }
    }
    EXPECT_GT(total, 50u) << name;
    EXPECT_GE(agree, total * 98 / 100) << name;  // the fish's fins are two-sided cards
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
    ASSERT_TRUE(ReadMedia(rel, built)) << rel;
    std::FILE* f = std::fopen(e.path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fresh.resize(static_cast<size_t>(e.file_size()));
    EXPECT_EQ(std::fread(fresh.data(), 1, fresh.size(), f), fresh.size());
    std::fclose(f);
    EXPECT_TRUE(built == fresh) << rel;
    ++compared;
  }
  EXPECT_GT(compared, 100u);
  fs::remove_all(again);
}
