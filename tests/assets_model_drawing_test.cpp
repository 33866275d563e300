// assets_model_drawing_test.cpp — the two passes on the recording device: the alpha pass's states,
// material binding with wrap and mirror, the order of opaque and alpha groups, the states left
// afterwards, and culling by the box carried through the world matrix.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "archive/memory_file.h"
#include "assets/model.h"
#include "math/matrices.h"
#include "tests/draw_test_support.h"
#include "tests/models_test_support.h"

namespace {

using namespace models_test;

struct DrawingTest : ::testing::Test {
  RecordingDevice device;
  RecordingDirect3D d3d{&device};
  std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
  std::unique_ptr<TextureManager> textures = std::make_unique<TextureManager>();
  std::vector<uint8_t> archiveBytes = archiveOf({{"Texture\\smallfern.tga", tinyTga()},
                                                 {"Texture\\bark.bmp", tinyBmp()},
                                                 {"Texture\\stone.bmp", tinyBmp()}});
  Model model;
  // Every case below takes this view as looking along +z from near the origin: a model at z = 10
  // is in view and one at z = −10 is behind the eye.
  FrameView view = draw_test::lookAlongZ();

  // The pool and the texture manager both record onto the same device, so buffer and texture ids
  // in a trace come from one numbering.
  void SetUp() override {
    pool->init(&device, nullptr);
    textures->init(&d3d, &device, D3DFMT_X8R8G8B8, nullptr);
  }
  // Buffers and textures are released in every test, including those whose loads failed or whose
  // buffers were refused.
  void TearDown() override {
    releaseBuffers(*pool);
    textures->releaseAll();
  }
  // The placement at z = 10 comes after the textures are loaded, so every test that calls load
  // starts with its model in view unless it moves it.
  void load(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(model.loadModel(*pool, bytes.data(), uint32_t(bytes.size())), S_OK) << model.loadError();
    MemoryFile archive{archiveBytes.data(), uint32_t(archiveBytes.size())};
    model.loadModelTextures(archive, nullptr, *textures);
    model.setPosition(0.0f, 0.0f, 10.0f);   // in view
  }
  // Clearing first leaves only the calls made by this one drawModel in the trace.
  void draw() {
    device.clearCalls();
    model.drawModel(DrawContext{&device, *textures, *pool, view});
  }
  // Expected traces name a material's texture by the id the recording device gave it, such as
  // "#3", in the same form the trace prints.
  std::string textureId(int material) {
    const TextureEntry& e = textures->entry(model.materials()[size_t(material)].texture1.index);
    return "#" + std::to_string(static_cast<RecordingTexture*>(e.texture)->id);
  }
  // These helpers format vertex and index buffers the same way, so their ids can be spliced into
  // an expected trace.
  static std::string id(IDirect3DVertexBuffer8* b) {
    return "#" + std::to_string(static_cast<RecordingVertexBuffer*>(b)->id);
  }
  static std::string id(IDirect3DIndexBuffer8* b) { return "#" + std::to_string(static_cast<RecordingIndexBuffer*>(b)->id); }
};

TEST_F(DrawingTest, AFernOnlyModelDrawsNothingOpaqueAndEverythingBlendedAtItsReference) {
  load(emdOf({triangleMesh("fern", {0})}, {material("smallfern.tga", 0, 1)}));
  model.alphaReference = 150;
  // A world matrix with a y offset of 7 is set before drawing, so the check afterwards can tell
  // whether drawModel restores the caller's matrix or writes identity.
  D3DXMATRIX before = identityMatrix();
  before._42 = 7.0f;
  device.SetTransform(D3DTS_WORLD, &before);
  draw();
  const Mesh& mesh = model.meshes()[0];
  const std::string vb = id(pool->vertexRecord(mesh.vertexBuffer).buffer);
  const std::string ib = id(pool->indexRecord(mesh.groups[0].indexBuffer).buffer);
  // The trace opens with SetTransform and no GetTransform, because GetTransform is also filtered
  // and none appears; the whole alpha setup comes before the first bind, and the mirrored u of
  // material("smallfern.tga", 0, 1) is set just after its texture.
  const std::string expected =
      "SetTransform(256)\n"
      // pass 1: stage 0 alpha = texture × diffuse, test and blend on at 150, source alpha over
      "SetTextureStageState(0, 4, 4)\n"
      "SetTextureStageState(0, 5, 2)\n"
      "SetTextureStageState(0, 6, 0)\n"
      "SetRenderState(27, 1)\n"
      "SetRenderState(15, 1)\n"
      "SetRenderState(24, 150)\n"
      "SetRenderState(19, 5)\n"
      "SetRenderState(20, 6)\n"
      "SetVertexShader(850)\n"
      "SetStreamSource(0, 56, " + vb + ")\n"
      "SetTexture(0, " + textureId(0) + ")\n"
      "SetTextureStageState(0, 13, 2)\n"   // wrapU 0: mirrored
      "SetTextureStageState(0, 14, 1)\n"
      "SetTexture(1, null)\n"
      "SetIndices(0, " + ib + ")\n"
      "DrawIndexedPrimitive(4, 0, 3, 0, 1)\n"
      // afterwards
      "SetRenderState(15, 0)\n"
      "SetRenderState(27, 0)\n"
      "SetRenderState(20, 2)\n"
      "SetTextureStageState(0, 13, 1)\n"
      "SetTextureStageState(0, 14, 1)\n"
      "SetTexture(1, null)\n"
      "SetTransform(256)\n";
  EXPECT_EQ(device.traceOf({"GetTransform", "SetTransform", "SetRenderState", "SetTextureStageState", "SetTexture",
                            "SetVertexShader", "SetStreamSource", "SetIndices", "DrawIndexedPrimitive"}),
            expected);
  // A y offset of 0 here, rather than the 7 set before drawing, shows the world is reset to
  // identity and not restored.
  EXPECT_EQ(device.transforms[D3DTS_WORLD]._42, 0.0f) << "the standing identity world is set back";
  EXPECT_EQ(device.transforms[D3DTS_WORLD]._11, 1.0f);
}

TEST_F(DrawingTest, MaterialsBindOncePerChangeAndOpaqueGroupsOfEveryMeshComeFirst) {
  // Mesh 0: bark, bark, fern, none, stone; mesh 1 (3 faces): fern, bark.
  EmdMesh second = cubeMesh();
  // Cutting the cube's group to 3 faces lets mesh 1 be split into two groups, each with the cube's
  // 7 device vertices.
  second.groups[0].positions.resize(3);
  second.groups[0].normals.resize(3);
  // Mesh 1's groups are fern (material 1) and then a copy using bark (material 0), so its alpha
  // group comes first in file order.
  second.groups[0].material = 1;
  EmdGroup barkGroup = second.groups[0];
  barkGroup.material = 0;
  second.groups.push_back(barkGroup);
  load(emdOf({triangleMesh("first", {0, 0, 1, -1, 2}), second},
             {material("bark.bmp"), material("smallfern.tga"), material("stone.bmp", 0, 1)}));
  draw();
  // The opaque groups of both meshes are drawn before any alpha state is set, whatever their order
  // in the file. A texture is bound only when the material changes: bark twice in a row binds
  // once, and the fern stays bound from mesh 0 into mesh 1.
  const std::string draws = device.traceOf({"SetTexture", "SetRenderState", "DrawIndexedPrimitive"});
  const std::string bark = textureId(0), fern = textureId(1), stone = textureId(2);
  const std::string expected =
      "SetTexture(0, " + bark + ")\nSetTexture(1, null)\n"
      "DrawIndexedPrimitive(4, 0, 3, 0, 1)\nDrawIndexedPrimitive(4, 0, 3, 0, 1)\n"   // bark bound once
      "SetTexture(0, null)\n"
      "DrawIndexedPrimitive(4, 0, 3, 0, 1)\n"                                       // no material
      "SetTexture(0, " + stone + ")\nSetTexture(1, null)\n"
      "DrawIndexedPrimitive(4, 0, 3, 0, 1)\n"
      "SetTexture(0, " + bark + ")\nSetTexture(1, null)\n"
      "DrawIndexedPrimitive(4, 0, 7, 0, 3)\n"                                       // mesh 1's bark (7 device vertices)
      "SetRenderState(27, 1)\nSetRenderState(15, 1)\nSetRenderState(24, 0)\n"
      "SetRenderState(19, 5)\nSetRenderState(20, 6)\n"
      "SetTexture(0, " + fern + ")\nSetTexture(1, null)\n"
      "DrawIndexedPrimitive(4, 0, 3, 0, 1)\n"
      "DrawIndexedPrimitive(4, 0, 7, 0, 3)\n"                                       // fern still bound
      "SetRenderState(15, 0)\nSetRenderState(27, 0)\nSetRenderState(20, 2)\n"
      "SetTexture(1, null)\n";
  EXPECT_EQ(draws, expected);
  // The stone's mirrored u was set before its draw and wrap is back at the end.
  const std::string address = device.traceOf({"SetTextureStageState"});
  // The stone was loaded with wrapU 0 and wrapV 1, so a mirrored u followed by a wrapped v must
  // appear somewhere in the stage-state trace.
  EXPECT_NE(address.find("SetTextureStageState(0, 13, 2)\nSetTextureStageState(0, 14, 1)\n"), std::string::npos);
  // After the draw, stage 0 is left with u wrapping and alpha modulation, whatever the last
  // material set.
  EXPECT_EQ(device.stageStates[std::make_pair(DWORD(0), DWORD(D3DTSS_ADDRESSU))], DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(device.stageStates[std::make_pair(DWORD(0), DWORD(D3DTSS_ALPHAOP))], DWORD(D3DTOP_MODULATE));
}

TEST_F(DrawingTest, AVertexShaderHandleReplacesTheMeshFormat) {
  load(emdOf({triangleMesh("t", {-1})}));
  model.vertexShader = 0x1234;
  draw();
  // The mesh's own format, 850, is set first and then replaced by the handle 0x1234, which prints
  // as 4660.
  EXPECT_EQ(device.traceOf({"SetVertexShader"}), "SetVertexShader(850)\nSetVertexShader(4660)\n");
  EXPECT_EQ(device.vertexShader, 0x1234u);
}

TEST_F(DrawingTest, MeshesAreCulledByTheirBoxCarriedThroughTheWorldMatrix) {
  // A rod 40 long along x, thin in y and z.
  EmdMesh rod = cubeMesh({-20, -0.1f, -0.1f}, {20, 0.1f, 0.1f});
  load(emdOf({rod}));
  struct Case {
    const char* what;
    D3DXVECTOR3 position;
    float yaw;
    bool drawn;
  } cases[] = {
      {"ahead", {0, 0, 10}, 0, true},
      {"behind the eye", {0, 0, -10}, 0, false},
      {"behind, turned along z: it reaches into view", {0, 0, -5}, 90, true},
      {"far to the right, turned: wholly beyond the right plane", {100, 0, 10}, 90, false},
      {"across the left and right planes", {0, 0, 5}, 0, true},
      {"beyond the far plane", {0, 0, 2000}, 0, false},
  };
  // Each case sets the rotation and then the position before drawing, and the model keeps both
  // until the next case.
  for (const Case& c : cases) {
    model.setRotationAngles(0.0f, c.yaw, 0.0f);
    model.setPosition(c.position.x, c.position.y, c.position.z);
    draw();
    // A culled mesh sets no stream source either, so culling is decided before any buffer is
    // bound.
    EXPECT_EQ(device.named("DrawIndexedPrimitive").size(), c.drawn ? 1u : 0u) << c.what;
    EXPECT_EQ(device.named("SetStreamSource").size(), c.drawn ? 1u : 0u) << c.what;
  }
}

TEST_F(DrawingTest, AnEmptyOrUndrawableModelDrawsNothing) {
  std::vector<uint8_t> bad = emdOf({triangleMesh("t", {-1})});
  // With bytes 4 and 5 patched to version 0x0200 the load fails and leaves an empty model, which
  // must draw nothing.
  bad[4] = 0x00, bad[5] = 0x02;   // version 0x0200
  EXPECT_EQ(model.loadModel(*pool, bad.data(), uint32_t(bad.size())), E_FAIL);
  draw();
  EXPECT_TRUE(device.named("DrawIndexedPrimitive").empty());
  // Here the load succeeds but the mesh gets no vertex buffer, so it is skipped without even
  // binding a stream.
  device.vertexBufferRefusal = D3DERR_OUTOFVIDEOMEMORY;
  load(emdOf({triangleMesh("t", {-1})}));
  draw();
  EXPECT_TRUE(device.named("DrawIndexedPrimitive").empty());
  EXPECT_TRUE(device.named("SetStreamSource").empty());
}

}  // namespace
