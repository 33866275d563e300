// pending_members.h — the scene members whose own code is not written yet: the sun, the river,
// the scene map with its creatures, and the grass.
//
// Each class has the operations the scene calls, in the order it calls them, so the load
// sequence and the draw passes run every step already. None of them loads, builds or draws
// anything yet: the sun is never on screen, the river and the grass draw nothing and the scene
// map holds no placements (so there are no creatures and no creature shots). Their real code
// replaces these classes under the same names.
#pragma once

#include <cstdint>

#include "archive/memory_file.h"
#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "camera/creature_track.h"
#include "camera/track_set.h"
#include "landscape/terrain.h"
#include "platform/d3d8/d3d8.h"

// The sun disc and corona. Not drawn yet: draw only clears the visible flag.
class Sun {
 public:
  void createQuad(IDirect3DDevice8*) {}
  void load(MemoryFile&, const char* /*password*/, TextureManager&) {}
  // Draws the corona where the sun projects; sets `visible` when it is on screen.
  void draw(IDirect3DDevice8*, float /*brightness*/) { visible = 0; }

  float azimuth = 0.0f;     // degrees
  float elevation = 0.0f;   // degrees
  float distance = 0.0f;
  uint8_t visible = 0;
};

// The animated river strips. Not loaded or drawn yet.
class River {
 public:
  void createShader(IDirect3DDevice8*, MemoryFile&, const char* /*password*/) {}
  void load(IDirect3DDevice8*, const uint8_t*, uint32_t) {}
  void update() {}
  void draw(IDirect3DDevice8*) {}
};

// One placement of the scene map; the track fields are the creature's own follower cursor.
struct MapPlacement {
  CreatureTrack track;
};

constexpr int32_t mapPlacementCapacity = 200;

// The placed models and creatures. Not loaded or drawn yet: no placements.
class SceneMap {
 public:
  void load(IDirect3DDevice8*, const uint8_t*, uint32_t) {}
  void build(IDirect3DDevice8*) {}
  // Moves the creatures (while followTracks is on) and the animations by dt time units.
  void update(float /*dt*/) {}
  void draw(IDirect3DDevice8*) {}

  TrackSet* tracks = nullptr;
  uint8_t followTracks = 0;
  int32_t placementCount = 0;
  MapPlacement placements[mapPlacementCapacity];
};

// The grass tufts. Not loaded or drawn yet.
class Grass {
 public:
  void load(const uint8_t*, uint32_t) {}
  void build(IDirect3DDevice8*, const Terrain&, bool /*moreGrass*/) {}
  void draw(IDirect3DDevice8*) {}
};
