// scene_load_test.cpp — the load sequence: its log lines, the order in which it makes textures,
// members missing from the archive, no terrain, the refused screen quad, the seed, and the
// start state of the camera and the creatures; with the build's own scene archive and with
// small archives packed here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera/random_numbers.h"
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
  EXPECT_TRUE(s.terrain.loaded());
  EXPECT_FALSE(s.shadowMap.blocks().empty());
  EXPECT_GE(s.shadowMap.picture.index, 0);
  EXPECT_EQ(s.skyBox.setCount(), 1);
  EXPECT_GT(s.tracks.trackCount, 0);
  EXPECT_TRUE(s.tracks.loadProblem().empty()) << s.tracks.loadProblem();
  EXPECT_GT(s.director.shotList.count, 0);
  EXPECT_EQ(s.sceneMap.followTracks, 1);
  EXPECT_EQ(s.tracks.follower.useLookAt, 1);
  EXPECT_EQ(s.shotFade.direction, 0);
  EXPECT_EQ(s.shotFade.rate, 30.0f);
  EXPECT_EQ(s.shotFade.alpha, 0.0f);
  EXPECT_EQ(s.shotFade.enabled, 1);
  EXPECT_GE(s.smoke.buffer, 0);

  // The textures are made in load order: the glow's depth surface and target, the ground's
  // layers, the sky's faces, then the shadow picture last.
  const TextureManager& t = rig.host->textureTable;
  ASSERT_GE(t.count(), 4);
  EXPECT_EQ(t.entry(0).kind, TextureKind::depthStencil);
  EXPECT_EQ(t.entry(1).kind, TextureKind::renderTarget);
  EXPECT_EQ(t.entry(1).width, 256);
  EXPECT_EQ(s.glowDepth.index, 0);
  EXPECT_EQ(s.glowTarget.index, 1);
  auto rank = [](const TextureEntry& e) {
    if (e.kind != TextureKind::loaded) return 0;
    if (std::strcmp(e.group, "Texture/Terra/") == 0) return 1;
    if (std::strstr(e.name, "SkyBox") || std::strstr(e.name, "Sky")) return 2;
    return 3;
  };
  for (int32_t i = 1; i < t.count(); ++i)
    EXPECT_LE(rank(t.entry(i - 1)), rank(t.entry(i))) << t.entry(i - 1).name << " before " << t.entry(i).name;
  EXPECT_STREQ(t.entry(t.count() - 1).name, "Shadow.jpg");
}

TEST(SceneLoadTest, TheSeedFixesTheShotOrder) {
  Bytes archiveBytes = builtSceneArchive();
  if (archiveBytes.empty()) GTEST_SKIP() << "the scene archive has not been built";
  auto shotsWithSeed = [&](uint32_t seed) {
    MemoryFile archive{archiveBytes.data(), uint32_t(archiveBytes.size()), 0};
    SceneRig rig;
    rig.host->options.seed = seed;
    rig.scene->loadScene(&rig.device, archive);
    return shotsOf(rig.scene->director);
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
      if (c.log[i] != "?") EXPECT_EQ(rig.host->log[i], c.log[i]);
    EXPECT_EQ(s.terrain.loaded(), c.terrain);
    // The shadow blocks stand on the ground: none without it.
    EXPECT_EQ(s.shadowMap.blocks().empty(), !c.terrain);
    EXPECT_EQ(s.skyBox.setCount(), c.skySets);
    EXPECT_EQ(s.director.shotList.count, c.shots);
    EXPECT_EQ(s.sceneMap.followTracks, 1);
    // Screen quad, the smoke's particles and the crossfade's quad, plus the sky box's and the
    // ground's buffers when they were loaded.
    if (!c.terrain && c.skySets == 0) EXPECT_EQ(vertexBuffersMade(rig.device), 3);
  }
}

// Without any shot the camera holds the director's fixed view, frame after frame.
TEST(SceneLoadTest, WithoutShotsTheCameraHoldsTheFixedView) {
  PackedArchive archive({{"Data/Land.eld", smallTerrain()}});
  SceneRig rig;
  ASSERT_EQ(rig.scene->loadScene(&rig.device, archive.file), S_OK);
  for (int frame = 0; frame < 20; ++frame) ASSERT_EQ(rig.scene->frameMove(&rig.device, 16.0f), S_OK);
  const CameraDirector& d = rig.scene->director;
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
  EXPECT_EQ(rig.scene->tracks.trackCount, 0);
  EXPECT_FALSE(rig.scene->terrain.loaded());
}

TEST(SceneLoadTest, ScreenQuadHoldsTheStripCorners) {
  SceneRig rig;
  PackedArchive archive({});
  ASSERT_EQ(rig.scene->loadScene(&rig.device, archive.file), S_OK);
  const auto* quad = static_cast<RecordingVertexBuffer*>(rig.scene->screenQuad);
  ASSERT_NE(quad, nullptr);
  ASSERT_EQ(quad->bytes.size(), 112u);
  ScreenVertex v[4];
  std::memcpy(v, quad->bytes.data(), sizeof v);
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].z, 0.99f);
    EXPECT_EQ(v[i].rhw, 0.5f);
    EXPECT_EQ(v[i].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(v[i].u, uv[i][0]);
    EXPECT_EQ(v[i].v, uv[i][1]);
  }
}

}  // namespace
