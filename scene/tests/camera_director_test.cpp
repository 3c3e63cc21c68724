// Camera director: the playlist shuffle and its no-repeat swap, shot starts and cuts, the watch
// station, creature shots, and the view it leaves behind.
#include "scene/camera_director.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "scene/scene_map.h"

namespace {

// Straight tracks along +x at height y = index, three segments of length 3 each.
void MakeTrack(TrackSet* set, int index, int segments, bool noShot = false, bool watch = false) {
  CameraTrack& t = set->tracks[index];
  t = CameraTrack{};
  t.noCameraShot = noShot;
  t.watch = watch;
  t.pointCount = static_cast<WORD>(3 * segments + 1);
  for (int i = 0; i < t.pointCount; ++i) {
    t.points[i].position = {static_cast<float>(i), static_cast<float>(index), 0};
    t.points[i].speed = 1;
    // Station targets on the segment starts, 10 units to the side of the track.
    t.points[i].target = {static_cast<float>(i), static_cast<float>(index), -10};
  }
  if (set->trackCount <= index) set->trackCount = index + 1;
  PrepareTrack(set, index);
}

struct Scene {
  std::unique_ptr<TrackSet> tracks = std::make_unique<TrackSet>();
  std::unique_ptr<SceneMap> map = std::make_unique<SceneMap>();
  CameraDirector director;
  int cuts = 0;

  Scene() {
    InitTrackSet(tracks.get());
    director.tracks = tracks.get();
    director.map = map.get();
    director.cut = [](void* context) { ++static_cast<Scene*>(context)->cuts; };
    director.cutContext = this;
  }
};

TEST(DirectorPlaylist, HoldsCameraTracksAndFilmableCreatures) {
  Scene s;
  MakeTrack(s.tracks.get(), 0, 1);
  MakeTrack(s.tracks.get(), 1, 1, true);
  MakeTrack(s.tracks.get(), 2, 1);
  MakeTrack(s.tracks.get(), 3, 0);  // a single point: no segment, never a shot
  s.map->objectCount = 3;
  s.map->objects[0].mayBeFilmed = 1;
  s.map->objects[0].trackIndex = 3;  // its track cannot be followed either
  s.map->objects[2].mayBeFilmed = 1;
  SeedRandom(3);
  BuildPlaylist(&s.director);
  ASSERT_EQ(s.director.playlistCount, 3);
  int tracks = 0, creatures = 0;
  for (int i = 0; i < 3; ++i) {
    const ShotEntry& e = s.director.playlist[i];
    if (e.kind == kTrackShot) {
      EXPECT_NE(e.index, 1);
      ++tracks;
    } else {
      EXPECT_EQ(e.index, 2);
      ++creatures;
    }
  }
  EXPECT_EQ(tracks, 2);
  EXPECT_EQ(creatures, 1);
  EXPECT_EQ(s.director.playlistPos, 0);
}

TEST(DirectorPlaylist, NeverStartsWithTheShotThatJustEnded) {
  Scene s;
  for (int t = 0; t < 3; ++t) MakeTrack(s.tracks.get(), t, 1);
  for (unsigned seed = 1; seed < 200; ++seed) {
    SeedRandom(seed);
    BuildPlaylist(&s.director);
    ShotEntry last = s.director.playlist[s.director.playlistCount - 1];
    BuildPlaylist(&s.director);
    EXPECT_FALSE(s.director.playlist[0].index == last.index) << seed;
  }
  // One entry: the swap is with itself and the same shot repeats.
  Scene one;
  MakeTrack(one.tracks.get(), 0, 1);
  BuildPlaylist(&one.director);
  BuildPlaylist(&one.director);
  EXPECT_EQ(one.director.playlistCount, 1);
  EXPECT_EQ(one.director.playlist[0].index, 0);
}

TEST(DirectorPlaylist, CapacityIsClamped) {
  Scene s;
  for (int t = 0; t < kMaxTracks; ++t) MakeTrack(s.tracks.get(), t, 1);
  s.map->objectCount = kMaxMapObjects;
  for (int i = 0; i < kMaxMapObjects; ++i) s.map->objects[i].mayBeFilmed = 1;  // all on track 0
  BuildPlaylist(&s.director);
  EXPECT_EQ(s.director.playlistCount, kMaxPlaylist);
}

TEST(DirectorShots, TrackShotFliesAndCutsAtTheEnd) {
  Scene s;
  MakeTrack(s.tracks.get(), 0, 2);
  MakeTrack(s.tracks.get(), 1, 2);
  SeedRandom(5);
  StartDirector(&s.director);
  int first = s.director.playlist[0].index;
  Matrix4 view = StepCamera(&s.director, 2);
  EXPECT_NEAR(s.director.eye.x, 2, 1e-3f);
  EXPECT_NEAR(s.director.eye.y, first, 1e-6f);
  EXPECT_NEAR(s.director.savedDistance, 2, 1e-4f);
  // The view maps the eye to the origin.
  Vec4 eye = TransformPoint(s.director.eye, view);
  EXPECT_NEAR(eye.x, 0, 1e-4f);
  EXPECT_NEAR(eye.z, 0, 1e-4f);

  // The creatures share the follower; the director restores its own progress every frame.
  s.tracks->distance = 0.5f;
  s.tracks->track = 1 - first;
  StepCamera(&s.director, 1);
  EXPECT_NEAR(s.director.savedDistance, 3, 1e-4f);
  EXPECT_EQ(s.cuts, 0);

  StepCamera(&s.director, 4);  // past the 6-unit track: cut to the other track's start
  EXPECT_EQ(s.cuts, 1);
  EXPECT_EQ(s.director.playlistPos, 1);
  EXPECT_EQ(s.tracks->track, 1 - first);
  EXPECT_EQ(s.director.savedDistance, 0);
  EXPECT_NEAR(s.director.eye.y, 1 - first, 1e-6f);
  EXPECT_NEAR(s.director.eye.x, 0, 1e-6f);
}

TEST(DirectorShots, WatchTrackFilmsFromTheSegmentStation) {
  Scene s;
  MakeTrack(s.tracks.get(), 0, 3, false, true);
  StartDirector(&s.director);
  StepCamera(&s.director, 1);
  // Station of segment 0: (0, 0, -10), looking at the moving point (1, 0, 0).
  EXPECT_NEAR(s.director.eye.z, -10, 1e-6f);
  EXPECT_NEAR(s.director.eye.x, 0, 1e-6f);
  Vec3 look = DirectionFromAngles(s.director.heading, s.director.pitch);
  EXPECT_NEAR(look.x, 1 / Sqrt(101), 1e-3f);
  EXPECT_NEAR(look.z, 10 / Sqrt(101), 1e-3f);
  StepCamera(&s.director, 2.5f);  // into segment 1: the next station
  EXPECT_NEAR(s.director.eye.x, 3, 1e-6f);
}

TEST(DirectorShots, CreatureShotWatchesUntilTheCreatureFinishes) {
  Scene s;
  MakeTrack(s.tracks.get(), 0, 2, true);  // a creature path, never a camera shot
  s.map->objectCount = 1;
  MapObject& fish = s.map->objects[0];
  fish.trackIndex = 0;
  fish.startSegment = 1;
  fish.mayBeFilmed = 1;
  StartDirector(&s.director);
  ASSERT_EQ(s.director.playlistCount, 1);
  EXPECT_TRUE(fish.watched);
  EXPECT_EQ(fish.currentSegment, 1);
  fish.trackPosition = {5, 0, 0};
  StepCamera(&s.director, 1);
  EXPECT_NEAR(s.director.eye.x, 3, 1e-6f);  // station of segment 1
  EXPECT_NEAR(s.director.eye.z, -10, 1e-6f);
  Vec3 before = s.director.eye;
  fish.watched = false;  // its track wrapped
  StepCamera(&s.director, 1);
  EXPECT_EQ(s.cuts, 1);
  EXPECT_TRUE(fish.watched);  // the list was rebuilt and the same shot restarted
  EXPECT_EQ(s.director.eye.x, before.x);
}

TEST(DirectorShots, EmptySceneKeepsAnIdentityFreeView) {
  Scene s;
  StartDirector(&s.director);
  EXPECT_EQ(s.director.playlistCount, 0);
  Matrix4 view = StepCamera(&s.director, 1);
  EXPECT_NEAR(view.m[0][2], 1, 1e-6f);  // heading 0 looks along +x
}

}  // namespace
