// Parser of the ground source (size, grid, named texture letters, heights, paint, moves) and
// the "Data/Land.eld" writer.
#include "terrain_source.h"

#include <cmath>

#include "byte_writer.h"

namespace {

// Corner order of the two triangles of cell (c, r), as the program splits it by parity.
void CellTriangles(int c, int r, int tri[2][3][2]) {
  // Turns the ground's text source into a lattice of points, answers height and texture queries on
  // it, and writes it out in binary form. The loader lays the points out evenly when it meets the
  // grid line, then fills in heights and paint row by row and shifts single points sideways. One
  // height query searches the real triangles, which follow the shifted points. The other picks its
  // cell from the even lattice but takes the plane from the stored positions, so the two can
  // differ.
  if ((c + r) % 2 == 0) {
    const int a[2][3][2] = {{{c, r}, {c + 1, r}, {c + 1, r + 1}}, {{c, r + 1}, {c, r}, {c + 1, r + 1}}};
    for (int i = 0; i < 2; ++i) for (int k = 0; k < 3; ++k) for (int j = 0; j < 2; ++j) tri[i][k][j] = a[i][k][j];
  } else {
    // Odd cells are cut along the other diagonal, from (c, r + 1) to (c + 1, r), so the direction
    // alternates like a chessboard.
    const int a[2][3][2] = {{{c, r + 1}, {c, r}, {c + 1, r}}, {{c, r + 1}, {c + 1, r}, {c + 1, r + 1}}};
    for (int i = 0; i < 2; ++i) for (int k = 0; k < 3; ++k) for (int j = 0; j < 2; ++j) tri[i][k][j] = a[i][k][j];
  }
}

// Determinant of the matrix with rows a, b and c, summed in double because large products nearly
// cancel.
double Det3(const V3& a, const V3& b, const V3& c) {
  return static_cast<double>(a.x) * b.y * c.z + static_cast<double>(a.y) * b.z * c.x +
         static_cast<double>(a.z) * b.x * c.y - static_cast<double>(a.z) * b.y * c.x -
         static_cast<double>(b.z) * c.y * a.x - static_cast<double>(c.z) * b.x * a.y;
}

}  // namespace

bool TerrainGrid::Ground(float x, float z, float& y, V3* normal) const {
  // Every triangle is tested, since shifted points mean that (x, z) can't be turned into a cell
  // index directly. The first hit wins, and y and normal stay untouched when there is none.
  for (int r = 0; r + 1 < nz; ++r) {
    for (int c = 0; c + 1 < nx; ++c) {
      int tri[2][3][2];
      CellTriangles(c, r, tri);
      for (auto& t : tri) {
        const V3 p0 = At(t[0][0], t[0][1]).position, p1 = At(t[1][0], t[1][1]).position,
                 p2 = At(t[2][0], t[2][1]).position;
        const float d = (p1.z - p2.z) * (p0.x - p2.x) + (p2.x - p1.x) * (p0.z - p2.z);
        // d is twice the triangle's signed area seen from above. A triangle without area there
        // can't be divided by and covers no ground.
        if (std::fabs(d) < 1e-9f) continue;
        const float w0 = ((p1.z - p2.z) * (x - p2.x) + (p2.x - p1.x) * (z - p2.z)) / d;
        const float w1 = ((p2.z - p0.z) * (x - p2.x) + (p0.x - p2.x) * (z - p2.z)) / d;
        const float w2 = 1.0f - w0 - w1;
        // The small tolerance stops rounding from losing points that lie exactly on an edge shared
        // by two triangles.
        if (w0 < -1e-5f || w1 < -1e-5f || w2 < -1e-5f) continue;
        y = w0 * p0.y + w1 * p1.y + w2 * p2.y;
        if (normal) {
          V3 n = Normalised(Cross(p1 - p0, p2 - p0));
          // The corner order doesn't fix which way the cross product points, so a downward normal
          // is flipped.
          if (n.y < 0) n = n * -1.0f;
          *normal = n;
        }
        return true;
      }
    }
  }
  return false;
}

float TerrainGrid::LatticeHeight(float x, float z, int level) const {
  const float cellX = sizeX / static_cast<float>(nx - 1), cellZ = sizeZ / static_cast<float>(nz - 1);
  // Rows count from +sizeZ / 2 downwards, so z is subtracted. With sizeZ = 100 and nz = 5 a cell
  // is 25 deep, and z = 10 gives 40 / 25, row 1.
  int col = static_cast<int>((sizeX / 2 + x) / cellX), row = static_cast<int>((sizeZ / 2 - z) / cellZ);
  // Clamping keeps col + 1 and row + 1 inside the grid. A position outside the ground gets the
  // extended plane of the border cell.
  col = col < 0 ? 0 : (col > nx - 2 ? nx - 2 : col);
  row = row < 0 ? 0 : (row > nz - 2 ? nz - 2 : row);
  const float x0 = -sizeX / 2 + cellX * static_cast<float>(col);
  const float z0 = sizeZ / 2 - cellZ * static_cast<float>(row);
  V3 p1 = At(col, row).position, p2, p3 = At(col + 1, row + 1).position;
  // Chooses the third corner by the side of the falling diagonal. In a cell 4 wide and deep, 1
  // right of and 3 below its first corner, z0 - 3 < z0 - 1 holds, so the corner at (col, row + 1)
  // is taken.
  p2 = (z < (x0 - x) + z0) ? At(col, row + 1).position : At(col + 1, row).position;
  const V3 one{1, 1, 1};
  const double det = Det3(p1, p2, p3);
  // Solves a*x + b*y + cc*z = 1 through the three corners by Cramer's rule. A plane through the
  // origin, such as flat ground at height 0, can't be written that way and has a determinant of 0,
  // so it takes the corner height below.
  if (std::fabs(det) > 0.0001) {
    const double a = Det3({one.x, p1.y, p1.z}, {one.y, p2.y, p2.z}, {one.z, p3.y, p3.z}) / det;
    const double b = Det3({p1.x, one.x, p1.z}, {p2.x, one.y, p2.z}, {p3.x, one.z, p3.z}) / det;
    const double cc = Det3({p1.x, p1.y, one.x}, {p2.x, p2.y, one.y}, {p3.x, p3.y, one.z}) / det;
    return static_cast<float>((1.0 - a * x - cc * z) / b) + 0.075f * static_cast<float>(level + 1);
  }
  return At(col, row).position.y + 0.085f * static_cast<float>(level + 1);
}

// Compares squared distances, and on a tie the point with the lower index wins. The grid must hold
// at least one point.
const std::string& TerrainGrid::TextureNear(float x, float z) const {
  size_t best = 0;
  float bestD = 1e30f;
  for (size_t i = 0; i < points.size(); ++i) {
    const float dx = points[i].position.x - x, dz = points[i].position.z - z;
    if (dx * dx + dz * dz < bestD) {
      bestD = dx * dx + dz * dz;
      best = i;
    }
  }
  // Static, so that the returned reference stays valid when the point has no named texture.
  static const std::string none;
  const int t = points[best].texture;
  return t >= 1 && static_cast<size_t>(t) <= textureNames.size() ? textureNames[static_cast<size_t>(t) - 1] : none;
}

bool LoadTerrainSource(SourceFile& src, TerrainGrid& grid) {
  std::vector<char> letters;
  enum { kNone, kHeights, kPaint } block = kNone;
  int row = 0;
  for (const SourceLine& line : src.lines) {
    // A line has at least one word here, because SourceFile::Load drops empty ones.
    const std::string& key = line.words[0];
    if (block != kNone) {
      if (key == "end") {
        if (row != grid.nz) src.Fail(line, "expected " + std::to_string(grid.nz) + " rows");
        block = kNone;
        continue;
      }
      if (static_cast<int>(line.words.size()) != grid.nx || row >= grid.nz) {
        src.Fail(line, "expected a row of " + std::to_string(grid.nx) + " values");
        continue;
      }
      for (int c = 0; c < grid.nx; ++c) {
        GroundPoint& p = grid.points[static_cast<size_t>(c + row * grid.nx)];
        if (block == kHeights) {
          p.position.y = src.Float(line, static_cast<size_t>(c));
        } else {
          const std::string& w = line.words[static_cast<size_t>(c)];
          int t = 0;
          for (size_t k = 0; k < letters.size(); ++k) {
            // Numbers start at 1 because 0 means no named texture. Texture lines must therefore
            // come before the paint block that uses their letters.
            if (w.size() == 1 && letters[k] == w[0]) t = static_cast<int>(k) + 1;
          }
          if (t == 0) src.Fail(line, "unknown texture letter " + w);
          p.texture = t;
        }
      }
      ++row;
    } else if (key == "size") {
      grid.sizeX = src.Float(line, 1);
      grid.sizeZ = src.Float(line, 2);
    } else if (key == "grid") {
      grid.nx = src.Int(line, 1);
      grid.nz = src.Int(line, 2);
      // At least two points are needed each way, since the spacing divides by nx - 1 and nz - 1.
      if (grid.nx < 2 || grid.nz < 2 || grid.nx * grid.nz > 100000) {
        src.Fail(line, "bad grid size");
        return false;
      }
      grid.points.assign(static_cast<size_t>(grid.nx * grid.nz), {});
      for (int r = 0; r < grid.nz; ++r) {
        for (int c = 0; c < grid.nx; ++c) {
          V3& p = grid.points[static_cast<size_t>(c + r * grid.nx)].position;
          // Uses the size read so far, so the size line must come before the grid line. With sizeX
          // = 100 and nx = 5 the columns lie at -50, -25, 0, 25 and 50.
          p.x = -grid.sizeX / 2 + grid.sizeX * static_cast<float>(c) / static_cast<float>(grid.nx - 1);
          p.z = grid.sizeZ / 2 - grid.sizeZ * static_cast<float>(r) / static_cast<float>(grid.nz - 1);
        }
      }
    } else if (key == "texture" && line.words.size() == 3 && line.words[1].size() == 1) {
      letters.push_back(line.words[1][0]);
      grid.textureNames.push_back(line.words[2]);
    } else if ((key == "heights" || key == "paint") && !grid.points.empty()) {
      block = key == "heights" ? kHeights : kPaint;
      row = 0;
    } else if (key == "move" && line.words.size() == 5) {
      const int c = src.Int(line, 1), r = src.Int(line, 2);
      if (c < 0 || r < 0 || c >= grid.nx || r >= grid.nz) {
        src.Fail(line, "point outside the grid");
        continue;
      }
      // Only x and z change; the height stays with the point, whether it was read before or comes
      // later.
      V3& p = grid.points[static_cast<size_t>(c + r * grid.nx)].position;
      p.x = src.Float(line, 3);
      p.z = src.Float(line, 4);
    } else {
      src.Fail(line, "unknown line");
    }
  }
  if (grid.points.empty() || grid.textureNames.empty()) src.error = src.path + ": no grid or no textures";
  return src.error.empty();
}

std::vector<uint8_t> EncodeLand(const TerrainGrid& grid) {
  ByteWriter w;
  w.I32(static_cast<int32_t>(grid.textureNames.size()));
  for (const std::string& n : grid.textureNames) w.Str(n);
  w.F32(grid.sizeX);
  w.F32(grid.sizeZ);
  w.I32(grid.nx);
  w.I32(grid.nz);
  // Points go out row by row in index order, so a reader can find column and row from nx.
  for (const GroundPoint& p : grid.points) {
    w.I32(p.texture);
    w.F32(p.position.x);
    w.F32(p.position.y);
    w.F32(p.position.z);
  }
  return w.bytes;
}
