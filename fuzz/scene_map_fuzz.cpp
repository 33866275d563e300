// scene_map_fuzz.cpp — libFuzzer target for the EMP loader: any bytes as the scene map, with a
// small archive holding one model and its animation, and two tracks. What loads stays within the
// tables; its creatures are placed and stepped, its models animated and every placement drawn.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "assets/scene_map.h"
#include "fuzz/model_fuzz_support.h"
#include "media/generator/emd_writer.h"
#include "media/generator/esa_writer.h"
#include "tests/archive_test_support.h"
#include "tests/camera_test_support.h"

using model_fuzz::check;

namespace {

// Builds the one archive every input shares: model "bird" with a single bone "wing" (parent -1)
// and one mesh, and its animation, stored under the two names the scene map can ask for.
std::vector<uint8_t> makeArchive() {
  content::EmdFile f;
  f.bones = {{"wing", -1}};
  content::EmdMesh mesh;
  mesh.name = "bird";
  for (int k = 0; k < 3; ++k) {
    content::EmdVertex v;
    // k = 0, 1, 2 gives the vertices (0,0,0), (1,0,0) and (0,1,0), each fully weighted to bone 0
    // with a +z normal, so the one face group below is a single triangle.
    v.position = {float(k == 1), float(k == 2), 0.0f};
    v.weights = {{0, 1.0f, v.position}};
    v.normals = {{{0.0f, 0.0f, 1.0f}, {{0, 1.0f, {0.0f, 0.0f, 1.0f}}}}};
    mesh.vertices.push_back(v);
  }
  content::EmdGroup g;
  g.positions = {{0, 1, 2}};
  g.normals = {{0, 0, 0}};
  mesh.groups = {g};
  f.meshes = {mesh};
  content::EsaFile a;
  a.cycleLength = 466;
  content::EsaBone bone;
  // Keys at 0, 100, 200, 300, 400 and 466 end exactly on the cycle length; the third position
  // value is t/466, so it runs from 0 to 1 (200 gives about 0.43).
  for (int32_t t : {0, 100, 200, 300, 400, 466}) {
    bone.positions.push_back({t, 0.0f, float(t) / 466.0f, 0.0f});
    bone.rotations.push_back({t, 0.0f, 0.0f, 0.0f, 1.0f});
  }
  a.bones = {bone};
  archive_test::ArchiveBuilder builder;
  for (auto [name, bytes] : {std::pair{"Models\\bird.EMD", content::writeEmd(f)},
                             std::pair{"Models\\bird.esa", content::writeEsa(a)}}) {
    archive_test::EntrySpec e;
    e.name = name;
    e.data = bytes;
    builder.add(e);
  }
  return builder.bytes;
}

}  // namespace

// Archive, tracks, map and textures are built once and reused across inputs; only the Bench is
// made per input, so each input gets a fresh buffer pool and its buffers are released on return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> archiveBytes = makeArchive();
  // A track set read from an EVD image of two straight tracks; the map points at it before every
  // load.
  static std::unique_ptr<TrackSet> tracks = [] {
    auto set = std::make_unique<TrackSet>();
    const std::vector<uint8_t> evd = camera_test::evdFile(
        {camera_test::straightTrack(2, 40.0f, 3.0f, {0, 5, 20}, {0.0f, 4.0f}), camera_test::straightTrack(1, 10.0f, 1.0f)});
    set->loadTracks(nullptr, "fuzz.evd", evd.data(), uint32_t(evd.size()));
    return set;
  }();
  // One SceneMap serves every input, so loadMap has to drop whatever the previous input left in
  // it.
  static std::unique_ptr<SceneMap> map = std::make_unique<SceneMap>();
  static TextureManager textures;
  model_fuzz::Bench bench;
  MemoryFile archive{archiveBytes.data(), uint32_t(archiveBytes.size())};
  map->tracks = tracks.get();
  // Track following stays off through loading and placing, and is switched on only once creatures
  // have been placed.
  map->followTracks = 0;
  // A refused map must leave no models and no placements, and must record a load error.
  if (map->loadMap(data, uint32_t(size), archive, nullptr, textures, *bench.pool) != S_OK) {
    check(map->modelCount() == 0 && map->placementCount() == 0 && map->loadError());
    return 0;
  }
  check(map->modelCount() >= 0 && map->modelCount() <= mapModelCapacity);
  check(map->placementCount() >= 0 && map->placementCount() <= placementCapacity);
  for (int32_t j = 0; j < map->modelCount(); ++j) model_fuzz::checkModel(map->mapModel(j).model, *bench.pool);
  map->placeCreatures();
  map->followTracks = 1;
  // Odd placements watch and even ones do not, so both creature paths are stepped.
  for (int32_t i = 0; i < map->placementCount(); ++i) map->placement(i).creature.watchActive = i & 1;
  // A normal frame, a long jump, a zero step and a very long one, each followed by a draw through
  // the bench's view.
  for (float dt : {0.16f, 5.0f, 0.0f, 40.0f}) {
    map->update(*bench.pool, dt);
    map->draw(bench.context(textures));
  }
  // Creature lookups one past the end and at -1 must both return null.
  check(map->creature(map->creatureCount()) == nullptr && map->creature(-1) == nullptr);
  return 0;
}
