// scene_frame_test.cpp — the frame update (time conversion, ambient effects, the crossfade, the
// smoke timer, the shader clock, the frame's view, a change of shot drawn by the next render),
// the standing device state with its projection, and the draw passes with the states each draws
// with, on a recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "math/angles.h"
#include "math/frustum.h"
#include "math/matrices.h"
#include "media/media_catalog.h"
#include "tests/camera_test_support.h"
#include "tests/landscape_test_support.h"
#include "tests/scene_test_support.h"

using namespace scene_test;

namespace {

// A scene loaded from a small archive: a terrain with one layer, a sky box, two camera tracks.
struct LoadedRig : SceneRig {
  PackedArchive archive{{
      {"Data/Land.eld", [] {
         landscape_test::Eld eld(6, 6, 500.0f, 500.0f);
         eld.names = {"a.tga"};
         return eld.bytes();
       }()},
      {"Data/SkyBox.esb", landscape_test::esb({{"Texture/SkyBox/a.tga", "Texture/SkyBox/b.tga", "Texture/SkyBox/c.tga",
                                                "Texture/SkyBox/d.tga", "Texture/SkyBox/e.tga", "Texture/SkyBox/f.tga"}})},
      {"Texture/SkyBox/a.tga", landscape_test::tinyTga()},
      {"Texture/Terra/a.tga", landscape_test::tinyTga()},
      {"Data/Cam_Tracks.evd", camera_test::evdFile({camera_test::straightTrack(3, 200.0f, 5.0f, {-200.0f, 80.0f, 0.0f}),
                                                    camera_test::straightTrack(2, 150.0f, 5.0f, {-100.0f, 90.0f, 50.0f})})},
  }};
  LoadedRig() { EXPECT_EQ(scene->loadScene(&device, archive.file), S_OK); }
};

// The application hands over steps of 0 … 250 ms (it limits them, see gfx_frame_step_test).
TEST(SceneFrameTest, ElapsedMillisecondsBecomeTimeUnits) {
  struct Case {
    float elapsedMs, dt;
  };
  const Case cases[] = {{16.0f, 0.16f}, {0.0f, 0.0f}, {250.0f, 2.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsedMs);
    LoadedRig rig;
    LandscapeScene& s = *rig.scene;
    in(s).soundInterval = 1000.0f;   // no effect in the way of the timer
    const size_t calls = rig.device.calls.size();
    s.frameMove(c.elapsedMs);
    EXPECT_EQ(rig.device.calls.size(), calls);   // the update never touches the device
    EXPECT_FLOAT_EQ(in(s).soundTimer, c.dt);
    EXPECT_FLOAT_EQ(in(s).smokeTimer, c.dt > 1.25f ? 0.0f : c.dt);   // a particle was emitted
    EXPECT_NEAR(in(s).shaderClock.seconds, c.dt * 0.1, 1e-7);
  }
}

TEST(SceneFrameTest, TheFirstAmbientEffectPlaysJustAfterTwoTenthsOfASecond) {
  LoadedRig rig;
  LandscapeScene& s = *rig.scene;
  std::vector<SoundCall>& calls = rig.host->fakeSound.calls;
  for (int frame = 1; frame <= 12; ++frame) s.frameMove(16.0f);   // 1.92 time units
  EXPECT_TRUE(calls.empty());
  s.frameMove(16.0f);                                             // 2.08
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "play");
  EXPECT_EQ(calls[1].name, "attributes");
  EXPECT_EQ(calls[1].effect, calls[0].effect);
  EXPECT_GE(calls[0].effect, 0);
  EXPECT_LT(calls[0].effect, ambientEffectCount);
  EXPECT_EQ(calls[1].frequency, -1);
  EXPECT_GE(calls[1].volume, 60);
  EXPECT_LE(calls[1].volume, 100);
  EXPECT_GE(calls[1].pan, -100);
  EXPECT_LE(calls[1].pan, 100);
  EXPECT_EQ(in(s).soundTimer, 0.0f);
  EXPECT_GE(in(s).soundInterval, 30.0f);
  EXPECT_LE(in(s).soundInterval, 40.0f);

  // The next one comes after the new interval; a play that starts nothing changes no playback.
  rig.host->fakeSound.refuse = true;
  calls.clear();
  const int framesToNext = int(std::floor(in(s).soundInterval / 0.16f)) + 1;
  for (int frame = 1; frame < framesToNext; ++frame) s.frameMove(16.0f);
  EXPECT_TRUE(calls.empty());
  s.frameMove(16.0f);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "play");
}

// The random generator is the process's one: a run without sound draws the same values, so the
// smoke and the shots of a seeded run do not depend on the sound settings.
TEST(SceneFrameTest, ASilentRunDrawsTheSameRandomValues) {
  auto run = [](bool withSound, bool refuse) {
    LoadedRig rig;
    rig.host->withSound = withSound;
    rig.host->fakeSound.refuse = refuse;
    for (int frame = 0; frame < 600; ++frame) rig.scene->frameMove(16.0f);
    return std::vector<float>{in(*rig.scene).soundInterval, in(*rig.scene).smoke.particles[3].lifetime,
                              in(*rig.scene).director.cameraEye.x};
  };
  const auto loud = run(true, false);
  EXPECT_EQ(run(false, false), loud);
  EXPECT_EQ(run(true, true), loud);
}

// The crossfade falls by dt · rate on every frame, also in the 0.2 s after an ambient effect.
TEST(SceneFrameTest, TheCrossfadeAdvancesEveryFrame) {
  LoadedRig rig;
  LandscapeScene& s = *rig.scene;
  in(s).shotFade.enabled = 1;
  in(s).shotFade.direction = 0;
  in(s).shotFade.alpha = 255.0f;
  float expected = 255.0f;
  for (int frame = 1; frame <= 30; ++frame) {
    s.frameMove(16.0f);
    expected = std::max(0.0f, expected - 0.16f * 30.0f);
    ASSERT_NEAR(in(s).shotFade.alpha, expected, 1e-3) << "frame " << frame << ", sound timer " << in(s).soundTimer;
  }
  EXPECT_FALSE(rig.host->fakeSound.calls.empty());   // an effect started during the fade
  for (int frame = 0; frame < 60; ++frame) s.frameMove(16.0f);
  EXPECT_EQ(in(s).shotFade.alpha, 0.0f);
}

TEST(SceneFrameTest, OneSmokeParticleEveryEighthFrameOfSixteenMilliseconds) {
  LoadedRig rig;
  LandscapeScene& s = *rig.scene;
  std::vector<int> emitted;
  for (int frame = 1; frame <= 40; ++frame) {
    const int before = in(s).smoke.liveParticles();
    s.frameMove(16.0f);
    if (in(s).smoke.liveParticles() > before) emitted.push_back(frame);
  }
  EXPECT_EQ(emitted, (std::vector<int>{8, 16, 24, 32, 40}));
  const SmokeParticle& p = in(s).smoke.particles[0];
  EXPECT_EQ(p.alive, 1);
  // Moved in the frame that emitted it too: one unit up per time unit.
  EXPECT_NEAR(p.position[1], 199.0f + 33 * 0.16f, 1e-3);
}

// The river's three phases (texture slide, downstream and upstream waves) each move by the
// frame's step modulo their own period, however long the scene has run: no jump at any wrap
// and no loss of precision.
TEST(SceneFrameTest, ShaderPhasesMoveSmoothlyAtAnyAge) {
  const double periods[3] = {riverSlidePeriod, riverDownstreamWavePeriod, riverUpstreamWavePeriod};
  for (double start : {0.0, 3141.0, 3141.59, 86400.0 * 30}) {
    SCOPED_TRACE(start);
    LoadedRig rig;
    LandscapeScene& s = *rig.scene;
    in(s).shaderClock.seconds = start;
    std::vector<float> previous;
    for (int frame = 0; frame < 120; ++frame) {
      s.frameMove(16.0f);
      drawScene(rig);
      const std::vector<float> c1 = rig.device.shaderConstants[1];
      ASSERT_EQ(c1.size(), 4u);
      for (int k = 0; k < 3; ++k) {
        ASSERT_GE(c1[size_t(k)], 0.0f);
        ASSERT_LT(c1[size_t(k)], periods[k]);
        if (previous.empty()) continue;
        double step = std::fmod(double(c1[size_t(k)]) - previous[size_t(k)] + periods[k], periods[k]);
        ASSERT_NEAR(step, 0.016, 2e-6) << "term " << k << " frame " << frame;
      }
      previous = c1;
    }
  }
}

// The frame's view looks from the camera's eye along its yaw and pitch: the eye goes to the
// origin and a point ahead onto the +z axis. The draw sets it on the device; its frustum is the
// one of view × the standing projection.
TEST(SceneFrameTest, TheViewFollowsTheCamera) {
  LoadedRig rig;
  LandscapeScene& s = *rig.scene;
  s.initDeviceObjects(&rig.device);
  s.frameMove(16.0f);
  const CameraDirector& d = in(s).director;
  const D3DMATRIX& view = s.frameView().view;
  EXPECT_EQ(std::memcmp(&s.frameView().projection, &rig.device.transforms[D3DTS_PROJECTION], sizeof(D3DMATRIX)), 0);
  FrustumPlane planes[frustumPlaneCount];
  frustumFromMatrix(matrixMultiply(s.frameView().view, s.frameView().projection), planes);
  EXPECT_EQ(std::memcmp(planes, s.frameView().planes, sizeof planes), 0);
  EXPECT_EQ(s.frameView().yaw, d.cameraYaw);
  EXPECT_EQ(s.frameView().pitch, d.cameraPitch);
  drawScene(rig);
  EXPECT_EQ(std::memcmp(&rig.device.transforms[D3DTS_VIEW], &view, sizeof(D3DMATRIX)), 0);
  auto transform = [&](D3DXVECTOR3 p) {
    return D3DXVECTOR3{p.x * view._11 + p.y * view._21 + p.z * view._31 + view._41,
                       p.x * view._12 + p.y * view._22 + p.z * view._32 + view._42,
                       p.x * view._13 + p.y * view._23 + p.z * view._33 + view._43};
  };
  const float yaw = d.cameraYaw * radiansPerDegree, pitch = d.cameraPitch * radiansPerDegree;
  const D3DXVECTOR3 eye = transform(d.cameraEye);
  const D3DXVECTOR3 ahead = transform({d.cameraEye.x + 10 * std::cos(pitch) * std::cos(yaw),
                                       d.cameraEye.y + 10 * std::sin(pitch),
                                       d.cameraEye.z + 10 * std::cos(pitch) * std::sin(yaw)});
  EXPECT_NEAR(eye.x, 0, 1e-2);
  EXPECT_NEAR(eye.y, 0, 1e-2);
  EXPECT_NEAR(eye.z, 0, 1e-2);
  EXPECT_NEAR(ahead.x, 0, 1e-3);
  EXPECT_NEAR(ahead.y, 0, 1e-3);
  EXPECT_NEAR(ahead.z, 10, 1e-3);
}

D3DXVECTOR4 project(const D3DMATRIX& m, float x, float y, float z) {
  return {x * m._11 + y * m._21 + z * m._31 + m._41, x * m._12 + y * m._22 + z * m._32 + m._42,
          x * m._13 + y * m._23 + z * m._33 + m._43, x * m._14 + y * m._24 + z * m._34 + m._44};
}

TEST(SceneDeviceStateTest, ProjectionKeepsTheVerticalFieldAndFollowsTheViewportShape) {
  struct Case {
    DWORD width, height;
  };
  for (const Case c : {Case{800, 600}, Case{1280, 720}, Case{1920, 1200}}) {
    SCOPED_TRACE(c.width);
    SceneRig rig;
    rig.device.viewport.Width = c.width;
    rig.device.viewport.Height = c.height;
    EXPECT_EQ(rig.scene->initDeviceObjects(&rig.device), 0);
    const D3DMATRIX& p = rig.device.transforms[D3DTS_PROJECTION];
    EXPECT_NEAR(p._22, 2.475087f, 1e-5);
    EXPECT_NEAR(p._11 * float(c.width) / float(c.height), p._22, 1e-5);   // square pixels
    EXPECT_NEAR(p._33, 1.000167f, 1e-6);
    EXPECT_NEAR(p._43, -0.050008f, 1e-6);
    EXPECT_EQ(p._34, 1.0f);
    EXPECT_EQ(p._44, 1.0f);
    // Depth stays below 1 up to about 6 300 units ahead.
    const D3DXVECTOR4 near6000 = project(p, 0, 0, 6000), far7000 = project(p, 0, 0, 7000);
    EXPECT_LT(near6000.z / near6000.w, 1.0f);
    EXPECT_GT(far7000.z / far7000.w, 1.0f);
  }
}

TEST(SceneDeviceStateTest, StandingStateEndsWithDepthAndLightingOff) {
  SceneRig rig;
  rig.scene->initDeviceObjects(&rig.device);
  RecordingDevice& d = rig.device;
  EXPECT_EQ(d.renderStates[D3DRS_ZENABLE], 0u);
  EXPECT_EQ(d.renderStates[D3DRS_LIGHTING], 0u);
  EXPECT_EQ(d.renderStates[D3DRS_ALPHAREF], 48u);
  EXPECT_EQ(d.renderStates[D3DRS_ALPHAFUNC], DWORD(D3DCMP_GREATEREQUAL));
  EXPECT_EQ(d.renderStates[D3DRS_NORMALIZENORMALS], 1u);
  EXPECT_EQ((d.stageStates[{1, D3DTSS_TEXCOORDINDEX}]), 0u);
  EXPECT_EQ((d.stageStates[{1, D3DTSS_ALPHAOP}]), DWORD(D3DTOP_DISABLE));
  for (DWORD stage = 0; stage < 4; ++stage) {
    EXPECT_EQ((d.stageStates[{stage, D3DTSS_MINFILTER}]), DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ((d.stageStates[{stage, D3DTSS_MAGFILTER}]), DWORD(D3DTEXF_LINEAR));
  }
  ASSERT_EQ(d.named("LightEnable").size(), 1u);
  const auto light = d.named("SetLight");
  ASSERT_EQ(light.size(), 1u);
  // The light comes from where the catalogue puts the sun, the place the shadows were baked for:
  // its direction points from the sun down into the valley.
  const D3DXVECTOR3 towardsSun = directionOfAngles(sunAzimuthDegrees, sunElevationDegrees);
  const D3DVECTOR& direction = d.lights[0].Direction;
  EXPECT_NEAR(direction.x, -towardsSun.x, 1e-5);
  EXPECT_NEAR(direction.y, -towardsSun.y, 1e-5);
  EXPECT_NEAR(direction.z, -towardsSun.z, 1e-5);
  EXPECT_NEAR(direction.x, 0.6645f, 1e-4);   // azimuth 225°, elevation 20°
  EXPECT_NEAR(direction.y, -0.3420f, 1e-4);
  EXPECT_EQ(d.lights[0].Type, D3DLIGHT_DIRECTIONAL);
}

// Replays the recorded calls and notes, at every draw, the render and stage states in force.
struct DrawState {
  const void* stream;
  std::map<DWORD, DWORD> render;
  std::map<std::pair<DWORD, DWORD>, DWORD> stage;
  DWORD shader = 0;                        // vertex shader handle or format
  const void* textures[2] = {nullptr, nullptr};   // stages 0 and 1
};

std::vector<DrawState> drawsOf(const std::vector<RecordedCall>& calls, size_t from) {
  std::vector<DrawState> draws;
  DrawState now{};
  for (size_t i = 0; i < calls.size(); ++i) {
    const RecordedCall& c = calls[i];
    if (c.name == "SetRenderState") now.render[DWORD(c.args[0])] = DWORD(c.args[1]);
    if (c.name == "SetTextureStageState") now.stage[{DWORD(c.args[0]), DWORD(c.args[1])}] = DWORD(c.args[2]);
    if (c.name == "SetStreamSource") now.stream = c.object;
    if (c.name == "SetVertexShader") now.shader = DWORD(c.args[0]);
    if (c.name == "SetTexture" && c.args[0] < 2) now.textures[size_t(c.args[0])] = c.object;
    if ((c.name == "DrawPrimitive" || c.name == "DrawIndexedPrimitive") && i >= from) draws.push_back(now);
  }
  return draws;
}

// The ground is drawn first, lit with its ambient and diffuse alpha, the shadow map right after
// it; then the sky, lit under the full ambient colour, depth tested without writing on the far
// limit of the depth range (a projection whose depth is its w), so it fills only what the ground
// left uncovered. Every draw of the pass blends two mip levels, as the device objects set it; the
// pass puts back the projection and the states the glow and crossfade expect. The
// constants of the river are in place before the ground.
TEST(SceneDrawTest, PassesDrawInOrderWithTheirStates) {
  LoadedRig rig;
  LandscapeScene& s = *rig.scene;
  s.initDeviceObjects(&rig.device);
  s.frameMove(16.0f);
  const D3DMATRIX projectionBefore = rig.device.transforms[D3DTS_PROJECTION];
  const size_t start = rig.device.calls.size();
  drawScene(rig);

  const void* skyBuffer = rig.host->pool.vertexRecord(in(s).skyBox.buffer()).buffer;
  std::vector<const void*> groundBuffers;
  for (int32_t i = 0; i < in(s).terrain.layerCount(); ++i) {
    groundBuffers.push_back(in(s).terrain.layer(i).opaqueBuffer);
    groundBuffers.push_back(in(s).terrain.layer(i).blendBuffer);
  }
  std::vector<const void*> shadowBuffers;
  for (const ShadowBlock& b : in(s).shadowMap.blocks()) shadowBuffers.push_back(rig.host->pool.vertexRecord(b.buffer).buffer);
  auto in = [](const std::vector<const void*>& v, const void* p) { return p && std::find(v.begin(), v.end(), p) != v.end(); };

  std::string order;
  for (const DrawState& d : drawsOf(rig.device.calls, start)) {
    char pass = d.stream == skyBuffer ? 's' : in(groundBuffers, d.stream) ? 't' : in(shadowBuffers, d.stream) ? 'm' : '?';
    if (order.empty() || order.back() != pass) order += pass;
    auto rs = [&](DWORD state) { return d.render.count(state) ? d.render.at(state) : 0xDEADu; };
    EXPECT_EQ((d.stage.at({0, D3DTSS_MIPFILTER})), DWORD(D3DTEXF_LINEAR));
    if (pass == 's') {
      EXPECT_EQ(rs(D3DRS_LIGHTING), 1u);
      EXPECT_EQ(rs(D3DRS_AMBIENT), 0xFFFFFFFFu);
      EXPECT_EQ(rs(D3DRS_ZENABLE), 1u);
      EXPECT_EQ(rs(D3DRS_ZWRITEENABLE), 0u);
      EXPECT_EQ(rs(D3DRS_FOGENABLE), 0u);
      EXPECT_EQ(rs(D3DRS_ALPHABLENDENABLE), 0u);
      EXPECT_EQ(rs(D3DRS_ALPHATESTENABLE), 0u);
    }
    if (pass == 't') {
      EXPECT_EQ(rs(D3DRS_LIGHTING), 1u);
      EXPECT_EQ(rs(D3DRS_ZENABLE), 1u);
      EXPECT_EQ(rs(D3DRS_AMBIENT), 0xFF191919u);
      EXPECT_EQ(rs(D3DRS_ALPHATESTENABLE), 0u);
      EXPECT_EQ(rs(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
      EXPECT_EQ((d.stage.at({0, D3DTSS_ALPHAOP})), DWORD(D3DTOP_SELECTARG2));
      EXPECT_EQ((d.stage.at({0, D3DTSS_COLOROP})), DWORD(D3DTOP_MODULATE));
    }
  }
  EXPECT_EQ(order, "tms");

  // The sky's projection: set just before its first draw, put back right after its last.
  std::vector<size_t> projectionSets, skyDraws;
  for (size_t i = start; i < rig.device.calls.size(); ++i) {
    const RecordedCall& c = rig.device.calls[i];
    if (c.name == "SetTransform" && c.args[0] == double(D3DTS_PROJECTION)) projectionSets.push_back(i);
  }
  ASSERT_EQ(projectionSets.size(), 2u);
  const std::vector<DrawState> all = drawsOf(rig.device.calls, start);
  size_t drawIndex = 0;
  for (size_t i = start; i < rig.device.calls.size(); ++i) {
    const RecordedCall& c = rig.device.calls[i];
    if (c.name != "DrawPrimitive" && c.name != "DrawIndexedPrimitive") continue;
    if (all[drawIndex++].stream == skyBuffer) skyDraws.push_back(i);
  }
  ASSERT_EQ(skyDraws.size(), 6u);
  EXPECT_LT(projectionSets[0], skyDraws.front());
  EXPECT_GT(projectionSets[1], skyDraws.back());
  EXPECT_EQ(std::memcmp(&rig.device.transforms[D3DTS_PROJECTION], &projectionBefore, sizeof(D3DMATRIX)), 0);

  // Constants: c0, and c4 … c7 the transpose of view × projection (as the scene sets them, before
  // the grass sets its own).
  RecordingDevice& dev = rig.device;
  EXPECT_EQ(dev.shaderConstants[0], (std::vector<float>{0.0f, 0.5f, 1.0f, 2.0f}));
  const D3DMATRIX& v = dev.transforms[D3DTS_VIEW];
  const D3DMATRIX& p = dev.transforms[D3DTS_PROJECTION];
  std::vector<double> matrix;
  for (size_t i = start; i < dev.calls.size() && matrix.empty(); ++i)
    if (dev.calls[i].name == "SetVertexShaderConstant" && dev.calls[i].args[0] == 4.0) matrix = dev.calls[i].args;
  ASSERT_EQ(matrix.size(), 2u + 16u);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float vp = 0;
      for (int k = 0; k < 4; ++k) vp += v.m[col][k] * p.m[k][row];
      EXPECT_NEAR(matrix[size_t(2 + row * 4 + col)], vp, 1e-4f) << row << "," << col;
    }

  // What the pass leaves.
  EXPECT_EQ(dev.renderStates[D3DRS_AMBIENT], 0xFFFFFFFFu);
  EXPECT_EQ(dev.renderStates[D3DRS_ZENABLE], 1u);
  EXPECT_EQ(dev.renderStates[D3DRS_ZWRITEENABLE], 1u);
  EXPECT_EQ(dev.renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(dev.renderStates[D3DRS_LIGHTING], 0u);
  EXPECT_EQ(dev.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(dev.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
  EXPECT_EQ((dev.stageStates[{0, D3DTSS_ALPHAOP}]), DWORD(D3DTOP_MODULATE));
  EXPECT_EQ(dev.renderStates[D3DRS_FOGENABLE], 0u);
}

// With the build's scene archive and the view turned towards the sun: every pass draws, in
// order ground, shadow, sky, sun, models, river, grass, each with the states it expects.
TEST(SceneDrawTest, EveryMemberOfTheBuiltSceneDrawsInItsPass) {
  const Bytes archiveBytes = builtSceneArchive();
  if (archiveBytes.empty()) GTEST_SKIP() << "the scene archive has not been built";
  MemoryFile archive{archiveBytes.data(), uint32_t(archiveBytes.size()), 0};
  SceneRig rig;
  LandscapeScene& s = *rig.scene;
  ASSERT_EQ(s.loadScene(&rig.device, archive), S_OK);
  s.initDeviceObjects(&rig.device);
  s.frameMove(16.0f);
  // Level, 10° to the side of the sun, from above the middle of the valley.
  const float azimuth = (sunAzimuthDegrees + 10.0f) * radiansPerDegree;
  const D3DXVECTOR3 eye{0.0f, 60.0f, 0.0f};
  D3DXMATRIX view;
  lookAtMatrix(eye, {eye.x + std::cos(azimuth), eye.y, eye.z + std::sin(azimuth)}, {0.0f, 1.0f, 0.0f}, view);
  const FrameView frame = makeFrameView(view, s.projection());
  const size_t start = rig.device.calls.size();
  s.drawScene(DrawContext{&rig.device, rig.host->textureTable, rig.host->pool, frame});
  EXPECT_EQ(in(s).sun.visible, 1);

  BufferPool& pool = rig.host->pool;
  TextureManager& textures = rig.host->textureTable;
  std::map<const void*, char> passOf;
  auto note = [&](const void* buffer, char pass) {
    if (buffer) passOf[buffer] = pass;
  };
  note(pool.vertexRecord(in(s).skyBox.buffer()).buffer, 's');
  note(in(s).sun.quad(), 'S');
  for (int32_t i = 0; i < in(s).terrain.layerCount(); ++i) {
    note(in(s).terrain.layer(i).opaqueBuffer, 't');
    note(in(s).terrain.layer(i).blendBuffer, 't');
  }
  for (const ShadowBlock& b : in(s).shadowMap.blocks()) note(pool.vertexRecord(b.buffer).buffer, 'm');
  for (int32_t j = 0; j < in(s).sceneMap.modelCount(); ++j)
    for (const Mesh& mesh : in(s).sceneMap.mapModel(j).model.meshes())
      if (mesh.vertexBuffer >= 0) note(pool.vertexRecord(mesh.vertexBuffer).buffer, 'M');
  for (int32_t i = 0; i < in(s).river.pathCount(); ++i)
    if (in(s).river.path(i).strip >= 0) note(pool.vertexRecord(in(s).river.path(i).strip).buffer, 'r');
  for (const GrassRegion& r : in(s).grass.regions()) note(r.buffer, 'g');

  std::string order;
  std::map<char, int> draws;
  for (const DrawState& d : drawsOf(rig.device.calls, start)) {
    const char pass = passOf.count(d.stream) ? passOf.at(d.stream) : '?';
    if (order.empty() || order.back() != pass) order += pass;
    ++draws[pass];
    auto rs = [&](DWORD state) { return d.render.count(state) ? d.render.at(state) : 0xDEADu; };
    auto ts = [&](DWORD stage, DWORD state) { return d.stage.count({stage, state}) ? d.stage.at({stage, state}) : 0xDEADu; };
    SCOPED_TRACE(std::string(1, pass));
    EXPECT_EQ(rs(D3DRS_FOGENABLE), 0u);
    switch (pass) {
      case 'S':   // added over the sky: depth tested, at depth 1.0, so only where the sky shows
        EXPECT_EQ(rs(D3DRS_ZENABLE), 1u);
        EXPECT_EQ(rs(D3DRS_ZWRITEENABLE), 0u);
        EXPECT_EQ(ts(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE));
        EXPECT_EQ(rs(D3DRS_ALPHABLENDENABLE), 1u);
        EXPECT_EQ(rs(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
        EXPECT_EQ(rs(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
        EXPECT_EQ(d.textures[0], textures.entry(in(s).sun.corona.index).texture);
        break;
      case 'M':   // lit, depth tested and written, the light map's stage ready with no texture on it
        EXPECT_EQ(rs(D3DRS_ZENABLE), 1u);
        EXPECT_EQ(rs(D3DRS_ZWRITEENABLE), 1u);
        EXPECT_EQ(rs(D3DRS_LIGHTING), 1u);
        EXPECT_EQ(rs(D3DRS_AMBIENT), 0xFF191919u);
        EXPECT_EQ(ts(1, D3DTSS_TEXCOORDINDEX), 1u);
        EXPECT_EQ(ts(1, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
        EXPECT_EQ(ts(1, D3DTSS_COLORARG2), DWORD(D3DTA_CURRENT));
        EXPECT_EQ(ts(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
        EXPECT_EQ(d.textures[1], nullptr);
        break;
      case 'r':   // through the river shader, depth tested, first coordinates untransformed
        EXPECT_EQ(d.shader, in(s).river.shader());
        EXPECT_EQ(rs(D3DRS_ZENABLE), 1u);
        EXPECT_EQ(rs(D3DRS_AMBIENT), 0xFF4B4B4Bu);
        EXPECT_EQ(ts(0, D3DTSS_TEXCOORDINDEX), 0u);
        EXPECT_EQ(ts(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_DISABLE));
        break;
      case 'g':   // through the grass shader with the grass picture, blended and alpha tested
        EXPECT_EQ(d.shader, in(s).grass.shader());
        EXPECT_EQ(d.textures[0], textures.entry(in(s).grassTexture.index).texture);
        EXPECT_EQ(rs(D3DRS_ZENABLE), 1u);
        EXPECT_EQ(rs(D3DRS_ALPHABLENDENABLE), 1u);
        EXPECT_EQ(rs(D3DRS_ALPHATESTENABLE), 1u);
        EXPECT_EQ(rs(D3DRS_LIGHTING), 0u);
        EXPECT_EQ(ts(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE));
        break;
      default:
        break;
    }
  }
  EXPECT_EQ(order, "tmsSMrg");
  // The river draws the parts of its strips in the frame's view (the river's own tests check
  // which); this view holds some of it. The shaders' constants are the scene's.
  EXPECT_GE(draws['r'], 1);
  EXPECT_EQ(rig.device.shaderConstants[0], (std::vector<float>{0.0f, 0.5f, 1.0f, 2.0f}));
  EXPECT_EQ(rig.device.renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(rig.device.renderStates[D3DRS_AMBIENT], 0xFFFFFFFFu);
}

// The scene's render is the picture only: inside the application's frame it clears and draws,
// and leaves beginning, overlay, ending and presenting to the application.
TEST(SceneDrawTest, RenderClearsAndDrawsInsideTheApplicationsFrame) {
  LoadedRig rig;
  LandscapeScene& s = *rig.scene;
  s.frameMove(16.0f);
  const size_t start = rig.device.calls.size();
  s.render(&rig.device);
  std::vector<std::string> frame;
  for (size_t i = start; i < rig.device.calls.size(); ++i) {
    const std::string& n = rig.device.calls[i].name;
    if (n == "BeginScene" || n == "Clear" || n == "EndScene" || n == "Present") frame.push_back(n);
  }
  EXPECT_EQ(frame, (std::vector<std::string>{"Clear"}));
  const RecordedCall clear = rig.device.named("Clear").back();
  EXPECT_EQ(DWORD(clear.args[1]), DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
  EXPECT_EQ(DWORD(clear.args[2]), 0xFF0000FFu);
  EXPECT_EQ(clear.args[3], 1.0);
}

}  // namespace
