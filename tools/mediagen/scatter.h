// Grass patches and billboard trees scattered by the rules of resources/scene/scatter.txt:
// where (ground textures, heights, slopes, forests), how many and how big, always off the
// water, off the camera's way and off the placed objects; encoded as "Data/grass.egr" and
// "Data/Billboard.ebl".
#pragma once
#include <cstdint>
#include <vector>

#include "image.h"
#include "river.h"
#include "scene_map.h"
#include "terrain_source.h"
#include "text_source.h"
#include "tracks.h"

struct GrassPatch {
  V3 centre;
  int32_t count;
};

struct Billboard {
  V3 anchor;
  float size;
  int32_t type;
};

// Texture row (v, 0 at the top) where every tree picture puts the foot of its trunk; the
// anchor of a billboard is set from it so the trunk meets the ground.
constexpr float kTreeFootV = 0.955f;
// Height of a billboard's anchor above the ground it stands on.
float BillboardLift(float size);

struct ScatterInput {
  const TerrainGrid* ground;
  const std::vector<RiverStrip>* river;
  const std::vector<Track>* tracks;
  const std::vector<PlacedObject>* objects;
  // Per tree type, how far the painted picture reaches sideways from its trunk, as a multiple
  // of the billboard's size (the picture's half width); the camera keeps out of that reach.
  float treeReach[10];
};

// Sideways reach of a tree picture: the widest opaque texel's distance from the centre column,
// over half the picture's width.
float PictureReach(const Image& picture);

bool Scatter(SourceFile& src, const ScatterInput& in, std::vector<GrassPatch>& grass, std::vector<Billboard>& trees);
std::vector<uint8_t> EncodeGrass(const std::vector<GrassPatch>& grass);
std::vector<uint8_t> EncodeBillboards(const std::vector<Billboard>& trees);
