// scene_effects_test.cpp — the chimney smoke (alpha over a particle's life, the camera-facing
// quads, a full table), the shot crossfade (its opacity, the snapshot texture, the snapshot drawn
// by the render after a change of shot, the pass over the whole viewport, a device reset in the
// middle) and the
// sun glow (the seven copies' extents, skipped whenever its targets cannot be used, every surface
// released once), on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "math/angles.h"
#include "math/frame_view.h"
#include "math/matrices.h"
#include "math/random_numbers.h"
#include "scene/scene_targets.h"
#include "scene/surface_ref.h"
#include "tests/camera_test_support.h"
#include "tests/landscape_test_support.h"
#include "tests/scene_test_support.h"

using namespace scene_test;

namespace {

// Also keeps, at every draw, the vertices of stream 0 and the states that shape the pixels, and
// at every clear the target it went to.
struct CapturingDevice : RecordingDevice {
  struct Draw {
    std::vector<BYTE> vertices;
    IDirect3DSurface8* target;
    IDirect3DBaseTexture8* targetTexture;   // the texture the target is a level of, or null
    IDirect3DBaseTexture8* texture;
    DWORD srcBlend, destBlend, blending, depthTest, depthWrite;
    UINT count;
    D3DMATRIX view;
    D3DVIEWPORT8 viewport;
  };
  struct ClearAt {
    IDirect3DSurface8* target;
    IDirect3DBaseTexture8* targetTexture;
    DWORD flags;
    D3DCOLOR colour;
  };
  std::vector<Draw> draws;
  std::vector<ClearAt> clears;

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    auto* buffer = static_cast<RecordingVertexBuffer*>(streams[0].first);
    draws.push_back({buffer ? buffer->bytes : std::vector<BYTE>{}, renderTarget, textureOf(renderTarget), textures[0],
                     renderStates[D3DRS_SRCBLEND], renderStates[D3DRS_DESTBLEND], renderStates[D3DRS_ALPHABLENDENABLE],
                     renderStates[D3DRS_ZENABLE], renderStates[D3DRS_ZWRITEENABLE], count,
                     transforms[D3DTS_VIEW], viewport});
    return RecordingDevice::DrawPrimitive(type, start, count);
  }
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override {
    clears.push_back({renderTarget, textureOf(renderTarget), flags, colour});
    return RecordingDevice::Clear(count, rects, flags, colour, z, stencil);
  }
  static IDirect3DBaseTexture8* textureOf(IDirect3DSurface8* surface) {
    return surface ? static_cast<RecordingSurface*>(surface)->texture : nullptr;
  }
  void forget() {
    draws.clear();
    clears.clear();
    clearCalls();
  }
};

template <class Vertex>
const Vertex* verticesOf(const CapturingDevice::Draw& d) {
  return reinterpret_cast<const Vertex*>(d.vertices.data());
}

ULONG referencesOf(IDirect3DSurface8* surface) { return static_cast<RecordingSurface*>(surface)->references; }

// The view from the origin towards the sun, then `yawOff` degrees to the side of it, with the
// scene's projection.
FrameView lookTowardsSun(const LandscapeScene& scene, float yawOff) {
  const float a = (scene.sun().azimuth + yawOff) * radiansPerDegree, e = scene.sun().elevation * radiansPerDegree;
  D3DXMATRIX view;
  lookAtMatrix(D3DXVECTOR3{0, 0, 0}, D3DXVECTOR3{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)},
               D3DXVECTOR3{0, 1, 0}, view);
  return makeFrameView(view, scene.projection());
}

// A scene loaded with a sky box and two camera tracks, on a capturing device.
struct EffectsRig {
  CapturingDevice device;
  std::unique_ptr<FakeHost> host;
  std::unique_ptr<LandscapeScene> scene;
  PackedArchive archive{{
      {"Data/SkyBox.esb", landscape_test::esb({{"Texture/SkyBox/a.tga", "Texture/SkyBox/a.tga", "Texture/SkyBox/a.tga",
                                                "Texture/SkyBox/a.tga", "Texture/SkyBox/a.tga", "Texture/SkyBox/a.tga"}})},
      {"Texture/SkyBox/a.tga", landscape_test::tinyTga()},
      {"Data/Cam_Tracks.evd", camera_test::evdFile({camera_test::straightTrack(3, 200.0f, 5.0f, {-200.0f, 80.0f, 0.0f}),
                                                    camera_test::straightTrack(2, 150.0f, 5.0f, {-100.0f, 90.0f, 50.0f})})},
  }};
  IDirect3DSurface8* backBuffer = nullptr;
  IDirect3DSurface8* autoDepth = nullptr;

  // `prepare` scripts the device before the scene loads.
  template <class Prepare>
  explicit EffectsRig(Prepare prepare) {
    prepare(device);
    host = std::make_unique<FakeHost>(device);
    scene = std::make_unique<LandscapeScene>(*host);
    scene->initDeviceObjects(&device);
    EXPECT_EQ(scene->loadScene(&device, archive.file), S_OK);
    backBuffer = device.renderTarget;
    autoDepth = device.depthStencil;
    device.forget();
  }
  EffectsRig() : EffectsRig([](RecordingDevice&) {}) {}
  DrawContext context(const FrameView& view) { return DrawContext{&device, host->textureTable, host->pool, view}; }

  // The back buffer and its depth surface are current again and hold only the device's
  // reference, and no object was made or left behind since `live`.
  void expectTargetsRestored(int live) {
    EXPECT_EQ(device.renderTarget, backBuffer);
    EXPECT_EQ(device.depthStencil, autoDepth);
    EXPECT_EQ(referencesOf(backBuffer), 1u);
    EXPECT_EQ(referencesOf(autoDepth), 1u);
    EXPECT_EQ(device.liveObjects(), live);
  }
};

// ---- smoke ----------------------------------------------------------------------------------

TEST(SmokeTest, AlphaRisesHoldsAndFallsOverAParticlesLife) {
  struct Case {
    float fadeStart, age, alpha;
  };
  // opacity 200, lifetime 60
  const Case cases[] = {
      {20.0f, 0.0f, 0.0f},    {20.0f, 1.25f, 100.0f}, {20.0f, 2.4f, 192.0f}, {20.0f, 10.0f, 200.0f},
      {20.0f, 40.0f, 100.0f}, {20.0f, 60.0f, 0.0f},
      // A fade start inside the fade-in: at 2.5 the alpha jumps from the rising part straight
      // to the falling one, 200 · 57.5 / 59 = 194.9.
      {1.0f, 2.49f, 199.0f},  {1.0f, 2.5f, 194.0f},   {1.0f, 30.0f, 101.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fade start " << c.fadeStart << ", age " << c.age);
    SmokeParticle p;
    p.opacity = 200.0f;
    p.lifetime = 60.0f;
    p.fadeStart = c.fadeStart;
    p.age = c.age;
    EXPECT_EQ(smokeAlpha(p), int32_t(c.alpha));
  }
}

// With every slot alive a new particle is dropped, but its seven values are drawn all the same,
// so the random sequence after it is the one an emission would leave.
TEST(SmokeTest, AFullTableDropsTheParticleAfterDrawingItsValues) {
  SmokeSystem full, empty;
  for (SmokeParticle& p : full.particles) p.alive = 1;
  RandomNumbers random;
  random.seedRandom(5);
  full.emitSmoke(random);
  const float afterFull = random.randomFraction();
  random.seedRandom(5);
  empty.emitSmoke(random);
  EXPECT_EQ(random.randomFraction(), afterFull);
  EXPECT_EQ(full.liveParticles(), smokeParticleCapacity);
  EXPECT_EQ(empty.liveParticles(), 1);
  EXPECT_FLOAT_EQ(empty.particles[0].position[1], smokeSource[1]);
}

struct SmokeRig {
  CapturingDevice device;
  std::unique_ptr<FakeHost> host = std::make_unique<FakeHost>(device);
  SmokeSystem smoke;
};

SmokeParticle particleAt(float x, float y, float z, float age) {
  SmokeParticle p;
  p.alive = 1;
  p.position[0] = x;
  p.position[1] = y;
  p.position[2] = z;
  p.age = age;
  p.lifetime = 60.0f;
  p.opacity = 200.0f;
  p.fadeStart = 30.0f;
  p.startSize = 4.0f;
  p.endSize = 16.0f;
  return p;
}

// Each live particle, in slot order, becomes two triangles around its position, at its size for
// its age, square to the view direction, white with its alpha; dead slots are skipped.
TEST(SmokeTest, LiveParticlesBecomeQuadsFacingTheCamera) {
  SmokeRig rig;
  rig.smoke.initSmoke(&rig.device, rig.host->pool);
  rig.smoke.particles[3] = particleAt(-357.0f, 220.0f, -468.0f, 15.0f);   // size 7, alpha 200
  rig.smoke.particles[10] = particleAt(-350.0f, 240.0f, -460.0f, 45.0f);  // size 13, alpha 100
  const float yaw = 30.0f, pitch = 20.0f;
  const FrameView frame = makeFrameView(identityMatrix(), identityMatrix(), yaw, pitch);
  rig.smoke.drawSmoke(DrawContext{&rig.device, rig.host->textureTable, rig.host->pool, frame});

  ASSERT_EQ(rig.device.draws.size(), 1u);
  const CapturingDevice::Draw& d = rig.device.draws[0];
  EXPECT_EQ(rig.device.traceOf({"DrawPrimitive"}), "DrawPrimitive(4, 0, 4)\n");
  EXPECT_EQ(d.depthWrite, 0u);
  EXPECT_EQ(d.srcBlend, DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(d.destBlend, DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(rig.smoke.liveCount, 2);

  const float y = yaw * radiansPerDegree, p = pitch * radiansPerDegree;
  const float view[3] = {std::cos(p) * std::cos(y), std::sin(p), std::cos(p) * std::sin(y)};
  const LitVertex* v = verticesOf<LitVertex>(d);
  const struct {
    const SmokeParticle& particle;
    float size;
    DWORD alpha;
  } expected[2] = {{rig.smoke.particles[3], 7.0f, 200}, {rig.smoke.particles[10], 13.0f, 100}};
  for (int q = 0; q < 2; ++q) {
    SCOPED_TRACE(q);
    const LitVertex* quad = v + 6 * q;
    for (int k = 0; k < 6; ++k) {
      const float offset[3] = {quad[k].x - expected[q].particle.position[0], quad[k].y - expected[q].particle.position[1],
                               quad[k].z - expected[q].particle.position[2]};
      // Each corner lies size · √2 from the centre, in the plane square to the view.
      EXPECT_NEAR(std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]),
                  expected[q].size * std::sqrt(2.0f), 1e-3);
      EXPECT_NEAR(offset[0] * view[0] + offset[1] * view[1] + offset[2] * view[2], 0.0f, 1e-3);
      EXPECT_EQ(quad[k].diffuse, (expected[q].alpha << 24) | 0xFFFFFF);
      EXPECT_EQ(quad[k].u, rig.smoke.quadTemplate[k].u);
      EXPECT_EQ(quad[k].v, rig.smoke.quadTemplate[k].v);
    }
    // The template's corners (−1, −1) and (1, 1) end up opposite each other.
    EXPECT_NEAR(quad[0].x + quad[3].x, 2 * expected[q].particle.position[0], 1e-3);
    EXPECT_NEAR(quad[0].y + quad[3].y, 2 * expected[q].particle.position[1], 1e-3);
  }

  // What the pass leaves for the grass.
  EXPECT_EQ(rig.device.renderStates[D3DRS_ZWRITEENABLE], 1u);
  EXPECT_EQ(rig.device.renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(rig.device.renderStates[D3DRS_ALPHATESTENABLE], 0u);
  EXPECT_EQ(rig.device.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
}

// No live particle, or no buffer to write them into: nothing is drawn, the states are still put
// back, and the live particles are still counted.
TEST(SmokeTest, NothingToDrawOrNowhereToWriteDrawsNothing) {
  for (const bool refuseBuffer : {false, true}) {
    SCOPED_TRACE(refuseBuffer);
    SmokeRig rig;
    if (refuseBuffer) rig.device.vertexBufferRefusal = D3DERR_OUTOFVIDEOMEMORY;
    rig.smoke.initSmoke(&rig.device, rig.host->pool);
    if (refuseBuffer) rig.smoke.particles[0] = particleAt(0, 0, 0, 5.0f);
    const FrameView frame = makeFrameView(identityMatrix(), identityMatrix());
    rig.smoke.drawSmoke(DrawContext{&rig.device, rig.host->textureTable, rig.host->pool, frame});
    EXPECT_TRUE(rig.device.draws.empty());
    EXPECT_EQ(rig.smoke.liveCount, refuseBuffer ? 1 : 0);
    EXPECT_EQ(rig.device.renderStates[D3DRS_ZWRITEENABLE], 1u);
  }
}

// ---- crossfade ------------------------------------------------------------------------------

TEST(ShotFadeTest, AdvanceFadeMovesTowardsTheEndAndStopsThere) {
  struct Case {
    uint8_t enabled;
    int32_t direction;
    float alpha, dt, after;
  };
  const Case cases[] = {
      {1, 0, 10.0f, 0.5f, 0.0f},      // 10 − 15 stops at 0, not −5
      {1, 0, 255.0f, 0.16f, 250.2f},  // one 16 ms frame
      {1, 1, 250.0f, 0.5f, 255.0f},   // fading in stops at 255
      {1, 1, 0.0f, 0.1f, 3.0f},
      {0, 0, 100.0f, 1.0f, 100.0f},   // without a snapshot texture nothing moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alpha << " by " << c.dt << ", direction " << c.direction);
    ShotFade fade;
    fade.enabled = c.enabled;
    fade.direction = c.direction;
    fade.rate = 30.0f;
    fade.alpha = c.alpha;
    fade.advanceFade(c.dt);
    EXPECT_NEAR(fade.alpha, c.after, 1e-4);
  }
}

// The scene's targets: two render targets of the back buffer's size and format with a depth
// surface of that size, made once (a second make at the same size makes nothing); when any cannot
// be made none is kept, and without them the crossfade is off and a change of shot cuts.
TEST(ShotFadeTest, TheScenesTargetsAreMadeOnceAtTheBackBufferSizeOrNotAtAll) {
  struct Case {
    const char* what;
    std::vector<RecordingRefusal> textureRefusals, depthRefusals;
    bool made;
  };
  const RecordingRefusal once{D3DERR_OUTOFVIDEOMEMORY, 0, 0, D3DFMT_UNKNOWN, 1};
  const std::vector<Case> cases = {{"both", {}, {}, true},
                                   {"no texture", {once}, {}, false},
                                   {"no depth surface (the textures made are let go)", {}, {once}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDevice device;
    device.textureRefusals = c.textureRefusals;
    device.depthStencilRefusals = c.depthRefusals;
    {
      SceneTargets targets;
      EXPECT_EQ(targets.make(&device, 1280, 720, D3DFMT_X8R8G8B8, D3DFMT_D24X8), c.made);
      EXPECT_EQ(targets.ready(), c.made);
      if (c.made) {
        const ScenePicture part = [&] {
          const SurfaceRef surface(targets.beginPicture(0.5f));
          EXPECT_NE(surface.get(), nullptr);
          return targets.current();
        }();
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(part.texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 1280u);
        EXPECT_EQ(desc.Height, 720u);
        EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_RENDERTARGET));
        EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
        EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(part.width, 640u);
        EXPECT_EQ(part.height, 360u);
        ASSERT_EQ(targets.depthSurface()->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(desc.Width, 1280u);
        EXPECT_EQ(desc.Format, D3DFMT_D24X8);
        const size_t made = device.named("CreateTexture").size();
        EXPECT_TRUE(targets.make(&device, 1280, 720, D3DFMT_X8R8G8B8, D3DFMT_D24X8));
        EXPECT_EQ(device.named("CreateTexture").size(), made);
        EXPECT_FALSE(targets.keepSnapshot()) << "nothing finished yet to keep";
      } else {
        EXPECT_EQ(device.liveObjects(), 0);   // whatever was made is released again
      }
    }
    EXPECT_EQ(device.liveObjects(), 0);
  }
}

// A picture laid over a viewport of its own size maps texel to pixel with the nearest texel; over
// another size it scales with linear filtering and its corners' texture coordinates stay inside
// the picture's part of the texture, half a texel in, so nothing beyond it is filtered in.
TEST(ShotFadeTest, APictureMapsTexelForPixelOrScalesWithinItsPart) {
  const ScenePicture part{reinterpret_cast<IDirect3DTexture8*>(1), 768, 432, 1280, 720};
  const PictureMapping same = pictureMapping(part, 768, 432);
  EXPECT_EQ(same.filter, D3DTEXF_POINT);
  EXPECT_EQ(same.uLeft, 0.0f);
  EXPECT_EQ(same.vTop, 0.0f);
  EXPECT_EQ(same.uRight, 768.0f / 1280.0f);
  EXPECT_EQ(same.vBottom, 432.0f / 720.0f);

  for (const UINT width : {1280u, 1920u, 400u}) {
    SCOPED_TRACE(width);
    const UINT height = width * 9 / 16;
    const PictureMapping m = pictureMapping(part, width, height);
    EXPECT_EQ(m.filter, D3DTEXF_LINEAR);
    // The centres of the first and last pixels (on whole coordinates, the first on the quad's
    // edge) sample inside the first and last texels' centres.
    const float firstU = m.uLeft * 1280.0f, lastU = (m.uLeft + (m.uRight - m.uLeft) * (width - 1.0f + 1.0f / 128) / width) * 1280.0f;
    EXPECT_GE(firstU, 0.5f);
    EXPECT_LT(firstU, 0.6f);
    EXPECT_LE(lastU, 768.0f - 0.5f);
    EXPECT_GT(lastU, 768.0f - 0.6f);
    const float lastV = (m.vTop + (m.vBottom - m.vTop) * (height - 1.0f + 1.0f / 128) / height) * 720.0f;
    EXPECT_LE(lastV, 432.0f - 0.5f);
  }
}

// A change of shot found by an update draws nothing there. The next render keeps the picture on
// the screen (the last one drawn) as the snapshot, without drawing it again, starts the fade
// opaque, draws the new frame into the other target and mixes the snapshot over it in one pass
// over the whole picture; then lays the new picture over the back buffer.
TEST(ShotFadeTest, AChangeOfShotKeepsThePictureOnTheScreenAsTheSnapshot) {
  EffectsRig rig([](RecordingDevice& d) { d.viewport = D3DVIEWPORT8{0, 0, 1280, 720, 0.0f, 1.0f}; });
  LandscapeScene& s = *rig.scene;
  ASSERT_EQ(in(s).shotFade.enabled, 1);
  s.frameMove(16.0f);
  s.render(&rig.device);
  ASSERT_FALSE(rig.device.clears.empty());
  IDirect3DBaseTexture8* shown = rig.device.clears[0].targetTexture;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(rig.device.draws.back().texture, shown);   // the picture laid over the back buffer
  EXPECT_EQ(rig.device.draws.back().target, rig.backBuffer);
  const int live = rig.device.liveObjects();
  rig.device.forget();

  in(s).director.changeShot();
  s.frameMove(16.0f);
  EXPECT_TRUE(rig.device.calls.empty());   // the update draws nothing
  EXPECT_EQ(in(s).shotFade.alpha, 0.0f);

  s.render(&rig.device);
  EXPECT_EQ(in(s).shotFade.alpha, 255.0f);
  EXPECT_EQ(rig.device.traceOf({"BeginScene", "EndScene", "Present"}), "");
  ASSERT_EQ(rig.device.clears.size(), 1u);   // the new frame's own: the snapshot is not drawn again
  IDirect3DBaseTexture8* next = rig.device.clears[0].targetTexture;
  EXPECT_NE(next, nullptr);
  EXPECT_NE(next, shown);
  ASSERT_GE(rig.device.draws.size(), 2u);
  const CapturingDevice::Draw& mix = rig.device.draws[rig.device.draws.size() - 2];
  EXPECT_EQ(mix.texture, shown);
  EXPECT_EQ(mix.targetTexture, next);
  EXPECT_EQ(mix.srcBlend, DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(mix.destBlend, DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(mix.depthTest, 0u);
  EXPECT_EQ(mix.blending, 1u);
  const ScreenVertex* v = verticesOf<ScreenVertex>(mix);
  const float corners[4][4] = {{0, 720, 0, 1}, {0, 0, 0, 0}, {1280, 720, 1, 1}, {1280, 0, 1, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].x, corners[k][0]);
    EXPECT_EQ(v[k].y, corners[k][1]);
    EXPECT_EQ(v[k].u, corners[k][2]);
    EXPECT_EQ(v[k].v, corners[k][3]);
    EXPECT_EQ(v[k].diffuse, 0xFFFFFFFFu);   // alpha 255, white
  }
  const CapturingDevice::Draw& laid = rig.device.draws.back();
  EXPECT_EQ(laid.texture, next);
  EXPECT_EQ(laid.target, rig.backBuffer);
  EXPECT_EQ(laid.blending, 0u);
  EXPECT_EQ(rig.device.renderStates[D3DRS_ZENABLE], 1u);
  rig.expectTargetsRestored(live);

  // While the fade runs the frames go on in the new target; the snapshot stays as it was.
  rig.device.forget();
  s.frameMove(16.0f);
  s.render(&rig.device);
  ASSERT_EQ(rig.device.clears.size(), 1u);
  EXPECT_EQ(rig.device.clears[0].targetTexture, next);
  EXPECT_EQ(rig.device.draws[rig.device.draws.size() - 2].texture, shown);
}

// Nothing on the screen yet (a change of shot before the first frame): the shot cuts.
TEST(ShotFadeTest, WithoutAPictureToKeepTheShotCuts) {
  EffectsRig rig;
  LandscapeScene& s = *rig.scene;
  const int live = rig.device.liveObjects();
  in(s).director.changeShot();
  s.frameMove(16.0f);
  s.render(&rig.device);
  EXPECT_EQ(in(s).shotFade.alpha, 0.0f);
  EXPECT_TRUE(s.targets().snapshot().empty());
  ASSERT_EQ(rig.device.clears.size(), 1u);
  // Nothing but the picture itself is drawn with a scene target as its texture.
  size_t textured = 0;
  for (const CapturingDevice::Draw& d : rig.device.draws) textured += d.texture == rig.device.clears[0].targetTexture;
  EXPECT_EQ(textured, 1u);
  rig.expectTargetsRestored(live);
}

// A device that will not draw into the scene's target: the frame is drawn straight into the back
// buffer and the shot cuts; no old picture is ever faded over the new shot.
TEST(ShotFadeTest, ATargetTheDeviceRefusesMakesTheFrameGoStraightToTheBackBuffer) {
  EffectsRig rig;
  LandscapeScene& s = *rig.scene;
  s.frameMove(16.0f);
  s.render(&rig.device);
  const int live = rig.device.liveObjects();
  rig.device.forget();
  in(s).director.changeShot();
  s.frameMove(16.0f);
  rig.device.renderTargetResults = {D3DERR_INVALIDCALL};
  s.render(&rig.device);
  ASSERT_EQ(rig.device.clears.size(), 1u);
  EXPECT_EQ(rig.device.clears[0].target, rig.backBuffer);
  for (const CapturingDevice::Draw& d : rig.device.draws) EXPECT_EQ(d.target, rig.backBuffer);
  EXPECT_EQ(in(s).shotFade.alpha, 0.0f);
  rig.expectTargetsRestored(live);
}

// A multisampled back buffer takes full-size frames itself, so their edges stay smoothed; at a
// change of shot the old shot's last view is drawn once into a target as the snapshot, and the
// new shot fades from it. Below full size the frames go through the targets as on any device.
TEST(ShotFadeTest, AMultisampledBackBufferTakesFullSizeFramesAndTheSnapshotIsDrawnOnce) {
  EffectsRig rig;
  LandscapeScene& s = *rig.scene;
  rig.host->options.multisampled = true;
  rig.device.Reset(nullptr);
  s.initDeviceObjects(&rig.device);
  ASSERT_TRUE(s.targets().ready());
  const int live = rig.device.liveObjects();
  s.frameMove(16.0f);
  rig.device.forget();
  s.render(&rig.device, 1.0f);
  ASSERT_EQ(rig.device.clears.size(), 1u);
  EXPECT_EQ(rig.device.clears[0].target, rig.backBuffer);
  for (const CapturingDevice::Draw& d : rig.device.draws) EXPECT_EQ(d.target, rig.backBuffer);

  rig.device.forget();
  in(s).director.changeShot();
  s.frameMove(16.0f);
  s.render(&rig.device, 1.0f);
  ASSERT_EQ(rig.device.clears.size(), 2u);   // the snapshot's, then the frame's
  IDirect3DBaseTexture8* kept = rig.device.clears[0].targetTexture;
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(rig.device.clears[1].target, rig.backBuffer);
  EXPECT_EQ(in(s).shotFade.alpha, 255.0f);
  ASSERT_FALSE(rig.device.draws.empty());
  EXPECT_EQ(rig.device.draws.back().texture, kept);   // the crossfade, over the back buffer
  EXPECT_EQ(rig.device.draws.back().target, rig.backBuffer);

  rig.device.forget();
  s.frameMove(16.0f);
  s.render(&rig.device, 0.5f);
  ASSERT_EQ(rig.device.clears.size(), 1u);
  EXPECT_NE(rig.device.clears[0].targetTexture, nullptr);
  EXPECT_NE(rig.device.clears[0].targetTexture, kept);
  ASSERT_GE(rig.device.draws.size(), 2u);
  EXPECT_EQ(rig.device.draws[rig.device.draws.size() - 2].texture, kept);
  EXPECT_EQ(rig.device.draws.back().target, rig.backBuffer);
  rig.expectTargetsRestored(live);
}

// A device reset in the middle of a crossfade: the targets are kept (the device keeps them),
// nothing is made again, and the fade goes on from where it was.
TEST(ShotFadeTest, ADeviceResetDuringACrossfadeKeepsTheSnapshotAndTheFadeGoesOn) {
  EffectsRig rig;
  LandscapeScene& s = *rig.scene;
  s.frameMove(16.0f);
  s.render(&rig.device);
  in(s).director.changeShot();
  s.frameMove(16.0f);
  s.render(&rig.device);
  for (int frame = 0; frame < 5; ++frame) s.frameMove(16.0f);
  const float alpha = in(s).shotFade.alpha;
  EXPECT_NEAR(alpha, 255.0f - 5 * 0.16f * 30.0f, 1e-3);
  IDirect3DTexture8* snapshot = s.targets().snapshot().texture;
  ASSERT_NE(snapshot, nullptr);
  const int live = rig.device.liveObjects();

  D3DPRESENT_PARAMETERS parameters{};
  rig.device.Reset(&parameters);
  s.initDeviceObjects(&rig.device);
  rig.device.forget();

  s.frameMove(16.0f);
  EXPECT_NEAR(in(s).shotFade.alpha, alpha - 0.16f * 30.0f, 1e-3);
  s.render(&rig.device);
  EXPECT_EQ(rig.device.draws[rig.device.draws.size() - 2].texture, snapshot);
  EXPECT_TRUE(rig.device.named("CreateTexture").empty());
  EXPECT_TRUE(rig.device.named("CreateDepthStencilSurface").empty());
  EXPECT_EQ(rig.device.liveObjects(), live);
}

// Targets that could not be made while the scene loaded are made at the next reset, at their
// sizes: the next change of shot crossfades and the glow is drawn.
TEST(ShotFadeTest, TargetsMissingAtLoadAreMadeAtTheNextReset) {
  EffectsRig rig([](RecordingDevice& d) {
    // A scene target (as the device objects are set and again as the scene loads), the glow
    // target and its fallback.
    d.textureRefusals = {{D3DERR_OUTOFVIDEOMEMORY, 800, 600, D3DFMT_UNKNOWN, 2},
                         {D3DERR_OUTOFVIDEOMEMORY, 256, 256, D3DFMT_UNKNOWN, 1},
                         {D3DERR_OUTOFVIDEOMEMORY, 128, 128, D3DFMT_UNKNOWN, 1}};
  });
  LandscapeScene& s = *rig.scene;
  ASSERT_EQ(in(s).shotFade.enabled, 0);
  ASSERT_FALSE(s.targets().ready());
  ASSERT_EQ(rig.host->textureTable.entry(in(s).glowTarget.index).present, 0);
  s.frameMove(16.0f);
  s.render(&rig.device);
  in(s).director.changeShot();
  s.frameMove(16.0f);
  s.render(&rig.device);
  EXPECT_EQ(in(s).shotFade.alpha, 0.0f);

  rig.device.Reset(nullptr);
  s.initDeviceObjects(&rig.device);
  EXPECT_EQ(in(s).shotFade.enabled, 1);
  EXPECT_EQ(s.targets().width(), 800u);
  const TextureEntry& glow = rig.host->textureTable.entry(in(s).glowTarget.index);
  EXPECT_EQ(glow.present, 1);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(glow.texture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 256u);
  s.frameMove(16.0f);
  s.render(&rig.device);
  in(s).director.changeShot();
  s.frameMove(16.0f);
  s.render(&rig.device);
  EXPECT_EQ(in(s).shotFade.alpha, 255.0f);
}

// ---- the scene's size ---------------------------------------------------------------------------

// The scene is drawn into the top-left part of its target at the frame's fraction of the back
// buffer: every pass of the picture, the sun glow's copies and the crossfade included, draws with
// that part as its viewport, and only the last draw, the picture laid over the back buffer,
// covers the whole of it. A reset that brings another back-buffer size makes the targets again at
// that size, and the parts follow it.
TEST(SceneScaleTest, TheGlowAndTheCrossfadeWorkAtTheInternalSizeAcrossAReset) {
  EffectsRig rig;
  LandscapeScene& s = *rig.scene;
  struct Case {
    UINT width, height;
    float fraction;
    UINT partWidth, partHeight;
  };
  for (const Case& c : {Case{800, 600, 0.5f, 400, 300}, Case{1024, 768, 0.75f, 768, 576}, Case{1024, 768, 1.0f, 1024, 768}}) {
    SCOPED_TRACE(c.width * 10 + c.fraction);
    if (c.width != s.targets().width()) {
      rig.device.Reset(nullptr);
      rig.device.viewport = D3DVIEWPORT8{0, 0, c.width, c.height, 0.0f, 1.0f};
      s.initDeviceObjects(&rig.device);
    }
    ASSERT_EQ(s.targets().width(), c.width);
    ASSERT_EQ(s.targets().height(), c.height);
    // A frame on the screen, then a change of shot with the sun straight ahead.
    s.frameMove(16.0f);
    s.render(&rig.device, c.fraction);
    in(s).director.changeShot();
    s.frameMove(16.0f);
    in(s).sun.azimuth = s.frameView().yaw;
    in(s).sun.elevation = s.frameView().pitch;
    rig.device.forget();
    s.render(&rig.device, c.fraction);
    ASSERT_EQ(in(s).sun.visible, 1);
    ASSERT_EQ(in(s).shotFade.alpha, 255.0f);

    IDirect3DBaseTexture8* glow = rig.host->textureTable.entry(in(s).glowTarget.index).texture;
    IDirect3DBaseTexture8* picture = s.targets().current().texture;
    int glowCopies = 0, mixes = 0;
    for (size_t i = 0; i + 1 < rig.device.draws.size(); ++i) {
      const CapturingDevice::Draw& d = rig.device.draws[i];
      if (d.targetTexture == glow) continue;   // the mask, in its own target
      EXPECT_EQ(d.targetTexture, picture) << i;
      EXPECT_EQ(d.viewport.Width, c.partWidth) << i;
      EXPECT_EQ(d.viewport.Height, c.partHeight) << i;
      glowCopies += d.texture == glow;
      mixes += d.texture == s.targets().snapshot().texture;
    }
    EXPECT_EQ(glowCopies, glowPassCount);
    EXPECT_EQ(mixes, 1);
    const CapturingDevice::Draw& laid = rig.device.draws.back();
    EXPECT_EQ(laid.target, rig.backBuffer);
    EXPECT_EQ(laid.texture, picture);
    EXPECT_EQ(laid.viewport.Width, c.width);
    EXPECT_EQ(laid.viewport.Height, c.height);
    EXPECT_EQ(s.targets().current().width, c.partWidth);
  }
}

// ---- sun glow -------------------------------------------------------------------------------

// The mask is drawn into its own target (cleared to black there, never on the frame); then the
// seven copies, each stretched 0.05 · i of the viewport further on every side and dimmer, are
// added to the frame: on 800 × 600 the last spans x −240 … 1040 and y −180 … 780. Looking
// straight at the sun its corona fills the mask, so every copy is whole.
TEST(SunGlowTest, TheMaskGoesToItsTargetAndSevenStretchedCopiesToTheFrame) {
  EffectsRig rig;
  LandscapeScene& s = *rig.scene;
  const FrameView view = lookTowardsSun(s, 0.0f);
  const int live = rig.device.liveObjects();
  s.drawSunGlow(rig.context(view), D3DVIEWPORT8{0, 0, 800, 600, 0.0f, 1.0f});

  ASSERT_EQ(rig.device.clears.size(), 1u);
  EXPECT_NE(rig.device.clears[0].target, rig.backBuffer);
  EXPECT_EQ(rig.device.clears[0].flags, DWORD(D3DCLEAR_TARGET));
  EXPECT_EQ(rig.device.clears[0].colour, 0xFF000000u);

  ASSERT_EQ(rig.device.draws.size(), size_t(1 + glowPassCount));   // the sun into the mask, then the copies
  EXPECT_EQ(rig.device.draws[0].target, rig.device.clears[0].target);
  const DWORD levels[glowPassCount] = {255, 226, 198, 170, 141, 113, 85};
  for (int i = 0; i < glowPassCount; ++i) {
    SCOPED_TRACE(i);
    const CapturingDevice::Draw& d = rig.device.draws[size_t(1 + i)];
    EXPECT_EQ(d.target, rig.backBuffer);
    EXPECT_EQ(d.texture, rig.host->textureTable.entry(in(s).glowTarget.index).texture);
    EXPECT_EQ(d.srcBlend, DWORD(D3DBLEND_SRCCOLOR));
    EXPECT_EQ(d.destBlend, DWORD(D3DBLEND_ONE));
    EXPECT_EQ(d.blending, 1u);
    EXPECT_EQ(d.depthTest, 0u);
    const ScreenVertex* v = verticesOf<ScreenVertex>(d);
    EXPECT_FLOAT_EQ(v[1].x, -40.0f * float(i));   // top-left
    EXPECT_FLOAT_EQ(v[1].y, -30.0f * float(i));
    EXPECT_FLOAT_EQ(v[2].x, 800.0f + 40.0f * float(i));   // bottom-right
    EXPECT_FLOAT_EQ(v[2].y, 600.0f + 30.0f * float(i));
    EXPECT_EQ(v[0].diffuse, levels[i] * 0x01010101u);
    EXPECT_EQ(v[1].u, 0.0f);
    EXPECT_EQ(v[2].u, 1.0f);
  }
  const ScreenVertex* last = verticesOf<ScreenVertex>(rig.device.draws.back());
  EXPECT_FLOAT_EQ(last[0].x, -240.0f);
  EXPECT_FLOAT_EQ(last[3].x, 1040.0f);
  EXPECT_FLOAT_EQ(last[1].y, -180.0f);
  EXPECT_FLOAT_EQ(last[0].y, 780.0f);
  rig.expectTargetsRestored(live);
}

// Whenever the mask cannot be drawn — a target missing, the two of different sizes after a
// fallback, the device refusing the switch — nothing at all is drawn or cleared (the frame never
// goes black) and every surface taken is given back; drawn a hundred times, the glow takes and
// gives back as many references.
TEST(SunGlowTest, TheGlowIsSkippedWheneverItsTargetsCannotBeUsed) {
  struct Case {
    const char* what;
    std::vector<RecordingRefusal> textureRefusals, depthRefusals;
    std::deque<HRESULT> switchResults;
    bool drawn;
  };
  const RecordingRefusal always256{D3DERR_OUTOFVIDEOMEMORY, 256, 256}, always128{D3DERR_OUTOFVIDEOMEMORY, 128, 128};
  const RecordingRefusal once256{D3DERR_OUTOFVIDEOMEMORY, 256, 256, D3DFMT_UNKNOWN, 1};
  const std::vector<Case> cases = {
      {"both targets", {}, {}, {}, true},
      {"no target", {always256, always128}, {}, {}, false},
      {"no depth surface", {}, {always256, always128}, {}, false},
      {"target fell back to 128", {once256}, {}, {}, false},
      {"depth fell back to 128", {}, {once256}, {}, false},
      {"switch refused", {}, {}, {D3DERR_INVALIDCALL}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EffectsRig rig([&](RecordingDevice& d) {
      d.textureRefusals = c.textureRefusals;
      d.depthStencilRefusals = c.depthRefusals;
    });
    LandscapeScene& s = *rig.scene;
    const int live = rig.device.liveObjects();
    rig.device.renderTargetResults = c.switchResults;
    const FrameView view = lookTowardsSun(s, 0.0f);
    for (int frame = 0; frame < (c.drawn ? 100 : 1); ++frame) s.drawSunGlow(rig.context(view), rig.device.viewport);
    EXPECT_EQ(rig.device.clears.size(), c.drawn ? 100u : 0u);
    EXPECT_EQ(rig.device.draws.size(), c.drawn ? 100u * (1 + glowPassCount) : 0u);
    rig.expectTargetsRestored(live);
  }
}

// Each copy is cut to where the corona's rectangle of the mask (two texels wider on every side)
// lands, with the texture coordinates of that rectangle, so its pixels are those of the whole
// copy; a mask the sun missed (it turned out of view) adds no copy at all. The states left are
// the same either way.
TEST(SunGlowTest, EachCopyCoversOnlyWhereTheCoronaLands) {
  struct Case {
    const char* what;
    float yawOff;
    int copies;
  };
  for (const Case& c : {Case{"sun 25 degrees off the view axis", 25.0f, glowPassCount}, Case{"sun behind", 180.0f, 0}}) {
    SCOPED_TRACE(c.what);
    EffectsRig rig;
    LandscapeScene& s = *rig.scene;
    const FrameView view = lookTowardsSun(s, c.yawOff);
    s.drawSunGlow(rig.context(view), D3DVIEWPORT8{0, 0, 800, 600, 0.0f, 1.0f});
    ASSERT_EQ(int(rig.device.draws.size()), (c.copies ? 1 : 0) + c.copies);
    EXPECT_EQ(rig.device.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(rig.device.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
    EXPECT_EQ(rig.device.renderStates[D3DRS_ZENABLE], 0u);
    if (!c.copies) {
      EXPECT_TRUE(in(s).glowBounds.empty());
      continue;
    }
    // The corona on the square mask: its size as a fraction of the mask, centred where the sun is.
    const float half = 0.5f * in(s).sun.size, margin = 2.0f / 256.0f;
    const float left = std::max(0.0f, in(s).sun.screenX - half - margin);
    const float right = std::min(1.0f, in(s).sun.screenX + half + margin);
    const float top = std::max(0.0f, in(s).sun.screenY - half - margin);
    const float bottom = std::min(1.0f, in(s).sun.screenY + half + margin);
    EXPECT_LT((right - left) * (bottom - top), 0.25f);   // a small part of the mask
    for (int i = 0; i < glowPassCount; ++i) {
      SCOPED_TRACE(i);
      const ScreenVertex* v = verticesOf<ScreenVertex>(rig.device.draws[size_t(1 + i)]);
      const float spread = 0.05f * float(i), scale = 1.0f + 2.0f * spread;
      // Top-left and bottom-right: the whole copy's mapping u → x = (u · scale − spread) · 800.
      EXPECT_NEAR(v[1].u, left, 1e-5f);
      EXPECT_NEAR(v[1].v, top, 1e-5f);
      EXPECT_NEAR(v[2].u, right, 1e-5f);
      EXPECT_NEAR(v[2].v, bottom, 1e-5f);
      EXPECT_NEAR(v[1].x, (left * scale - spread) * 800.0f, 1e-2f);
      EXPECT_NEAR(v[1].y, (top * scale - spread) * 600.0f, 1e-2f);
      EXPECT_NEAR(v[2].x, (right * scale - spread) * 800.0f, 1e-2f);
      EXPECT_NEAR(v[2].y, (bottom * scale - spread) * 600.0f, 1e-2f);
    }
  }
}

// With the sun off screen (the placeholder sun never shows) a frame runs no glow pass and leaves
// the glow's targets alone.
TEST(SunGlowTest, NoGlowPassWithTheSunOffScreen) {
  EffectsRig rig;
  rig.scene->frameMove(16.0f);
  rig.device.forget();
  rig.scene->render(&rig.device);
  EXPECT_EQ(rig.device.named("SetRenderTarget").size(), 2u);   // into the scene's target and back
  ASSERT_EQ(rig.device.clears.size(), 1u);                      // the frame's own
  EXPECT_EQ(rig.device.clears[0].targetTexture, rig.scene->targets().current().texture);
}

}  // namespace
