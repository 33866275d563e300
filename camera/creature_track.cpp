// creature_track.cpp — creatures placed on and stepped along their tracks with the shared follower.
#include "camera/creature_track.h"

namespace {

// Copies the follower's cursor and pose back into the record, so this creature's next step resumes
// from here even if other users move the shared follower in between.
void keepCursor(const TrackFollower& follower, CreatureTrack& creature) {
  creature.currentSegment = follower.segment;
  creature.distance = follower.distance;
  creature.pause = follower.pause;
  creature.trackPosition = follower.position;
  creature.yaw = follower.yaw;
  creature.pitch = follower.pitch;
}

}  // namespace

void placeCreature(TrackSet& tracks, CreatureTrack& creature) {
  if (!tracks.track(creature.trackIndex)) return;
  TrackFollower& follower = tracks.follower;
  uint8_t useLookAt = follower.useLookAt;
  // Look-at steering is off only around startSegment, so the creature faces along its own curve.
  // The caller's setting is put back before the cursor is kept.
  follower.useLookAt = 0;
  tracks.startSegment(creature.trackIndex, creature.startSegment);
  follower.useLookAt = useLookAt;
  keepCursor(follower, creature);
}

void stepCreature(TrackSet& tracks, CreatureTrack& creature, float dt) {
  if (!tracks.track(creature.trackIndex)) return;
  TrackFollower& follower = tracks.follower;
  // Loading the record's cursor also clears lapDone, so the lapDone read below comes from this
  // step only.
  follower.load({creature.trackIndex, creature.currentSegment, creature.distance, creature.yaw,
                 creature.pitch, creature.pause});
  // The camera's steering and turn rate are saved here and restored after the step, so stepping a
  // creature leaves them as they were.
  uint8_t useLookAt = follower.useLookAt;
  float turnRate = follower.turnRate;
  follower.useLookAt = 0;
  follower.turnRate = creatureTurnRate;
  tracks.advance(dt);
  follower.turnRate = turnRate;
  follower.useLookAt = useLookAt;
  // The watch can only be cleared here, never set. It ends for an eligible, watched creature on
  // the step that wraps from the last segment to segment 0.
  if (creature.mayBeWatched != 0 && creature.watchActive) creature.watchActive = follower.lapDone ? 0 : 1;
  keepCursor(follower, creature);
}
