// mediagen: makes every media file of the screensaver from the readable sources in
// resources/scene/ — the scene data files, models, animations and textures of archive 453,
// the clock glyphs of archive 452, and the loose pictures of the resource script.
// Usage: mediagen --sources DIR --font FILE [--shaders DIR] --out DIR
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "byte_writer.h"
#include "effect_textures.h"
#include "font_text.h"
#include "ground_textures.h"
#include "image.h"
#include "model_recipes.h"
#include "river.h"
#include "scatter.h"
#include "scene_map.h"
#include "sky_box.h"
#include "terrain_source.h"
#include "tracks.h"
#include "tree_pictures.h"
#include "ui_pictures.h"

namespace {

// Turns a folder of text sources and a font into two archive folders and a set of loose pictures.
// main loads all source files before it writes anything, then builds in dependency order: the
// ground feeds the tracks, both feed the placements together with the models, and the scatter uses
// the results. Every file goes out through one of three Output objects, each with its own root,
// count and failure flag. A failed write lets the run go on and shows in the exit code, while a
// bad source or an unknown texture name ends it at once.
struct Options {
  std::string sources, font, shaders, out;
};

// ok only ever goes from true to false, so main can test it once at the end instead of after each
// write.
struct Output {
  std::string root;
  int files = 0;
  bool ok = true;

  void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
    if (!WriteFileBytes(root + "/" + relative, bytes)) {
      std::fprintf(stderr, "mediagen: cannot write %s/%s\n", root.c_str(), relative.c_str());
      ok = false;
    }
    // Counts the attempt even if the write failed; ok carries the failure.
    ++files;
  }
  // Picks the encoder by the last four characters, case-sensitively; other names get a 32-bit TGA.
  // The length test comes first because size() - 4 would wrap round for shorter names and compare
  // would throw.
  void Picture(const std::string& relative, const Image& image) {
    if (relative.size() > 4 && (relative.compare(relative.size() - 4, 4, ".jpg") == 0)) {
      std::vector<uint8_t> jpeg;
      if (!EncodeJpeg(image, 90, jpeg)) ok = false;
      Put(relative, jpeg);
    } else if (relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".bmp") == 0) {
      Put(relative, EncodeBmp(image));
    } else {
      Put(relative, EncodeTga(image, true));
    }
  }
};

bool Load(SourceFile& src, const std::string& path) {
  if (!src.Load(path)) {
    std::fprintf(stderr, "mediagen: %s\n", src.error.c_str());
    return false;
  }
  return true;
}

// Prints the error the source has collected, if there is one. A loader that returned true but left
// an error behind therefore still stops the run.
bool Report(const SourceFile& src) {
  if (!src.error.empty()) std::fprintf(stderr, "mediagen: %s\n", src.error.c_str());
  return src.error.empty();
}

// The position in this list is the face number given to MakeSkyFace, so reordering the names would
// put the wrong picture under a name.
const char* const kSkyFaces[6] = {"bk", "ft", "rt", "lf", "up", "dn"};

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  // Arguments are read in pairs. A last flag without a value is ignored, an unknown pair is
  // skipped, and a repeated flag keeps its last value.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--sources")) opt.sources = argv[i + 1];
    else if (!std::strcmp(argv[i], "--font")) opt.font = argv[i + 1];
    else if (!std::strcmp(argv[i], "--shaders")) opt.shaders = argv[i + 1];
    else if (!std::strcmp(argv[i], "--out")) opt.out = argv[i + 1];
  }
  // Only the shader folder is optional.
  if (opt.sources.empty() || opt.font.empty() || opt.out.empty()) {
    std::fprintf(stderr, "usage: mediagen --sources DIR --font FILE [--shaders DIR] --out DIR\n");
    return 2;
  }
  FontFace font;
  if (!font.Load(opt.font)) {
    std::fprintf(stderr, "mediagen: cannot read font %s\n", opt.font.c_str());
    return 1;
  }
  Output archive453{opt.out + "/media453"}, archive452{opt.out + "/media452"}, loose{opt.out};

  // Scene data, in dependency order: ground, paths, models, placements, scatter.
  SourceFile terrainSrc, tracksSrc, riverSrc, modelsSrc, placeSrc, scatterSrc;
  if (!Load(terrainSrc, opt.sources + "/terrain.txt") || !Load(tracksSrc, opt.sources + "/tracks.txt") ||
      !Load(riverSrc, opt.sources + "/river.txt") || !Load(modelsSrc, opt.sources + "/models.txt") ||
      !Load(placeSrc, opt.sources + "/placements.txt") || !Load(scatterSrc, opt.sources + "/scatter.txt")) {
    return 1;
  }
  TerrainGrid ground;
  std::vector<Track> tracks;
  std::vector<RiverStrip> river;
  std::vector<ModelRecipe> recipes;
  if (!LoadTerrainSource(terrainSrc, ground) || !Report(terrainSrc)) return 1;
  if (!LoadTracks(tracksSrc, ground, tracks) || !Report(tracksSrc)) return 1;
  if (!LoadRiver(riverSrc, river) || !Report(riverSrc)) return 1;
  if (!LoadModelRecipes(modelsSrc, recipes) || !Report(modelsSrc)) return 1;
  // recipes, models and alphaRefs share one index, so an entry must be added for each recipe in
  // order.
  std::vector<BuiltModel> models(recipes.size());
  std::vector<int> alphaRefs;
  for (size_t i = 0; i < recipes.size(); ++i) {
    if (!BuildModel(modelsSrc, recipes[i], models[i])) return Report(modelsSrc) ? 1 : 1;
    alphaRefs.push_back(static_cast<int>(modelsSrc.Option(recipes[i].line, "alpha", 128)));
  }
  std::vector<PlacedObject> objects;
  if (!LoadPlacements(placeSrc, models, tracks, ground, objects) || !Report(placeSrc)) return 1;
  // Tree pictures first: the scatter keeps the camera out of each picture's painted reach.
  ScatterInput scatterIn{&ground, &river, &tracks, &objects, {}};
  // The name is "tree0" plus one digit, which fits exactly these ten pictures, tree00 to tree09.
  for (int t = 0; t < 10; ++t) {
    Image im;
    MakeTreePicture(t, 256, im);
    // Measured on the very picture that is saved, and needed before Scatter runs below.
    scatterIn.treeReach[t] = PictureReach(im);
    archive453.Put("Texture/tree0" + std::to_string(t) + ".tga", EncodeTga(im, true));
  }
  std::vector<GrassPatch> grass;
  std::vector<Billboard> trees;
  if (!Scatter(scatterSrc, scatterIn, grass, trees) || !Report(scatterSrc)) return 1;

  archive453.Put("Data/Land.eld", EncodeLand(ground));
  archive453.Put("Data/Cam_Tracks.evd", EncodeTracks(tracks));
  archive453.Put("Data/Road.erd", EncodeRiver(river));
  archive453.Put("Data/Map.emp", EncodeSceneMap(models, alphaRefs, objects));
  archive453.Put("Data/grass.egr", EncodeGrass(grass));
  archive453.Put("Data/Billboard.ebl", EncodeBillboards(trees));
  {
    ByteWriter sky;
    sky.I32(1);
    // These names must match the files written by the sky loop further down.
    for (const char* face : kSkyFaces) sky.Str(std::string("Texture/SkyBox/valley_") + face + ".jpg");
    archive453.Put("Data/SkyBox.esb", sky.bytes);
  }

  // Being a set, it makes a picture shared by several models only once.
  std::set<std::string> textures;  // every picture the models and strips name
  for (const BuiltModel& m : models) {
    archive453.Put("Models/" + m.file, EncodeEmd(m.model));
    if (m.animation != "none") archive453.Put("Models/" + m.animation, EncodeEsa(m.anim));
    for (const EmdMaterial& mat : m.model.materials) textures.insert(mat.texture);
  }
  for (const RiverStrip& s : river) textures.insert(s.texture);
  // Added by name, so they are made even if no model or river strip mentions them.
  for (const char* name : {"grass5.tga", "smoke.tga", "corona.tga", "coronacircle.tga", "coronaringa.tga"}) {
    textures.insert(name);
  }
  for (const std::string& name : textures) {
    Image im;
    bool alpha = false;
    if (!MakeEffectTexture(name, im, alpha)) {
      std::fprintf(stderr, "mediagen: no recipe for texture %s\n", name.c_str());
      return 1;
    }
    // JPEG and 24-bit BMP would drop the alpha, so a picture that has it is written as TGA data
    // under its own name.
    if (alpha) archive453.Put("Texture/" + name, EncodeTga(im, true));
    else archive453.Picture("Texture/" + name, im);
  }
  archive453.Put("Texture/Terra/Black.bmp", EncodeBmp(Image(8, 8, {0, 0, 0, 1})));
  for (const std::string& name : ground.textureNames) {
    Image im;
    if (!MakeGroundTexture(name, 512, im)) {
      std::fprintf(stderr, "mediagen: no recipe for ground texture %s\n", name.c_str());
      return 1;
    }
    archive453.Picture("Texture/Terra/" + name, im);
  }
  for (int f = 0; f < 6; ++f) {
    Image im;
    // Face 5, "dn", gets a quarter of the side length of the others.
    MakeSkyFace(f, f == 5 ? 256 : 1024, im);
    archive453.Picture(std::string("Texture/SkyBox/valley_") + kSkyFaces[f] + ".jpg", im);
  }
  if (!opt.shaders.empty()) {
    for (const char* name : {"River.vsh", "WaterFall.vsh", "grass.vsh", "BillBoard.vsh"}) {
      std::vector<uint8_t> bytes;
      // A shader that cannot be read is left out and does not fail the run.
      if (ReadFileBytes(opt.shaders + "/" + name, bytes)) archive453.Put(std::string("shaders/") + name, bytes);
    }
  }

  // Clock glyphs.
  const struct {
    char ch;
    const char* name;
  } glyphs[15] = {{'0', "0"}, {'1', "1"}, {'2', "2"}, {'3', "3"}, {'4', "4"}, {'5', "5"}, {'6', "6"}, {'7', "7"},
                  {'8', "8"}, {'9', "9"}, {':', "ddot"}, {'.', "dot"}, {'A', "A"}, {'M', "M"}, {'P', "P"}};
  for (const auto& g : glyphs) {
    Image im;
    MakeGlyph(font, g.ch, im);
    archive452.Picture(std::string("Digits/digit_") + g.name + ".jpg", im);
  }

  // Pictures of the shell and the dialogs.
  {
    Image im;
    MakeLoadingBackground(font, im);
    loose.Picture("loading/loading_491.jpg", im);
    MakeLoadingCorner(font, im);
    loose.Put("loading/corner_496.tga", EncodeTga(im, true));
    // One clear pixel serves for three of the corner pictures.
    const Image clear(1, 1, {1, 1, 1, 0});
    for (const char* n : {"loading/corner_495.tga", "loading/corner_497.tga", "loading/corner_498.tga"}) {
      loose.Put(n, EncodeTga(clear, true));
    }
    MakeLandscapePicture(font, 155, 115, false, im);
    loose.Picture("bitmaps/preview_432.bmp", im);
    MakeLandscapePicture(font, 192, 145, true, im);
    loose.Picture("bitmaps/product_434.bmp", im);
    Image logo;
    MakeLogo(74, logo);
    // A 24-bit BMP has no alpha, so the badge is laid over a solid colour first. The picture is
    // one row taller than the badge, and row 74 stays plain grey.
    Image flat(74, 75, {0.83f, 0.82f, 0.78f, 1});  // dialog grey behind the badge
    for (int y = 0; y < 74; ++y) {
      for (int x = 0; x < 74; ++x) flat.Over(x, y, logo.At(x, y), 1.0f);
    }
    loose.Picture("bitmaps/logo_437.bmp", flat);
    std::vector<Image> icon;
    // The badge is drawn anew at each size rather than shrunk from one picture.
    for (int s : {48, 32, 16}) {
      MakeLogo(s, logo);
      icon.push_back(logo);
    }
    loose.Put("icons/brennmoor_224.ico", EncodeIco(icon));
  }
  std::printf("mediagen: %d archive files, %d digit files, %d loose files; %zu tracks, %zu objects, %zu grass patches, "
              "%zu billboards\n",
              archive453.files, archive452.files, loose.files, tracks.size(), objects.size(), grass.size(), trees.size());
  return archive453.ok && archive452.ok && loose.ok ? 0 : 1;
}
