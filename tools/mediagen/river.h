// River strips: read from resources/scene/river.txt (texture, texture length, waypoints with
// half-widths) and encoded as "Data/Road.erd".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "text_source.h"
#include "vec3.h"

struct RiverStrip {
  std::string texture;
  float textureLength = 10;
  bool closed = false;
  std::vector<V3> points;       // Bézier chain
  std::vector<float> widths;    // half-width per point (used on segment starts)
};

bool LoadRiver(SourceFile& src, std::vector<RiverStrip>& strips);
std::vector<uint8_t> EncodeRiver(const std::vector<RiverStrip>& strips);
