// models.h — the valley's models, built as meshes to the catalogue's measures: trees, bushes,
// ferns, reeds, flowers, rocks, the background cards, the cottage with its fence and wood pile,
// the footbridge and the three creatures.
#pragma once

#include "media/generator/model_catalog.h"
#include "media/generator/model_mesh.h"
#include "media/generator/world_plan.h"

namespace models {

inline constexpr int kPlantCycle = 3333;   // ms: trees, bushes, ferns, reeds and flowers sway
inline constexpr int kWingCycle = 466;     // ms: bird and moth
inline constexpr int kDragonflyCycle = 200;

// The model of one entry of sceneModels() (the cottage and the bridge are built for the plan's
// sites). Deterministic.
Model buildModel(const world::WorldPlan& plan, world::ModelKind kind, int variant);

}  // namespace models
