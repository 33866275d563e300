// assets_model_animation_test.cpp — ESA timing (the clock's wrap, the key lookup, the last key),
// slerp and lerp per bone, skinning of weighted, half-weighted and rigid vertices, and the files
// that leave a model static.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "assets/model.h"
#include "tests/models_test_support.h"

namespace {

using namespace models_test;

struct AnimationTest : ::testing::Test {
  RecordingDevice device;
  std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
  Model model;

  void SetUp() override { pool->init(&device, nullptr); }
  void TearDown() override { releaseBuffers(*pool); }

  void loadEmd(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(model.loadModel(*pool, bytes.data(), uint32_t(bytes.size())), S_OK) << model.loadError();
  }
  HRESULT loadEsa(const std::vector<uint8_t>& bytes) {
    return model.loadAnimation(bytes.data(), uint32_t(bytes.size()));
  }
  // The device vertex of file vertex v's first variant in mesh 0.
  ModelDeviceVertex vertex(int v) {
    const Mesh& m = model.meshes()[0];
    return deviceVertices(*pool, m.vertexBuffer)[size_t(m.vertices[size_t(v)].firstDeviceVertex)];
  }
};

TEST_F(AnimationTest, ClockWrapsAndPosesBetweenTheRightKeys) {
  loadEmd(emdOf({followerMesh()}, {}, {{"bone", -1}}));
  ASSERT_EQ(loadEsa(esaOf(466, 100, {clockBone(birdTimes())})), S_OK) << model.loadError();
  EXPECT_TRUE(model.animated());
  EXPECT_EQ(model.clock(), 0.0f);

  // Steps from a fresh clock; the vertex follows bone 0, whose x at a clock c is c.
  struct Case {
    std::vector<float> steps;
    float clock;
  } cases[] = {
      {{450.0f}, 450.0f},          // keys 400 and 466, t = 50 / 66
      {{460.0f, 10.0f}, 4.0f},     // past the cycle wraps
      {{466.0f}, 466.0f},          // exactly the cycle stays: the last key
      {{932.0f}, 466.0f},          // two whole cycles end at the cycle length
      {{1000.0f}, 68.0f},          // 1000 − 2 × 466
      {{0.0f}, 0.0f},              // the first key
      {{250.0f}, 250.0f},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(loadEsa(esaOf(466, 100, {clockBone(birdTimes())})), S_OK);
    for (float dt : c.steps) model.animate(*pool, dt);
    EXPECT_FLOAT_EQ(model.clock(), c.clock) << c.steps[0];
    EXPECT_NEAR(vertex(0).x, c.clock, 1e-3f) << c.steps[0];
    EXPECT_EQ(vertex(1).x, 1.0f) << "a rigid vertex keeps its position";
  }
}

TEST_F(AnimationTest, RotationsSlerpAndNormalsTurnByTheFirstWeightOnly) {
  // Bone 0 turns from 0° to 90° about y between keys 0 and 100 and stays at the origin.
  content::EsaBone turn;
  const float h = std::sqrt(0.5f);
  turn.positions = {{0, 0, 0, 0}, {100, 0, 0, 0}};
  turn.rotations = {{0, 0, 0, 0, 1}, {100, 0, h, 0, h}};
  EmdMesh mesh = triangleMesh("m", {-1});
  mesh.vertices[0].weights = {EmdWeight{0, 1.0f, {2, 0, 0}}};
  // Two weights, the normal's first on bone 0 and scaled by nothing: weight 0.25 is ignored.
  mesh.vertices[0].weights.push_back(EmdWeight{1, 0.0f, {0, 0, 0}});
  mesh.vertices[0].normals[0].weights = {EmdWeight{0, 0.25f, {1, 0, 0}}, EmdWeight{1, 0.75f, {0, 0, 1}}};
  loadEmd(emdOf({mesh}, {}, {{"a", -1}, {"b", 0}}));
  ASSERT_EQ(loadEsa(esaOf(100, 100, {turn, turn})), S_OK) << model.loadError();
  model.animate(*pool, 50.0f);   // halfway: 45° about y

  const ModelDeviceVertex v = vertex(0);
  const float c = std::cos(0.78539816f);
  // A left-handed turn about y takes +x towards −z.
  EXPECT_NEAR(v.x, 2.0f * c, 1e-5f);
  EXPECT_NEAR(v.z, -2.0f * c, 1e-5f);
  EXPECT_NEAR(v.nx, c, 1e-5f) << "unscaled by the weight";
  EXPECT_NEAR(v.nz, -c, 1e-5f);
  // (−1, 0, 0) × normal = (0, nz, −ny)
  EXPECT_EQ(v.tx, 0.0f);
  EXPECT_EQ(v.ty, v.nz);
  EXPECT_EQ(v.tz, -v.ny);
  EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
}

TEST_F(AnimationTest, AHalfWeightedVertexLandsHalfwayAndRigidVerticesKeepTheirPose) {
  content::EsaBone left = clockBone({0, 100}), right = clockBone({0, 100});
  for (auto& k : left.positions) k = {k.time, -4.0f, 1.0f, 0.0f};
  for (auto& k : right.positions) k = {k.time, 6.0f, 3.0f, 2.0f};
  EmdMesh mesh = triangleMesh("m", {-1});
  mesh.vertices[0].weights = {EmdWeight{0, 0.5f, {0, 1, 0}}, EmdWeight{1, 0.5f, {0, 1, 0}}};
  mesh.vertices[0].normals[0].weights = {EmdWeight{0, 0.5f, {0, 1, 0}}, EmdWeight{1, 0.5f, {0, 1, 0}}};
  mesh.vertices[2].normals[0].normal = {0.0f, 0.0f, 1.0f};
  loadEmd(emdOf({mesh}, {}, {{"l", -1}, {"r", -1}}));
  const ModelDeviceVertex rigidBefore = vertex(2);
  ASSERT_EQ(loadEsa(esaOf(100, 100, {left, right})), S_OK) << model.loadError();
  model.animate(*pool, 30.0f);

  const ModelDeviceVertex v = vertex(0);
  // Offsets (0, 1, 0) carried to (−4, 2, 0) and (6, 4, 2): halfway is (1, 3, 1).
  EXPECT_FLOAT_EQ(v.x, 1.0f);
  EXPECT_FLOAT_EQ(v.y, 3.0f);
  EXPECT_FLOAT_EQ(v.z, 1.0f);
  const ModelDeviceVertex rigid = vertex(2);
  EXPECT_EQ(std::make_tuple(rigid.x, rigid.y, rigid.z, rigid.nx, rigid.ny, rigid.nz, rigid.tx, rigid.ty, rigid.tz),
            std::make_tuple(rigidBefore.x, rigidBefore.y, rigidBefore.z, rigidBefore.nx, rigidBefore.ny,
                            rigidBefore.nz, rigidBefore.tx, rigidBefore.ty, rigidBefore.tz));
  EXPECT_EQ(rigid.nz, 1.0f);
}

TEST_F(AnimationTest, FilesThatDoNotFitTheModelLeaveItStatic) {
  loadEmd(emdOf({followerMesh()}, {}, {{"bone", -1}}));
  const std::vector<uint8_t> sound = esaOf(466, 100, {clockBone(birdTimes())});
  ASSERT_EQ(loadEsa(sound), S_OK);

  std::vector<uint8_t> version = sound;
  version[5] = 0x02;
  std::vector<uint8_t> longer = sound;
  longer.push_back(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"version 0x0200", version},
      {"a trailing byte", longer},
      {"a second bone the model lacks", esaOf(466, 100, {clockBone(birdTimes()), clockBone(birdTimes())})},
      {"no bones for the model's one", esaOf(466, 100, {})},
      {"cycle 0", esaOf(0, 100, {clockBone(birdTimes())})},
      {"negative cycle", esaOf(-466, 100, {clockBone(birdTimes())})},
      {"interval 0", esaOf(466, 0, {clockBone(birdTimes())})},
      {"keys end before the cycle", esaOf(466, 100, {clockBone({0, 100, 200, 300})})},
      {"magic", [] {
         std::vector<uint8_t> b = esaOf(466, 100, {clockBone(birdTimes())});
         b[0] = 'E';
         return b;
       }()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loadEsa(c.bytes), E_FAIL) << c.what;
    EXPECT_FALSE(model.animated()) << c.what;
    model.animate(*pool, 450.0f);
    EXPECT_EQ(model.clock(), 0.0f) << c.what;
    EXPECT_EQ(vertex(0).x, 0.0f) << c.what << ": the loaded pose stays";
  }
  for (size_t n = 0; n < sound.size(); ++n) {
    EXPECT_EQ(model.loadAnimation(sound.data(), uint32_t(n)), E_FAIL) << n;
    EXPECT_FALSE(model.animated());
  }
}

TEST_F(AnimationTest, KeysAtEqualTimesHoldTheEarlierKey) {
  loadEmd(emdOf({followerMesh()}, {}, {{"bone", -1}}));
  content::EsaBone bone = clockBone({0, 100, 100});
  bone.positions[2].x = 500.0f;
  ASSERT_EQ(loadEsa(esaOf(150, 100, {bone})), S_OK);
  model.animate(*pool, 120.0f);   // key 1 to key 2 at the same time
  EXPECT_EQ(vertex(0).x, 100.0f);
  model.animate(*pool, 1e30f);
  model.animate(*pool, -75.0f);
  EXPECT_TRUE(std::isfinite(vertex(0).x));
  EXPECT_GE(model.clock(), 0.0f);
  EXPECT_LE(model.clock(), 150.0f);
}

}  // namespace
