// model_catalog.cpp — the map's model list and the measures the meshes are built to.
#include "media/generator/model_catalog.h"

#include <cmath>

namespace world {

// Built once on the first call and shared after that. Positions are the map's model indices, so
// `modelIndex` and every index into this list depend on this order.
const std::vector<SceneModel>& sceneModels() {
  static const std::vector<SceneModel> models = {
      {"tree100.EMD", "tree100.ESA", 150, ModelKind::oak},
      {"tree100.EMD", "tree100.ESA", 150, ModelKind::oak},
      {"tree200.EMD", "tree200.ESA", 150, ModelKind::lime},
      {"birch.EMD", "birch.ESA", 150, ModelKind::birch},
      {"fir.EMD", "fir.ESA", 150, ModelKind::conifer},
      {"bush.EMD", "bush.ESA", 150, ModelKind::bush},
      {"fern.EMD", "fern.ESA", 100, ModelKind::fern},
      {"reeds.EMD", "reeds.ESA", 100, ModelKind::reeds},
      {"flowers.EMD", "flowers.ESA", 100, ModelKind::flowers},
      {"rock1.EMD", "none", 150, ModelKind::rock},
      {"bgtrees1.EMD", "none", 50, ModelKind::backdrop},
      {"bgtrees1.EMD", "none", 50, ModelKind::backdrop},
      {"cottage.EMD", "none", 150, ModelKind::cottage},
      {"fence.EMD", "none", 150, ModelKind::fence},
      {"woodpile.EMD", "none", 150, ModelKind::woodPile},
      {"bridge.EMD", "none", 150, ModelKind::bridge},
      {"bird.EMD", "bird.ESA", 50, ModelKind::bird},
      {"dragonfly.EMD", "dragonfly.ESA", 50, ModelKind::dragonfly},
      {"moth.EMD", "moth.ESA", 50, ModelKind::moth},
      {"bush2.EMD", "bush2.ESA", 150, ModelKind::bush},
      {"rock2.EMD", "none", 150, ModelKind::rock},
  };
  return models;
}

// `copy` counts down at each entry of the kind and returns the index where it reaches 0. For
// example, oak with copy 1 gives 1, backdrop gives 10 or 11, and bush with copy 1 gives 19. A kind
// that is not listed, a copy past the count or a negative copy returns −1.
int modelIndex(ModelKind kind, int copy) {
  const auto& models = sceneModels();
  for (size_t i = 0; i < models.size(); ++i)
    if (models[i].kind == kind && copy-- == 0) return int(i);
  return -1;
}

ModelShape modelShape(ModelKind kind) {
  ModelShape s;
  // Fields in order: height, sink, trunk radius, crown centre, crown radii, footprint,
  // transmittance. Kinds without a crown keep zero vectors and transmittance 1. Creatures have
  // only a footprint, and the cottage and bridge keep the all-zero default.
  switch (kind) {
    case ModelKind::oak: s = {430, 45, 15, {0, 275, 0}, {175, 135, 175}, 20, 0.35f}; break;
    case ModelKind::lime: s = {480, 45, 13, {0, 315, 0}, {135, 155, 135}, 18, 0.35f}; break;
    case ModelKind::birch: s = {420, 40, 8, {0, 290, 0}, {95, 125, 95}, 12, 0.5f}; break;
    case ModelKind::conifer: s = {520, 45, 12, {0, 245, 0}, {105, 240, 105}, 16, 0.25f}; break;
    case ModelKind::bush: s = {95, 20, 0, {0, 50, 0}, {75, 46, 75}, 16, 0.5f}; break;
    case ModelKind::fern: s = {55, 12, 0, {}, {}, 12, 1}; break;
    case ModelKind::reeds: s = {110, 16, 0, {}, {}, 22, 1}; break;
    case ModelKind::flowers: s = {40, 12, 0, {}, {}, 30, 1}; break;
    case ModelKind::rock: s = {60, 34, 0, {}, {}, 40, 1}; break;
    case ModelKind::backdrop: s = {600, 220, 0, {}, {}, 260, 1}; break;
    case ModelKind::fence: s = {46, 14, 0, {}, {}, 90, 1}; break;
    case ModelKind::woodPile: s = {46, 6, 0, {}, {}, 48, 1}; break;
    case ModelKind::bird: s = {0, 0, 0, {}, {}, 30, 1}; break;
    case ModelKind::dragonfly: s = {0, 0, 0, {}, {}, 7, 1}; break;
    case ModelKind::moth: s = {0, 0, 0, {}, {}, 5, 1}; break;
    case ModelKind::cottage:
    case ModelKind::bridge: break;
  }
  return s;
}

std::vector<Vec2> footprintPoints(ModelKind kind) {
  ModelShape s = modelShape(kind);
  // Every list starts with the base point itself.
  std::vector<Vec2> points{{0, 0}};
  if (kind == ModelKind::fence) {
    // Points run along x from −footprint to +footprint in thirds; for a footprint of 90 that is
    // −90, −60, …, 90, seven points. The 0.1 margin keeps the far end despite rounding in the
    // float steps.
    for (float x = -s.footprint; x <= s.footprint + 0.1f; x += s.footprint / 3) points.push_back({x, 0});
    return points;
  }
  if (kind == ModelKind::woodPile) {
    // A fixed 3 × 2 grid that does not use the footprint.
    for (float x : {-45.0f, 0.0f, 45.0f})
      for (float z : {-30.0f, 30.0f}) points.push_back({x, z});
    return points;
  }
  if (kind == ModelKind::backdrop) {
    // Three cards one behind the other, across the model's z: their ends and middles.
    for (int card = 0; card < 3; ++card)
      for (float z : {-s.footprint, -s.footprint * 0.5f, 0.0f, s.footprint * 0.5f, s.footprint})
        points.push_back({kBackdropDepth * float(card), z + kBackdropShift * float(card % 2 ? 1 : -1) * float(card)});
    return points;
  }
  // Eight points on a circle of the footprint radius, 45° apart. For the cottage and bridge the
  // radius is 0, so all of them fall on the base point.
  for (int k = 0; k < 8; ++k) {
    float a = 0.7853982f * k;
    points.push_back({s.footprint * std::cos(a), s.footprint * std::sin(a)});
  }
  return points;
}

bool isTree(ModelKind kind) {
  return kind == ModelKind::oak || kind == ModelKind::lime || kind == ModelKind::birch || kind == ModelKind::conifer;
}

bool isCreature(ModelKind kind) {
  return kind == ModelKind::bird || kind == ModelKind::dragonfly || kind == ModelKind::moth;
}

}  // namespace world
