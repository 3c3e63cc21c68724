// Sky box: the fixed geometry (planes, normals, inset texture coordinates) and the set file's
// bounds.
#include "scene/sky_box.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Checks the generated box vertices face by face, then feeds the set loader byte buffers built in
// memory. Each face owns six consecutive vertices, so face f starts at 6 * f. The loader cases
// share one SkyBox, so every load also has to replace the count left by the one before.
TEST(SkyBoxGeometry, FacesLieOnTheirPlanesWithInsetCoordinates) {
  SceneVertex v[kSkyBoxVertices];
  BuildSkyBoxVertices(v);
  struct Face { int axis; float value; float normal[3]; } faces[kSkyBoxFaces] = {
      {2, 1000, {0, 0, -1}}, {2, -1000, {0, 0, 1}}, {0, -1000, {1, 0, 0}},
      {0, 1000, {-1, 0, 0}}, {1, 750, {0, -1, 0}},  {1, -750, {0, -1, 0}},
  };
  for (int f = 0; f < kSkyBoxFaces; ++f) {
    for (int i = 6 * f; i < 6 * f + 6; ++i) {
      const float position[3] = {v[i].x, v[i].y, v[i].z};
      EXPECT_EQ(position[faces[f].axis], faces[f].value) << "face " << f << " vertex " << i;
      EXPECT_EQ(v[i].nx, faces[f].normal[0]);
      EXPECT_EQ(v[i].ny, faces[f].normal[1]);
      EXPECT_EQ(v[i].nz, faces[f].normal[2]);
      EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
      for (float t : {v[i].u, v[i].v}) EXPECT_TRUE(t == 0.0025f || t == 0.9975f) << t;
    }
  }
  // The picture of face 0 is seen from inside: its left edge (u near 0) is at +x.
  EXPECT_EQ(v[2].x, 1000);
  EXPECT_EQ(v[2].u, 0.0025f);
  EXPECT_EQ(v[2].v, 0.0025f);
}

// Builds the file image: a 4-byte count, then the strings, each with its terminating zero (hence
// size() + 1). The count is independent of the strings, so a test can make it lie.
std::vector<BYTE> SetFile(int32_t count, const std::vector<std::string>& strings) {
  std::vector<BYTE> out(4);
  memcpy(out.data(), &count, 4);
  for (const std::string& s : strings) out.insert(out.end(), s.c_str(), s.c_str() + s.size() + 1);
  return out;
}

TEST(SkyBoxFile, ReadsCompleteSetsOnly) {
  std::vector<std::string> six = {"bk.jpg", "ft.jpg", "rt.jpg", "lf.jpg", "up.jpg", "dn.jpg"};
  SkyBox sky;
  std::vector<BYTE> one = SetFile(1, six);
  LoadSkyBox(&sky, one.data(), static_cast<DWORD>(one.size()));
  EXPECT_EQ(sky.setCount, 1);
  EXPECT_STREQ(sky.sets[0].faces[5].path, "dn.jpg");

  // A lying count: the second set is cut inside its fourth string.
  std::vector<std::string> twelve = six;
  twelve.insert(twelve.end(), six.begin(), six.end());
  std::vector<BYTE> cut = SetFile(1000, twelve);
  // Each name takes 7 bytes, so the buffer has 4 + 84 = 88 and the cut leaves 68. The second set
  // starts at 46; its 22 bytes hold three names and one byte of the fourth.
  LoadSkyBox(&sky, cut.data(), static_cast<DWORD>(cut.size()) - 20);
  EXPECT_EQ(sky.setCount, 1);

  std::vector<std::string> lots;
  for (int i = 0; i < 20; ++i) lots.insert(lots.end(), six.begin(), six.end());
  std::vector<BYTE> big = SetFile(20, lots);
  LoadSkyBox(&sky, big.data(), static_cast<DWORD>(big.size()));
  // Twenty complete sets are present, so only the capacity of the sets array limits the count.
  EXPECT_EQ(sky.setCount, kMaxSkyBoxSets);

  std::vector<BYTE> none = SetFile(0, {});
  LoadSkyBox(&sky, none.data(), static_cast<DWORD>(none.size()));
  EXPECT_EQ(sky.setCount, 0);
  LoadSkyBox(&sky, nullptr, 0);
  EXPECT_EQ(sky.setCount, 0);
}

}  // namespace
