// scene_map.h — the scene map: the placed models of the landscape ("Data/Map.emp") and the
// creatures that fly their tracks.
//
// The map lists models (an EMD file each, an optional ESA animation and the alpha reference of
// its cut-out foliage) and placements (position, height, rotation, drawing limits and, for
// creatures, a track). Every listed model is loaded once per listing, however many placements
// use it; all placements of a model share its one pose, so each frame animates every model once
// and drawing poses the shared model for each placement in turn (scaled to the placement's
// height, rotated, moved) before drawing it.
//
// Creatures step along their tracks through the track set's one follower, each with its own
// cursor (pause included) kept in its placement's `CreatureTrack`; the camera director reads and
// writes the same records (creatureCount, creature). Per-frame work never allocates.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/memory_file.h"
#include "assets/buffer_pool.h"
#include "assets/draw_context.h"
#include "assets/model.h"
#include "assets/texture_manager.h"
#include "camera/creature_track.h"
#include "camera/track_set.h"
#include "platform/d3d8/d3d8.h"

constexpr int32_t mapModelCapacity = 50;        // models a map holds; further listings are ignored
constexpr int32_t placementCapacity = 200;      // placements a map holds; further ones are ignored
constexpr size_t mapNameSize = 100;             // model-list texts hold up to 99 characters
constexpr uint32_t placementFileBytes = 140;    // one placement record of the EMP file
constexpr const char* mapModelFolder = "Models\\";   // folder of the models and animations
constexpr int32_t flyingAngleOrder = 5;         // Rz·Ry·Rx: yaw about y, then pitch about z

struct MapModel {
  Model model;
  char modelFolder[mapNameSize] = {};       // "Models\"
  char modelFile[mapNameSize] = {};
  char animationFolder[mapNameSize] = {};   // "Models\"
  char animationFile[mapNameSize] = {};     // "none" when the model has no animation
  int32_t alphaReference = 0;               // handed to the model before it is drawn
};

struct Placement {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};   // centre of the placed box, world units (static placements)
  float height = 0.0f;                      // the model is scaled to this height
  float fogStart = 0.0f;                    // kept, not used
  float fogEnd = 0.0f;                      // kept, not used
  float maxDistance = -1.0f;                // −1: no limit; else the largest |view depth| drawn
  float spare = 0.0f;
  D3DXMATRIX rotation{};                    // rows in file order
  int32_t modelIndex = 0;                   // into the model table
  float spare2 = 0.0f;
  float animationPhase = 0.0f;              // kept, not used for drawing
  int32_t spareInt = 0;
  float spare3 = 0.0f;
  D3DXVECTOR3 pivot{0.0f, 0.0f, 0.0f};      // subtracted from the track position (creatures)
  float spareAngles[3] = {0.0f, 0.0f, 0.0f};
  int32_t keepHeight = 0;                   // 1: a flying placement keeps the file's y
  float animationSpeed = 0.0f;              // kept, not used for drawing
  CreatureTrack creature;                   // track index (−1 static), start segment, cursor, angles, watch fields
};

class SceneMap {
 public:
  SceneMap();

  // Parses an EMP image (the caller keeps the bytes), then loads every listed model from the
  // archive: mapModelFolder + file name with loadModel and loadModelTextures, mapModelFolder +
  // animation name with loadAnimation ("none" is never found). A file listed twice is loaded
  // twice, into two models. Returns S_OK, or E_FAIL with the map empty and loadError() saying
  // why when the file is cut short or a count is negative. More than 50 models or 200 placements
  // keep the first ones; a placement whose model index names no loaded model is never drawn.
  // Missing or damaged model files leave their model empty (its placements draw nothing);
  // loadProblems() lists them for the run log.
  HRESULT loadMap(const uint8_t* bytes, uint32_t length, MemoryFile& archive, const char* password,
                  TextureManager& textures, BufferPool& pool);
  const char* loadError() const { return loadError_; }
  const std::string& loadProblems() const { return problems_; }

  // Nothing to do: the models made their device objects while loading.
  void build(IDirect3DDevice8* device);

  // Every placement on a track: watch-active cleared and put at the start of its start segment
  // (distance 0, current segment = start segment, heading along its path). Placements whose
  // track index names no track are left alone.
  void placeCreatures();

  // dt in time units of 0.1 s: with followTracks on, each creature steps along its track with
  // its own cursor; then every model's animation advances by dt × 100 ms, once per model. The
  // same as moveCreatures, then animateModels.
  void update(BufferPool& pool, float dt);
  void moveCreatures(float dt);
  // Re-skins every animated model into its vertex buffers.
  void animateModels(BufferPool& pool, float dt);

  // Draws every placement with the caller's render states (scene pass or glow mask), skipping
  // watchable creatures that are not watched and placements beyond their maxDistance. No
  // allocation.
  void draw(const DrawContext& context);

  // What the camera director needs: the entries in map order and their track fields.
  int32_t creatureCount() const { return placementCount_; }
  CreatureTrack* creature(int32_t entry) {
    return entry >= 0 && entry < placementCount_ ? &placements_[size_t(entry)].creature : nullptr;
  }

  int32_t modelCount() const { return modelCount_; }
  int32_t placementCount() const { return placementCount_; }
  MapModel& mapModel(int32_t index) { return models_[size_t(index)]; }
  Placement& placement(int32_t index) { return placements_[size_t(index)]; }

  uint8_t editMode = 0;          // never turned on
  uint8_t followTracks = 0;      // creatures move and are drawn on their tracks
  TrackSet* tracks = nullptr;

 private:
  bool flying(const Placement& p) const;
  void pose(Model& model, const Placement& p);

  std::unique_ptr<MapModel[]> models_;     // mapModelCapacity records
  std::unique_ptr<Placement[]> placements_;   // placementCapacity records
  int32_t modelCount_ = 0;
  int32_t placementCount_ = 0;
  const char* loadError_ = nullptr;
  std::string problems_;
};
