// camera_director.cpp — the shot list, the start and change of shots, and the per-frame camera.
#include "camera/camera_director.h"

#include <cmath>
#include <utility>

#include "math/angles.h"
#include "math/vectors.h"

void CameraDirector::attach(TrackSet* tracks, DirectorScene* scene, RandomNumbers* random) {
  tracks_ = tracks;
  scene_ = scene;
  random_ = random;
}

void CameraDirector::buildShotList() {
  bool remembered = shotList.count > 0;
  ShotEntry last = remembered ? shotList.entries[shotList.count - 1] : ShotEntry{};

  ShotList& list = shotList;
  list.count = 0;
  auto append = [&list](int32_t index, uint8_t creature) {
    if (list.count < shotListSize) list.entries[list.count++] = ShotEntry{index, creature};
  };
  if (tracks_) {
    for (int32_t t = 0; t < tracks_->trackCount; ++t)
      if (!tracks_->tracks[t].notCamera && tracks_->walkable(t)) append(t, 0);
  }
  if (scene_ && tracks_) {
    int32_t creatures = scene_->creatureCount();
    for (int32_t e = 0; e < creatures; ++e) {
      const CreatureTrack* c = scene_->creature(e);
      if (c && c->mayBeWatched != 0 && tracks_->walkable(c->trackIndex)) append(e, 1);
    }
  }

  if (list.count > 0 && random_) {
    int32_t swaps = int32_t(std::floor(random_->randomFraction() * 100.0f + 25.0f));
    for (int32_t n = 0; n < swaps; ++n) {
      int32_t i = random_->randomIndex(list.count);
      int32_t j = random_->randomIndex(list.count);
      std::swap(list.entries[i], list.entries[j]);
    }
    // A shot is not played twice in a row across a reshuffle.
    if (remembered && list.entries[0] == last) std::swap(list.entries[0], list.entries[list.count - 1]);
  }
  shotPosition = 0;
}

void CameraDirector::beginShot(const ShotEntry& entry) {
  if (!tracks_) return;
  TrackFollower& follower = tracks_->follower;
  if (!entry.creature) {
    follower.useLookAt = 1;
    tracks_->startSegment(entry.index, 0);
    cameraYaw = follower.yaw;
    cameraPitch = follower.pitch;
    savedDistance = 0.0f;
    savedSegment = 0;
    savedPause = follower.pause;
    return;
  }
  CreatureTrack* c = scene_ ? scene_->creature(entry.index) : nullptr;
  if (!c || !tracks_->walkable(c->trackIndex)) return;   // never watched: the next frame moves on
  c->currentSegment = c->startSegment;
  placeCreature(*tracks_, *c);
  c->watchActive = 1;
}

void CameraDirector::beginFirstShot() {
  shotPosition = 0;
  if (hasShot())
    beginShot(shotList.entries[0]);
  else
    holdFixedView();
}

void CameraDirector::changeShot() {
  shotChanged_ = true;
  if (++shotPosition >= shotList.count) buildShotList();
  if (hasShot())
    beginShot(shotList.entries[shotPosition]);
  else
    holdFixedView();
}

bool CameraDirector::directCamera(float dt) {
  if (!hasShot() || !tracks_) {
    holdFixedView();
  } else {
    const ShotEntry entry = shotList.entries[shotPosition];
    if (entry.creature)
      watchCreature(entry.index);
    else
      flyTrack(entry.index, dt);
  }
  const bool changed = shotChanged_;
  shotChanged_ = false;
  return changed;
}

void CameraDirector::holdFixedView() {
  cameraEye = fixedViewEye;
  cameraYaw = fixedViewYaw;
  cameraPitch = fixedViewPitch;
}

// The look-at point of the segment's first key (zero when it has none): where the camera stands
// in station and creature shots.
D3DXVECTOR3 CameraDirector::stationOf(int32_t track, int32_t segment) const {
  const Track* t = tracks_->track(track);
  if (!t || segment < 0 || 3 * segment >= t->keyCount) return {0.0f, 0.0f, 0.0f};
  return t->keys[3 * segment].lookAt;
}

// Puts the eye at the station, turned towards the subject. Angles stay as they were when the
// subject is at the station itself.
bool CameraDirector::watchFrom(const D3DXVECTOR3& station, const D3DXVECTOR3& subject, bool zeroHeadingWhenDxIsZero) {
  cameraEye = station;
  D3DXVECTOR3 d = vecSub(subject, station);
  if (!normalizeDirection(d)) return false;
  anglesOfDirection(d, cameraYaw, cameraPitch);
  if (zeroHeadingWhenDxIsZero && d.x == 0.0f) cameraYaw = 0.0f;
  return true;
}

void CameraDirector::watchCreature(int32_t entry) {
  CreatureTrack* c = scene_ ? scene_->creature(entry) : nullptr;
  if (!c || !c->watchActive) {   // the creature finished its lap (or is gone)
    changeShot();
    return;
  }
  watchFrom(stationOf(c->trackIndex, c->currentSegment), c->trackPosition, false);
}

void CameraDirector::flyTrack(int32_t track, float dt) {
  if (!tracks_->walkable(track)) {   // a lap that can never end: the shot ends at once
    changeShot();
    return;
  }
  TrackFollower& follower = tracks_->follower;
  follower.load({track, savedSegment, savedDistance, cameraYaw, cameraPitch, savedPause});
  follower.useLookAt = 1;
  follower.turnRate = cameraTurnRate;
  tracks_->advance(dt);
  const Track* flown = tracks_->track(track);
  if (flown && flown->stationary)
    watchFrom(stationOf(track, follower.segment), follower.position, true);

  if (follower.lapDone) {
    changeShot();
    if (!hasShot()) return;
  }
  savedDistance = follower.distance;
  savedSegment = follower.segment;
  savedPause = follower.pause;
  // After a change of shot the follower stands at the start of the new shot.
  const Track* current = tracks_->track(follower.trackIndex);
  if (!current || !current->stationary) {
    cameraYaw = follower.yaw;
    cameraPitch = follower.pitch;
    cameraEye = follower.position;
  }
}
