// The models of the valley, built from the recipes in resources/scene/models.txt: broadleaf
// and pine trees, bushes, rocks, a tree stump, reeds, two butterflies and a fish, the animated
// ones with their bones, skin and ESA key frames.
#pragma once
#include <string>
#include <vector>

#include "emd_model.h"
#include "text_source.h"

struct ModelRecipe {
  std::string file;       // EMD name in "Models\"
  std::string animation;  // ESA name in "Models\", or "none"
  std::string kind;
  SourceLine line;        // the recipe's words, for its options
};

struct BuiltModel {
  std::string file, animation;
  EmdModel model;
  EsaAnimation anim;  // empty unless animation != "none"
  V3 boxMin, boxMax;  // model-space bounds of all positions
};

bool LoadModelRecipes(SourceFile& src, std::vector<ModelRecipe>& recipes);
bool BuildModel(SourceFile& src, const ModelRecipe& recipe, BuiltModel& out);
