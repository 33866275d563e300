// assets_scene_map_test.cpp — the scene map: EMP parsing and its limits, one model per listing,
// the per-placement pose and skips of the draw, creatures placed and stepped on their own
// cursors, one animation step per model, and the camera director watching the map's creatures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "archive/memory_file.h"
#include "assets/scene_map.h"
#include "camera/camera_director.h"
#include "math/angles.h"
#include "math/random_numbers.h"
#include "tests/camera_test_support.h"
#include "tests/draw_test_support.h"
#include "tests/models_test_support.h"

namespace {

using namespace models_test;
using content::EmpFile;
using content::EmpModel;
using content::EmpPlacement;

// A model whose box is 2 high: (0, 0, 0) … (1, 2, 1), with one bone for the animation.
std::vector<uint8_t> treeEmd() {
  // A cube from (0, 0, 0) to (1, 2, 1) whose group uses material 0, bark.bmp, with a single
  // parentless bone named trunk.
  EmdMesh mesh = cubeMesh({0, 0, 0}, {1, 2, 1});
  mesh.groups[0].material = 0;
  return emdOf({mesh}, {material("bark.bmp")}, {{"trunk", -1}});
}

// Each test gets a fresh recording device, buffer pool, texture manager, map and track set, plus
// an in-memory archive holding the tree with its animation, a rock and the bark texture;
// missing.EMD is absent from it.
struct SceneMapTest : ::testing::Test {
  RecordingDevice device;
  RecordingDirect3D d3d{&device};
  std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
  std::unique_ptr<TextureManager> textures = std::make_unique<TextureManager>();
  std::unique_ptr<SceneMap> map = std::make_unique<SceneMap>();
  std::unique_ptr<TrackSet> tracks = std::make_unique<TrackSet>();
  std::vector<uint8_t> archiveBytes =
      archiveOf({{"Models\\tree.EMD", treeEmd()},
                 {"Models\\tree.esa", esaOf(466, 100, {clockBone(birdTimes())})},
                 {"Models\\rock.EMD", emdOf({cubeMesh()})},
                 {"Texture\\bark.bmp", tinyBmp()}});
  // archiveBytes is declared above this member, so it is built before the MemoryFile is pointed at
  // its data.
  MemoryFile archive{archiveBytes.data(), uint32_t(archiveBytes.size())};
  // A fixed view, shared by every draw in these tests.
  FrameView view = draw_test::lookAlongZ();

  void SetUp() override {
    pool->init(&device, nullptr);
    textures->init(&d3d, &device, D3DFMT_X8R8G8B8, nullptr);
    // Placements look their creature tracks up in this track set, so it must be set before
    // placeCreatures or update.
    map->tracks = tracks.get();
  }
  void TearDown() override {
    releaseBuffers(*pool);
    textures->releaseAll();
  }
  // Writes the EMP with the content writer and hands the bytes to the map together with the
  // fixture's archive, textures and pool.
  HRESULT loadMap(const EmpFile& f) {
    const std::vector<uint8_t> bytes = content::writeEmp(f);
    return map->loadMap(bytes.data(), uint32_t(bytes.size()), archive, nullptr, *textures, *pool);
  }
  void loadTracks(const std::vector<camera_test::TrackSpec>& specs) {
    const std::vector<uint8_t> evd = camera_test::evdFile(specs);
    ASSERT_EQ(tracks->loadTracks(nullptr, "test.evd", evd.data(), uint32_t(evd.size())), S_OK);
  }
  // Clears the device's recorded calls, draws the map once and counts the indexed draws; in these
  // tests each drawn placement gives one such draw.
  size_t draws() {
    device.clearCalls();
    map->draw(DrawContext{&device, *textures, *pool, view});
    return device.named("DrawIndexedPrimitive").size();
  }
};

// Four listings: the animated tree, the rock, the tree again without its animation, and a file
// that is not in the archive.
TEST_F(SceneMapTest, LoadsEachListingIntoAModelOfItsOwnAndCopiesThePlacementFields) {
  EmpFile f;
  f.models = {{"tree.EMD", "tree.esa", 150}, {"rock.EMD", "none", 100}, {"tree.EMD", "none", 50},
              {"missing.EMD", "none", 50}};
  EmpPlacement p;
  p.position = {1.5f, 2.5f, 3.5f};
  p.height = 4.5f;
  for (int i = 0; i < 16; ++i) p.rotation[size_t(i)] = float(i) + 0.25f;
  p.fogStart = 5.5f, p.fogEnd = 6.5f, p.maxDistance = 7.5f, p.animationPhase = 8.5f, p.spare = 9.5f;
  p.keepHeight = 1, p.animationSpeed = 10.5f, p.pivot = {11.5f, 12.5f, 13.5f};
  p.trackIndex = 3, p.spareInt = 14, p.mayBeWatched = 1, p.startSegment = 2, p.modelIndex = 2;
  // The first placement is left at its defaults; the second has every field set to its own value
  // so a copy into the wrong field is caught.
  f.placements = {EmpPlacement{}, p};
  ASSERT_EQ(loadMap(f), S_OK) << map->loadError();

  ASSERT_EQ(map->modelCount(), 4);
  EXPECT_TRUE(map->mapModel(0).model.animated());
  // Had the repeated tree listing shared the first one's model, it would be animated and would
  // share its vertex buffer.
  EXPECT_FALSE(map->mapModel(2).model.animated()) << "the second listing of the file is a model of its own";
  EXPECT_NE(map->mapModel(0).model.meshes()[0].vertexBuffer, map->mapModel(2).model.meshes()[0].vertexBuffer);
  EXPECT_FALSE(map->mapModel(1).model.empty());
  // A listing whose file is missing still takes its slot, as an empty model, and loadProblems
  // names the archive path it looked for.
  EXPECT_TRUE(map->mapModel(3).model.empty());
  EXPECT_NE(map->loadProblems().find("Models\\missing.EMD"), std::string::npos);
  EXPECT_GE(map->mapModel(0).model.materials()[0].texture1.index, 0) << "model textures are loaded";
  EXPECT_STREQ(map->mapModel(1).modelFolder, "Models\\");
  EXPECT_STREQ(map->mapModel(1).animationFile, "none");
  // The third value of a listing becomes the model's alphaReference.
  EXPECT_EQ(map->mapModel(2).alphaReference, 50);

  ASSERT_EQ(map->placementCount(), 2);
  const Placement& q = map->placement(1);
  EXPECT_EQ(std::make_tuple(q.position.x, q.position.y, q.position.z, q.height), std::make_tuple(1.5f, 2.5f, 3.5f, 4.5f));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(q.rotation.m[i / 4][i % 4], float(i) + 0.25f) << i;
  EXPECT_EQ(std::make_tuple(q.fogStart, q.fogEnd, q.maxDistance, q.animationPhase, q.spare),
            std::make_tuple(5.5f, 6.5f, 7.5f, 8.5f, 9.5f));
  EXPECT_EQ(std::make_tuple(q.keepHeight, q.animationSpeed, q.pivot.x, q.pivot.y, q.pivot.z),
            std::make_tuple(1, 10.5f, 11.5f, 12.5f, 13.5f));
  EXPECT_EQ(std::make_tuple(q.creature.trackIndex, q.spareInt, q.creature.mayBeWatched, q.creature.startSegment,
                            q.modelIndex),
            std::make_tuple(3, 14, 1, 2, 2));
  // What the file does not give starts at 0.
  EXPECT_EQ(std::make_tuple(q.creature.currentSegment, q.creature.distance, q.creature.yaw, q.creature.pitch,
                            q.creature.watchActive, q.spare2, q.spare3),
            std::make_tuple(0, 0.0f, 0.0f, 0.0f, uint8_t(0), 0.0f, 0.0f));
}

// 51 listings and 201 placements: the map keeps the first 50 and 200, so the tree listing at index
// 50 and the placement that names it are both dropped, and the dropped models are reported.
TEST_F(SceneMapTest, KeepsWithinItsTablesAndRefusesCutFiles) {
  EmpFile big;
  big.models.assign(51, EmpModel{"rock.EMD", "none", 100});
  big.models[50].modelFile = "tree.EMD";
  big.placements.assign(201, EmpPlacement{});
  big.placements[200].modelIndex = 50;
  ASSERT_EQ(loadMap(big), S_OK);
  EXPECT_EQ(map->modelCount(), 50);
  EXPECT_EQ(map->placementCount(), 200);
  EXPECT_NE(map->loadProblems().find("more than 50 models"), std::string::npos);

  EmpFile small;
  small.models = {{"rock.EMD", "none", 100}};
  small.placements = {EmpPlacement{}};
  const std::vector<uint8_t> whole = content::writeEmp(small);
  // Every length shorter than the whole file, including zero, must fail and leave both tables
  // empty rather than keep part of the file.
  for (size_t n = 0; n < whole.size(); ++n) {
    EXPECT_EQ(map->loadMap(whole.data(), uint32_t(n), archive, nullptr, *textures, *pool), E_FAIL) << n;
    EXPECT_EQ(map->modelCount(), 0);
    EXPECT_EQ(map->placementCount(), 0);
  }
  std::vector<uint8_t> negative = whole;
  // The first four bytes are the model count; all 0xFF reads as -1, which must be refused.
  negative[0] = negative[1] = negative[2] = negative[3] = 0xFF;
  EXPECT_EQ(map->loadMap(negative.data(), uint32_t(negative.size()), archive, nullptr, *textures, *pool), E_FAIL);
}

TEST_F(SceneMapTest, DrawScalesEachPlacementToItsHeightAndSkipsWhatItShouldNot) {
  // Each case loads a fresh map with the tree and a missing model, one placement 50 along z and 4
  // high, changed by setUp, then says whether one draw is expected.
  struct Case {
    const char* what;
    void (*setUp)(EmpPlacement&);
    uint8_t watched;
    bool drawn;
  } cases[] = {
      {"plain", [](EmpPlacement&) {}, 0, true},
      {"within maxDistance", [](EmpPlacement& p) { p.maxDistance = 100.0f; }, 0, true},
      {"beyond maxDistance", [](EmpPlacement& p) { p.position[2] = 150.0f, p.maxDistance = 100.0f; }, 0, false},
      {"beyond maxDistance behind the eye", [](EmpPlacement& p) { p.position[2] = -150.0f, p.maxDistance = 100.0f; }, 0, false},
      {"watchable, not watched", [](EmpPlacement& p) { p.mayBeWatched = 1; }, 0, false},
      {"watchable and watched", [](EmpPlacement& p) { p.mayBeWatched = 1; }, 1, true},
      {"model index beyond the list", [](EmpPlacement& p) { p.modelIndex = 2; }, 0, false},
      {"negative model index", [](EmpPlacement& p) { p.modelIndex = -1; }, 0, false},
      {"an empty model", [](EmpPlacement& p) { p.modelIndex = 1; }, 0, false},
  };
  for (const Case& c : cases) {
    EmpFile f;
    f.models = {{"tree.EMD", "none", 150}, {"missing.EMD", "none", 150}};
    EmpPlacement p;
    p.position = {0.0f, 0.0f, 50.0f};
    p.height = 4.0f;
    c.setUp(p);
    f.placements = {p};
    ASSERT_EQ(loadMap(f), S_OK);
    // watchActive is set after loading, since loading a placement starts it at 0.
    map->placement(0).creature.watchActive = c.watched;
    // The maxDistance cases skip a placement 150 away on either side of the eye, while one at 50
    // is drawn.
    EXPECT_EQ(draws(), c.drawn ? 1u : 0u) << c.what;
  }
  // The last drawn case: the tree (2 high) scaled by 2 in all three axes, centred on its position.
  EmpFile f;
  f.models = {{"tree.EMD", "none", 150}};
  EmpPlacement p;
  p.position = {3.0f, 4.0f, 50.0f};
  p.height = 4.0f;
  f.placements = {p};
  ASSERT_EQ(loadMap(f), S_OK);
  ASSERT_EQ(draws(), 1u);
  const Model& tree = map->mapModel(0).model;
  EXPECT_EQ(std::make_tuple(tree.scale().x, tree.scale().y, tree.scale().z), std::make_tuple(2.0f, 2.0f, 2.0f));
  // The centre of the unscaled box is (0.5, 1, 0.5); the world matrix must carry it onto the
  // placement's position (3, 4, 50).
  const D3DXVECTOR3 centre{0.5f, 1.0f, 0.5f};
  D3DXVECTOR3 placed;
  D3DXVec3TransformCoord(&placed, &centre, &tree.world());
  EXPECT_EQ(std::make_tuple(placed.x, placed.y, placed.z), std::make_tuple(3.0f, 4.0f, 50.0f));
  // The listing's 150 reaches the model as its alphaReference.
  EXPECT_EQ(tree.alphaReference, 150);
}

TEST_F(SceneMapTest, CreaturesFlyTheirTrackFacingAlongItAndKeepHeightKeepsTheFileY) {
  // A straight climb towards +x +z: yaw 45°, pitch asin(0.5) = 30° along the whole track.
  camera_test::TrackSpec climb;
  // dir has length 1 (0.375 + 0.25 + 0.375 under the root); its y of 0.5 gives the 30° pitch and
  // its equal x and z give the 45° yaw.
  const D3DXVECTOR3 dir{0.61237244f, 0.5f, 0.61237244f};
  for (int k = 0; k <= 6; ++k) {
    camera_test::Key key;
    key.point = {dir.x * 30.0f * float(k), 100.0f + dir.y * 30.0f * float(k), 200.0f + dir.z * 30.0f * float(k)};
    // Keys 30 apart along dir; speed 5 at keys 0, 3 and 6 and 0 at the keys between them.
    key.speed = k % 3 == 0 ? 5.0f : 0.0f;
    climb.keys.push_back(key);
  }
  loadTracks({climb});
  EmpFile f;
  f.models = {{"rock.EMD", "none", 100}};
  EmpPlacement bird, moth, rock;
  // The bird's pivot (1, 2, 3) is taken off its track position to place the model.
  bird.trackIndex = 0, bird.pivot = {1.0f, 2.0f, 3.0f}, bird.height = 2.0f;
  moth = bird;
  // The moth is the bird with keepHeight set, so its y must stay at the file's 77 while x and z
  // follow the track.
  moth.keepHeight = 1, moth.position = {0.0f, 77.0f, 0.0f};
  // The rock keeps the remaining placement fields at their defaults; the checks below treat it as
  // a static placement.
  rock.position = {9.0f, 8.0f, 7.0f}, rock.height = 2.0f;
  f.placements = {bird, moth, rock};
  ASSERT_EQ(loadMap(f), S_OK);
  // placeCreatures puts each creature on its track before update moves it by 2.
  map->placeCreatures();
  map->followTracks = 1;
  map->update(*pool, 2.0f);

  const Model& model = map->mapModel(0).model;
  // All three placements use the one rock model, so after a draw the model holds the pose of the
  // last placement drawn; the others are hidden by the watchable-but-unwatched skip.
  auto poseOf = [&](int32_t placement) {
    // Draw only the one placement: the others are made watchable and unwatched for the moment.
    for (int32_t i = 0; i < map->placementCount(); ++i) map->placement(i).creature.mayBeWatched = i == placement ? 0 : 1;
    draws();
    return model.position();
  };
  const CreatureTrack& c = map->placement(0).creature;
  EXPECT_GT(c.distance, 0.0f);
  EXPECT_NEAR(c.yaw, 45.0f, 0.1f);
  EXPECT_NEAR(c.pitch, 30.0f, 0.1f);
  // A creature's model stands at its track position less the pivot.
  D3DXVECTOR3 at = poseOf(0);
  EXPECT_EQ(std::make_tuple(at.x, at.y, at.z),
            std::make_tuple(c.trackPosition.x - 1.0f, c.trackPosition.y - 2.0f, c.trackPosition.z - 3.0f));
  EXPECT_EQ(model.angleOrder(), flyingAngleOrder);
  // The model's +x axis points along the creature's heading.
  const D3DXVECTOR3 heading = directionOfAngles(c.yaw, c.pitch);
  // The first row of the model's rotation equals the heading made from the creature's yaw and
  // pitch.
  EXPECT_NEAR(model.rotation()._11, heading.x, 1e-5f);
  EXPECT_NEAR(model.rotation()._12, heading.y, 1e-5f);
  EXPECT_NEAR(model.rotation()._13, heading.z, 1e-5f);

  at = poseOf(1);
  const CreatureTrack& m = map->placement(1).creature;
  EXPECT_EQ(std::make_tuple(at.x, at.y, at.z), std::make_tuple(m.trackPosition.x - 1.0f, 77.0f, m.trackPosition.z - 3.0f));

  at = poseOf(2);
  EXPECT_EQ(std::make_tuple(at.x, at.y, at.z), std::make_tuple(9.0f, 8.0f, 7.0f));
  // The rock's file matrix is left at its default, whose first element is 1.
  EXPECT_EQ(model.rotation()._11, 1.0f) << "a static placement takes its own matrix";

  map->followTracks = 0;   // creatures then stand where the file puts them
  // With following off, the moth is placed by its file position, pivot included, as a static
  // placement would be.
  at = poseOf(1);
  EXPECT_EQ(std::make_tuple(at.x, at.y, at.z), std::make_tuple(0.0f, 77.0f, 0.0f));
}

TEST_F(SceneMapTest, CreaturesStartOnTheirStartSegmentAndKeepTheirOwnPause) {
  // Per the comment below, segment 1 begins 30 along x with a pause of 5.
  loadTracks({camera_test::straightTrack(3, 30.0f, 2.0f, {0, 10, 0}, {0.0f, 5.0f})});
  EmpFile f;
  f.models = {{"rock.EMD", "none", 100}};
  EmpPlacement a, b, still, stray;
  a.trackIndex = b.trackIndex = 0;
  a.startSegment = b.startSegment = 1;   // segment 1 starts with a pause of 5
  still.trackIndex = -1;
  stray.trackIndex = 7;                  // names no track
  f.placements = {a, b, still, stray};
  ASSERT_EQ(loadMap(f), S_OK);
  // All four placements are marked watched so that placeCreatures can be seen to clear the mark on
  // each one, static and trackless ones included.
  for (int32_t i = 0; i < 4; ++i) map->placement(i).creature.watchActive = 1;
  // Preset yaws on the static and the trackless placements show that placeCreatures does not set
  // their angles.
  map->placement(2).creature.yaw = 33.0f;
  map->placement(3).creature.yaw = 44.0f;
  map->placeCreatures();

  const CreatureTrack& ca = map->placement(0).creature;
  EXPECT_EQ(ca.currentSegment, 1);
  EXPECT_EQ(ca.distance, 0.0f);
  EXPECT_EQ(ca.trackPosition.x, 30.0f);
  EXPECT_EQ(ca.pause, 5.0f);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(map->placement(i).creature.watchActive, 0) << i;
  EXPECT_EQ(map->placement(2).creature.yaw, 33.0f) << "a static placement is left alone";
  EXPECT_EQ(map->placement(3).creature.yaw, 44.0f) << "so is one whose track is missing";

  map->followTracks = 1;
  // After one second each creature's pause drops from 5 to 4; a pause shared between the two would
  // show 3 on one of them.
  map->update(*pool, 1.0f);
  // Each creature waits out its own pause: two creatures do not use up one pause twice.
  EXPECT_FLOAT_EQ(map->placement(0).creature.pause, 4.0f);
  EXPECT_FLOAT_EQ(map->placement(1).creature.pause, 4.0f);
  // Five more seconds use up the remaining 4 of the pause and move each creature for one second;
  // starting alike, both cover the same distance.
  for (int i = 0; i < 5; ++i) map->update(*pool, 1.0f);
  EXPECT_GT(map->placement(0).creature.distance, 0.0f);
  EXPECT_EQ(map->placement(0).creature.distance, map->placement(1).creature.distance);
}

// Three placements of one animated model must advance its clock once per update; advancing it per
// placement would show 450 after the first update.
TEST_F(SceneMapTest, EveryModelAnimatesOncePerFrameWhateverItsPlacements) {
  EmpFile f;
  f.models = {{"tree.EMD", "tree.esa", 150}};
  f.placements.assign(3, EmpPlacement{});
  ASSERT_EQ(loadMap(f), S_OK);
  // An update of 1.5 advances the clock by 150, as the comment says.
  map->update(*pool, 1.5f);   // 150 ms
  EXPECT_FLOAT_EQ(map->mapModel(0).model.clock(), 150.0f);
  // 150 + 330 = 480, which wraps past the 466 cycle to 14.
  map->update(*pool, 3.3f);   // 480 ms: past the 466 ms cycle
  EXPECT_NEAR(map->mapModel(0).model.clock(), 14.0f, 1e-3f);
}

// The camera director sees the map's creatures through the scene it is given.
struct MapScene : DirectorScene {
  // The map must be set before the director asks anything through this scene.
  SceneMap* map = nullptr;
  // Both calls are forwarded to the map unchanged.
  int32_t creatureCount() override { return map->creatureCount(); }
  CreatureTrack* creature(int32_t entry) override { return map->creature(entry); }
};

TEST_F(SceneMapTest, TheDirectorWatchesWatchableCreaturesUntilTheirLapEnds) {
  // Neither track is a camera shot: only the watchable creature can be chosen.
  camera_test::TrackSpec flight = camera_test::straightTrack(1, 20.0f, 5.0f, {0, 0, 100});
  camera_test::TrackSpec other = camera_test::straightTrack(1, 50.0f, 1.0f, {0, 0, 100});
  flight.notCamera = other.notCamera = 1;
  loadTracks({flight, other});
  EmpFile f;
  f.models = {{"rock.EMD", "none", 100}};
  EmpPlacement watched, plain;
  watched.trackIndex = 0, watched.mayBeWatched = 1, watched.height = 2.0f;
  plain.trackIndex = 1, plain.height = 2.0f;
  f.placements = {watched, plain};
  ASSERT_EQ(loadMap(f), S_OK);
  map->placeCreatures();
  map->followTracks = 1;

  MapScene scene;
  scene.map = map.get();
  CameraDirector director;
  RandomNumbers random;
  director.attach(tracks.get(), &scene, &random);
  random.seedRandom(1);
  director.buildShotList();
  // With no camera tracks, the only entry in the shot list is the one for the watchable creature:
  // {0, 1}.
  ASSERT_EQ(director.shotList.count, 1);
  EXPECT_EQ(director.shotList.entries[0], (ShotEntry{0, 1}));
  EXPECT_EQ(map->creatureCount(), 2);
  // There are two creatures, so entry 2 is past the end and gives null.
  EXPECT_EQ(map->creature(2), nullptr);

  director.beginFirstShot();
  // Starting the shot marks the watched creature, which lifts its skip in the draw.
  EXPECT_EQ(map->placement(0).creature.watchActive, 1);
  EXPECT_EQ(draws(), 2u) << "watched, the creature is drawn with the other one";
  int frames = 0;
  // The loop stops at 100 frames so a watch that never ends fails the check below instead of
  // running on.
  while (map->placement(0).creature.watchActive && frames < 100) {
    map->update(*pool, 1.0f);
    ++frames;
  }
  EXPECT_LT(frames, 100) << "the watch ends with the lap";
  // Once the watch has ended, the watchable creature is skipped again and only the plain one is
  // drawn.
  EXPECT_EQ(draws(), 1u);
}

}  // namespace
