// terrain_file_fuzz.cpp — libFuzzer target for the terrain file (ELD) reader.
//
// Any input must read without a fault. What is accepted must hold a grid within the limits and
// layers within the names; its lists must hold whole triangles, no more than four appends per
// drawn triangle in all, and heights asked anywhere (inside, outside, at the edges) must be
// finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "landscape/terrain_file.h"
#include "landscape/terrain_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto file = std::make_unique<TerrainFile>();
  if (parseTerrainFile(data, size, *file)) {
    if (file->layerCount != 0 || !file->grid.empty()) std::abort();
    return 0;
  }
  const TerrainGrid& g = file->grid;
  if (file->layerCount < 1 || file->layerCount > terrainLayerCapacity || g.countX < 2 || g.countZ < 2 ||
      g.points.size() != size_t(g.countX) * size_t(g.countZ) || g.normals.size() != g.points.size())
    std::abort();
  for (const GridPoint& p : g.points)
    if (p.layer < 0 || p.layer >= file->layerCount) std::abort();

  auto lists = std::make_unique<TerrainLists>();
  buildTerrainLists(g, file->layerCount, *lists);
  size_t triangles = 0;
  for (int32_t i = 0; i < terrainLayerCapacity; ++i) {
    if (lists->opaque[i].size() % 3 || lists->blend[i].size() % 3) std::abort();
    if (i >= file->layerCount && (!lists->opaque[i].empty() || !lists->blend[i].empty())) std::abort();
    triangles += (lists->opaque[i].size() + lists->blend[i].size()) / 3;
  }
  const size_t drawn = size_t(g.countX - 1) * size_t(g.countZ - 1) * 2;
  if (triangles < drawn || triangles > 4 * drawn) std::abort();

  const float halfX = g.sizeX * 0.5f, halfZ = g.sizeZ * 0.5f;
  const float xs[] = {-halfX, 0.0f, halfX, halfX * 3.0f, -1e30f, g.points[0].x, NAN};
  const float zs[] = {halfZ, 0.0f, -halfZ, -halfZ * 3.0f, 1e30f, g.points.back().z};
  for (float x : xs)
    for (float z : zs)
      if (std::isfinite(x) && !std::isfinite(g.heightAt(x, z))) std::abort();
  return 0;
}
