// media_creatures_test.cpp — the generated content as the program plays it: the real track and
// scene-map files loaded by the program's track set and scene map (the models and animations
// from an archive of the generated files), the camera director's shot list with its creature
// shots played frame by frame, and the real models' sway and wing beats frame to frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "archive/memory_file.h"
#include "assets/scene_map.h"
#include "camera/camera_director.h"
#include "math/angles.h"
#include "math/random_numbers.h"
#include "media/generator/creature_watch.h"
#include "media/generator/emd_writer.h"
#include "media/generator/emp_writer.h"
#include "media/generator/esa_writer.h"
#include "media/generator/models_map.h"
#include "tests/models_test_support.h"

namespace {

using world::ModelKind;

constexpr float kFrameMs = 16.0f;
constexpr float kFrame = kFrameMs / 100.0f;   // time units of 0.1 s

// The generated files: every model with its animation in a stored archive, the scene map and the
// camera tracks, made once.
struct Content {
  const world::WorldPlan& plan = world::WorldPlan::valley();
  std::vector<uint8_t> archive, map, tracks;
  Content() {
    std::vector<models::Model> built = models::buildSceneModels(plan);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    const auto& list = world::sceneModels();
    for (size_t i = 0; i < list.size(); ++i) {
      if (i > 0 && std::string(list[i - 1].file) == list[i].file) continue;
      entries.push_back({std::string("Models\\") + list[i].file, content::writeEmd(models::toEmd(built[i]))});
      if (built[i].cycle > 0)
        entries.push_back({std::string("Models\\") + list[i].animation, content::writeEsa(models::toEsa(built[i]))});
    }
    archive = models_test::archiveOf(entries);
    map = content::writeEmp(models::sceneMap(plan, built));
    tracks = world::encodeTrackFile(world::valleyTracks(plan));
  }
};

const Content& generated() {
  static const Content c;
  return c;
}

struct MapScene final : DirectorScene {
  SceneMap* map = nullptr;
  int32_t changes = 0;   // changes of shot the director reported
  int32_t creatureCount() override { return map->creatureCount(); }
  CreatureTrack* creature(int32_t entry) override { return map->creature(entry); }
};

struct PlayedContent : ::testing::Test {
  RecordingDevice device;
  RecordingDirect3D d3d{&device};
  std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
  std::unique_ptr<TextureManager> textures = std::make_unique<TextureManager>();
  std::unique_ptr<SceneMap> map = std::make_unique<SceneMap>();
  std::unique_ptr<TrackSet> tracks = std::make_unique<TrackSet>();
  MemoryFile archive{generated().archive.data(), uint32_t(generated().archive.size())};

  void SetUp() override {
    pool->init(&device, nullptr);
    textures->init(&d3d, &device, D3DFMT_X8R8G8B8, nullptr);
    const Content& c = generated();
    ASSERT_EQ(tracks->loadTracks(nullptr, "Cam_Tracks.evd", c.tracks.data(), uint32_t(c.tracks.size())), S_OK);
    map->tracks = tracks.get();
    ASSERT_EQ(map->loadMap(c.map.data(), uint32_t(c.map.size()), archive, nullptr, *textures, *pool), S_OK)
        << map->loadError();
  }
  void TearDown() override {
    models_test::releaseBuffers(*pool);
    textures->releaseAll();
  }
  ModelKind kindOf(int32_t entry) { return world::sceneModels()[size_t(map->placement(entry).modelIndex)].kind; }
};

world::Vec3 vec(const D3DXVECTOR3& v) { return {v.x, v.y, v.z}; }

TEST_F(PlayedContent, CreatureShotsWatchEachWatchableCreatureFromOneClearStationThatSeesIt) {
  const world::WorldPlan& plan = generated().plan;
  MapScene scene;
  scene.map = map.get();
  CameraDirector director;
  RandomNumbers random;
  director.attach(tracks.get(), &scene, &random);
  random.seedRandom(7);
  director.buildShotList();

  int32_t watchable = 0;
  for (int32_t e = 0; e < map->placementCount(); ++e) watchable += map->creature(e)->mayBeWatched != 0;
  EXPECT_GE(watchable, 3);
  int32_t creatureShots = 0;
  for (int32_t i = 0; i < director.shotList.count; ++i) creatureShots += director.shotList.entries[i].creature;
  ASSERT_EQ(creatureShots, watchable);

  map->placeCreatures();
  map->followTracks = 1;
  for (int32_t position = 0; position < director.shotList.count; ++position) {
    const ShotEntry entry = director.shotList.entries[position];
    if (!entry.creature) continue;
    const ModelKind kind = kindOf(entry.index);
    SCOPED_TRACE(world::sceneModels()[size_t(map->placement(entry.index).modelIndex)].file);
    const world::WatchDistance range = world::watchDistance(kind);
    director.shotPosition = position;
    director.beginShot(entry);
    const int32_t changesBefore = scene.changes;
    world::Vec3 station{}, lastView{};
    int frames = 0;
    for (; frames < 60 * 60 && scene.changes == changesBefore; ++frames) {
      map->update(*pool, kFrame);
      if (director.directCamera(kFrame)) ++scene.changes;
      if (scene.changes != changesBefore) break;   // the lap ended: the next shot has begun
      const world::Vec3 eye = vec(director.cameraEye), creature = vec(map->creature(entry.index)->trackPosition);
      if (frames == 0) station = eye;
      // One station: the camera never jumps while it watches.
      ASSERT_EQ(world::length(eye - station), 0.0f) << "frame " << frames;
      ASSERT_GE(eye.y - plan.surfaceAt(eye.x, eye.z), world::kGrassHeight) << "frame " << frames;
      const float distance = world::length(creature - eye);
      ASSERT_GE(distance, range.nearest) << "frame " << frames;
      ASSERT_LE(distance, range.farthest) << "frame " << frames;
      // The view is on the creature and follows it smoothly.
      const world::Vec3 view = world::viewDirection(director.cameraYaw, director.cameraPitch);
      const world::Vec3 toCreature = (creature - eye) * (1 / distance);
      ASSERT_GT(view.x * toCreature.x + view.y * toCreature.y + view.z * toCreature.z, std::cos(0.5f * radiansPerDegree));
      if (frames > 0) {
        ASSERT_GT(view.x * lastView.x + view.y * lastView.y + view.z * lastView.z, std::cos(4.0f * radiansPerDegree))
            << "frame " << frames;
      }
      lastView = view;
      // Nothing hides it: the line of sight clears the drawn ground and the placed objects.
      for (float t = 4; t < distance - 6; t += 6) {
        const world::Vec3 p = eye + toCreature * t;
        ASSERT_GT(p.y, plan.meshHeightAt(p.x, p.z)) << "frame " << frames;
        for (const world::Site* site : plan.keepOut()) ASSERT_FALSE(site->contains(p, 0)) << site->name;
      }
    }
    EXPECT_EQ(scene.changes, changesBefore + 1);
    EXPECT_GT(frames, 60 * 8);    // a shot long enough to watch
    EXPECT_LT(frames, 60 * 40);   // and not too long
    EXPECT_EQ(map->creature(entry.index)->watchActive, 0);
  }
}

// Per model, each vertex's largest step between consecutive 16 ms frames and its largest
// distance from where it was in the first frame, over two cycles.
struct Motion {
  std::vector<float> step, reach;
};

TEST_F(PlayedContent, PlantsSwayAndWingsBeatSmoothlyAndEveryCycleComesBack) {
  map->followTracks = 0;
  const int32_t models = map->modelCount();
  ASSERT_EQ(models, int32_t(world::sceneModels().size()));
  const size_t count = static_cast<size_t>(models);
  std::vector<Motion> motion(count);
  std::vector<std::vector<D3DXVECTOR3>> first(count), previous(count);
  int animated = 0;
  for (int32_t m = 0; m < models; ++m) {
    const Model& model = map->mapModel(m).model;
    const ModelKind kind = world::sceneModels()[size_t(m)].kind;
    const bool creature = world::isCreature(kind);
    SCOPED_TRACE(world::sceneModels()[size_t(m)].file);
    ASSERT_FALSE(model.empty());
    if (std::string(world::sceneModels()[size_t(m)].animation) == "none") {
      EXPECT_FALSE(model.animated());
      continue;
    }
    ASSERT_TRUE(model.animated()) << model.loadError();
    ++animated;
    EXPECT_EQ(model.cycleLength(), !creature ? 3333 : kind == ModelKind::dragonfly ? 200 : 466);
  }
  EXPECT_GE(animated, 12);

  // The largest mesh of each model is followed (the trees have one).
  auto positions = [&](int32_t m) -> const std::vector<D3DXVECTOR3>& {
    const std::vector<Mesh>& meshes = map->mapModel(m).model.meshes();
    const Mesh* largest = &meshes[0];
    for (const Mesh& mesh : meshes)
      if (mesh.vertices.size() > largest->vertices.size()) largest = &mesh;
    return largest->skinnedPositions;
  };
  const int frames = int(2 * 3333 / kFrameMs) + 2;
  for (int f = 0; f < frames; ++f) {
    map->update(*pool, kFrame);
    for (int32_t m = 0; m < models; ++m) {
      if (!map->mapModel(m).model.animated()) continue;
      const std::vector<D3DXVECTOR3>& now = positions(m);
      Motion& mo = motion[size_t(m)];
      if (f == 0) {
        first[size_t(m)] = now;
        mo.step.assign(now.size(), 0.0f);
        mo.reach.assign(now.size(), 0.0f);
      } else {
        for (size_t v = 0; v < now.size(); ++v) {
          mo.step[v] = std::max(mo.step[v], world::length(vec(now[v]) - vec(previous[size_t(m)][v])));
          mo.reach[v] = std::max(mo.reach[v], world::length(vec(now[v]) - vec(first[size_t(m)][v])));
        }
      }
      previous[size_t(m)] = now;
    }
  }

  for (int32_t m = 0; m < models; ++m) {
    Model& model = map->mapModel(m).model;
    if (!model.animated()) continue;
    SCOPED_TRACE(world::sceneModels()[size_t(m)].file);
    const world::Vec3 size = vec(model.boxMax()) - vec(model.boxMin());
    const float extent = std::max({size.x, size.y, size.z});
    const bool creature = world::isCreature(world::sceneModels()[size_t(m)].kind);
    const Motion& mo = motion[size_t(m)];
    // It moves: plants sway a little, wings beat through a good part of the span.
    const float reach = *std::max_element(mo.reach.begin(), mo.reach.end());
    EXPECT_GT(reach, extent * (creature ? 0.1f : 0.004f));
    // Smoothly: no vertex steps further in one frame than a smooth motion of its own reach, up
    // to four times per cycle (the crowns flutter three times), could; a jump at a key or at the
    // wrap of the cycle would.
    const float perFrame = 8 * 3.14159265f * kFrameMs / float(model.cycleLength());
    for (size_t v = 0; v < mo.step.size(); ++v)
      ASSERT_LE(mo.step[v], mo.reach[v] * perFrame + extent * 1e-4f) << "vertex " << v;
    // One cycle later every vertex is back where it was.
    const std::vector<D3DXVECTOR3> before = positions(m);
    model.animate(*pool, float(model.cycleLength()));
    const std::vector<D3DXVECTOR3>& after = positions(m);
    for (size_t v = 0; v < before.size(); ++v)
      ASSERT_LE(world::length(vec(after[v]) - vec(before[v])), extent * 1e-4f) << "vertex " << v;
  }
}

}  // namespace
