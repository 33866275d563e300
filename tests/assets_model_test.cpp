// assets_model_test.cpp — EMD loading against the recording device: splitting into device
// vertices, coordinate-set defaults, alpha groups, every rejection of a damaged file, the 16-bit
// limit, bounds and the placing transform, and the model textures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <tuple>

#include "archive/memory_file.h"
#include "assets/model.h"
#include "math/matrices.h"
#include "tests/models_test_support.h"

namespace {

using namespace models_test;

// This fixture needs no textures; each test loads EMD bytes into one Model on a pool backed by the
// recording device.
struct ModelTest : ::testing::Test {
  RecordingDevice device;
  std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
  Model model;

  void SetUp() override { pool->init(&device, nullptr); }
  void TearDown() override { releaseBuffers(*pool); }

  // The HRESULT is returned rather than asserted, so refusals can be checked with the same helper.
  HRESULT load(const std::vector<uint8_t>& bytes) { return model.loadModel(*pool, bytes.data(), uint32_t(bytes.size())); }
};

// Each of the cube's 8 corners has 3 normals, one per face that meets there, and each pairing of a
// corner and a normal is its own device vertex: 8 × 3 = 24, which is also 6 faces × 4 corners. The
// 12 triangles give 36 indices.
TEST_F(ModelTest, CubeWithThreeNormalsPerCornerGivesTwentyFourDeviceVerticesEachWithItsFaceNormal) {
  ASSERT_EQ(load(emdOf({cubeMesh()})), S_OK) << model.loadError();
  ASSERT_EQ(model.meshes().size(), 1u);
  const Mesh& mesh = model.meshes()[0];
  EXPECT_EQ(mesh.deviceVertexCount, 24);
  ASSERT_EQ(mesh.groups.size(), 1u);
  EXPECT_EQ(mesh.groups[0].faceCount, 12);

  const std::vector<ModelDeviceVertex> v = deviceVertices(*pool, mesh.vertexBuffer);
  const std::vector<uint16_t> idx = indices(*pool, mesh.groups[0].indexBuffer);
  ASSERT_EQ(v.size(), 24u);
  ASSERT_EQ(idx.size(), 36u);
  std::set<uint16_t> used(idx.begin(), idx.end());
  EXPECT_EQ(used.size(), 24u) << "every device vertex is used";
  // This depends on the face order cubeMesh writes. Face 6, for example, gives axis 6 / 4 = 1 and
  // side (6 / 2) % 2 = 1, so its corners lie on the y = +1 face with normal (0, 1, 0).
  for (size_t face = 0; face < 12; ++face) {
    // Faces come in pairs per cube face: axis = face / 4, side = (face / 2) % 2.
    const int axis = int(face / 4);
    const float side = (face / 2) % 2 ? 1.0f : -1.0f;
    for (size_t c = 0; c < 3; ++c) {
      const ModelDeviceVertex& d = v[idx[face * 3 + c]];
      const float n[3] = {d.nx, d.ny, d.nz};
      const float p[3] = {d.x, d.y, d.z};
      EXPECT_EQ(n[axis], side) << "face " << face;
      EXPECT_EQ(p[axis], side) << "the corner lies on its face";
      EXPECT_EQ(d.diffuse, 0xFFFFFFFFu);
      // (0, 1, 1) × normal
      EXPECT_EQ(d.tx, d.nz - d.ny);
      EXPECT_EQ(d.ty, d.nx);
      EXPECT_EQ(d.tz, -d.nx);
    }
  }
}

TEST_F(ModelTest, AVertexSharedWithOneNormalAndCoordinateIsOneDeviceVertex) {
  // A fan of six triangles round vertex 0, every corner with normal 0 and coordinate 0.
  EmdMesh mesh;
  mesh.name = "fan";
  mesh.vertices.push_back(vertexAt(0, 0, 0));
  for (int i = 0; i < 6; ++i) {
    // Six steps of this angle go once round the unit circle, placing vertices 1 to 6 on the rim.
    const float a = float(i) * 1.0471976f;
    mesh.vertices.push_back(vertexAt(std::cos(a), 0, std::sin(a)));
  }
  for (EmdVertex& vx : mesh.vertices) vx.coordSets = {{{0.25f, 0.75f}}};
  EmdGroup g;
  for (int i = 0; i < 6; ++i) {
    // The modulo closes the fan: face 5 uses vertices 0, 6 and 1.
    g.positions.push_back({0, 1 + i, 1 + (i + 1) % 6});
    g.normals.push_back({0, 0, 0});
  }
  g.coordSets = {std::vector<EmdCorners>(6, EmdCorners{0, 0, 0})};
  mesh.groups = {g};
  ASSERT_EQ(load(emdOf({mesh})), S_OK) << model.loadError();
  const Mesh& m = model.meshes()[0];
  // The centre is shared by 6 faces with the same normal and coordinate, so it is a single
  // variant; with the 6 rim vertices that makes 7.
  EXPECT_EQ(m.deviceVertexCount, 7);
  EXPECT_EQ(m.vertices[0].variantCount, 1);
  const std::vector<uint16_t> idx = indices(*pool, m.groups[0].indexBuffer);
  // The centre is the first corner of every face, so each face's first index must point at its one
  // device vertex.
  for (size_t f = 0; f < 6; ++f) EXPECT_EQ(idx[f * 3], m.vertices[0].firstDeviceVertex);
}

TEST_F(ModelTest, CoordinateSetsTheVertexOrTheGroupLacksAreZero) {
  // Vertex 0: no sets; 1: one set; 2: two sets. Group A gives two sets, group B none.
  EmdMesh mesh = triangleMesh("uv", {-1, -1});
  mesh.vertices[1].coordSets = {{{0.5f, 0.25f}}};
  mesh.vertices[2].coordSets = {{{0.0f, 0.0f}, {0.125f, 0.375f}}, {{0.625f, 0.875f}}};
  // Index 7 falls on vertex 0, which has no sets, and index 9 on vertex 1's missing second set.
  mesh.groups[0].coordSets = {{{7, 0, 1}}, {{7, 9, 0}}};   // indices of absent sets are ignored
  ASSERT_EQ(load(emdOf({mesh})), S_OK) << model.loadError();
  const Mesh& m = model.meshes()[0];
  const std::vector<ModelDeviceVertex> v = deviceVertices(*pool, m.vertexBuffer);
  const std::vector<uint16_t> a = indices(*pool, m.groups[0].indexBuffer);
  const std::vector<uint16_t> b = indices(*pool, m.groups[1].indexBuffer);
  struct Case {
    uint16_t device;
    float u0, v0, u1, v1;
  } cases[] = {
      {a[0], 0, 0, 0, 0},                        // no sets at all
      {a[1], 0.5f, 0.25f, 0, 0},                 // one set: set 1 is (0, 0)
      {a[2], 0.125f, 0.375f, 0.625f, 0.875f},    // both sets
      {b[2], 0, 0, 0, 0},                        // the group gives no set: a variant of its own
  };
  for (const Case& c : cases) {
    const ModelDeviceVertex& d = v[c.device];
    EXPECT_EQ(std::make_tuple(d.u0, d.v0, d.u1, d.v1), std::make_tuple(c.u0, c.v0, c.u1, c.v1)) << c.device;
  }
  EXPECT_NE(a[2], b[2]);
  EXPECT_EQ(a[0], b[0]) << "vertex 0 has no sets: both groups share its one variant";
  // Vertex 0 gives 1 device vertex, because its coordinates are zero in both groups. Vertices 1
  // and 2 give 2 each, because group B's all-zero coordinates differ from group A's. That makes 1
  // + 2 + 2 = 5.
  EXPECT_EQ(m.deviceVertexCount, 5);
}

TEST_F(ModelTest, AlphaGroupsAreThoseWhoseTextureNameEndsInAOrS) {
  // The check on the last letter ignores case: "tga" and "TGA" end in a, "dds" and "DDS" end in s;
  // jpg, bmp and the empty name do not count.
  const std::vector<std::pair<std::string, bool>> names = {
      {"smallfern.tga", true}, {"LEAVES.TGA", true}, {"frond.dds", true}, {"BARK.DDS", true},
      {"OLDWOOD.JPG", false},  {"stone.bmp", false}, {"", false}};
  std::vector<EmdMaterial> materials;
  std::vector<int32_t> groups;
  for (size_t i = 0; i < names.size(); ++i) {
    materials.push_back(material(names[i].first));
    groups.push_back(int32_t(i));
  }
  // A last group with no material (−1) is added after one group per material.
  groups.push_back(-1);
  ASSERT_EQ(load(emdOf({triangleMesh("t", groups)}, materials)), S_OK) << model.loadError();
  const Mesh& m = model.meshes()[0];
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(m.groups[i].alpha, names[i].second ? 1 : 0) << names[i].first;
  EXPECT_EQ(m.groups.back().alpha, 0) << "a group without material";
  EXPECT_STREQ(model.materials()[0].textureName1, "smallfern.tga");
  EXPECT_EQ(model.materials()[0].material.Power, 50.0f);
  EXPECT_EQ(model.materials()[0].material.Diffuse.a, 1.0f);
}

// Damaged files: each leaves the model empty and makes no device object.
TEST_F(ModelTest, RefusesDamagedFilesWithoutMakingAnything) {
  // This base file carries a material, a bone, vertex and normal weights and coordinate sets, so
  // that each damage case below breaks exactly one cross-reference.
  auto skinned = [] {
    EmdMesh mesh = triangleMesh("s", {0});
    mesh.vertices[0].weights = {EmdWeight{0, 1.0f, {}}};
    mesh.vertices[0].normals[0].weights = {EmdWeight{0, 1.0f, {}}};
    mesh.vertices[0].coordSets = {{{0, 0}}};
    mesh.groups[0].coordSets = {{{0, 0, 0}}};
    EmdFile f;
    f.materials = {material("a.jpg")};
    f.bones = {{"root", -1}};
    f.meshes = {mesh};
    return f;
  };
  ASSERT_EQ(load(content::writeEmd(skinned())), S_OK) << "the base file is sound: " << model.loadError();
  // The pool is replaced after the sound load, so the buffer counts checked at the end cover only
  // the failed loads.
  releaseBuffers(*pool);
  pool = std::make_unique<BufferPool>();
  pool->init(&device, nullptr);

  struct Case {
    const char* what;
    void (*damage)(EmdFile&);
  } cases[] = {
      {"version 0x0200", [](EmdFile& f) { f.version = 0x0200; }},
      {"face names vertex 3 of 3", [](EmdFile& f) { f.meshes[0].groups[0].positions[0][2] = 3; }},
      {"negative vertex index", [](EmdFile& f) { f.meshes[0].groups[0].positions[0][0] = -1; }},
      {"normal index beyond the vertex's normals", [](EmdFile& f) { f.meshes[0].groups[0].normals[0][1] = 1; }},
      {"coordinate index beyond the vertex's set", [](EmdFile& f) { f.meshes[0].groups[0].coordSets[0][0][0] = 1; }},
      {"material index beyond the table", [](EmdFile& f) { f.meshes[0].groups[0].material = 1; }},
      {"material index below −1", [](EmdFile& f) { f.meshes[0].groups[0].material = -2; }},
      {"weight names no bone", [](EmdFile& f) { f.meshes[0].vertices[0].weights[0].bone = 1; }},
      {"normal weight names no bone", [](EmdFile& f) { f.meshes[0].vertices[0].normals[0].weights[0].bone = -1; }},
      {"bone parent names no bone", [](EmdFile& f) { f.bones[0].parent = 5; }},
      {"fewer normal corners than faces", [](EmdFile& f) { f.meshes[0].groups[0].normals.clear(); }},
  };
  // Each case damages a fresh copy of the base file; a refusal must leave the model empty and give
  // a reason.
  for (const Case& c : cases) {
    EmdFile f = skinned();
    c.damage(f);
    EXPECT_EQ(load(content::writeEmd(f)), E_FAIL) << c.what;
    EXPECT_TRUE(model.empty()) << c.what;
    EXPECT_NE(model.loadError(), nullptr) << c.what;
  }

  // Every shorter prefix of the sound file, and huge counts patched in.
  const std::vector<uint8_t> whole = content::writeEmd(skinned());
  // Every cut, including zero bytes, must fail: no prefix of the file is read as a complete,
  // smaller model.
  for (size_t n = 0; n < whole.size(); ++n) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
    EXPECT_EQ(load(cut), E_FAIL) << n << " bytes";
    EXPECT_TRUE(model.empty());
  }
  std::vector<uint8_t> huge = whole;
  // Bytes 6 and 7 are patched to 0xFF each, giving a material count of 65,535 with almost no bytes
  // behind it.
  huge[6] = 0xFF, huge[7] = 0xFF;   // 65,535 materials
  EXPECT_EQ(load(huge), E_FAIL);
  // Null data with a size of 100 must also fail rather than be read.
  EXPECT_EQ(model.loadModel(*pool, nullptr, 100), E_FAIL);
  // None of the refused loads above may leave a vertex or index buffer behind.
  EXPECT_EQ(pool->vertexBufferCount(), 0);
  EXPECT_EQ(pool->indexBufferCount(), 0);
}

TEST_F(ModelTest, HugeCountsFailAtOnce) {
  // A mesh announcing 2^31 − 1 vertices, faces and coordinate sets in a few bytes.
  std::vector<uint8_t> bytes = emdOf({EmdMesh{"m", {}, {}}});
  std::vector<uint8_t> vertices = bytes;
  // The file ends with the mesh's 4-byte vertex count and 4-byte group count; the bytes FF FF FF
  // 7F, read little-endian, are 0x7FFFFFFF.
  const size_t vertexCountAt = bytes.size() - 8;   // name "m\0" then V then G
  vertices[vertexCountAt + 0] = 0xFF, vertices[vertexCountAt + 1] = 0xFF;
  vertices[vertexCountAt + 2] = 0xFF, vertices[vertexCountAt + 3] = 0x7F;
  EXPECT_EQ(load(vertices), E_FAIL);
  // A group of no faces with 2^31 − 1 coordinate sets: nothing to read, nothing to loop over.
  EmdMesh mesh = triangleMesh("t", {-1});
  mesh.groups.push_back(EmdGroup{});
  std::vector<uint8_t> sets = emdOf({mesh});
  // The last four bytes are the empty group's coordinate-set count.
  sets[sets.size() - 4] = 0xFF, sets[sets.size() - 3] = 0xFF, sets[sets.size() - 2] = 0xFF, sets[sets.size() - 1] = 0x7F;
  EXPECT_EQ(load(sets), S_OK) << model.loadError();
}

TEST_F(ModelTest, AMeshOfMoreThan65535DeviceVerticesIsRefused) {
  // One vertex with n normals; each corner uses a different normal, so each is a device vertex.
  auto fileOf = [](int n) {
    EmdMesh mesh;
    mesh.name = "many";
    EmdVertex v = vertexAt(0, 0, 0);
    v.normals.assign(size_t(n), EmdNormal{{0, 1, 0}, {}});
    mesh.vertices = {v};
    EmdGroup g;
    // Face c uses normals c, c + 1 and c + 2 modulo n. For n = 65535 the 21,845 faces use each
    // normal exactly once. For n = 65536 there are 21,846 faces, and the last one adds normal
    // 65535, so 65,536 distinct corners are needed, one more than a 16-bit index can name.
    for (int c = 0; c < n; c += 3) {
      g.positions.push_back({0, 0, 0});
      g.normals.push_back({c, (c + 1) % n, (c + 2) % n});
    }
    mesh.groups = {g};
    return emdOf({mesh});
  };
  ASSERT_EQ(load(fileOf(65535)), S_OK) << model.loadError();
  EXPECT_EQ(model.meshes()[0].deviceVertexCount, 65535);
  const std::vector<uint16_t> idx = indices(*pool, model.meshes()[0].groups[0].indexBuffer);
  // The last corner of the 65535 case uses normal 65534, so its index is 65534, the highest a full
  // 16-bit mesh can have.
  EXPECT_EQ(idx.back(), 65534 % 65535);
  EXPECT_EQ(load(fileOf(65536)), E_FAIL);
  EXPECT_TRUE(model.empty());
}

TEST_F(ModelTest, BoundsCentringScaleAndWorldPlaceTheBoxCentre) {
  // Two meshes: boxes (−1, 0, −2) … (1, 1, 0) and (0, 0, 0) … (3, 2, 2).
  ASSERT_EQ(load(emdOf({cubeMesh({-1, 0, -2}, {1, 1, 0}), cubeMesh({0, 0, 0}, {3, 2, 2})})), S_OK);
  EXPECT_EQ(model.meshes()[0].boxMin.z, -2.0f);
  EXPECT_EQ(model.meshes()[1].boxMax.x, 3.0f);
  EXPECT_EQ(std::make_tuple(model.boxMin().x, model.boxMin().y, model.boxMin().z), std::make_tuple(-1.0f, 0.0f, -2.0f));
  EXPECT_EQ(std::make_tuple(model.boxMax().x, model.boxMax().y, model.boxMax().z), std::make_tuple(3.0f, 2.0f, 2.0f));

  // The box is 2 high, so a height of 4 gives a scale of 2, applied in x and z as well as y.
  model.scaleToHeight(4.0f);   // box 2 high → scale 2
  EXPECT_EQ(model.scale().x, 2.0f);
  EXPECT_EQ(model.scale().z, 2.0f);
  model.setRotationAngles(0.0f, 90.0f, 0.0f);
  model.setPosition(10.0f, 20.0f, 30.0f);
  auto place = [&](D3DXVECTOR3 p) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &model.world());
    return out;
  };
  // The world matrix takes the box centre, not the model origin, to the set position.
  const D3DXVECTOR3 centre = place({1.0f, 1.0f, 0.0f});
  EXPECT_NEAR(centre.x, 10.0f, 1e-5f);
  EXPECT_NEAR(centre.y, 20.0f, 1e-5f);
  EXPECT_NEAR(centre.z, 30.0f, 1e-5f);
  // Ry(90°) with rows (cos, 0, sin), (0, 1, 0), (−sin, 0, cos) takes +x to +z; at scale 2 the
  // point (1, 1, 0) from the centre lands (0, 2, 2) from P.
  const D3DXVECTOR3 corner = place({2.0f, 2.0f, 0.0f});
  EXPECT_NEAR(corner.x, 10.0f, 1e-5f);
  EXPECT_NEAR(corner.y, 22.0f, 1e-5f);
  EXPECT_NEAR(corner.z, 32.0f, 1e-5f);

  // A rotation matrix loses its translation row.
  D3DXMATRIX r = identityMatrix();
  r._41 = 100.0f;
  model.setRotationMatrix(r);
  EXPECT_EQ(model.rotation()._41, 0.0f);

  // A flat model keeps scale 1 instead of dividing by zero.
  EmdMesh flat = triangleMesh("flat", {-1});
  for (EmdVertex& v : flat.vertices) v.position[1] = 0.0f;
  ASSERT_EQ(load(emdOf({flat})), S_OK);
  model.scaleToHeight(5.0f);
  EXPECT_EQ(model.scale().y, 1.0f);
}

TEST_F(ModelTest, RotationOrdersCombineTheAxisRotationsAsListed) {
  // The probe (1, 2, 3) under ax = 30°, ay = 60°, az = −45° with the program's row matrices,
  // worked out independently for each order.
  struct Case {
    int32_t order;
    float x, y, z;
  } cases[] = {
      {0, -2.91047f, 1.66034f, 1.66506f},  {1, -2.17312f, 2.99251f, -0.56781f},
      {2, -3.54483f, 0.57770f, 1.04904f},  {3, -2.89778f, 1.12295f, 2.08371f},
      {4, -1.68499f, 3.33712f, 0.15634f},  {5, -2.95163f, 2.28093f, -0.29195f},
  };
  ASSERT_EQ(load(emdOf({cubeMesh()})), S_OK);
  // setAngleOrder is called before setRotationAngles in each case, and the rotation read back has
  // to reflect that order.
  for (const Case& c : cases) {
    model.setAngleOrder(c.order);
    model.setRotationAngles(30.0f, 60.0f, -45.0f);
    const D3DXVECTOR3 probe{1.0f, 2.0f, 3.0f};
    D3DXVECTOR3 out;
    // TransformNormal leaves out the translation row, so only the rotation's 3 × 3 part is
    // compared.
    D3DXVec3TransformNormal(&out, &probe, &model.rotation());
    EXPECT_NEAR(out.x, c.x, 1e-4f) << "order " << c.order;
    EXPECT_NEAR(out.y, c.y, 1e-4f) << "order " << c.order;
    EXPECT_NEAR(out.z, c.z, 1e-4f) << "order " << c.order;
  }
}

TEST_F(ModelTest, TexturesComeFromTheTextureFolderAndMissingOnesStayEmpty) {
  RecordingDirect3D d3d(&device);
  auto textures = std::make_unique<TextureManager>();
  textures->init(&d3d, &device, D3DFMT_X8R8G8B8, nullptr);
  std::vector<uint8_t> archiveBytes = archiveOf({{"Texture\\fern.tga", tinyTga()}});
  MemoryFile archive{archiveBytes.data(), uint32_t(archiveBytes.size())};
  // The three materials are a texture in the archive, a name missing from it, and an empty name.
  ASSERT_EQ(load(emdOf({triangleMesh("t", {0, 1, 2})}, {material("fern.tga"), material("gone.jpg"), material("")})), S_OK);
  model.loadModelTextures(archive, nullptr, *textures);
  const ModelMaterial& fern = model.materials()[0];
  ASSERT_GE(fern.texture1.index, 0);
  EXPECT_STREQ(textures->entry(fern.texture1.index).name, "fern.tga");
  EXPECT_STREQ(textures->entry(fern.texture1.index).group, "Texture\\");
  EXPECT_EQ(textures->entry(fern.texture1.index).present, 1);
  EXPECT_EQ(model.materials()[1].texture1.index, -1);
  EXPECT_EQ(model.materials()[2].texture1.index, -1);
  // Only the fern's texture gets an entry in the manager; the missing name and the empty one leave
  // index −1 and add nothing.
  EXPECT_EQ(textures->count(), 1);
  textures->releaseAll();
}

TEST_F(ModelTest, BuffersTheDeviceRefusesLeaveTheMeshUndrawnButLoaded) {
  // A refused vertex buffer still loads the mesh, with both buffer indices left at −1.
  device.vertexBufferRefusal = D3DERR_OUTOFVIDEOMEMORY;
  ASSERT_EQ(load(emdOf({cubeMesh()})), S_OK);
  EXPECT_EQ(model.meshes()[0].vertexBuffer, -1);
  EXPECT_EQ(model.meshes()[0].groups[0].indexBuffer, -1);
  device.vertexBufferRefusal = D3D_OK;
  // When only the index buffer is refused, the mesh keeps its vertex buffer and its group has no
  // index buffer.
  device.indexBufferRefusal = D3DERR_OUTOFVIDEOMEMORY;
  ASSERT_EQ(load(emdOf({cubeMesh()})), S_OK);
  EXPECT_GE(model.meshes()[0].vertexBuffer, 0);
  EXPECT_EQ(model.meshes()[0].groups[0].indexBuffer, -1);
}

}  // namespace
