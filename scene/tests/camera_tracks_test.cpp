// Camera tracks: the variable-length point records, capacities and truncation, and the
// follower's speed floor, pauses, multi-segment steps and turning.
#include "scene/camera_tracks.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <vector>

namespace {

// Tests describe tracks as specs, TrackFile turns these into the bytes of a track file, and Load
// parses the bytes into a fresh TrackSet, which the follow tests then drive with SelectTrack and
// Advance. The set itself carries the follower's progress, so the steps within a test build on
// each other, and some tests overwrite a field to start from a chosen state. Most tracks are
// straight and evenly spaced along +x, so the length travelled can be read off as x.
struct PointSpec {
  Vec3 position;
  BYTE targetByte = 0;  // 1 = target follows
  Vec3 target = {0, 0, 0};
  float speed = 1;
  float pause = 0;
};

// A slot of 0xFFFFFFFF selects the default below and so cannot itself be written to a file.
struct TrackSpec {
  std::vector<PointSpec> points;
  BYTE closed = 0, noShot = 0, watch = 0;
  uint32_t countSlot = 0xFFFFFFFF;  // default: the real count, high bytes set to junk
};

template <typename T>
void Put(std::vector<BYTE>* out, T value) {
  BYTE b[sizeof(T)];
  memcpy(b, &value, sizeof b);
  out->insert(out->end(), b, b + sizeof b);
}

// A countOverride of 0 or more replaces only the track count at the front, so a file can claim
// more tracks than it holds.
std::vector<BYTE> TrackFile(const std::vector<TrackSpec>& tracks, int32_t countOverride = -1) {
  std::vector<BYTE> out;
  Put<int32_t>(&out, countOverride >= 0 ? countOverride : static_cast<int32_t>(tracks.size()));
  for (const TrackSpec& t : tracks) {
    // Four points give 0xABCD0004: a reader taking all 32 bits would see a huge count, one keeping
    // the low 16 bits sees 4.
    uint32_t slot = t.countSlot == 0xFFFFFFFF ? (0xABCD0000u | static_cast<uint32_t>(t.points.size()))
                                              : t.countSlot;
    Put<uint32_t>(&out, slot);
    out.push_back(t.closed);
    out.push_back(t.noShot);
    out.push_back(t.watch);
    for (const PointSpec& p : t.points) {
      Put(&out, p.position);
      out.push_back(p.targetByte);
      // The record has 12 + 1 + 4 + 4 = 21 bytes, and the target adds 12 for 33.
      if (p.targetByte == 1) Put(&out, p.target);
      Put(&out, p.speed);
      Put(&out, p.pause);
    }
  }
  return out;
}

// A straight segment along +x from x0 to x0 + 3*step, control points evenly spaced.
std::vector<PointSpec> StraightPoints(int segments, float step, float speed) {
  std::vector<PointSpec> points;
  // Neighbouring segments share an end point, so n segments take 3n + 1 points: two segments make
  // 7, not 8.
  for (int i = 0; i <= 3 * segments; ++i) {
    PointSpec p;
    p.position = {step * i, 0, 0};
    p.speed = speed;
    points.push_back(p);
  }
  return points;
}

std::unique_ptr<TrackSet> Load(const std::vector<BYTE>& bytes) {
  auto set = std::make_unique<TrackSet>();
  InitTrackSet(set.get());
  // Truncated and empty files must report S_OK too; what could be kept shows only in the counts.
  EXPECT_EQ(LoadTracks(set.get(), bytes.data(), static_cast<DWORD>(bytes.size())), S_OK);
  return set;
}

TEST(TracksLoad, PointRecordsOf21And33BytesAndTargetByteTwo) {
  TrackSpec t;
  t.points = StraightPoints(1, 1, 2);
  t.points[0].targetByte = 1;
  t.points[0].target = {5, 6, 7};
  t.points[1].targetByte = 2;  // not exactly 1: no target bytes follow
  t.points[3].pause = 0.84f;
  // noShot is 2 because a value other than 0 and 1 must read as false here, as checked below.
  t.closed = 1; t.noShot = 2; t.watch = 1;
  std::vector<BYTE> bytes = TrackFile({t});
  // The 7 is the track header: the 4-byte count slot and three flag bytes.
  ASSERT_EQ(bytes.size(), 4u + 7u + 33u + 3u * 21u);
  auto set = Load(bytes);
  ASSERT_EQ(set->trackCount, 1);
  const CameraTrack& track = set->tracks[0];
  EXPECT_EQ(track.pointCount, 4);  // only the low 16 bits of the count slot
  EXPECT_TRUE(track.closed);
  EXPECT_FALSE(track.noCameraShot);
  EXPECT_TRUE(track.watch);
  EXPECT_TRUE(track.points[0].hasTarget);
  EXPECT_EQ(track.points[0].target.z, 7);
  EXPECT_FALSE(track.points[1].hasTarget);
  EXPECT_EQ(track.points[2].position.x, 2);
  EXPECT_FLOAT_EQ(track.points[3].pause, 0.84f);
  EXPECT_EQ(track.segmentCount, 1);
  EXPECT_NEAR(track.segmentLength[0], 3.0f, 1e-4f);
}

TEST(TracksLoad, CapacitiesClampAndTruncationKeepsCompletePoints) {
  TrackSpec big;
  big.points = StraightPoints(60, 1, 1);  // 181 points, more than a track holds
  std::vector<TrackSpec> many(55, TrackSpec{StraightPoints(1, 1, 1)});
  many[0] = big;
  auto set = Load(TrackFile(many));
  EXPECT_EQ(set->trackCount, kMaxTracks);
  EXPECT_EQ(set->tracks[0].pointCount, kMaxTrackPoints);
  // 49 segments use points 0 to 147; whatever the capacity leaves after those is too few for a
  // fiftieth.
  EXPECT_EQ(set->tracks[0].segmentCount, 49);
  // The points that track 0 has no room for must still be read past, or each later track would be
  // parsed from the wrong offset.
  EXPECT_EQ(set->tracks[49].pointCount, 4);

  // A file that claims a million tracks and ends inside the second track's third point.
  std::vector<BYTE> bytes = TrackFile({TrackSpec{StraightPoints(1, 1, 1)}, TrackSpec{StraightPoints(2, 1, 1)}},
                                      1000000);
  bytes.resize(4 + 7 + 4 * 21 + 7 + 2 * 21 + 10);
  set = Load(bytes);
  EXPECT_EQ(set->trackCount, 2);
  EXPECT_EQ(set->tracks[1].pointCount, 2);
  // A segment needs four points, so the track is kept with its two complete points but cannot be
  // followed.
  EXPECT_EQ(set->tracks[1].segmentCount, 0);
  EXPECT_FALSE(TrackUsable(*set, 1));

  set = Load({});
  EXPECT_EQ(set->trackCount, 0);
}

TEST(TracksFollow, ShortTrackIsNeverSelectedOrWalked) {
  auto set = Load(TrackFile({TrackSpec{StraightPoints(1, 1, 1)},
                             TrackSpec{{PointSpec{{0, 0, 0}}, PointSpec{{1, 0, 0}}, PointSpec{{2, 0, 0}}}}}));
  SelectTrack(set.get(), 0, 0);
  // Three points make no segment, so the call is refused and the earlier selection of track 0
  // stands.
  SelectTrack(set.get(), 1, 0);
  EXPECT_EQ(set->track, 0);
  SelectTrack(set.get(), 0, 1);  // past the last segment
  EXPECT_EQ(set->segment, 0);
  set->track = 1;  // forced in by a caller copying its progress
  EXPECT_EQ(Advance(set.get(), 5), 0);
  EXPECT_FALSE(set->endReached);
}

TEST(TracksFollow, SpeedFloorCreeps) {
  TrackSpec t{StraightPoints(1, 1, 0)};
  auto set = Load(TrackFile({t}));
  SelectTrack(set.get(), 0, 0);
  Advance(set.get(), 10);
  // The points ask for speed 0, which would stop the follower for good; the floor turns 10 seconds
  // into 10 * 0.01 = 0.1 units.
  EXPECT_FLOAT_EQ(set->speed, 0.01f);
  EXPECT_NEAR(set->distance, 0.1f, 1e-6f);
  EXPECT_NEAR(set->position.x, 0.1f, 1e-3f);
}

TEST(TracksFollow, SpeedInterpolatesAlongTheSegment) {
  TrackSpec t{StraightPoints(1, 2, 1)};
  // points[3] ends the segment. Speed runs from 1 at its start to 3 here, past the inner control
  // points, which gives 2 halfway; one second then moves the follower from 3 to 5.
  t.points[3].speed = 3;
  auto set = Load(TrackFile({t}));
  SelectTrack(set.get(), 0, 0);
  set->distance = 3;  // halfway along the 6-unit segment
  Advance(set.get(), 1);
  EXPECT_NEAR(set->speed, 2.0f, 1e-4f);
  EXPECT_NEAR(set->position.x, 5.0f, 1e-3f);
}

TEST(TracksFollow, PauseHoldsThenOvershootMoves) {
  TrackSpec t{StraightPoints(2, 1, 1)};
  t.points[0].pause = 0.84f;
  auto set = Load(TrackFile({t}));
  SelectTrack(set.get(), 0, 0);
  EXPECT_FLOAT_EQ(set->pause, 0.84f);
  // Uses up 0.5 of the 0.84 seconds and leaves 0.34, so the next step has 0.5 - 0.34 = 0.16
  // seconds to move.
  Advance(set.get(), 0.5f);
  EXPECT_EQ(set->distance, 0);
  EXPECT_EQ(set->position.x, 0);
  Advance(set.get(), 0.5f);  // 0.16 left for motion at speed 1
  EXPECT_EQ(set->pause, 0);
  EXPECT_NEAR(set->distance, 0.16f, 1e-5f);
}

TEST(TracksFollow, LargeStepCrossesSegmentsAndWraps) {
  TrackSpec t{StraightPoints(3, 1, 1)};  // three segments of length 3
  // points[6] is where segment 2 starts.
  t.points[6].pause = 2;
  auto set = Load(TrackFile({t}));
  SelectTrack(set.get(), 0, 0);
  Advance(set.get(), 7);  // distance 7: into segment 2 by 1, picking up its pause
  EXPECT_EQ(set->segment, 2);
  EXPECT_NEAR(set->distance, 1, 1e-4f);
  // The pause is picked up on entering the segment but does not hold back the last unit of the
  // same step; it counts from the next Advance on.
  EXPECT_FLOAT_EQ(set->pause, 2);
  EXPECT_FALSE(set->endReached);
  EXPECT_NEAR(set->position.x, 7, 1e-3f);

  // With the pause left in place, the next step would have only 1 of its 3 seconds for motion and
  // would stop at distance 2, short of the end at 3.
  set->pause = 0;
  Advance(set.get(), 3);  // passes the end: back to segment 0 of the same track
  EXPECT_TRUE(set->endReached);
  EXPECT_EQ(set->segment, 0);
  EXPECT_EQ(set->track, 0);
  EXPECT_NEAR(set->distance, 1, 1e-4f);
  // endReached speaks of the latest Advance only, so a caller has to look at it after each step.
  Advance(set.get(), 0.1f);
  EXPECT_FALSE(set->endReached);

  set->distance = 0;
  set->segment = 0;
  Advance(set.get(), 1e30f);  // absurd step: still returns, somewhere on the track
  EXPECT_TRUE(set->endReached);
  EXPECT_GE(set->segment, 0);
  EXPECT_LT(set->segment, 3);
}

TEST(TracksFollow, ZeroLengthTrackDoesNotHang) {
  // With step 0 all points coincide and both segments have length 0. Crossing them uses up no
  // distance, so a loop that runs until the step is spent would never finish.
  TrackSpec t{StraightPoints(2, 0, 1)};
  auto set = Load(TrackFile({t}));
  SelectTrack(set.get(), 0, 0);
  Advance(set.get(), 5);
  EXPECT_EQ(set->distance, 0);
}

TEST(TracksFollow, TurningClosesFractionOfAngleAndSnaps) {
  // A segment along +z: heading target 90.
  TrackSpec t;
  for (int i = 0; i <= 3; ++i) t.points.push_back(PointSpec{{0, 0, 10.0f * i}});
  auto set = Load(TrackFile({t}));
  SelectTrack(set.get(), 0, 0);
  EXPECT_NEAR(set->heading, 90, 1e-3f);
  set->heading = 350;  // shortest way to 90 is up through 0
  set->pitch = 10;
  Advance(set.get(), 2);  // f = 0.25
  // The gap from 350 up to 90 is 100 degrees, and a quarter of it is 25: 375, which wraps to 15.
  // The pitch closes a quarter of its way from 10 to 0.
  EXPECT_NEAR(set->heading, 350 + 25 - 360, 0.05f);
  EXPECT_NEAR(set->pitch, 7.5f, 0.05f);
  set->turnRate = 10.5f;  // creatures: snap
  Advance(set.get(), 1);
  EXPECT_NEAR(set->heading, 90, 0.01f);
  EXPECT_NEAR(set->pitch, 0, 0.01f);
}

TEST(TracksFollow, SelectTrackFacesTargetWhenUsed) {
  TrackSpec t{StraightPoints(1, 1, 1)};
  t.points[0].targetByte = 1;
  t.points[0].target = {0, 10, 0};
  auto set = Load(TrackFile({t}));
  SelectTrack(set.get(), 0, 0);
  EXPECT_NEAR(set->pitch, 90, 1e-3f);
  // The target lies straight above the start, hence the pitch of 90. With targets off, the
  // direction of the track along +x decides.
  set->useTargets = false;
  SelectTrack(set.get(), 0, 0);
  EXPECT_NEAR(set->pitch, 0, 1e-3f);
  EXPECT_NEAR(set->heading, 0, 1e-3f);
}

TEST(TracksLoad, NegativePauseIsReadAsNone) {
  TrackSpec t{StraightPoints(1, 1, 1)};
  t.points[0].pause = -5;
  auto set = Load(TrackFile({t}));
  SelectTrack(set.get(), 0, 0);
  // The whole second goes into motion at speed 1, with nothing added or held back for the pause of
  // -5.
  Advance(set.get(), 1);
  EXPECT_NEAR(set->distance, 1, 1e-5f);
}

}  // namespace
