// camera_director.h — the camera director: a shuffled play list of shots, and each frame's eye
// point, heading and pitch.
//
// A camera shot flies one recorded track for one full lap (a stationary track is watched instead
// from the look-at points of its segments); a creature shot watches one creature of the scene map
// from the stations of its track until the creature completes a lap. Each change of shot is
// reported to the caller of the frame's step, which crossfades from the old shot's last picture. When the list is used up it is
// shuffled anew, never starting with the shot that just ended (unless it is the only one). With no
// shot at all the director holds a fixed view over the valley.
//
// The director moves the camera with the track set's one follower and keeps the camera's own
// cursor (distance, segment, pause) between frames. It needs the scene only through
// `DirectorScene` (the creatures of the scene map) and the scene's random numbers for the
// shuffle. Per-frame work (`directCamera`) never allocates and draws nothing.
#pragma once

#include <cstdint>

#include "camera/creature_track.h"
#include "camera/track_set.h"
#include "math/random_numbers.h"
#include "platform/d3dx8/d3dx8_math.h"

constexpr int32_t shotListSize = 100;   // entries the play list holds; further shots are left out

// The view held when there is no shot to play: from above the south-west corner of the valley,
// looking north-east up the river.
inline const D3DXVECTOR3 fixedViewEye{-1000.0f, 350.0f, -1000.0f};
constexpr float fixedViewYaw = 45.0f;     // degrees
constexpr float fixedViewPitch = -12.0f;  // degrees

struct ShotEntry {
  int32_t index = 0;      // camera shot: a track; creature shot: an entry of the scene map
  uint8_t creature = 0;   // 1 for a creature shot

  bool operator==(const ShotEntry&) const = default;
};

struct ShotList {
  int32_t count = 0;
  ShotEntry entries[shotListSize];
};

// What the director needs of the scene around it. The scene map's entries are numbered in map
// order; the director reads and writes their track fields when it watches a creature.
class DirectorScene {
 public:
  virtual int32_t creatureCount() = 0;
  // The track fields of scene-map entry `entry`, or null when it has none.
  virtual CreatureTrack* creature(int32_t entry) = 0;

 protected:
  ~DirectorScene() = default;
};

struct CameraDirector {
  ShotList shotList;
  int32_t shotPosition = 0;                       // the current entry of the list
  D3DXVECTOR3 cameraEye = fixedViewEye;           // world units
  float cameraYaw = fixedViewYaw;                 // degrees
  float cameraPitch = fixedViewPitch;             // degrees
  float savedDistance = 0.0f;                     // the camera's follower cursor between frames
  int32_t savedSegment = 0;
  float savedPause = 0.0f;

  // The tracks the camera flies, the scene it serves (null: no creatures) and the random numbers
  // it shuffles with (null: the list keeps its order).
  void attach(TrackSet* tracks, DirectorScene* scene, RandomNumbers* random);

  // Fills the list with every walkable track that is not marked notCamera, then every scene-map
  // entry that may be watched and follows a walkable track (at most shotListSize in all),
  // shuffles it with 25 … 125 swaps of nextRandom indices, keeps the shot that ended the old
  // list from starting the new one, and sets shotPosition to 0.
  void buildShotList();

  // Starts a shot: a camera shot puts the follower at the start of the track and takes its
  // angles; a creature shot sends the creature back to the start of its start segment and begins
  // watching it.
  void beginShot(const ShotEntry& entry);
  // Begins the first entry of the list, or holds the fixed view when the list is empty.
  void beginFirstShot();

  // The next entry (a new shuffle when the list is used up); the next directCamera reports it.
  void changeShot();

  // The per-frame step, dt in time units of 0.1 s: plays the current shot and leaves cameraEye,
  // cameraYaw and cameraPitch for the view. True when a shot ended and the next began since the
  // last step (the caller crossfades).
  bool directCamera(float dt);

  bool hasShot() const { return shotPosition >= 0 && shotPosition < shotList.count; }

 private:
  void holdFixedView();
  void watchCreature(int32_t entry);
  void flyTrack(int32_t track, float dt);
  bool watchFrom(const D3DXVECTOR3& station, const D3DXVECTOR3& subject, bool zeroHeadingWhenDxIsZero);
  D3DXVECTOR3 stationOf(int32_t track, int32_t segment) const;

  TrackSet* tracks_ = nullptr;
  DirectorScene* scene_ = nullptr;
  RandomNumbers* random_ = nullptr;
  bool shotChanged_ = false;   // changeShot ran since the last report
};
