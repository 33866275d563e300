// creature_track.h — the track-following fields of an animated creature, and its two moves on
// the shared follower: placing it at the start of its start segment and stepping it along.
//
// The scene map keeps one `CreatureTrack` in each placement; the camera director reads and
// writes the same record when it watches the creature. Each record is its own cursor, the pause
// included, so creatures and the camera never use up each other's pauses.
#pragma once

#include <cstdint>

#include "camera/track_set.h"

struct CreatureTrack {
  int32_t trackIndex = -1;        // −1: a static placement that follows no track
  int32_t startSegment = 0;       // where the creature starts, and restarts when watched
  int32_t currentSegment = 0;     // follower cursor
  float distance = 0.0f;          // follower cursor, along the current segment
  float pause = 0.0f;             // follower cursor, time units still to wait
  D3DXVECTOR3 trackPosition{0.0f, 0.0f, 0.0f};   // follower position after the last step
  float yaw = 0.0f;               // degrees
  float pitch = 0.0f;             // degrees
  int32_t mayBeWatched = 0;       // non-zero: eligible for creature shots, drawn only while watched
  uint8_t watchActive = 0;        // the camera watches it; cleared when its lap ends
};

// Puts the creature at the start of its start segment (a start segment out of range means 0),
// facing along its path, with distance 0 and the segment's pause. Look-at points are not used.
// A creature whose track index names no track is left alone.
void placeCreature(TrackSet& tracks, CreatureTrack& creature);

// One step of dt time units with the creatures' turn rate and no look-at steering; a watched
// creature's watch ends with the step that completes its lap. A creature whose track index names
// no track is left alone. The follower's useLookAt and turnRate are restored afterwards. Never
// allocates.
void stepCreature(TrackSet& tracks, CreatureTrack& creature, float dt);
