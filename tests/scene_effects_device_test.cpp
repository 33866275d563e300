// scene_effects_device_test.cpp — the sun glow and the crossfade drawn by the scene on the real
// OpenGL device of the offscreen driver at 800 × 600: the glow over a frame, a mask that cannot
// be drawn leaving the frame as it was, the snapshot laid over a new frame, and the scene drawn
// at a fraction of the size and scaled up.
//
// TARNWICK_EFFECT_PICTURES=DIR writes the pictures compared (PPM) into DIR for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "math/angles.h"
#include "math/frame_view.h"
#include "math/matrices.h"
#include "scene/landscape_scene.h"
#include "scene/render_target_switch.h"
#include "scene/surface_ref.h"
#include "tests/d3d8_test_support.h"
#include "tests/scene_test_support.h"

namespace {

using scene_test::in;

constexpr UINT frameWidth = 800, frameHeight = 600;

struct DeviceHost final : SceneHost {
  TextureManager table;
  BufferPool pool;
  TextureManager& textures() override { return table; }
  BufferPool& buffers() override { return pool; }
  void logLine(const char*) override {}
  SceneSound* sound() override { return nullptr; }
  SceneOptions sceneOptions() override { return SceneOptions{1, D3DFMT_X8R8G8B8, D3DFMT_D24X8, true}; }
};

using Picture = std::vector<uint32_t>;   // 0xAARRGGBB, top row first

void writePicture(const char* name, const Picture& argb, UINT width, UINT height) {
  const char* dir = std::getenv("TARNWICK_EFFECT_PICTURES");
  if (!dir) return;
  const std::string path = std::string(dir) + "/" + name + ".ppm";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%u %u\n255\n", width, height);
  for (uint32_t p : argb) {
    const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

class SceneEffectsDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = d3d8test::createTestWindow(frameWidth, frameHeight);
    ASSERT_NE(window, nullptr);
    direct3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    D3DPRESENT_PARAMETERS parameters = d3d8test::fullScreenParameters(frameWidth, frameHeight);
    ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                     &device),
              D3D_OK);
    host = std::make_unique<DeviceHost>();
    host->table.init(direct3d, device, D3DFMT_X8R8G8B8, window);
    host->pool.init(device, window);
    scene = std::make_unique<LandscapeScene>(*host);
    scene->initDeviceObjects(device);
    scene_test::PackedArchive empty({});   // the shared objects, the smoke and the shot fade only
    ASSERT_EQ(scene->loadScene(device, empty.file), S_OK);
  }
  void TearDown() override {
    scene.reset();
    if (host) {
      host->table.releaseAll();
      for (int32_t i = 0; i < host->pool.vertexBufferCount(); ++i)
        if (host->pool.vertexRecord(i).buffer) host->pool.vertexRecord(i).buffer->Release();
      for (int32_t i = 0; i < host->pool.indexBufferCount(); ++i)
        if (host->pool.indexRecord(i).buffer) host->pool.indexRecord(i).buffer->Release();
    }
    host.reset();
    if (quad) quad->Release();
    if (device) device->Release();
    if (direct3d) direct3d->Release();
    if (window) DestroyWindow(window);
  }

  // Draws `texels` (size × size) 1:1 into the render target `slot`, replacing what it held.
  void fillTarget(const TextureSlot& slot, UINT size, const Picture& texels) {
    const SurfaceRef target(host->table.surface(slot, 0));
    ASSERT_TRUE(target);
    fillSurface(target.get(), size, texels);
  }

  void fillSurface(IDirect3DSurface8* target, UINT size, const Picture& texels) { fillSurface(target, size, size, texels); }
  void fillSurface(IDirect3DSurface8* target, UINT width, UINT height, const Picture& texels) {
    IDirect3DTexture8* picture = nullptr;
    ASSERT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &picture), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(picture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < height; ++y)
      std::copy_n(&texels[y * width], width, reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch));
    picture->UnlockRect(0);
    {
      RenderTargetSwitch into(device);
      ASSERT_TRUE(into.switchTo(target, nullptr));
      device->BeginScene();
      device->SetRenderState(D3DRS_ZENABLE, FALSE);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      device->SetTexture(0, picture);
      // Half a pixel up and left: every pixel centre meets a texel centre.
      drawScreenQuad(-0.5f, -0.5f, float(width) - 0.5f, float(height) - 0.5f, 0xFFFFFFFF);
      device->EndScene();
    }
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    picture->Release();
  }

  void drawScreenQuad(float x0, float y0, float x1, float y1, D3DCOLOR top, D3DCOLOR bottom = 0) {
    if (!bottom) bottom = top;
    if (!quad) {
      ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, screenVertexFormat,
                                           D3DPOOL_MANAGED, &quad),
                D3D_OK);
    }
    const ScreenVertex v[4] = {{x0, y1, 0.5f, 1, bottom, 0, 1},
                               {x0, y0, 0.5f, 1, top, 0, 0},
                               {x1, y1, 0.5f, 1, bottom, 1, 1},
                               {x1, y0, 0.5f, 1, top, 1, 0}};
    BYTE* bytes = nullptr;
    ASSERT_EQ(quad->Lock(0, 0, &bytes, 0), D3D_OK);
    std::copy_n(reinterpret_cast<const BYTE*>(v), sizeof v, bytes);
    quad->Unlock();
    device->SetVertexShader(screenVertexFormat);
    device->SetStreamSource(0, quad, sizeof(ScreenVertex));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  }

  // A sky-like backdrop: a vertical gradient from blue above to dark green below.
  void drawBackdrop() {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    drawScreenQuad(0, 0, float(frameWidth), float(frameHeight), 0xFF5078B4, 0xFF28401E);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  }

  Picture readFrame() {
    Picture argb;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8TestReadRenderTarget(device, argb, w, h));
    EXPECT_EQ(w, frameWidth);
    EXPECT_EQ(h, frameHeight);
    return argb;
  }

  HWND window = nullptr;
  IDirect3D8* direct3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  IDirect3DVertexBuffer8* quad = nullptr;
  std::unique_ptr<DeviceHost> host;
  std::unique_ptr<LandscapeScene> scene;
  FrameView view = makeFrameView(identityMatrix(), identityMatrix());
  DrawContext context() { return DrawContext{device, host->table, host->pool, view}; }
};

// A glow mask as the sun and the scene make it: a warm disc with a soft corona falling to black,
// crossed by a black trunk and branch and by foliage with small holes (hard alpha-tested edges,
// the worst case for resampling).
Picture sunMask() {
  const int n = glowTargetSize;
  Picture mask(size_t(n) * n, 0xFF000000);
  const float sunX = 170.0f, sunY = 80.0f;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float r = std::hypot(x + 0.5f - sunX, y + 0.5f - sunY);
      float m = std::pow(std::max(0.0f, 1.0f - r / 95.0f), 1.6f);
      if (r < 12.0f) m = 1.0f;
      else if (r < 14.0f) m = std::max(m, 1.0f - (r - 12.0f) / 2.0f);
      const bool trunk = x >= 150 && x < 158 && y >= 60;
      const bool branch = y >= 100 && y < 104 && x >= 100 && x < 200;
      const bool leaves = x >= 185 && x < 240 && y >= 40 && y < 90 && !((x / 3 + y / 3) % 4 == 0);
      if (trunk || branch || leaves) m = 0.0f;
      const auto level = [m](float c) { return uint32_t(std::lround(m * c)); };
      mask[size_t(y) * n + size_t(x)] = 0xFF000000u | (level(255) << 16) | (level(240) << 8) | level(200);
    }
  return mask;
}

// How far two frames are apart, channel by channel.
struct Difference {
  int maxChannel = 0;       // the largest difference of one channel, levels
  double meanChannel = 0;   // the mean over every channel of every pixel, levels
  size_t pixels = 0;        // pixels that differ at all
};

// Frames of frameWidth × frameHeight; `border` outermost rows and columns are left out.
Difference compare(const Picture& a, const Picture& b, UINT border = 0) {
  Difference d;
  double sum = 0;
  size_t counted = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const UINT x = UINT(i % frameWidth), y = UINT(i / frameWidth);
    if (x < border || y < border || x >= frameWidth - border || y >= frameHeight - border) continue;
    ++counted;
    int worst = 0;
    for (int shift : {16, 8, 0}) {
      const int delta = std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
      worst = std::max(worst, delta);
      sum += delta;
    }
    d.maxChannel = std::max(d.maxChannel, worst);
    if (worst) ++d.pixels;
  }
  d.meanChannel = counted ? sum / (3.0 * double(counted)) : 0.0;
  return d;
}

// A picture with something everywhere: colour ramps across and down with a fine checker.
Picture ramps(UINT width, UINT height) {
  Picture p(size_t(width) * height);
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x) {
      const uint32_t r = x * 255 / width, g = y * 255 / height, b = ((x / 4 + y / 4) % 2) ? 230 : 20;
      p[size_t(y) * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  return p;
}

d3d8test::Rgb at(const Picture& p, UINT x, UINT y) { return d3d8test::rgbOf(p[size_t(y) * frameWidth + x]); }
int brightness(d3d8test::Rgb c) { return c.r + c.g + c.b; }

// The mask's seven copies added over a backdrop: under the sun the frame saturates, the trunk in
// front of the sun throws a darker shaft than the corona beside it, and a corner far from the sun
// is not touched.
TEST_F(SceneEffectsDeviceTest, TheGlowBrightensTheFrameAroundTheSunWithShafts) {
  fillTarget(in(*scene).glowTarget, glowTargetSize, sunMask());
  D3DVIEWPORT8 viewport{};
  device->GetViewport(&viewport);
  ASSERT_EQ(viewport.Width, frameWidth);

  device->BeginScene();
  drawBackdrop();
  const Picture backdrop = readFrame();
  scene->drawGlow(context(), viewport);
  device->EndScene();
  const Picture glow = readFrame();
  writePicture("glow", glow, frameWidth, frameHeight);

  // The sun's centre, mask (170, 80), lies at frame (531, 188) in the first copy.
  const d3d8test::Rgb sunCentre = at(glow, 531, 188);
  EXPECT_EQ(sunCentre.r, 255);
  EXPECT_EQ(sunCentre.g, 255);
  EXPECT_GE(sunCentre.b, 250);
  EXPECT_EQ(glow[size_t(frameHeight - 5) * frameWidth + 5], backdrop[size_t(frameHeight - 5) * frameWidth + 5]);
  // Mask row 120 (frame y 281): the trunk (mask x 150 … 157, frame ≈ 469 … 493) covers the
  // corona there; 30 mask texels to the right it does not.
  EXPECT_LT(brightness(at(glow, 481, 281)) + 60, brightness(at(glow, 575, 281)));
  // Every copy adds light, none takes any away.
  for (UINT y = 0; y < frameHeight; y += 7)
    for (UINT x = 0; x < frameWidth; x += 7) {
      const d3d8test::Rgb b = at(backdrop, x, y), g = at(glow, x, y);
      ASSERT_TRUE(g.r >= b.r && g.g >= b.g && g.b >= b.b) << x << ", " << y;
    }
}

// Each copy drawn only where the corona's rectangle lands gives the frame that the whole copies
// give, on a drawn mask with soft and hard edges and on masks the sun makes (an untextured corona
// here: a square with hard edges right at its rectangle). Measured per channel against the whole
// copies: at most three levels apart and 0.1 level on average (the copies' texture coordinates
// are interpolated from other corners: llvmpipe gives the very same pixels, softpipe differs by a
// level or two here and there). The two outermost rows and columns are left out: there the
// whole first copy filters the mask's edge texels together with the opposite edge's (the
// texture wraps), a seam of light when the corona touches the mask's far edge that the cut copies
// do not draw.
TEST_F(SceneEffectsDeviceTest, CopiesCutToTheCoronaGiveTheFrameOfWholeCopies) {
  struct Case {
    const char* what;
    float yawOff;   // the view turned this far from the sun; negative: the drawn mask
  };
  D3DVIEWPORT8 viewport{};
  device->GetViewport(&viewport);
  for (const Case& c : {Case{"drawn mask", -1.0f}, Case{"sun 8 degrees off", 8.0f}, Case{"sun 24 degrees off", 24.0f}}) {
    SCOPED_TRACE(c.what);
    if (c.yawOff < 0.0f) {
      fillTarget(in(*scene).glowTarget, glowTargetSize, sunMask());
      // The disc of sunMask: radius 95 texels about (170, 80).
      in(*scene).glowBounds = coronaBounds(170.0f / 256.0f, 80.0f / 256.0f, 192.0f / 256.0f, 256, 256);
    } else {
      const float a = (in(*scene).sun.azimuth + c.yawOff) * radiansPerDegree, e = in(*scene).sun.elevation * radiansPerDegree;
      D3DXMATRIX towards;
      lookAtMatrix(D3DXVECTOR3{0, 0, 0}, D3DXVECTOR3{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)},
                   D3DXVECTOR3{0, 1, 0}, towards);
      view = makeFrameView(towards, scene->projection());
      device->BeginScene();
      ASSERT_TRUE(scene->drawGlowMask(context()));
      device->EndScene();
      ASSERT_FALSE(in(*scene).glowBounds.empty());
    }
    const GlowBounds cut = in(*scene).glowBounds;
    EXPECT_LT((cut.right - cut.left) * (cut.bottom - cut.top), 0.75f);

    Picture frames[2];
    for (int whole = 0; whole < 2; ++whole) {
      in(*scene).glowBounds = whole ? GlowBounds{} : cut;
      device->BeginScene();
      drawBackdrop();
      scene->drawGlow(context(), viewport);
      device->EndScene();
      frames[whole] = readFrame();
    }
    writePicture(c.yawOff < 0.0f ? "glow-cut-drawn" : c.yawOff < 10.0f ? "glow-cut-8" : "glow-cut-24", frames[0],
                 frameWidth, frameHeight);
    device->BeginScene();
    drawBackdrop();
    device->EndScene();
    const Difference lit = compare(readFrame(), frames[1]);
    EXPECT_GT(lit.pixels, 20000u);   // the glow shows
    const Difference d = compare(frames[0], frames[1], 2);
    const Difference seam = compare(frames[0], frames[1]);
    std::printf("%s: %zu pixels of the glow; cut against whole copies: max %d, mean %.5f levels, %zu pixels differ "
                "(with the outer two rows and columns: max %d, %zu pixels)\n",
                c.what, lit.pixels, d.maxChannel, d.meanChannel, d.pixels, seam.maxChannel, seam.pixels);
    EXPECT_LE(d.maxChannel, 3);
    EXPECT_LT(d.meanChannel, 0.1);
  }
}

// A depth surface of another size than the mask's target: the glow is skipped and the frame
// keeps every pixel (the mask's black clear never reaches it).
TEST_F(SceneEffectsDeviceTest, AGlowThatCannotBeDrawnLeavesTheFrameAsItWas) {
  in(*scene).glowDepth = host->table.createTarget(128, 128, TextureKind::depthStencil, false);
  D3DVIEWPORT8 viewport{};
  device->GetViewport(&viewport);
  device->BeginScene();
  drawBackdrop();
  const Picture before = readFrame();
  in(*scene).sun.visible = 1;
  scene->drawSunGlow(context(), viewport);
  device->EndScene();
  EXPECT_EQ(readFrame(), before);
}

// The snapshot (here the picture of an empty scene: the clear colour, the last one drawn) laid
// over a new frame: at full opacity it covers the whole viewport; at 128 the two frames are mixed
// half and half.
TEST_F(SceneEffectsDeviceTest, TheSnapshotCoversTheViewportAndMixesWithTheNewShot) {
  ASSERT_EQ(in(*scene).shotFade.enabled, 1);
  device->BeginScene();
  scene->render(device, 1.0f);
  device->EndScene();
  scene->takeSnapshot();
  ASSERT_EQ(in(*scene).shotFade.alpha, 255.0f);
  for (const float alpha : {255.0f, 128.0f}) {
    SCOPED_TRACE(alpha);
    in(*scene).shotFade.alpha = alpha;
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    in(*scene).shotFade.drawFade(context(), scene->targets().snapshot());
    device->EndScene();
    const Picture frame = readFrame();
    writePicture(alpha == 255.0f ? "fade-full" : "fade-half", frame, frameWidth, frameHeight);
    const int red = alpha == 255.0f ? 0 : 127, blue = alpha == 255.0f ? 255 : 128;
    for (const auto& [x, y] : {std::pair<UINT, UINT>{0, 0}, {frameWidth - 1, 0}, {0, frameHeight - 1},
                               {frameWidth - 1, frameHeight - 1}, {frameWidth / 2, frameHeight / 2}}) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      EXPECT_RGB_NEAR(at(frame, x, y), red, 0, blue);
    }
  }
}

// The crossfade's one pass against the same mix made by darkening the frame and adding the
// snapshot in two passes: at every opacity the frames are at most one level apart per channel
// (one rounding instead of two).
TEST_F(SceneEffectsDeviceTest, TheOnePassCrossfadeMixesAsDarkeningAndAddingDo) {
  ASSERT_EQ(in(*scene).shotFade.enabled, 1);
  device->BeginScene();
  scene->render(device, 1.0f);
  device->EndScene();
  scene->takeSnapshot();
  const ScenePicture snapshot = scene->targets().snapshot();
  ASSERT_FALSE(snapshot.empty());
  {
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(snapshot.texture->GetSurfaceLevel(0, &level), D3D_OK);
    const SurfaceRef surface(level);
    fillSurface(surface.get(), snapshot.width, snapshot.height, ramps(snapshot.width, snapshot.height));
  }
  for (const float alpha : {255.0f, 200.0f, 128.0f, 30.0f, 1.0f}) {
    SCOPED_TRACE(alpha);
    const DWORD a = DWORD(alpha);
    in(*scene).shotFade.alpha = alpha;
    in(*scene).shotFade.red = 250;
    in(*scene).shotFade.green = 200;
    in(*scene).shotFade.blue = 160;
    device->BeginScene();
    drawBackdrop();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    in(*scene).shotFade.drawFade(context(), scene->targets().snapshot());
    device->EndScene();
    const Picture onePass = readFrame();

    device->BeginScene();
    drawBackdrop();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    drawScreenQuad(0, 0, float(frameWidth), float(frameHeight), a << 24 | 0xFFFFFF);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device->SetTexture(0, snapshot.texture);
    drawScreenQuad(0, 0, float(frameWidth), float(frameHeight), a << 24 | 0xFAC8A0);
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->EndScene();
    const Picture twoPasses = readFrame();
    if (alpha == 128.0f) writePicture("fade-one-pass", onePass, frameWidth, frameHeight);

    const Difference d = compare(onePass, twoPasses);
    std::printf("alpha %.0f: one pass against two: max %d, mean %.5f levels, %zu pixels differ\n", alpha,
                d.maxChannel, d.meanChannel, d.pixels);
    EXPECT_LE(d.maxChannel, 1);
  }
}

// The mean of each `block` × `block` square of a picture, per channel.
std::vector<float> blockMeans(const Picture& p, UINT width, UINT height, UINT block) {
  std::vector<float> means;
  for (UINT by = 0; by + block <= height; by += block)
    for (UINT bx = 0; bx + block <= width; bx += block)
      for (int shift : {16, 8, 0}) {
        float sum = 0;
        for (UINT y = by; y < by + block; ++y)
          for (UINT x = bx; x < bx + block; ++x) sum += float((p[size_t(y) * width + x] >> shift) & 0xFF);
        means.push_back(sum / float(block * block));
      }
  return means;
}

// The built valley drawn at half the size and scaled up is the same picture at lower detail: over
// squares of 16 × 16 pixels the two agree closely. What is drawn after the scene (as the overlay
// is) keeps the very pixels it has at the whole size, whatever the fraction: over a flat scene the
// frames at every fraction are identical.
TEST_F(SceneEffectsDeviceTest, AScaledSceneIsTheSamePictureAndWhatComesAfterItStaysSharp) {
  const scene_test::Bytes built = scene_test::builtSceneArchive();
  if (built.empty()) GTEST_SKIP() << "the scene archive has not been built";
  MemoryFile archive{built.data(), uint32_t(built.size()), 0};
  auto valley = std::make_unique<LandscapeScene>(*host);
  valley->initDeviceObjects(device);
  ASSERT_EQ(valley->loadScene(device, archive), S_OK);
  for (int frame = 0; frame < 90; ++frame) valley->frameMove(16.0f);
  Picture frames[2];
  for (int i = 0; i < 2; ++i) {
    device->BeginScene();
    valley->render(device, i == 0 ? 1.0f : 0.5f);
    device->EndScene();
    frames[i] = readFrame();
  }
  writePicture("scale-100", frames[0], frameWidth, frameHeight);
  writePicture("scale-50", frames[1], frameWidth, frameHeight);
  const std::vector<float> whole = blockMeans(frames[0], frameWidth, frameHeight, 16);
  const std::vector<float> half = blockMeans(frames[1], frameWidth, frameHeight, 16);
  double sum = 0, worst = 0;
  for (size_t i = 0; i < whole.size(); ++i) {
    const double d = std::fabs(double(whole[i]) - double(half[i]));
    sum += d;
    worst = std::max(worst, d);
  }
  const double mean = sum / double(whole.size());
  std::printf("half size against whole, 16-pixel squares: mean %.2f, worst %.1f levels\n", mean, worst);
  EXPECT_LT(mean, 4.0);
  EXPECT_LT(worst, 48.0);
  valley.reset();

  // Over the empty scene (the clear colour everywhere) a mark with hard edges drawn afterwards.
  Picture marked[3];
  const float fractions[3] = {1.0f, 0.6f, 0.25f};
  for (int i = 0; i < 3; ++i) {
    device->BeginScene();
    scene->render(device, fractions[i]);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    drawScreenQuad(101.0f, 57.0f, 318.0f, 83.0f, 0xFFF0E68C);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->EndScene();
    marked[i] = readFrame();
  }
  EXPECT_EQ(marked[1], marked[0]);
  EXPECT_EQ(marked[2], marked[0]);
  EXPECT_EQ(at(marked[0], 101, 57).r, 0xF0);
  EXPECT_EQ(at(marked[0], 100, 57).r, 0);
}

}  // namespace
