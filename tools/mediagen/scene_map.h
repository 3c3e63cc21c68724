// Placed objects: read from resources/scene/placements.txt and encoded with the model list as
// "Data/Map.emp". Static objects are set onto the drawn ground; creatures start on their track.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model_recipes.h"
#include "terrain_source.h"
#include "text_source.h"
#include "tracks.h"

struct PlacedObject {
  int model = 0;
  V3 position;  // where the centre of the model's box lands
  float size = 1, yaw = 0;
  int track = -1, segment = 0, filmable = 0;
  float clock = 0, speed = 1;
  V3 offset;
  V3 boxMin, boxMax;  // world box of a static object
};

bool LoadPlacements(SourceFile& src, const std::vector<BuiltModel>& models, const std::vector<Track>& tracks,
                    const TerrainGrid& ground, std::vector<PlacedObject>& objects);
std::vector<uint8_t> EncodeSceneMap(const std::vector<BuiltModel>& models, const std::vector<int>& alphaRefs,
                                    const std::vector<PlacedObject>& objects);
