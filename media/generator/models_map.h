// models_map.h — the scene map from the world plan's placements: each model built once, and the
// map's placement records that stand every model where the plan says (the saver centres a model
// on its box and scales it to the placement's height, so the records carry box centres).
#pragma once

#include <vector>

#include "media/generator/emp_writer.h"
#include "media/generator/models.h"

namespace models {

// Every model of sceneModels(), in map order (the two copies of a file are the same model).
std::vector<Model> buildSceneModels(const world::WorldPlan& plan);

// The map file: the model list and one record per plan placement, in the plan's order.
content::EmpFile sceneMap(const world::WorldPlan& plan, const std::vector<Model>& models);

}  // namespace models
