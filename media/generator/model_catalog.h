// model_catalog.h — the scene map's models: their files, animations and alpha references in map
// order, and each model's shape as authored (height, how deep it reaches into the ground, trunk
// and crown). The mesh builders make the models to these measures and the world plan places and
// shades them with the same numbers, so the baked shadows and the keep-out boxes fit the meshes.
//
// Every model is authored in world units with its base point (where it meets the ground) at the
// origin, y up, facing +x; a placement scales it, turns it about y and stands it on the ground.
#pragma once

#include <vector>

#include "media/generator/height_field.h"

namespace world {

enum class ModelKind {
  oak,        // broad-leaved tree (the map lists its file twice)
  lime,       // a second broad-leaved tree, taller and narrower
  birch,
  conifer,
  bush,
  fern,
  reeds,
  flowers,
  rock,
  backdrop,   // background tree cards along the rim
  cottage,
  fence,
  woodPile,
  bridge,
  bird,
  dragonfly,
  moth,
};

struct SceneModel {
  const char* file;        // in the archive's "Models\" folder
  const char* animation;   // in "Models\", or "none"
  int alphaReference;
  ModelKind kind;
};

// The map's model list, in file order (21 models; "tree100.EMD" and "bgtrees1.EMD" twice).
const std::vector<SceneModel>& sceneModels();
// Index in sceneModels() of the first model of a kind (the second copy with `copy` = 1).
int modelIndex(ModelKind kind, int copy = 0);

// Measures of a model as authored, at scale 1. Crowns are ellipsoids about `crownCentre`; a
// model without a crown has zero radii. `footprint` is the radius it covers on the ground.
struct ModelShape {
  float height = 0;          // base to top
  float sink = 0;            // how far the model reaches below its base point
  float trunkRadius = 0;     // at the base (trees)
  Vec3 crownCentre;          // above the base point
  Vec3 crownRadii;
  float footprint = 0;
  float crownTransmittance = 1;   // light let through the crown in the shadow bake
};
// Shapes of the plants, rocks, backdrop cards, fence, wood pile and creatures; the cottage and the
// bridge are built to their sites in the plan and have no fixed shape here.
ModelShape modelShape(ModelKind kind);

// Background cards: three single-sided cards facing +x, each this far behind the one before and
// shifted sideways, so the rim shows layered tree lines.
inline constexpr float kBackdropDepth = -70;
inline constexpr float kBackdropShift = 60;

// Points of the model's ground contact in its own x, z (before scaling and turning): the base
// stands at the lowest ground under them, so no side of it floats.
std::vector<Vec2> footprintPoints(ModelKind kind);

bool isTree(ModelKind kind);
bool isCreature(ModelKind kind);

}  // namespace world
