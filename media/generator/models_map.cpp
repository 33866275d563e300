// models_map.cpp — builds the scene's models and turns the plan's placements into map records.
#include "media/generator/models_map.h"

#include <cmath>

#include "media/generator/tracks.h"

namespace models {

std::vector<Model> buildSceneModels(const world::WorldPlan& plan) {
  const auto& list = world::sceneModels();
  std::vector<Model> out;
  for (size_t i = 0; i < list.size(); ++i) {
    // A file listed again is the same model; a kind listed again under another file is a variant.
    int variant = 0;
    bool same = false;
    for (size_t j = 0; j < i; ++j) {
      if (list[j].kind != list[i].kind) continue;
      if (std::string(list[j].file) == list[i].file) same = true, out.push_back(out[j]);
      else ++variant;
      if (same) break;
    }
    if (!same) out.push_back(buildModel(plan, list[i].kind, variant));
  }
  return out;
}

content::EmpFile sceneMap(const world::WorldPlan& plan, const std::vector<Model>& models) {
  content::EmpFile file;
  for (const world::SceneModel& m : world::sceneModels()) file.models.push_back({m.file, m.animation, m.alphaReference});
  for (const world::Placement& p : plan.placements()) {
    Vec3 low, high;
    models[size_t(p.model)].bounds(low, high);
    const float k = p.scale;
    content::EmpPlacement record;
    record.height = (high.y - low.y) * k;
    record.modelIndex = p.model;
    if (p.creature >= 0) {
      record.position = {p.base.x, p.base.y, p.base.z};
      record.trackIndex = world::creatureTrackIndex(plan, p.creature);
      record.startSegment = p.startSegment;
      record.mayBeWatched = p.watched ? 1 : 0;
    } else {
      // The saver draws model point m at ((m − centre)·k)·R + position: the base point (the
      // model's origin) lands on the plan's base when position = base + (centre·k)·R.
      float c = std::cos(p.yaw * 0.017453292f), s = std::sin(p.yaw * 0.017453292f);
      Vec3 centre = (low + high) * (0.5f * k);
      record.position = {p.base.x + centre.x * c - centre.z * s, p.base.y + centre.y, p.base.z + centre.x * s + centre.z * c};
      record.rotation = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
    }
    file.placements.push_back(record);
  }
  return file;
}

}  // namespace models
