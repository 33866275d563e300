// scene_load_test.cpp — the load sequence: its log lines, the order in which it makes textures,
// members missing from the archive, no terrain, the refused screen quad, the seed, and the
// start state of the camera and the creatures; with the build's own scene archive and with
// small archives packed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "media/generator/emp_writer.h"
#include "tests/camera_test_support.h"
#include "tests/landscape_test_support.h"
#include "tests/scene_test_support.h"

using namespace scene_test;

namespace {

const std::vector<std::string> loadLines = {"Sun Loaded.", "SkyBox Loaded.", "Textures was Loaded.", ""};

Bytes smallTerrain() {
  landscape_test::Eld eld(6, 6, 500.0f, 500.0f);
  eld.names = {"a.tga"};
  return eld.bytes();
}

Bytes twoTracks() {
  using namespace camera_test;
  return evdFile({straightTrack(2, 100.0f, 5.0f, {0.0f, 50.0f, 0.0f}),
                  straightTrack(1, 80.0f, 5.0f, {0.0f, 60.0f, 100.0f})});
}

std::vector<ShotEntry> shotsOf(const CameraDirector& director) {
  return {director.shotList.entries, director.shotList.entries + director.shotList.count};
}

int vertexBuffersMade(const RecordingDevice& device) { return int(device.named("CreateVertexBuffer").size()); }

TEST(SceneLoadTest, BuiltArchiveLoadsEveryMemberInOrder) {
  Bytes archiveBytes = builtSceneArchive();
  if (archiveBytes.empty()) GTEST_SKIP() << "the scene archive has not been built";
  MemoryFile archive{archiveBytes.data(), uint32_t(archiveBytes.size()), 0};
  SceneRig rig;
  ASSERT_EQ(rig.scene->loadScene(&rig.device, archive), S_OK);
  LandscapeScene& s = *rig.scene;

  EXPECT_EQ(rig.host->log, loadLines);
  EXPECT_TRUE(in(s).terrain.loaded());
  EXPECT_FALSE(in(s).shadowMap.blocks().empty());
  EXPECT_GE(in(s).shadowMap.picture.index, 0);
  EXPECT_EQ(in(s).skyBox.setCount(), 1);
  EXPECT_GT(in(s).tracks.trackCount, 0);
  EXPECT_EQ(in(s).tracks.loadError(), nullptr) << in(s).tracks.loadError();
  EXPECT_GT(in(s).director.shotList.count, 0);
  EXPECT_EQ(in(s).sceneMap.followTracks, 1);
  EXPECT_EQ(in(s).tracks.follower.useLookAt, 1);
  EXPECT_EQ(in(s).shotFade.direction, 0);
  EXPECT_EQ(in(s).shotFade.rate, 30.0f);
  EXPECT_EQ(in(s).shotFade.alpha, 0.0f);
  EXPECT_EQ(in(s).shotFade.enabled, 1);
  EXPECT_GE(in(s).smoke.buffer, 0);

  // Every member's content is in place: the river's strips with their shader and textures, the
  // grass's tufts with their shader, the map's models, the sun at its fixed place with its
  // corona.
  ASSERT_GT(in(s).river.pathCount(), 0);
  EXPECT_NE(in(s).river.shader(), 0u);
  for (int32_t i = 0; i < in(s).river.pathCount(); ++i) EXPECT_GE(in(s).river.path(i).texture.index, 0) << i;
  EXPECT_GT(in(s).grass.tuftCount(), 0);
  EXPECT_NE(in(s).grass.shader(), 0u);
  EXPECT_GE(in(s).grassTexture.index, 0);
  ASSERT_GT(in(s).sceneMap.modelCount(), 0);
  EXPECT_GT(in(s).sceneMap.placementCount(), 0);
  for (int32_t j = 0; j < in(s).sceneMap.modelCount(); ++j) EXPECT_FALSE(in(s).sceneMap.mapModel(j).model.empty()) << j;
  EXPECT_EQ(in(s).sun.azimuth, 225.0f);
  EXPECT_EQ(in(s).sun.elevation, 20.0f);
  EXPECT_EQ(in(s).sun.distance, 100.0f);
  EXPECT_NE(in(s).sun.quad(), nullptr);
  EXPECT_GE(in(s).sun.corona.index, 0);

  // The creatures stand unwatched at the start of their start segments, facing along their
  // paths; the director sees the same records, and the watchable ones are in the shot list.
  int creatures = 0;
  std::vector<int32_t> watchable;
  for (int32_t i = 0; i < in(s).sceneMap.placementCount(); ++i) {
    const CreatureTrack& c = in(s).sceneMap.placement(i).creature;
    EXPECT_EQ(s.creature(i), &in(s).sceneMap.placement(i).creature);
    if (c.trackIndex == -1) continue;
    ++creatures;
    SCOPED_TRACE(i);
    ASSERT_NE(in(s).tracks.track(c.trackIndex), nullptr);
    EXPECT_EQ(c.currentSegment, c.startSegment);
    EXPECT_EQ(c.distance, 0.0f);
    EXPECT_EQ(c.watchActive, 0);
    const TrackKey& key = in(s).tracks.track(c.trackIndex)->keys[size_t(c.startSegment) * 3];
    EXPECT_NEAR(c.trackPosition.x, key.point.x, 1e-3f);
    EXPECT_NEAR(c.trackPosition.z, key.point.z, 1e-3f);
    if (c.mayBeWatched) watchable.push_back(i);
  }
  EXPECT_GT(creatures, 0);
  EXPECT_EQ(s.creatureCount(), in(s).sceneMap.placementCount());
  EXPECT_EQ(s.creature(s.creatureCount()), nullptr);
  EXPECT_EQ(s.creature(-1), nullptr);
  std::vector<int32_t> creatureShots;
  for (const ShotEntry& e : shotsOf(in(s).director))
    if (e.creature) creatureShots.push_back(e.index);
  std::sort(creatureShots.begin(), creatureShots.end());
  EXPECT_EQ(creatureShots, watchable);

  // The textures are made in load order: the glow's depth surface and target, the river's, the
  // ground's layers, the models', the corona, the sky's faces, then grass, smoke and shadow.
  const TextureManager& t = rig.host->textureTable;
  ASSERT_GE(t.count(), 4);
  EXPECT_EQ(t.entry(0).kind, TextureKind::depthStencil);
  EXPECT_EQ(t.entry(1).kind, TextureKind::renderTarget);
  EXPECT_EQ(t.entry(1).width, 256);
  EXPECT_EQ(in(s).glowDepth.index, 0);
  EXPECT_EQ(in(s).glowTarget.index, 1);
  std::map<int32_t, int> stageOf;
  auto note = [&](const TextureSlot& slot, int stage) {
    if (slot.index >= 0) stageOf[slot.index] = stage;
  };
  for (int32_t i = 0; i < in(s).river.pathCount(); ++i) note(in(s).river.path(i).texture, 1);
  for (int32_t i = 0; i < in(s).terrain.layerCount(); ++i) note(in(s).terrain.layer(i).texture, 2);
  for (int32_t j = 0; j < in(s).sceneMap.modelCount(); ++j)
    for (const ModelMaterial& m : in(s).sceneMap.mapModel(j).model.materials()) note(m.texture1, 3);
  note(in(s).sun.corona, 4);
  for (const TextureSlot& face : in(s).skyBox.set(0).face) note(face, 5);
  note(in(s).grassTexture, 6);
  note(in(s).smoke.texture, 7);
  note(in(s).shadowMap.picture, 8);
  int previous = 0;
  for (int32_t i = 2; i < t.count(); ++i) {
    ASSERT_TRUE(stageOf.count(i)) << t.entry(i).name << " belongs to no member";
    EXPECT_LE(previous, stageOf[i]) << t.entry(i).name;
    previous = stageOf[i];
  }
  EXPECT_EQ(previous, 8);
}

TEST(SceneLoadTest, TheSeedFixesTheShotOrder) {
  Bytes archiveBytes = builtSceneArchive();
  if (archiveBytes.empty()) GTEST_SKIP() << "the scene archive has not been built";
  auto shotsWithSeed = [&](uint32_t seed) {
    MemoryFile archive{archiveBytes.data(), uint32_t(archiveBytes.size()), 0};
    SceneRig rig;
    rig.host->options.seed = seed;
    rig.scene->loadScene(&rig.device, archive);
    return shotsOf(in(*rig.scene).director);
  };
  const auto first = shotsWithSeed(7);
  ASSERT_GT(first.size(), 3u);
  EXPECT_EQ(shotsWithSeed(7), first);
  EXPECT_NE(shotsWithSeed(8), first);
}

struct MissingCase {
  const char* what;
  std::vector<std::pair<std::string, Bytes>> entries;
  std::vector<std::string> log;
  bool terrain;
  int skySets;
  int shots;
};

// Whatever is missing, the steps after it run, the same lines are logged, and a member whose
// file is absent or refused stays empty.
TEST(SceneLoadTest, MissingAndRefusedFilesLeaveTheirMembersEmpty) {
  const Bytes sky = landscape_test::esb({{"Texture/SkyBox/a.tga", "Texture/SkyBox/b.tga", "Texture/SkyBox/c.tga",
                                          "Texture/SkyBox/d.tga", "Texture/SkyBox/e.tga", "Texture/SkyBox/f.tga"}});
  const std::vector<MissingCase> cases = {
      {"empty archive", {}, loadLines, false, 0, 0},
      {"no sky box", {{"Data/Land.eld", smallTerrain()}, {"Data/Cam_Tracks.evd", twoTracks()}}, loadLines, true, 0, 2},
      {"no terrain", {{"Data/SkyBox.esb", sky}, {"Data/Cam_Tracks.evd", twoTracks()}}, loadLines, false, 1, 2},
      {"refused terrain",
       {{"Data/Land.eld", Bytes{1, 2, 3}}, {"Data/SkyBox.esb", sky}},
       {"?", "Sun Loaded.", "SkyBox Loaded.", "Textures was Loaded.", ""},
       false, 1, 0},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.what);
    PackedArchive archive(c.entries);
    SceneRig rig;
    ASSERT_EQ(rig.scene->loadScene(&rig.device, archive.file), S_OK);
    LandscapeScene& s = *rig.scene;
    ASSERT_EQ(rig.host->log.size(), c.log.size());
    for (size_t i = 0; i < c.log.size(); ++i)
      if (c.log[i] != "?") {
        EXPECT_EQ(rig.host->log[i], c.log[i]);
      }
    EXPECT_EQ(in(s).terrain.loaded(), c.terrain);
    // The shadow blocks stand on the ground: none without it.
    EXPECT_EQ(in(s).shadowMap.blocks().empty(), !c.terrain);
    EXPECT_EQ(in(s).skyBox.setCount(), c.skySets);
    EXPECT_EQ(in(s).director.shotList.count, c.shots);
    EXPECT_EQ(in(s).sceneMap.followTracks, 1);
    // Without a map there are no creatures: only camera tracks make shots.
    EXPECT_EQ(s.creatureCount(), 0);
    for (int32_t i = 0; i < in(s).director.shotList.count; ++i) EXPECT_EQ(in(s).director.shotList.entries[i].creature, 0);
    // Screen quad, the sun's quad, the smoke's particles and the crossfade's quad, plus the sky
    // box's and the ground's buffers when they were loaded; no grass without ground.
    EXPECT_EQ(in(s).grass.tuftCount(), 0);
    if (!c.terrain && c.skySets == 0) {
      EXPECT_EQ(vertexBuffersMade(rig.device), 4);
    }
  }
}

// A map with a static placement, a creature the camera may watch and one it may not: both
// creatures start at their start segments, only the watchable one gets a shot, and the frame
// update moves them along their tracks while the static one stays where the map put it.
TEST(SceneLoadTest, MapCreaturesArePlacedGetShotsAndMove) {
  content::EmpFile map;
  map.models = {{"bird.EMD", "none", 0}};
  content::EmpPlacement still;
  still.position = {5.0f, 6.0f, 7.0f};
  content::EmpPlacement watched;
  watched.trackIndex = 0, watched.startSegment = 1, watched.mayBeWatched = 1;
  content::EmpPlacement unwatched;
  unwatched.trackIndex = 1, unwatched.startSegment = 0;
  map.placements = {still, watched, unwatched};
  PackedArchive archive({{"Data/Cam_Tracks.evd", twoTracks()}, {"Data/Map.emp", content::writeEmp(map)}});
  SceneRig rig;
  ASSERT_EQ(rig.scene->loadScene(&rig.device, archive.file), S_OK);
  LandscapeScene& s = *rig.scene;

  // The missing model is reported in the run log; the rest of the load goes on.
  ASSERT_EQ(rig.host->log.size(), loadLines.size() + 1);
  EXPECT_NE(rig.host->log[0].find("Models\\bird.EMD"), std::string::npos) << rig.host->log[0];

  ASSERT_EQ(s.creatureCount(), 3);
  const CreatureTrack& w = *s.creature(1);
  EXPECT_EQ(w.currentSegment, 1);
  EXPECT_EQ(w.distance, 0.0f);
  EXPECT_NEAR(w.trackPosition.x, in(s).tracks.track(0)->keys[3].point.x, 1e-4f);
  EXPECT_NEAR(w.trackPosition.z, in(s).tracks.track(0)->keys[3].point.z, 1e-4f);
  EXPECT_EQ(s.creature(2)->currentSegment, 0);

  std::vector<ShotEntry> shots = shotsOf(in(s).director);
  std::sort(shots.begin(), shots.end(), [](const ShotEntry& a, const ShotEntry& b) {
    return std::tie(a.creature, a.index) < std::tie(b.creature, b.index);
  });
  EXPECT_EQ(shots, (std::vector<ShotEntry>{{0, 0}, {1, 0}, {1, 1}}));

  const float before = s.creature(2)->distance + float(s.creature(2)->currentSegment) * 1000.0f;
  for (int frame = 0; frame < 30; ++frame) s.frameMove(16.0f);
  EXPECT_GT(s.creature(2)->distance + float(s.creature(2)->currentSegment) * 1000.0f, before);
  EXPECT_EQ(s.creature(0)->trackIndex, -1);
  EXPECT_EQ(s.creature(0)->distance, 0.0f);
  EXPECT_EQ(in(s).sceneMap.placement(0).position.x, 5.0f);
}

// Without any shot the camera holds the director's fixed view, frame after frame.
TEST(SceneLoadTest, WithoutShotsTheCameraHoldsTheFixedView) {
  PackedArchive archive({{"Data/Land.eld", smallTerrain()}});
  SceneRig rig;
  ASSERT_EQ(rig.scene->loadScene(&rig.device, archive.file), S_OK);
  for (int frame = 0; frame < 20; ++frame) rig.scene->frameMove(16.0f);
  const CameraDirector& d = in(*rig.scene).director;
  EXPECT_EQ(d.shotList.count, 0);
  EXPECT_EQ(d.cameraEye.x, fixedViewEye.x);
  EXPECT_EQ(d.cameraEye.y, fixedViewEye.y);
  EXPECT_EQ(d.cameraYaw, fixedViewYaw);
  EXPECT_EQ(d.cameraPitch, fixedViewPitch);
}

TEST(SceneLoadTest, ARefusedScreenQuadStopsTheLoadBeforeAnythingElse) {
  PackedArchive archive({{"Data/Land.eld", smallTerrain()}, {"Data/Cam_Tracks.evd", twoTracks()}});
  SceneRig rig;
  rig.device.vertexBufferRefusal = D3DERR_OUTOFVIDEOMEMORY;
  EXPECT_EQ(rig.scene->loadScene(&rig.device, archive.file), E_FAIL);
  EXPECT_TRUE(rig.host->log.empty());
  EXPECT_EQ(rig.host->textureTable.count(), 0);
  EXPECT_EQ(in(*rig.scene).tracks.trackCount, 0);
  EXPECT_FALSE(in(*rig.scene).terrain.loaded());
}

// The full-viewport strip: depth and rhw are the maker's (no pass rewrites them), the corners in
// strip order — bottom-left, top-left, bottom-right, top-right — with the texture the right way
// up, whatever pass filled it last (the load draws one frame out of sight to warm the device up).
TEST(SceneLoadTest, ScreenQuadHoldsTheStripCorners) {
  SceneRig rig;
  PackedArchive archive({});
  ASSERT_EQ(rig.scene->loadScene(&rig.device, archive.file), S_OK);
  const auto* quad = static_cast<RecordingVertexBuffer*>(in(*rig.scene).screenQuad);
  ASSERT_NE(quad, nullptr);
  ASSERT_EQ(quad->bytes.size(), 112u);
  ScreenVertex v[4];
  std::memcpy(v, quad->bytes.data(), sizeof v);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].z, 0.99f);
    EXPECT_EQ(v[i].rhw, 0.5f);
  }
  EXPECT_EQ(v[0].x, v[1].x);
  EXPECT_EQ(v[2].x, v[3].x);
  EXPECT_LT(v[0].x, v[2].x);
  EXPECT_EQ(v[0].y, v[2].y);
  EXPECT_EQ(v[1].y, v[3].y);
  EXPECT_GT(v[0].y, v[1].y);
  EXPECT_LT(v[0].u, v[2].u);
  EXPECT_GT(v[0].v, v[1].v);
}

}  // namespace
