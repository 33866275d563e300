// landscape_water_device_test.cpp — the river, the grass and the sun on the real OpenGL device
// of the offscreen driver: the shipped shader texts as the program makes them, run through the
// GLSL translation and the CPU interpreter (the water's lift, the grass's still feet), and a
// frame of the generated valley with its river, grass and sun, written as PNG files for people
// to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "landscape/grass.h"
#include "landscape/river.h"
#include "landscape/sun.h"
#include "landscape/terrain.h"
#include "math/angles.h"
#include "math/frame_view.h"
#include "math/matrices.h"
#include "math/random_numbers.h"
#include "math/vectors.h"
#include "platform/d3d8/frame_capture.h"
#include "platform/d3d8/shader_interpreter.h"
#include "platform/d3dx8/d3dx8_shader.h"
#include "tests/d3d8_test_support.h"
#include "tests/draw_test_support.h"
#include "tests/landscape_test_support.h"

using namespace landscape_test;
using d3d8gl::Vec4;
using d3d8gl::VsOutputs;

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty result, and the
// callers treat that as missing content: they assert on it or skip.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Shader texts for the device tests come from the source tree. The valley's terrain, river, grass,
// sun and ground pictures come from the generated content under the build tree.
const std::string sourceDir = TARNWICK_SOURCE_DIR;
const std::string contentDir = std::string(TARNWICK_BINARY_DIR) + "/media/content";

// Assembles shader text into the token stream that both the GL path and the interpreter decode. A
// failed assembly is only an EXPECT, so the caller then gets an empty token vector. The token
// count is the buffer's byte size over four.
std::vector<DWORD> assemble(const Bytes& text) {
  ID3DXBuffer* code = nullptr;
  EXPECT_EQ(D3DXAssembleShader(text.data(), UINT(text.size()), 0, nullptr, &code, nullptr), D3D_OK);
  std::vector<DWORD> tokens;
  if (code) {
    tokens.resize(code->GetBufferSize() / sizeof(DWORD));
    std::memcpy(tokens.data(), code->GetBufferPointer(), tokens.size() * sizeof(DWORD));
    code->Release();
  }
  return tokens;
}

// A real device on a hidden test window of 480 × 360, with the program's texture table and buffer
// pool set up on it. `stream` is the vertex buffer refilled by each runBoth call.
struct WaterDevice : ::testing::Test {
  static constexpr UINT width = 480, height = 360;
  HWND window = nullptr;
  IDirect3D8* direct3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  IDirect3DVertexBuffer8* stream = nullptr;
  std::unique_ptr<TextureManager> textures;
  std::unique_ptr<BufferPool> buffers;
  RandomNumbers random;
  D3DXMATRIX projection{};   // the scene's: 54° across, 44° up and down, w = view z + 1

  void SetUp() override {
    window = d3d8test::createTestWindow(width, height);
    ASSERT_NE(window, nullptr);
    direct3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    D3DPRESENT_PARAMETERS p = d3d8test::fullScreenParameters(width, height);
    // Software vertex processing is requested. Each SetUp step asserts, so a failure leaves the
    // later members null, and TearDown checks each one.
    ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
              D3D_OK);
    textures = std::make_unique<TextureManager>();
    buffers = std::make_unique<BufferPool>();
    textures->init(direct3d, device, D3DFMT_X8R8G8B8, window);
    buffers->init(device, window);
  }
  // Releases in reverse order of creation: the test's stream, the textures, every pool vertex
  // buffer, then the device, Direct3D and the window.
  void TearDown() override {
    if (stream) stream->Release();
    if (textures) textures->releaseAll();
    if (buffers)
      for (int32_t i = 0; i < buffers->vertexBufferCount(); ++i)
        if (buffers->vertexRecord(i).buffer) buffers->vertexRecord(i).buffer->Release();
    if (device) device->Release();
    if (direct3d) direct3d->Release();
    if (window) DestroyWindow(window);
  }

  // Runs the selected shader on `count` vertices through the GL translation, and the same tokens
  // through the interpreter with the device's constants.
  void runBoth(const std::vector<DWORD>& tokens, const DWORD* declaration, size_t declarationSize,
               const void* vertices, UINT stride, UINT count, std::vector<VsOutputs>& gl, std::vector<VsOutputs>& cpu) {
    // A new managed buffer sized stride × count replaces the previous call's stream. The first
    // `count` vertices from stream 0 are then captured through the device's current shader.
    if (stream) stream->Release();
    stream = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(stride * count, 0, 0, D3DPOOL_MANAGED, &stream), D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(stream->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices, stride * count);
    stream->Unlock();
    ASSERT_EQ(device->SetStreamSource(0, stream, stride), D3D_OK);
    std::vector<float> raw;
    ASSERT_TRUE(d3d8TestCaptureVertexShader(device, 0, count, raw));
    gl.resize(count);
    // The captured floats are laid out as one VsOutputs per vertex and are copied straight into
    // `gl`.
    std::memcpy(gl.data(), raw.data(), raw.size() * sizeof(float));

    d3d8gl::VertexShaderCode code;
    d3d8gl::VertexDeclaration layout;
    ASSERT_EQ(d3d8gl::decodeVertexShader(tokens.data(), tokens.size(), code), D3D_OK);
    ASSERT_EQ(d3d8gl::decodeVertexDeclaration(declaration, declarationSize, layout), D3D_OK);
    // The interpreter runs on the first 96 constant registers read back from the device. Both
    // paths therefore see the same constants the test set.
    std::vector<Vec4> c(96);
    ASSERT_EQ(d3d8TestGetVertexShaderConstant(device, 0, c.data(), 96), D3D_OK);
    cpu.resize(count);
    for (UINT i = 0; i < count; ++i) {
      d3d8gl::VsInputs inputs;
      // Each vertex is decoded from the caller's own array through the declaration. The GL path
      // decodes the same bytes after copying them into `stream`.
      d3d8gl::fetchVertexInputs(layout, static_cast<const uint8_t*>(vertices) + size_t(i) * stride, inputs);
      d3d8gl::interpretVertexShader(code, c.data(), inputs, cpu[i]);
    }
  }

  // Writes a 4 × 4 identity into four consecutive constant registers starting at `first`. Used
  // where the shader expects its transform rows, so positions pass through unchanged.
  void setIdentityRows(DWORD first) {
    const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device->SetVertexShaderConstant(first, rows, 4);
  }
};

// Checks output register 0, the position. x, y and z must match within 1e-4 and w must be 1, so an
// identity transform is in place.
void expectPosition(const VsOutputs& out, float x, float y, float z, const std::string& what) {
  EXPECT_NEAR(out[0][0], x, 1e-4) << what;
  EXPECT_NEAR(out[0][1], y, 1e-4) << what;
  EXPECT_NEAR(out[0][2], z, 1e-4) << what;
  EXPECT_NEAR(out[0][3], 1.0f, 1e-6) << what;
}

TEST_F(WaterDevice, TheRiverShaderLiftsStillWaterByHalfAUnitOnBothPaths) {
  const Bytes text = readFile(sourceDir + "/media/shaders/River.vsh");
  ASSERT_FALSE(text.empty());
  PictureArchive archive = PictureArchive::of({{"shaders\\River.vsh", text}});
  River river;
  river.createShader(device, archive.file, nullptr);
  ASSERT_NE(river.shader(), 0u);
  ASSERT_EQ(device->SetVertexShader(river.shader()), D3D_OK);
  // c0 holds the shader's small constants. c1 all zero stands for time zero with no phase.
  // Registers 4–7 get identity, so the expected position is the input plus the lift. Registers
  // 20–23 get the river's own table.
  const float c0[4] = {0, 0.5f, 1, 2}, still[4] = {0, 0, 0, 0};
  device->SetVertexShaderConstant(0, c0, 1);
  device->SetVertexShaderConstant(1, still, 1);
  setIdentityRows(4);
  for (int r = 0; r < 4; ++r) device->SetVertexShaderConstant(DWORD(20 + r), riverShaderConstants[r], 1);

  // u + v = 0 everywhere: at T = 0 both waves stand at their crest, Q(0) = 1.
  const LitVertex vertices[] = {{1, 2, 3, 0, 1, 0, 0x80FFFFFF, 0.0f, 0.0f},
                                {-4, 7, 9, 0, 1, 0, 0x40FFFFFF, -0.3f, 0.3f},
                                {5, -1, 0, 0, 1, 0, 0xFFFFFFFF, 0.75f, -0.75f}};
  // The declaration matches LitVertex: position into v0, normal into v3, colour into v5 and
  // texture coordinates into v7.
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(3, D3DVSDT_FLOAT3),
                               D3DVSD_REG(5, D3DVSDT_D3DCOLOR), D3DVSD_REG(7, D3DVSDT_FLOAT2), D3DVSD_END()};
  std::vector<VsOutputs> gl, cpu;
  runBoth(assemble(text), declaration, std::size(declaration), vertices, sizeof(LitVertex), 3, gl, cpu);
  ASSERT_EQ(gl.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const LitVertex& v = vertices[i];
    for (const auto* out : {&gl[i], &cpu[i]}) {
      const std::string what = std::string(out == &gl[i] ? "GLSL" : "interpreter") + " vertex " + std::to_string(i);
      expectPosition(*out, v.x, v.y + 0.5f, v.z, what);
      // Output register 1's w carries the vertex alpha. For example 0x80FFFFFF gives 128 / 255 ≈
      // 0.502. Register 3 carries the texture coordinates.
      EXPECT_NEAR((*out)[1][3], float(v.diffuse >> 24) / 255.0f, 1e-3) << what;
      EXPECT_NEAR((*out)[3][0], v.u, 1e-6) << what;
    }
  }

  // A phase of a quarter texture slides the texture by a quarter, on both paths alike.
  const float phases[4] = {0.25f, 0.3f, 1.1f, 0};
  // Only c1 changes. c1.x = 0.25 moves u by −0.25, so vertex 2's u of 0.75 becomes 0.5. The y of
  // the two paths must still agree within 1e-4.
  device->SetVertexShaderConstant(1, phases, 1);
  runBoth(assemble(text), declaration, std::size(declaration), vertices, sizeof(LitVertex), 3, gl, cpu);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(gl[i][3][0], vertices[i].u - 0.25f, 1e-5);
    EXPECT_NEAR(gl[i][0][1], cpu[i][0][1], 1e-4);
  }
}

TEST_F(WaterDevice, TheGrassShaderKeepsTheFeetStillAndSwaysTheTops) {
  const Bytes text = readFile(sourceDir + "/media/shaders/grass.vsh");
  ASSERT_FALSE(text.empty());
  PictureArchive archive = PictureArchive::of({{"shaders\\grass.vsh", text}});
  Grass grass;
  Terrain none;
  // Built against an empty Terrain, only to get the shader compiled and created on the device.
  grass.build(device, archive.file, nullptr, none, true, random);
  ASSERT_NE(grass.shader(), 0u);
  const FrameView view = draw_test::openView();
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(7, D3DVSDT_FLOAT2),
                               D3DVSD_END()};
  const std::vector<DWORD> tokens = assemble(text);
  // Each foot (v = 1) has a top (v = 0.01) at the same x and z, plus one lone foot. At four times,
  // from zero up to a million seconds, the GL and interpreter positions must agree within 1e-3.
  const GrassVertex vertices[] = {{-120, 40, 300, 1, 1},    {4000, 9, -1500, 0.01f, 1}, {-4000, 1200, 20, 1, 1},
                                  {-120, 175, 300, 1, 0.01f}, {4000, 144, -1500, 0.01f, 0.01f}};
  float largestSway = 0;
  for (double seconds : {0.0, 2.7, 913.25, 1.0e6}) {
    grass.draw(DrawContext{device, *textures, *buffers, view}, TextureSlot{}, seconds);   // sets the constants only
    ASSERT_EQ(device->SetVertexShader(grass.shader()), D3D_OK);
    std::vector<VsOutputs> gl, cpu;
    runBoth(tokens, declaration, std::size(declaration), vertices, sizeof(GrassVertex), 5, gl, cpu);
    ASSERT_EQ(gl.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      const GrassVertex& v = vertices[i];
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(gl[i][0][size_t(k)], cpu[i][0][size_t(k)], 1e-3) << i;
      if (v.v == 1.0f) {   // the foot: exactly where it stands, scaled into the world
        // Feet come out at a quarter of their input. For example (-120, 40, 300) becomes (-30, 10,
        // 75).
        expectPosition(gl[i], v.x * 0.25f, v.y * 0.25f, v.z * 0.25f, "GLSL foot " + std::to_string(i));
        expectPosition(cpu[i], v.x * 0.25f, v.y * 0.25f, v.z * 0.25f, "interpreter foot " + std::to_string(i));
      } else {
        // Sway is the horizontal distance of a top from its unswayed quarter-scale place. It must
        // stay under 4 units at every time tested.
        const float dx = gl[i][0][0] - v.x * 0.25f, dz = gl[i][0][2] - v.z * 0.25f;
        largestSway = std::max(largestSway, std::hypot(dx, dz));
        EXPECT_LT(std::hypot(dx, dz), 4.0f) << "sway beyond the culling margin, vertex " << i;
      }
    }
  }
  // Across all four times at least one top must have moved more than 0.3 units, so a shader that
  // keeps tops still fails.
  EXPECT_GT(largestSway, 0.3f);   // the tops do move
}

// ---- a frame of the valley --------------------------------------------------------------------------
struct ValleyFrame : WaterDevice {
  Terrain terrain;
  River river;
  Grass grass;
  Sun sun;
  TextureSlot grassTexture;

  // Returns false when any generated file is missing, which makes the test skip. The archive is
  // local: MemoryFile points into its bytes, so every load from archive.file happens inside this
  // call.
  bool loadValley() {
    const Bytes land = readFile(contentDir + "/terrain/Land.eld"), road = readFile(contentDir + "/river/Road.erd");
    const Bytes patches = readFile(contentDir + "/grass/grass.egr");
    if (land.empty() || road.empty() || patches.empty()) return false;
    std::vector<std::pair<std::string, Bytes>> entries = {
        {"shaders\\River.vsh", readFile(contentDir + "/shaders/River.vsh")},
        {"shaders\\grass.vsh", readFile(contentDir + "/shaders/grass.vsh")},
        {"Texture\\water.tga", readFile(contentDir + "/river/water.tga")},
        {"Texture\\water3.tga", readFile(contentDir + "/river/water3.tga")},
        {"Texture\\corona.tga", readFile(contentDir + "/sun/corona.tga")},
    };
    // The ground pictures go in under forward-slash paths, while the shaders and other pictures
    // use backslash paths.
    for (const char* g : {"Black.bmp", "meadow.jpg", "earth.jpg", "rock.jpg", "bank.jpg", "riverbed.jpg"})
      entries.push_back({std::string("Texture/Terra/") + g, readFile(contentDir + "/ground/" + g)});
    PictureArchive archive = PictureArchive::of(entries);
    if (!terrain.load(device, land.data(), uint32_t(land.size()))) return false;
    terrain.loadTextures(archive.file, nullptr, *textures);
    river.createShader(device, archive.file, nullptr);
    river.load(device, "Data/Road.erd", road.data(), uint32_t(road.size()), archive.file, nullptr, *textures);
    // The river is updated twice into the pool before any frame is drawn.
    river.update(*buffers);
    river.update(*buffers);
    grass.load(patches.data(), uint32_t(patches.size()));
    grass.build(device, archive.file, nullptr, terrain, true, random);
    const Bytes tuft = readFile(contentDir + "/grass/grass5.tga");
    // The grass tuft picture is loaded from memory directly into the texture table, not from the
    // archive.
    grassTexture = textures->loadFromMemory(tuft.data(), uint32_t(tuft.size()), "grass5.tga", "Texture\\", false);
    sun.createQuad(device);
    sun.load(archive.file, nullptr, *textures);
    // The sun is placed at azimuth 225 and elevation 20. The test's camera yaw of 222 and pitch of
    // 4 look close to it, which the off-axis check relies on.
    sun.azimuth = 225;
    sun.elevation = 20;
    sun.distance = 100;
    standingState();
    return river.shader() != 0 && grass.shader() != 0;
  }

  // The scene's standing state: blending factors, stages, alpha test, filters, the sun's light.
  void standingState() {
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    for (DWORD s = 0; s < 2; ++s) {
      device->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
      device->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
      device->SetTextureStageState(s, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    }
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    D3DMATERIAL8 material{};
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = {0.85f, 0.85f, 0.85f, 1};
    device->SetMaterial(&material);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.85f, 0.85f, 0.55f, 0};
    light.Ambient = {0.65f, 0.65f, 0.55f, 0};
    // The light direction is about unit length (2 × 0.6645² + 0.342² ≈ 1) and points downward.
    light.Direction = {0.6645f, -0.3420f, 0.6645f};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    // Only these six entries are non-zero. With row vectors, w = view z + 1, and the depth is z ×
    // 1.000167 − 0.050008.
    projection._11 = 1.962611f;
    projection._22 = 2.475087f;
    projection._33 = 1.000167f;
    projection._34 = 1;
    projection._43 = -0.050008f;
    projection._44 = 1;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    const D3DMATRIX identity = identityMatrix();
    device->SetTransform(D3DTS_WORLD, &identity);
  }

  // Stage 0 colour is always texture × diffuse. Only the alpha operation varies between the
  // passes.
  void stage0(DWORD alphaOp) {
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  }

  // The frame pass in the scene's order for the parts here: sun, terrain, river, grass.
  std::vector<uint32_t> drawFrame(D3DXVECTOR3 eye, float yaw, float pitch, bool withRiver, bool withGrass, double seconds) {
    D3DXMATRIX view;
    lookAtMatrix(eye, vecAdd(eye, directionOfAngles(yaw, pitch)), {0, 1, 0}, view);
    const FrameView frame = makeFrameView(view, projection);
    const DrawContext context{device, *textures, *buffers, frame};
    device->SetTransform(D3DTS_VIEW, &view);
    device->BeginScene();
    // Clears colour and depth each frame, so the three frames of one test start alike.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF7A9CC0, 1.0f, 0);
    stage0(D3DTOP_MODULATE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The sun is drawn first with depth testing off and blending on, so later geometry at any
    // depth draws over it.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    sun.draw(context, 1.0f);

    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    const float c0[4] = {0, 0.5f, 1, 2};
    // Each time value is folded into one period. At 12.3 s: c1.x ≈ 0.3, c1.y ≈ 12.3 − 9 × 1.2566 ≈
    // 0.99, c1.z ≈ 12.3 − 3π ≈ 2.88. This keeps the float constants small at large times.
    const float c1[4] = {float(std::fmod(seconds, 1.0)), float(std::fmod(seconds, 2 * 3.14159265358979 / 5)),
                         float(std::fmod(seconds, 3.14159265358979)), 0};
    device->SetVertexShaderConstant(0, c0, 1);
    device->SetVertexShaderConstant(1, c1, 1);
    const D3DXMATRIX& vp = frame.viewProjection;
    float rows[16];
    // Registers 4–7 take the view-projection transposed: register 4 + r holds column r of the
    // row-major matrix. This is where the river test put its identity.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) rows[r * 4 + c] = vp.m[c][r];
    device->SetVertexShaderConstant(4, rows, 4);

    // Terrain alpha comes from the vertex colour alone. It is drawn lit, with no blending or alpha
    // test.
    stage0(D3DTOP_SELECTARG2);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
    terrain.draw(context);

    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF4B4B4B);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // Before the river draws, the fixed-function lit vertex format is set as the current shader.
    device->SetVertexShader(litVertexFormat);
    if (withRiver) river.draw(context);

    stage0(D3DTOP_MODULATE);
    // Grass keeps only pixels whose alpha is at least 48 and blends them with the standing
    // source-alpha/one factors. It draws unlit.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 48);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    if (withGrass) grass.draw(context, grassTexture, seconds);
    // Blending is left off after the grass, so the next frame's sun pass starts from a known blend
    // state.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->EndScene();

    std::vector<uint32_t> argb;
    UINT w = 0, h = 0;
    // Reads back the whole target as ARGB words. A failed read is only expected, so the frame may
    // come back empty.
    EXPECT_TRUE(d3d8TestReadRenderTarget(device, argb, w, h));
    return argb;
  }

  // Counts positions that differ over the shorter of the two frames.
  static int changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  }

  static void writePng(const std::string& dir, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> rgba;
    // ARGB becomes RGBA bytes with alpha forced to 255, since the render target's alpha is not
    // meant for viewing.
    for (uint32_t p : argb) rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255});
    d3d8gl::FrameCapture capture({dir, 1});
    // Writes only when the capture accepts a frame. It is set up with the directory and a count of
    // 1.
    if (capture.takeFrame()) capture.write(rgba, int(width), int(height));
  }
};

TEST_F(ValleyFrame, RiverGrassAndSunShowInAFrameOfTheValley) {
  if (!loadValley()) GTEST_SKIP() << "the generated content is not built (" << contentDir << ")";
  // The eye on the east meadow, a little above the grass, looking south-west down the river
  // towards the low sun.
  const float x = 260, z = 40;
  // The eye stands 55 units above the terrain at (260, 40), so it stays above the ground whatever
  // height the generated valley has there.
  const D3DXVECTOR3 eye{x, terrain.heightAt(x, z) + 55, z};
  const float yaw = 222, pitch = 4;
  const std::vector<uint32_t> all = drawFrame(eye, yaw, pitch, true, true, 12.3);
  EXPECT_EQ(sun.visible, 1);
  EXPECT_LT(sun.offAxis, 22.0f);
  const std::vector<uint32_t> noRiver = drawFrame(eye, yaw, pitch, false, true, 12.3);
  const std::vector<uint32_t> noGrass = drawFrame(eye, yaw, pitch, true, false, 12.3);
  const int pixels = int(width * height);
  // A frame has 480 × 360 = 172800 pixels. Leaving out the river or the grass must change more
  // than 1728 of them.
  EXPECT_GT(changed(all, noRiver), pixels / 100) << "the river should cover part of the frame";
  EXPECT_GT(changed(all, noGrass), pixels / 100) << "the grass should cover part of the frame";
  // Water moves: a later frame changes the river's pixels.
  const std::vector<uint32_t> later = drawFrame(eye, yaw, pitch, true, false, 12.8);
  EXPECT_GT(changed(noGrass, later), pixels / 200);

  // For a person to look at: in the build tree beside the other captures, not in /tmp.
  const std::string dir = std::string(TARNWICK_BINARY_DIR) + "/captures/water-frame";
  // The frame with river, grass and sun is written for viewing, whether or not the checks above
  // passed.
  writePng(dir, all);
  std::printf("valley frame written to %s\n", dir.c_str());
}

}  // namespace
