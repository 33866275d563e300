// scene_map.cpp — EMP parsing, model loading, creature steps and the per-placement draw.
#include "assets/scene_map.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "archive/archive_lookup.h"
#include "archive/byte_reader.h"
#include "math/matrices.h"

namespace {

// This is handed to count() as the smallest size of one listing, so a model count that cannot fit
// the remaining bytes is refused before the loop starts.
constexpr uint32_t modelListingBytes = 1 + 1 + 4;   // two empty strings, alpha reference

// The fields are read in file order: position, height, the 16 rotation floats row by row, then the
// drawing and creature fields, with modelIndex last. The && chain stops at the first short read
// and returns false.
bool readPlacement(ByteReader& in, Placement& p) {
  bool ok = in.vec3(p.position) && in.f32(p.height);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) ok = ok && in.f32(p.rotation.m[r][c]);
  ok = ok && in.f32(p.fogStart) && in.f32(p.fogEnd) && in.f32(p.maxDistance) && in.f32(p.animationPhase) &&
       in.f32(p.spare) && in.i32(p.keepHeight) && in.f32(p.animationSpeed) && in.vec3(p.pivot) &&
       in.i32(p.creature.trackIndex) && in.i32(p.spareInt) && in.i32(p.creature.mayBeWatched) &&
       in.i32(p.creature.startSegment) && in.i32(p.modelIndex);
  return ok;
}

}  // namespace

// Both tables are allocated once at full capacity, so loading a map and each frame reuse them
// without allocating.
SceneMap::SceneMap()
    : models_(std::make_unique<MapModel[]>(mapModelCapacity)),
      placements_(std::make_unique<Placement[]>(placementCapacity)) {}

HRESULT SceneMap::loadMap(const uint8_t* bytes, uint32_t length, MemoryFile& archive, const char* password,
                          TextureManager& textures, BufferPool& pool) {
  // The counts are cleared first so that a failed parse leaves an empty map.
  modelCount_ = placementCount_ = 0;
  loadError_ = nullptr;
  problems_.clear();
  // Every refusal clears the counts again, because listings may already have been written into the
  // table.
  auto refuse = [this](const char* why) {
    modelCount_ = placementCount_ = 0;
    loadError_ = why;
    return E_FAIL;
  };

  // Null bytes are read as an empty file, so the first count fails and the load is refused.
  ByteReader in{bytes, bytes ? length : 0};
  int32_t listed = 0;
  if (!in.count(listed, modelListingBytes)) return refuse("model count is negative or does not fit the file");
  for (int32_t j = 0; j < listed; ++j) {
    MapModel scratch;   // listings beyond the table are read and dropped
    // Listings past mapModelCapacity are still parsed, into a local record, so the reader reaches
    // the placement section at the right offset.
    MapModel& m = j < mapModelCapacity ? models_[size_t(j)] : scratch;
    if (!in.string(m.modelFile, mapNameSize) || !in.string(m.animationFile, mapNameSize) || !in.i32(m.alphaReference))
      return refuse("model list is cut short");
    // Both folders are always mapModelFolder; the file supplies only the names.
    std::snprintf(m.modelFolder, mapNameSize, "%s", mapModelFolder);
    std::snprintf(m.animationFolder, mapNameSize, "%s", mapModelFolder);
  }
  int32_t placed = 0;
  if (!in.count(placed, placementFileBytes)) return refuse("placement count is negative or does not fit the file");
  // Only the first 200 records are read; the rest stay unread, and nothing else is parsed after
  // them.
  const int32_t kept = placed < placementCapacity ? placed : placementCapacity;
  for (int32_t i = 0; i < kept; ++i) {
    Placement& p = placements_[size_t(i)];
    // The placement is reset so that fields the reader never fills, such as spare2, spare3,
    // spareAngles and the creature cursor, start from their defaults.
    p = Placement{};
    readPlacement(in, p);   // fits: checked by count()
  }
  // Overflow is noted for the log but does not refuse the map; the first entries are kept.
  if (placed > kept) problems_ += "more than 200 placements: the rest are ignored\n";
  if (listed > mapModelCapacity) problems_ += "more than 50 models: the rest are ignored\n";
  placementCount_ = kept;
  modelCount_ = listed < mapModelCapacity ? listed : mapModelCapacity;

  std::string path;
  for (int32_t j = 0; j < modelCount_; ++j) {
    MapModel& m = models_[size_t(j)];
    // Each model is reset before loading, so a model from an earlier map does not remain where its
    // file is missing.
    m.model = Model{};
    path = std::string(m.modelFolder) + m.modelFile;
    ArchiveEntry entry;
    if (fetchEntry(&entry, path.c_str(), archive, password)) {
      // Textures are loaded whether or not loadModel succeeds.
      if (FAILED(m.model.loadModel(pool, entry.data(), entry.size)))
        problems_ += path + ": " + m.model.loadError() + "\n";
      m.model.loadModelTextures(archive, password, textures);
    } else {
      problems_ += path + ": not in the archive\n";
    }
    path = std::string(m.animationFolder) + m.animationFile;
    ArchiveEntry animation;
    // When the animation entry is not found, nothing is logged, which covers "none" listings. Only
    // a found file that fails to parse is recorded.
    if (fetchEntry(&animation, path.c_str(), archive, password) &&
        FAILED(m.model.loadAnimation(animation.data(), animation.size)))
      problems_ += path + ": " + m.model.loadError() + "\n";
  }
  // Model, texture and animation failures only add to loadProblems(); past this point the load
  // never fails.
  return S_OK;
}

void SceneMap::build(IDirect3DDevice8*) {}

void SceneMap::placeCreatures() {
  // watchActive is cleared on every placement, tracked or not, even when no track set is attached.
  for (int32_t i = 0; i < placementCount_; ++i) placements_[size_t(i)].creature.watchActive = 0;
  if (!tracks) return;
  for (int32_t i = 0; i < placementCount_; ++i) {
    CreatureTrack& c = placements_[size_t(i)].creature;
    // A trackIndex of −1 marks a static placement.
    if (c.trackIndex != -1) placeCreature(*tracks, c);
  }
}

void SceneMap::update(BufferPool& pool, float dt) {
  moveCreatures(dt);
  animateModels(pool, dt);
}

void SceneMap::moveCreatures(float dt) {
  if (!followTracks || !tracks) return;
  for (int32_t i = 0; i < placementCount_; ++i) {
    CreatureTrack& c = placements_[size_t(i)].creature;
    if (c.trackIndex != -1) stepCreature(*tracks, c, dt);
  }
}

void SceneMap::animateModels(BufferPool& pool, float dt) {
  // dt is in units of 0.1 s, so times 100 gives milliseconds: for example, dt 0.2 advances each
  // model by 20.
  for (int32_t j = 0; j < modelCount_; ++j) models_[size_t(j)].model.animate(pool, dt * 100.0f);
}

bool SceneMap::flying(const Placement& p) const {
  // A placement flies only when following is on, it has a track index, and that index names an
  // existing track; otherwise it is posed at its file position.
  return followTracks && p.creature.trackIndex != -1 && tracks && tracks->track(p.creature.trackIndex);
}

// Pose is written into the shared model, so it must be set again for each placement right before
// that placement draws.
void SceneMap::pose(Model& model, const Placement& p) {
  if (!flying(p)) {
    model.setPosition(p.position.x, p.position.y, p.position.z);
    model.setRotationMatrix(p.rotation);
    return;
  }
  const CreatureTrack& c = p.creature;
  // keepHeight 1 keeps the file's y; otherwise y is track y minus pivot y. For example, track y 40
  // with pivot y 2 gives 38.
  const float y = p.keepHeight == 1 ? p.position.y : c.trackPosition.y - p.pivot.y;
  model.setPosition(c.trackPosition.x - p.pivot.x, y, c.trackPosition.z - p.pivot.z);
  model.setAngleOrder(flyingAngleOrder);
  // With flyingAngleOrder, the yaw turns about y and the negated pitch about z, the roll being 0.
  model.setRotationAngles(0.0f, c.yaw, -c.pitch);
  // The flight rotation from the angles is combined with the placement's own file rotation.
  model.setRotationMatrix(matrixMultiply(p.rotation, model.rotation()));
}

void SceneMap::draw(const DrawContext& context) {
  if (!context.device) return;
  const D3DMATRIX& view = context.frame.view;
  for (int32_t i = 0; i < placementCount_; ++i) {
    const Placement& p = placements_[size_t(i)];
    // A watchable creature is drawn only while its watchActive flag is set.
    if (p.creature.mayBeWatched != 0 && !p.creature.watchActive) continue;
    // Indices outside the loaded models are skipped, including listings dropped past
    // mapModelCapacity.
    if (p.modelIndex < 0 || p.modelIndex >= modelCount_) continue;
    MapModel& m = models_[size_t(p.modelIndex)];
    if (m.model.empty()) continue;
    // The model is scaled, then posed, so the distance test below uses the position of this
    // placement.
    m.model.scaleToHeight(p.height);
    pose(m.model, p);
    if (p.maxDistance != -1.0f) {
      // The view depth of where the placement is drawn.
      const D3DXVECTOR3& at = m.model.position();
      // With row-vector matrices, the third column of the view matrix gives view-space z. With an
      // identity view, depth equals at.z.
      const float depth = at.x * view._13 + at.y * view._23 + at.z * view._33 + view._43;
      // Taking the absolute value also drops placements behind the camera at the same distance; a
      // maxDistance of −1 skips the test entirely.
      if (std::fabs(depth) > p.maxDistance) continue;
    }
    // Each placement draws with its model's listed alpha reference, set again each time because
    // the model is shared.
    m.model.alphaReference = m.alphaReference;
    m.model.drawModel(context);
  }
}
