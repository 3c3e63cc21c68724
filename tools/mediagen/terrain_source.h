// The valley's ground: the lattice read from resources/scene/terrain.txt, its "Data/Land.eld"
// encoding, and height queries on the real triangles (placement) and as the program's
// lattice lookup computes them (grass heights).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "text_source.h"
#include "vec3.h"

struct GroundPoint {
  int32_t texture = 0;  // 0 = the black base, k = k-th name
  V3 position;
};

struct TerrainGrid {
  float sizeX = 0, sizeZ = 0;
  int nx = 0, nz = 0;
  std::vector<std::string> textureNames;
  std::vector<GroundPoint> points;  // index = column + row * nx

  const GroundPoint& At(int c, int r) const { return points[static_cast<size_t>(c + r * nx)]; }
  // Height of the drawn surface at (x, z) and its upward normal; false outside the mesh.
  bool Ground(float x, float z, float& y, V3* normal = nullptr) const;
  // The program's cell lookup: the cell from the regular lattice, the plane of the triangle
  // on the (col, row)-(col+1, row+1) diagonal, raised by 0.075 * (level + 1).
  float LatticeHeight(float x, float z, int level) const;
  // Name of the texture painted at the nearest point.
  const std::string& TextureNear(float x, float z) const;
};

bool LoadTerrainSource(SourceFile& src, TerrainGrid& grid);
std::vector<uint8_t> EncodeLand(const TerrainGrid& grid);
