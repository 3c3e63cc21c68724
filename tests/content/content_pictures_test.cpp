// The pictures: formats and sizes the loaders and the Parts ask for, glyphs white on black,
// tree pictures whose trunks end where the billboard anchor puts the ground, sky faces that
// meet without a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media_tree.h"
#include "scene/sky_box.h"

namespace fs = std::filesystem;

namespace {

bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

TEST(ContentPictures, TexturesDecodeAtPowerOfTwoSizes) {
  int count = 0;
  for (const auto& e : fs::recursive_directory_iterator(MediaPath("media453/Texture"))) {
    if (!e.is_regular_file()) continue;
    const std::string rel = "media453/" + fs::relative(e.path(), MediaPath("media453")).string();
    Picture p;
    ASSERT_TRUE(LoadPicture(rel, p)) << rel;
    EXPECT_TRUE(PowerOfTwo(p.width) && PowerOfTwo(p.height)) << rel << " " << p.width << "x" << p.height;
    if (rel.size() > 4 && rel.compare(rel.size() - 4, 4, ".tga") == 0) {
      EXPECT_EQ(p.channels, 4) << rel;
    }
    ++count;
  }
  EXPECT_GT(count, 50);
}

TEST(ContentPictures, ShellAndDialogPicturesHaveTheirSizes) {
  const struct {
    const char* file;
    int w, h, channels;
  } table[] = {{"loading/loading_491.jpg", 512, 512, 3}, {"loading/corner_496.tga", 256, 128, 4},
               {"loading/corner_495.tga", 1, 1, 4},      {"loading/corner_497.tga", 1, 1, 4},
               {"loading/corner_498.tga", 1, 1, 4},      {"bitmaps/preview_432.bmp", 155, 115, 3}};
  for (const auto& row : table) {
    Picture p;
    ASSERT_TRUE(LoadPicture(row.file, p)) << row.file;
    EXPECT_EQ(p.width, row.w) << row.file;
    EXPECT_EQ(p.height, row.h) << row.file;
    EXPECT_EQ(p.channels, row.channels) << row.file;
  }
  // The three empty corners are white with alpha 0 (BGRA).
  for (const char* n : {"loading/corner_495.tga", "loading/corner_497.tga", "loading/corner_498.tga"}) {
    Picture p;
    ASSERT_TRUE(LoadPicture(n, p));
    EXPECT_EQ(p.At(0, 0, 0), 255);
    EXPECT_EQ(p.At(0, 0, 3), 0);
  }
  for (const char* n : {"bitmaps/product_434.bmp", "bitmaps/logo_437.bmp"}) {
    Picture p;
    EXPECT_TRUE(LoadPicture(n, p)) << n;
  }
  std::vector<uint8_t> icon;
  ASSERT_TRUE(ReadMedia("icons/brennmoor_224.ico", icon));
  ASSERT_GE(icon.size(), 22u);
  EXPECT_EQ(icon[2], 1);  // an icon, not a cursor
  EXPECT_GE(icon[4], 1);
}

TEST(ContentPictures, ClockGlyphsAreWhiteOnBlack) {
  for (const char* g : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ddot", "dot", "A", "M", "P"}) {
    Picture p;
    ASSERT_TRUE(LoadPicture(std::string("media452/Digits/digit_") + g + ".jpg", p)) << g;
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.height, 64);
    int white = 0, colourful = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        white += p.At(x, y, 0) > 200;
        colourful += std::abs(p.At(x, y, 0) - p.At(x, y, 2)) > 24;
      }
    }
    EXPECT_LT(p.At(0, 0, 0), 16) << g;
    EXPECT_GT(white, std::string(g) == "dot" ? 20 : 80) << g;
    EXPECT_EQ(colourful, 0) << g;
  }
}

// A billboard puts its anchor 1.5 size above the picture's bottom edge; the scatter raises the
// anchor so that the trunk's foot (at 0.955 of the height) meets the ground. Every picture
// therefore ends at that row, with its foot near the centre, and stays inside the quad's frame.
TEST(ContentPictures, TreesStayInsideTheBillboardFrame) {
  for (int t = 0; t < 10; ++t) {
    Picture p;
    ASSERT_TRUE(LoadPicture("media453/Texture/tree0" + std::to_string(t) + ".tga", p));
    const int foot = static_cast<int>(0.955f * static_cast<float>(p.height));
    int lowest = -1;
    for (int y = 0; y < p.height; ++y) {
      for (int x = p.width / 2 - 12; x < p.width / 2 + 12; ++x) {
        if (p.At(x, y, 3) > 128) lowest = y;
      }
    }
    EXPECT_NEAR(lowest, foot, 3) << "tree0" << t;
    // The billboard quad insets its texture coordinates by 7/256 on every side: a tree reaching
    // into that frame would be cut off with a straight edge.
    const int inset = (7 * p.width + 255) / 256;
    int clipped = 0;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const bool frame = x < inset || y < inset || x >= p.width - inset || y >= p.height - inset;
        clipped += frame && p.At(x, y, 3) > 128;
      }
    }
    EXPECT_EQ(clipped, 0) << "tree0" << t;
  }
}

// Where two faces of the box share an edge, both show the same colour there.
TEST(ContentPictures, SkyFacesMeetWithoutSeams) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadMedia("media453/Data/SkyBox.esb", bytes));
  static SkyBox sky;
  LoadSkyBox(&sky, bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(sky.setCount, 1);
  Picture face[kSkyBoxFaces];
  for (int f = 0; f < kSkyBoxFaces; ++f) {
    std::string path = sky.sets[0].faces[f].path;
    for (char& c : path) if (c == '\\') c = '/';
    ASSERT_TRUE(LoadPicture("media453/" + path, face[f])) << path;
  }
  SceneVertex v[kSkyBoxVertices];
  BuildSkyBoxVertices(v);
  // The texture coordinates of a point on face f (bilinear over the face's corners).
  auto uvOf = [&](int f, float x, float y, float z, float& u, float& w) {
    const SceneVertex* q = &v[6 * f];
    for (int tri = 0; tri < 2; ++tri) {
      const SceneVertex& a = q[3 * tri], &b = q[3 * tri + 1], &c = q[3 * tri + 2];
      // Project onto the face plane's two varying axes.
      auto axis = [&](const SceneVertex& s, int i) { return i == 0 ? s.x : (i == 1 ? s.y : s.z); };
      int i0 = -1, i1 = -1, fixed = -1;
      for (int i = 0; i < 3; ++i) {
        if (axis(a, i) != axis(b, i) || axis(a, i) != axis(c, i)) {
          (i0 < 0 ? i0 : i1) = i;
        } else {
          fixed = i;
        }
      }
      const float p[3] = {x, y, z};
      if (std::fabs(p[fixed] - axis(a, fixed)) > 1e-3f) continue;  // not on this face's plane
      const float ax = axis(a, i0), ay = axis(a, i1), bx = axis(b, i0), by = axis(b, i1), cx = axis(c, i0), cy = axis(c, i1);
      const float d = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy);
      const float l0 = ((by - cy) * (p[i0] - cx) + (cx - bx) * (p[i1] - cy)) / d;
      const float l1 = ((cy - ay) * (p[i0] - cx) + (ax - cx) * (p[i1] - cy)) / d;
      const float l2 = 1 - l0 - l1;
      if (l0 < -1e-3f || l1 < -1e-3f || l2 < -1e-3f) continue;
      u = l0 * a.u + l1 * b.u + l2 * c.u;
      w = l0 * a.v + l1 * b.v + l2 * c.v;
      return true;
    }
    return false;
  };
  auto colourAt = [&](int f, float u, float w, int c) {
    const Picture& p = face[f];
    const int x = std::min(p.width - 1, std::max(0, static_cast<int>(u * static_cast<float>(p.width))));
    const int y = std::min(p.height - 1, std::max(0, static_cast<int>(w * static_cast<float>(p.height))));
    return static_cast<float>(p.At(x, y, c));
  };
  // Walk the twelve edges of the box (s = 1000, h = 750).
  const float s = 1000, h = 750;
  const float corners[8][3] = {{-s, -h, -s}, {s, -h, -s}, {s, -h, s}, {-s, -h, s}, {-s, h, -s}, {s, h, -s}, {s, h, s}, {-s, h, s}};
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  int compared = 0;
  for (const auto& e : edges) {
    for (int k = 1; k < 40; ++k) {
      const float t = static_cast<float>(k) / 40;
      float p[3];
      for (int i = 0; i < 3; ++i) p[i] = corners[e[0]][i] + (corners[e[1]][i] - corners[e[0]][i]) * t;
      std::vector<std::pair<int, std::pair<float, float>>> seen;
      for (int f = 0; f < kSkyBoxFaces; ++f) {
        float u, w;
        if (uvOf(f, p[0], p[1], p[2], u, w)) seen.push_back({f, {u, w}});
      }
      ASSERT_EQ(seen.size(), 2u) << "edge point " << p[0] << " " << p[1] << " " << p[2];
      float diff = 0;
      for (int c = 0; c < 3; ++c) {
        diff += std::fabs(colourAt(seen[0].first, seen[0].second.first, seen[0].second.second, c) -
                          colourAt(seen[1].first, seen[1].second.first, seen[1].second.second, c));
      }
      EXPECT_LT(diff, 3 * 14.0f) << "faces " << seen[0].first << " and " << seen[1].first << " at " << p[0] << " "
                                 << p[1] << " " << p[2];
      ++compared;
    }
  }
  EXPECT_EQ(compared, 12 * 39);
}
