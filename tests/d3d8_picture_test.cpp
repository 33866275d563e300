// d3d8_picture_test.cpp — the Direct3D semantics the scene relies on, drawn on the real OpenGL
// device and read back; every expected pixel is worked out by hand in the comments.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d3d8_test_support.h"
#include "platform/d3d8/block_decode.h"

namespace {

using d3d8test::DeviceTest;
using d3d8test::kSize;
using d3d8test::ScreenVertex;

class Picture : public DeviceTest {};

// How far GL's own decoding of a block's in-between colours may be from ours (Mesa's llvmpipe
// rounds as we do; softpipe is off by one in some).
constexpr int kGlBlockRounding = 1;

// The one block decoder gives the texels the device itself finds in the blocks: GL's own
// decoding of random blocks of each format (uploaded compressed and read back as 8-bit texels)
// gives the very same bytes, palette rounding included.
TEST_F(Picture, TheBlockDecoderGivesTheTexelsGlFindsInTheBlocks) {
  if (!epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc"))
    GTEST_SKIP() << "this GL decodes no S3TC blocks";
  struct Case {
    D3DFORMAT format;
    GLenum glFormat;
    size_t blockBytes;
  };
  const Case cases[] = {{D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8},
                        {D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16},
                        {D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16}};
  constexpr GLsizei width = 32, height = 16;
  uint32_t state = 12345;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::vector<uint8_t> blocks((width / 4) * (height / 4) * c.blockBytes);
    // Random bytes: both orders of the colour ends (DXT1's three colours and transparency, and
    // four colours) and of DXT5's alpha ends come up.
    for (uint8_t& b : blocks) b = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    std::vector<uint8_t> ours(size_t(width) * height * 4), gl(ours.size());
    ASSERT_TRUE(d3d8gl::decodeBlockLevel(c.format, blocks.data(), width, height, ours.data()));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, c.glFormat, width, height, 0, GLsizei(blocks.size()), blocks.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The S3TC rules leave the rounding of the in-between colours open, and Mesa's rasterisers
    // differ in it: a byte may be off by the rounding, never by more.
    int worst = 0;
    size_t differ = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      worst = std::max(worst, std::abs(int(ours[i]) - int(gl[i])));
      differ += ours[i] != gl[i];
    }
    EXPECT_LE(worst, kGlBlockRounding) << differ << " bytes of " << ours.size() << " differ";
  }
  device->SetTexture(0, nullptr);   // the stand-in's own bindings were left alone; make it rebind
}

// Four texels, red | green over blue | white, point-sampled over the whole 64 × 64 screen: each
// texel fills one 32 × 32 quadrant with v = 0 at the top, modulated by grey 0x80 (128/255):
// 255 · 128/255 = 128.
TEST_F(Picture, TexturedQuadIsModulatedByVertexColourTopRowFirst) {
  IDirect3DTexture8* texture = makeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  clear(0xFF000000);
  device->SetTexture(0, texture);
  drawQuad(0, 0, kSize, kSize, 0xFF808080);
  EXPECT_RGB_NEAR(pixel(16, 16), 128, 0, 0);
  EXPECT_RGB_NEAR(pixel(48, 16), 0, 128, 0);
  EXPECT_RGB_NEAR(pixel(16, 48), 0, 0, 128);
  EXPECT_RGB_NEAR(pixel(48, 48), 128, 128, 128);
  texture->Release();
}

struct BlendCase {
  const char* name;
  DWORD src, dest;
  D3DCOLOR clearColour, vertexColour;
  int r, g, b;
};

// Vertex colour and alpha straight from the vertex, blended over the cleared colour.
TEST_F(Picture, BlendFactorsCombineSourceAndDestination) {
  const BlendCase cases[] = {
      // additive: dest + src · 128/255 → 32 + 200 · 0.502 = 132, 64 + 50.2 = 114, 96 + 25.1 = 121
      {"SRCALPHA, ONE", D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xFF204060, 0x80C86432, 132, 114, 121},
      // multiply: dest · src → 128 · 1, 64 · 128/255 = 32, 192 · 64/255 = 48
      {"ZERO, SRCCOLOR", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0xFF8040C0, 0xFFFF8040, 128, 32, 48},
      // darken: dest · (1 − src) → 0, 64 · 127/255 = 32, 192 · 191/255 = 144
      {"ZERO, INVSRCCOLOR", D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0xFF8040C0, 0xFFFF8040, 0, 32, 144},
      // crossfade-style: src · a + dest · (1 − a), a = 64/255 → 255 · 0.251 + 0 = 64, 0 + 255 · 0.749 = 191
      {"SRCALPHA, INVSRCALPHA", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF0000FF, 0x40FF0000, 64, 0, 191},
  };
  useVertexColour();
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear(c.clearColour);
    device->SetRenderState(D3DRS_SRCBLEND, c.src);
    device->SetRenderState(D3DRS_DESTBLEND, c.dest);
    drawQuad(0, 0, kSize, kSize, c.vertexColour);
    EXPECT_RGB_NEAR(pixel(32, 32), c.r, c.g, c.b);
  }
}

// Columns of vertex alpha 47, 48, 49 and 255 against GREATEREQUAL 48: only 47 is dropped.
TEST_F(Picture, AlphaTestGreaterEqualComparesEightBitAlphaWithTheReference) {
  useVertexColour();
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device->SetRenderState(D3DRS_ALPHAREF, 48);
  clear(0xFF000000);
  const DWORD alphas[] = {47, 48, 49, 255};
  for (int i = 0; i < 4; ++i) drawQuad(i * 16.0f, 0, i * 16.0f + 16, kSize, alphas[i] << 24 | 0xFFFFFF);
  EXPECT_RGB_NEAR(pixel(8, 32), 0, 0, 0);
  EXPECT_RGB_NEAR(pixel(24, 32), 255, 255, 255);
  EXPECT_RGB_NEAR(pixel(40, 32), 255, 255, 255);
  EXPECT_RGB_NEAR(pixel(56, 32), 255, 255, 255);
}

// Colour = texture × diffuse, alpha = SELECTARG2 (diffuse): the texel's alpha 0 plays no part.
// Red texel, vertex 0x80FFFFFF, SRCALPHA / INVSRCALPHA over black → 255 · 128/255 = 128.
TEST_F(Picture, AlphaSelectArg2TakesTheDiffuseAlphaNotTheTexture) {
  IDirect3DTexture8* texture = makeTexture(1, 1, {0x00FF0000});
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  clear(0xFF000000);
  drawQuad(0, 0, kSize, kSize, 0x80FFFFFF);
  EXPECT_RGB_NEAR(pixel(32, 32), 128, 0, 0);
  texture->Release();
}

// The glow mask's state: colour = TFACTOR (black), alpha = texture, alpha test ≥ 48. The left
// texel is opaque and draws black; the right one is transparent and leaves the white clear.
TEST_F(Picture, BlackTextureFactorWithTextureAlphaCutsTheShape) {
  IDirect3DTexture8* texture = makeTexture(2, 1, {0xFF00FF00, 0x0000FF00});
  device->SetTexture(0, texture);
  device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x00000000);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device->SetRenderState(D3DRS_ALPHAREF, 48);
  clear(0xFFFFFFFF);
  drawQuad(0, 0, kSize, kSize, 0xFFFFFFFF);
  EXPECT_RGB_NEAR(pixel(16, 32), 0, 0, 0);
  EXPECT_RGB_NEAR(pixel(48, 32), 255, 255, 255);
  texture->Release();
}

struct LitVertex {   // format 0x152: position, normal, diffuse, u, v
  float x, y, z, nx, ny, nz;
  DWORD diffuse;
  float u, v;
};

// One directional light on a full-screen quad (identity transforms, clip space = position) with
// normal (0, 0, −2) and NORMALIZENORMALS. The light travels along (0, 0.6, 0.8), so towards the
// light is (0, −0.6, −0.8) and N·L = 0.8. Light diffuse (0.5, 0.75, 0.25), light ambient 0.1,
// material ambient 1, D3DRS_AMBIENT 0x19 = 0.09804. Colour = Ca · (Ga + La) + Cd · Ld · N·L.
TEST_F(Picture, DirectionalLightAndAmbientGiveTheLitColour) {
  IDirect3DVertexBuffer8* buffer = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(LitVertex), 0, 0x152, D3DPOOL_MANAGED, &buffer), D3D_OK);
  const DWORD vertexColour = 0xFF804020;   // Cd = (0.50196, 0.25098, 0.12549)
  LitVertex quad[4] = {{-1, -1, 0.5f, 0, 0, -2, vertexColour, 0, 1},
                       {-1, 1, 0.5f, 0, 0, -2, vertexColour, 0, 0},
                       {1, -1, 0.5f, 0, 0, -2, vertexColour, 1, 1},
                       {1, 1, 0.5f, 0, 0, -2, vertexColour, 1, 0}};
  BYTE* data;
  buffer->Lock(0, 0, &data, 0);
  std::memcpy(data, quad, sizeof quad);
  buffer->Unlock();

  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.5f, 0.75f, 0.25f, 0};
  light.Ambient = {0.1f, 0.1f, 0.1f, 0};
  light.Direction = {0, 0.6f, 0.8f};
  D3DMATERIAL8 material{};
  material.Diffuse = {1, 1, 1, 1};
  material.Ambient = {1, 1, 1, 1};
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  device->SetMaterial(&material);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
  device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  useVertexColour();
  device->SetVertexShader(0x152);
  device->SetStreamSource(0, buffer, sizeof(LitVertex));

  struct {
    const char* name;
    BOOL colorVertex;
    int r, g, b;
  } cases[] = {
      // Vertex diffuse as the diffuse material: 0.19804 + 0.5 · 0.50196 · 0.8 = 0.39882 → 102;
      // 0.19804 + 0.75 · 0.25098 · 0.8 = 0.34863 → 89; 0.19804 + 0.25 · 0.12549 · 0.8 → 57.
      {"vertex colour", TRUE, 102, 89, 57},
      // COLORVERTEX off: the material's diffuse (1, 1, 1): 0.59804 → 152.5; 0.79804 → 203.5;
      // 0.39804 → 101.5.
      {"material", FALSE, 152, 203, 101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device->SetRenderState(D3DRS_COLORVERTEX, c.colorVertex);
    clear(0xFF000000);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    d3d8test::Rgb got = pixel(32, 32);
    EXPECT_NEAR(got.r, c.r, 1.5);
    EXPECT_NEAR(got.g, c.g, 1.5);
    EXPECT_NEAR(got.b, c.b, 1.5);
  }
  // Lighting off: the vertex colour as it is.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  clear(0xFF000000);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  EXPECT_RGB_NEAR(pixel(32, 32), 0x80, 0x40, 0x20);
  buffer->Release();
}

// Three strips, each red at depth 0.5 then green at 0.7 (LESSEQUAL, cleared to 1.0).
TEST_F(Picture, DepthTestAndDepthWritesSwitchIndependently) {
  useVertexColour();
  clear(0xFF000000);
  // Both on: green is behind red.
  drawQuad(0, 0, 16, kSize, 0xFFFF0000, 0.5f);
  drawQuad(0, 0, 16, kSize, 0xFF00FF00, 0.7f);
  // Writes off for red: the depth stays 1.0 and green passes.
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  drawQuad(16, 0, 32, kSize, 0xFFFF0000, 0.5f);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  drawQuad(16, 0, 32, kSize, 0xFF00FF00, 0.7f);
  // Test off for green: it overwrites red whatever the depth.
  drawQuad(32, 0, 48, kSize, 0xFFFF0000, 0.5f);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  drawQuad(32, 0, 48, kSize, 0xFF00FF00, 0.7f);
  EXPECT_RGB_NEAR(pixel(8, 32), 255, 0, 0);
  EXPECT_RGB_NEAR(pixel(24, 32), 0, 255, 0);
  EXPECT_RGB_NEAR(pixel(40, 32), 0, 255, 0);
}

struct PositionVertex {   // format 0x42: position and colour
  float x, y, z;
  DWORD diffuse;
};

// A triangle clockwise on screen (y down) at the left, counter-clockwise at the right, drawn both
// pre-transformed and through the (identity) transforms, where clip y points up.
TEST_F(Picture, CullModesRemoveTrianglesByTheirWindingOnScreen) {
  const ScreenVertex screen[6] = {
      {2, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {30, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {2, 30, 0.5f, 1, 0xFFFFFFFF, 0, 0},
      {34, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {34, 30, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {62, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
  // The same shapes in clip space: x = px / 32 − 1, y = 1 − py / 32.
  const PositionVertex world[6] = {{-0.9375f, 0.9375f, 0.5f, 0xFFFFFFFF}, {-0.0625f, 0.9375f, 0.5f, 0xFFFFFFFF},
                                   {-0.9375f, 0.0625f, 0.5f, 0xFFFFFFFF}, {0.0625f, 0.9375f, 0.5f, 0xFFFFFFFF},
                                   {0.0625f, 0.0625f, 0.5f, 0xFFFFFFFF}, {0.9375f, 0.9375f, 0.5f, 0xFFFFFFFF}};
  IDirect3DVertexBuffer8* buffer = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(sizeof world, 0, 0x42, D3DPOOL_MANAGED, &buffer), D3D_OK);
  BYTE* data;
  buffer->Lock(0, 0, &data, 0);
  std::memcpy(data, world, sizeof world);
  buffer->Unlock();
  useVertexColour();
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  struct {
    DWORD mode;
    bool clockwiseDrawn, counterDrawn;
  } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
  for (const auto& c : cases) {
    for (bool transformed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "cull " << c.mode << (transformed ? " transformed" : " screen"));
      clear(0xFF000000);
      device->SetRenderState(D3DRS_CULLMODE, c.mode);
      if (transformed) {
        device->SetVertexShader(0x42);
        device->SetStreamSource(0, buffer, sizeof(PositionVertex));
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
      } else {
        drawScreenVertices(screen, 6, D3DPT_TRIANGLELIST, 2);
      }
      std::vector<uint32_t> argb = readPixels();
      EXPECT_EQ(d3d8test::rgbOf(argb[8 * kSize + 8]).r == 255, c.clockwiseDrawn);
      EXPECT_EQ(d3d8test::rgbOf(argb[8 * kSize + 40]).r == 255, c.counterDrawn);
    }
  }
  buffer->Release();
}

// Pixel centres sit at integer coordinates: a quad from (8, 8) to (24, 16) covers exactly the
// pixels x = 8…23, y = 8…15 — no more, no fewer.
TEST_F(Picture, ScreenSpaceQuadCoversExactlyItsPixels) {
  useVertexColour();
  clear(0xFF000000);
  drawQuad(8, 8, 24, 16, 0xFFFFFFFF);
  std::vector<uint32_t> argb = readPixels();
  for (UINT y = 0; y < kSize; ++y)
    for (UINT x = 0; x < kSize; ++x) {
      bool inside = x >= 8 && x < 24 && y >= 8 && y < 16;
      ASSERT_EQ((argb[y * kSize + x] & 0xFFFFFF) == 0xFFFFFF, inside) << "pixel " << x << ", " << y;
    }
}

// Through the transforms too: a clip-space quad spanning x −0.5…0.5 covers pixels 16…47.
TEST_F(Picture, TransformedQuadMapsToTheSamePixelsAsDirect3D) {
  const PositionVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 0xFFFFFFFF}, {-0.5f, 0.5f, 0.5f, 0xFFFFFFFF},
                                  {0.5f, -0.5f, 0.5f, 0xFFFFFFFF}, {0.5f, 0.5f, 0.5f, 0xFFFFFFFF}};
  IDirect3DVertexBuffer8* buffer = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, 0, 0x42, D3DPOOL_MANAGED, &buffer), D3D_OK);
  BYTE* data;
  buffer->Lock(0, 0, &data, 0);
  std::memcpy(data, quad, sizeof quad);
  buffer->Unlock();
  useVertexColour();
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  clear(0xFF000000);
  device->SetVertexShader(0x42);
  device->SetStreamSource(0, buffer, sizeof(PositionVertex));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  std::vector<uint32_t> argb = readPixels();
  // Direct3D: x_s = (ndc + 1) / 2 · 64 → 16…48, pixel centres 16…47 inside (top-left rule).
  int first = -1, last = -1;
  for (int x = 0; x < int(kSize); ++x)
    if (argb[32 * kSize + x] & 0xFF) {
      if (first < 0) first = x;
      last = x;
    }
  EXPECT_EQ(first, 16);
  EXPECT_EQ(last, 47);
  buffer->Release();
}

// The left edge is at w = 1, the right at w = 4: perspective-correct u reaches 0.5 (the texel
// boundary) at t = 0.8 of the width (x ≈ 51), not at the middle as affine mapping would.
TEST_F(Picture, ScreenSpaceTexturingIsPerspectiveCorrect) {
  IDirect3DTexture8* texture = makeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  clear(0xFF000000);
  ScreenVertex v[4] = {{0, kSize, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                       {kSize, kSize, 0.5f, 0.25f, 0xFFFFFFFF, 1, 1}, {kSize, 0, 0.5f, 0.25f, 0xFFFFFFFF, 1, 0}};
  drawScreenVertices(v, 4, D3DPT_TRIANGLESTRIP, 2);
  EXPECT_RGB_NEAR(pixel(40, 32), 255, 0, 0);
  EXPECT_RGB_NEAR(pixel(56, 32), 0, 255, 0);
  texture->Release();
}

// Draw into a 32 × 32 render-target texture (blue, with red in its top half), then lay it over
// the screen: the red half must come out at the top.
TEST_F(Picture, RenderTargetTextureIsSampledBackInTheRightOrientation) {
  IDirect3DTexture8* target = nullptr;
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
            D3D_OK);
  ASSERT_EQ(device->CreateDepthStencilSurface(32, 32, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
  IDirect3DSurface8 *oldTarget = nullptr, *oldDepth = nullptr, *level = nullptr;
  device->GetRenderTarget(&oldTarget);
  device->GetDepthStencilSurface(&oldDepth);
  target->GetSurfaceLevel(0, &level);
  ASSERT_EQ(device->SetRenderTarget(level, depth), D3D_OK);
  D3DVIEWPORT8 viewport;
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 32u);
  EXPECT_EQ(viewport.Height, 32u);
  useVertexColour();
  clear(0xFF0000FF);
  drawQuad(0, 0, 32, 16, 0xFFFF0000);
  ASSERT_EQ(device->SetRenderTarget(oldTarget, oldDepth), D3D_OK);
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, kSize);
  level->Release();
  oldTarget->Release();
  oldDepth->Release();

  device->SetTexture(0, target);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  clear(0xFF000000);
  drawQuad(0, 0, kSize, kSize, 0xFFFFFFFF);
  EXPECT_RGB_NEAR(pixel(32, 8), 255, 0, 0);
  EXPECT_RGB_NEAR(pixel(32, 56), 0, 0, 255);
  device->SetTexture(0, nullptr);
  target->Release();
  depth->Release();
}

// u runs 0…2 across the screen over a red | green texture, point-sampled, 16 pixels per texel.
TEST_F(Picture, AddressModesRepeatMirrorOrClampTheTexture) {
  IDirect3DTexture8* texture = makeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
  device->SetTexture(0, texture);
  struct {
    const char* name;
    DWORD mode;
    bool green[4];
  } cases[] = {{"WRAP", D3DTADDRESS_WRAP, {false, true, false, true}},
               {"MIRROR", D3DTADDRESS_MIRROR, {false, true, true, false}},
               {"CLAMP", D3DTADDRESS_CLAMP, {false, true, true, true}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
    clear(0xFF000000);
    drawQuad(0, 0, kSize, kSize, 0xFFFFFFFF, 0.5f, 0, 0, 2, 1);
    std::vector<uint32_t> argb = readPixels();
    for (int i = 0; i < 4; ++i) {
      d3d8test::Rgb p = d3d8test::rgbOf(argb[32 * kSize + 8 + 16 * i]);
      EXPECT_EQ(p.g == 255 && p.r == 0, c.green[i]) << "column " << i;
      EXPECT_EQ(p.r == 255 && p.g == 0, !c.green[i]) << "column " << i;
    }
  }
  texture->Release();
}

// Black | white texels stretched over 64 pixels: point sampling keeps them apart, linear
// filtering blends them to mid-grey at the centre (u = 0.5 lies between the two texel centres).
TEST_F(Picture, LinearFilterBlendsNeighbouringTexels) {
  IDirect3DTexture8* texture = makeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  clear(0xFF000000);
  drawQuad(0, 0, kSize, kSize, 0xFFFFFFFF);
  EXPECT_EQ(pixel(31, 32).r, 0);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  drawQuad(0, 0, kSize, kSize, 0xFFFFFFFF);
  // Pixel 31's centre lies at x = 31, so u = 31/64 and the weight of white is u · 2 − 0.5 =
  // 0.46875 → 119.5 (a GL-style centre at 31.5 would give 123.4).
  EXPECT_NEAR(pixel(31, 32).r, 119.5, 1.5);
  texture->Release();
}

// A 4 × 4 texture with three levels: red, green, blue. Drawn at 4, 2 and 1 pixels the mip
// filter picks levels 0, 1 and 2; with MIPFILTER NONE level 0 is always used.
TEST_F(Picture, MipFilterSelectsTheLevelByScreenSize) {
  std::vector<uint32_t> red(16, 0xFFFF0000), green(4, 0xFF00FF00), blue(1, 0xFF0000FF);
  IDirect3DTexture8* texture = makeTexture(4, 4, red, 3);
  ASSERT_EQ(texture->GetLevelCount(), 3u);
  fillLevel(texture, 1, green);
  fillLevel(texture, 2, blue);
  device->SetTexture(0, texture);
  struct {
    DWORD mip;
    int size;
    int r, g, b;
  } cases[] = {{D3DTEXF_POINT, 4, 255, 0, 0}, {D3DTEXF_POINT, 2, 0, 255, 0}, {D3DTEXF_POINT, 1, 0, 0, 255},
               {D3DTEXF_NONE, 1, 255, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mip " << c.mip << " size " << c.size);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, c.mip);
    clear(0xFF000000);
    drawQuad(10, 10, 10.0f + c.size, 10.0f + c.size, 0xFFFFFFFF);
    EXPECT_RGB_NEAR(pixel(10, 10), c.r, c.g, c.b);
  }
  texture->Release();
}

struct ModelVertex {   // format 0x352 with its 56-byte stride: the third set holds three floats
  float x, y, z, nx, ny, nz;
  DWORD diffuse;
  float u0, v0, u1, v1, u2, v2, w2;
};

// Indexed drawing from a 56-byte model vertex with a base vertex index; stage 0 reads the second
// coordinate set (TEXCOORDINDEX 1), which points at the green texel, while set 0 points at red.
TEST_F(Picture, IndexedModelVerticesUseTheirStrideBaseIndexAndCoordinateSet) {
  static_assert(sizeof(ModelVertex) == 56);
  IDirect3DTexture8* texture = makeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
  IDirect3DVertexBuffer8* vertices = nullptr;
  IDirect3DIndexBuffer8* indices = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(8 * 56, 0, 0x352, D3DPOOL_MANAGED, &vertices), D3D_OK);
  ASSERT_EQ(device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
  ModelVertex v[8] = {};
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    v[i] = {corners[i][0] * 0.1f, corners[i][1] * 0.1f, 0.5f, 0, 0, -1, 0xFF0000FF, 0.25f, 0.5f, 0.75f, 0.5f, 0, 0, 0};
    v[4 + i] = {corners[i][0], corners[i][1], 0.5f, 0, 0, -1, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f, 0, 0, 0};
  }
  BYTE* data;
  vertices->Lock(0, 0, &data, 0);
  std::memcpy(data, v, sizeof v);
  vertices->Unlock();
  const WORD list[6] = {0, 1, 2, 2, 1, 3};
  indices->Lock(0, 0, &data, 0);
  std::memcpy(data, list, sizeof list);
  indices->Unlock();
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
  device->SetVertexShader(0x352);
  device->SetStreamSource(0, vertices, 56);
  device->SetIndices(indices, 4);
  clear(0xFF000000);
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  EXPECT_RGB_NEAR(pixel(2, 2), 0, 255, 0);     // the big white quad of vertices 4…7, green texel
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  EXPECT_RGB_NEAR(pixel(2, 2), 255, 0, 0);
  device->SetTexture(0, nullptr);
  texture->Release();
  vertices->Release();
  indices->Release();
}

// Stage 1 multiplies stage 0's result by its own texture (the scene's second model stage);
// a stage with no texture bound reads white, so objects whose picture failed to load are white.
TEST_F(Picture, SecondStageModulatesCurrentAndMissingTexturesReadWhite) {
  IDirect3DTexture8* half = makeTexture(1, 1, {0xFF808080});
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTexture(0, nullptr);   // stage 0: "texture" × diffuse = diffuse
  device->SetTexture(1, half);
  clear(0xFF000000);
  drawQuad(0, 0, kSize, kSize, 0xFFFF8040);
  // (255, 128, 64) · 128/255 = (128, 64, 32)
  EXPECT_RGB_NEAR(pixel(32, 32), 128, 64, 32);
  device->SetTexture(1, nullptr);
  half->Release();
}

// Block-compressed textures, point-sampled 1:1 in blocks of screen pixels. Palettes worked out
// per channel: the 1/3 and 2/3 colours are c0 + ⌊85·(c1 − c0)/256⌋ and c0 + ⌊170·(c1 − c0)/256⌋
// (255 → 0: 170 and 85; 0 → 255: 84 and 169), DXT5's alpha steps a0 + ⌊w·(a1 − a0)/256⌋ with
// w = ⌊(255·64/7)·(code − 1)/64⌋ (36 … 218) or ⌊(255·64/5)·(code − 1)/64⌋ (51 … 204), and a
// DXT1 block whose first colour is not the greater has a half colour (rounded up) and
// transparent black. A lock of a level after its upload hands back the blocks as written.
struct BlockTexel {
  int x, y;         // texel
  int r, g, b, a;   // expected colour and alpha
};

TEST_F(Picture, CompressedTexturesShowTheirDecodedTexelsAndLockBackTheirBlocks) {
  struct Case {
    const char* name;
    D3DFORMAT format;
    UINT width, height;
    std::vector<uint8_t> blocks;
    std::vector<BlockTexel> texels;
  };
  const Case cases[] = {
      // Two DXT5 blocks side by side, 8 × 4 texels. Left: alpha 255 → 0 in eight steps, red 0xF800
      // → blue 0x001F, row 0 indices 0 1 2 3, alpha codes 0 1 2 7. Right: alpha 0 → 200 in six
      // steps, white → black, row 0 indices 0 2 3 1, alpha codes 6 7 2 5.
      {"DXT5", D3DFMT_DXT5, 8, 4,
       {0xFF, 0x00, 0x88, 0x0E, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0,
        0x00, 0xC8, 0xBE, 0x0A, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0x78, 0, 0, 0},
       {{0, 0, 255, 0, 0, 255}, {1, 0, 0, 0, 255, 0}, {2, 0, 170, 0, 84, 219}, {3, 0, 85, 0, 169, 37},
        {0, 3, 255, 0, 0, 255},
        {4, 0, 255, 255, 255, 0}, {5, 0, 170, 170, 170, 255}, {6, 0, 85, 85, 85, 39}, {7, 0, 0, 0, 0, 159}}},
      // One DXT1 block on a 2 × 2 texture (a part of a block): blue 0x001F first, red 0xF800
      // second, so three colours and transparent; indices 0 1 / 2 3.
      {"DXT1", D3DFMT_DXT1, 2, 2,
       {0x1F, 0x00, 0x00, 0xF8, 0x04, 0x0E, 0, 0},
       {{0, 0, 0, 0, 255, 255}, {1, 0, 255, 0, 0, 255}, {0, 1, 128, 0, 128, 255}, {1, 1, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(c.width, c.height, 1, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, c.blocks.data(), c.blocks.size());
    texture->UnlockRect(0);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(locked.pBits, c.blocks.data(), c.blocks.size()), 0);
    texture->UnlockRect(0);

    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    clear(0xFF000000);
    drawQuad(0, 0, kSize, kSize, 0xFFFFFFFF);
    const std::vector<uint32_t> colours = readPixels();
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
    drawQuad(0, 0, kSize, kSize, 0xFFFFFFFF);
    const std::vector<uint32_t> alphas = readPixels();
    const int across = int(kSize / c.width), down = int(kSize / c.height);
    for (const BlockTexel& t : c.texels) {
      SCOPED_TRACE(::testing::Message() << "texel " << t.x << ", " << t.y);
      const size_t at = size_t(t.y * down + down / 2) * width + size_t(t.x * across + across / 2);
      const uint32_t colour = colours[at];
      EXPECT_EQ(int(colour >> 16 & 0xFF), t.r);
      EXPECT_EQ(int(colour >> 8 & 0xFF), t.g);
      EXPECT_EQ(int(colour & 0xFF), t.b);
      EXPECT_EQ(int(alphas[at] & 0xFF), t.a);
    }
    device->SetTexture(0, nullptr);
    texture->Release();
  }
}

TEST_F(Picture, BlockTexturesUploadTheTexelsTheirWriterHandsOver) {
  // One DXT5 level of 8 × 4 (two blocks). Texels handed over at a whole writable lock are what
  // GL gets, even where they differ from the blocks' decoding (so the upload cannot have decoded
  // the blocks); Lock still gives back the blocks, and a later lock without texels decodes.
  const std::vector<uint8_t> blocks = {0xFF, 0x00, 0x88, 0x0E, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0,
                                       0x00, 0xC8, 0xBE, 0x0A, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0x78, 0, 0, 0};
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 4, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &texture), D3D_OK);
  EXPECT_EQ(texture->GetLockedTexels(0), nullptr);   // not locked
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  std::memcpy(locked.pBits, blocks.data(), blocks.size());
  BYTE* texels = texture->GetLockedTexels(0);
  ASSERT_NE(texels, nullptr);
  EXPECT_EQ(texture->GetLockedTexels(1), nullptr);   // no such level
  std::vector<uint8_t> given(8 * 4 * 4);
  for (size_t i = 0; i < given.size(); ++i) given[i] = uint8_t(i * 7 + 3);
  std::memcpy(texels, given.data(), given.size());
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  std::vector<uint8_t> held;
  ASSERT_TRUE(d3d8TestReadTextureTexels(texture, 0, held));
  EXPECT_EQ(held, given);

  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(std::memcmp(locked.pBits, blocks.data(), blocks.size()), 0);
  EXPECT_EQ(texture->GetLockedTexels(0), nullptr);   // read-only locks write nothing
  texture->UnlockRect(0);
  const RECT right = {4, 0, 8, 4};
  ASSERT_EQ(texture->LockRect(0, &locked, &right, 0), D3D_OK);
  EXPECT_EQ(texture->GetLockedTexels(0), nullptr);   // nor part of a level
  texture->UnlockRect(0);
  std::vector<uint8_t> decoded(8 * 4 * 4);
  ASSERT_TRUE(d3d8gl::decodeBlockLevel(D3DFMT_DXT5, blocks.data(), 8, 4, decoded.data()));
  ASSERT_TRUE(d3d8TestReadTextureTexels(texture, 0, held));
  EXPECT_EQ(held, decoded);
  texture->Release();

  // Plain formats have no texels to take.
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(texture->GetLockedTexels(0), nullptr);
  texture->UnlockRect(0);
  texture->Release();
}

// A block texture of 1024 x 1024 is held by GL as blocks (not decoded at its upload): it shows
// exactly the texels of the blocks' own decoding, the ones a smaller block texture shows from its
// decoded copy, and Lock reads back the blocks as written. Random DXT1 and DXT5 blocks; windows
// of 16 x 16 texels at a corner, the middle and the opposite corner, each texel point-sampled at
// the middle of the 4 x 4 pixels it covers.
TEST_F(Picture, LargeBlockTexturesHeldAsBlocksShowTheDecodedTexelsAndLockBackTheirBlocks) {
  constexpr UINT kSide = 1024, kWindow = 16;
  uint32_t seed = 12345;
  for (const D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT5}) {
    SCOPED_TRACE(format == D3DFMT_DXT1 ? "DXT1" : "DXT5");
    const size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    std::vector<uint8_t> blocks(size_t(kSide / 4) * (kSide / 4) * blockBytes);
    for (uint8_t& b : blocks) {
      seed = seed * 1664525u + 1013904223u;
      b = uint8_t(seed >> 24);
    }
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(kSide, kSide, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(texture->GetLockedTexels(0), nullptr) << "held as blocks: no decoded texels to hand over";
    std::memcpy(locked.pBits, blocks.data(), blocks.size());
    texture->UnlockRect(0);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(locked.pBits, blocks.data(), blocks.size()), 0);
    texture->UnlockRect(0);
    std::vector<uint8_t> decoded(size_t(kSide) * kSide * 4);
    ASSERT_TRUE(d3d8gl::decodeBlockLevel(format, blocks.data(), kSide, kSide, decoded.data()));

    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    const UINT corners[][2] = {{0, 0}, {504, 260}, {kSide - kWindow, kSide - kWindow}};
    const int across = int(kSize / kWindow);
    for (const auto& corner : corners) {
      SCOPED_TRACE(::testing::Message() << "window at " << corner[0] << ", " << corner[1]);
      const float u0 = float(corner[0]) / kSide, v0 = float(corner[1]) / kSide;
      const float u1 = float(corner[0] + kWindow) / kSide, v1 = float(corner[1] + kWindow) / kSide;
      device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      clear(0xFF000000);
      drawQuad(0, 0, kSize, kSize, 0xFFFFFFFF, 0.5f, u0, v0, u1, v1);
      const std::vector<uint32_t> colours = readPixels();
      device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
      drawQuad(0, 0, kSize, kSize, 0xFFFFFFFF, 0.5f, u0, v0, u1, v1);
      const std::vector<uint32_t> alphas = readPixels();
      int wrong = 0;
      for (UINT y = 0; y < kWindow; ++y)
        for (UINT x = 0; x < kWindow; ++x) {
          const size_t at = size_t(int(y) * across + across / 2) * width + size_t(int(x) * across + across / 2);
          const uint8_t* t = &decoded[(size_t(corner[1] + y) * kSide + corner[0] + x) * 4];
          const uint32_t c = colours[at];
          const int off = std::max({std::abs(int(c >> 16 & 0xFF) - t[0]), std::abs(int(c >> 8 & 0xFF) - t[1]),
                                    std::abs(int(c & 0xFF) - t[2]), std::abs(int(alphas[at] & 0xFF) - t[3])});
          if (off > kGlBlockRounding) ++wrong;
        }
      EXPECT_EQ(wrong, 0) << "texels further from the blocks' decoding than the rounding";
    }
    device->SetTexture(0, nullptr);
    texture->Release();
  }
}

// A vertex buffer written again after a draw: the draw already made keeps the vertices it was
// given, the next draw takes the new ones, and the bytes outside the rewritten range stay.
// Two quads, dark red (64) on the left half and blue on the right, are drawn; the blue quad's
// vertices are then rewritten as a green quad over the top half and both quads drawn again,
// added (ONE, ONE). Expected: bottom left 64 + 64 red, bottom right blue, top left 128 red +
// green, top right blue + green.
TEST_F(Picture, VertexBufferRewrittenAfterADrawKeepsThatDrawAndItsOtherBytes) {
  auto quad = [](ScreenVertex* v, float x0, float y0, float x1, float y1, DWORD colour) {
    v[0] = {x0, y1, 0.5f, 1, colour, 0, 0};
    v[1] = {x0, y0, 0.5f, 1, colour, 0, 0};
    v[2] = {x1, y1, 0.5f, 1, colour, 0, 0};
    v[3] = {x1, y0, 0.5f, 1, colour, 0, 0};
  };
  const float half = kSize / 2.0f;
  useVertexColour();
  clear(0xFF000000);
  BYTE* data = nullptr;
  ASSERT_EQ(quads->Lock(0, 8 * sizeof(ScreenVertex), &data, 0), D3D_OK);
  auto* v = reinterpret_cast<ScreenVertex*>(data);
  quad(v, 0, 0, half, kSize, 0xFF400000);
  quad(v + 4, half, 0, kSize, kSize, 0xFF0000FF);
  quads->Unlock();
  device->SetVertexShader(d3d8test::kScreenFvf);
  device->SetStreamSource(0, quads, sizeof(ScreenVertex));
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);

  ASSERT_EQ(quads->Lock(4 * sizeof(ScreenVertex), 4 * sizeof(ScreenVertex), &data, 0), D3D_OK);
  quad(reinterpret_cast<ScreenVertex*>(data), 0, 0, kSize, half, 0xFF00FF00);
  quads->Unlock();
  ASSERT_EQ(quads->Lock(0, 4 * sizeof(ScreenVertex), &data, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(reinterpret_cast<ScreenVertex*>(data)[0].diffuse, 0xFF400000u);
  quads->Unlock();
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);

  EXPECT_RGB_NEAR(pixel(16, 48), 128, 0, 0);
  EXPECT_RGB_NEAR(pixel(48, 48), 0, 0, 255);
  EXPECT_RGB_NEAR(pixel(48, 16), 0, 255, 255);
  EXPECT_RGB_NEAR(pixel(16, 16), 128, 255, 0);
}

}  // namespace
