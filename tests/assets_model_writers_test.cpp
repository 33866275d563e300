// assets_model_writers_test.cpp — the content writers of EMD, ESA and EMP byte for byte against
// layouts written out by hand, and what they write read back by the program's parsers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "assets/model.h"
#include "platform/little_endian.h"
#include "tests/models_test_support.h"

namespace {

using namespace models_test;

// The expected bytes spell out a whole one-mesh EMD with no materials and no bones, field by
// field; multi-byte values are little-endian, so the float 1.0f appears as 00 00 80 3F.
TEST(ModelWriters, EmdBytesAreLaidOutAsTheFormatSays) {
  EmdMesh mesh;
  mesh.name = "m";
  mesh.vertices = {vertexAt(1.0f, 2.0f, 3.0f)};
  EmdGroup g;
  // The single group has one face whose three position and three normal indices are all zero; its
  // material is left unset, which the layout writes as four 0xFF bytes.
  g.positions = {{0, 0, 0}};
  g.normals = {{0, 0, 0}};
  mesh.groups = {g};
  const std::vector<uint8_t> expected = {
      'e', 'm', 'd', 0, 0x00, 0x03, 0, 0, 0, 0,   // magic, version 0x0300, no materials, two ignored bytes
      0, 0, 0, 0,                                 // no bones
      1, 0, 0, 0,                                 // one mesh
      'm', 0, 1, 0, 0, 0,                         // its name, one vertex
      0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40,   // (1, 2, 3)
      0, 0, 0, 0,                                 // no weights
      1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0,   // one normal (0, 1, 0)
      0, 0, 0, 0,                                 // no coordinate sets
      1, 0, 0, 0,                                 // one group
      0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0,         // no material, one face
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,         // positions
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,         // normals
      0, 0, 0, 0};                                // no coordinate sets
  // Comparing whole vectors checks the length as well as each byte, so a missing, extra or
  // reordered field anywhere in the file fails here.
  EXPECT_EQ(emdOf({mesh}), expected);
}

TEST(ModelWriters, EsaAndEmpBytesAreLaidOutAsTheFormatSays) {
  content::EsaBone bone;
  // Both keys sit at time 7, so the key time appears as 07 00 00 00 ahead of each value in the
  // expected bytes.
  bone.positions = {{7, 1.0f, 0.0f, 0.0f}};
  bone.rotations = {{7, 0.0f, 0.0f, 0.0f, 1.0f}};
  // The cycle of 466 is 0x01D2, written low byte first as D2 01; the interval of 100 is 0x64 and
  // fits in its first byte.
  const std::vector<uint8_t> esa = {
      'e', 's', 'a', 0, 0x00, 0x03, 0xD2, 0x01, 0, 0, 100, 0, 0, 0,   // magic, version, cycle 466, interval 100
      1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0,   // one position key at 7: (1, 0, 0)
      1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F};   // (0, 0, 0, 1)
  EXPECT_EQ(esaOf(466, 100, {bone}), esa);

  content::EmpFile f;
  f.models = {{"a.EMD", "none", 150}};
  content::EmpPlacement p;
  // Every four-byte field a value of its own: field k holds 1000 + k (as int32 or float).
  float* floats[] = {&p.position[0], &p.position[1], &p.position[2], &p.height};
  // With every field holding a different value, a field written at the wrong offset or with the
  // wrong type shows up as a mismatch at that offset.
  for (int k = 0; k < 4; ++k) *floats[k] = float(1000 + k);
  for (int k = 0; k < 16; ++k) p.rotation[size_t(k)] = float(1004 + k);
  p.fogStart = 1020, p.fogEnd = 1021, p.maxDistance = 1022, p.animationPhase = 1023, p.spare = 1024;
  p.keepHeight = 1025, p.animationSpeed = 1026, p.pivot = {1027, 1028, 1029};
  p.trackIndex = 1030, p.spareInt = 1031, p.mayBeWatched = 1032, p.startSegment = 1033, p.modelIndex = 1034;
  f.placements = {p};
  const std::vector<uint8_t> emp = content::writeEmp(f);
  // The head holds the model count, the zero-terminated model and animation names, the third
  // listing value (150) and then the placement count, all ahead of the single placement record.
  const std::vector<uint8_t> head = {1, 0, 0, 0, 'a', '.', 'E', 'M', 'D', 0, 'n', 'o', 'n', 'e', 0, 150, 0, 0, 0,
                                     1, 0, 0, 0};
  // Each placement record is 35 four-byte fields, 140 bytes in all.
  ASSERT_EQ(emp.size(), head.size() + 140);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), emp.begin()));
  const uint8_t* record = emp.data() + head.size();
  // Byte offsets of the int32 fields, divided by four to give field numbers 25 and 30 to 34:
  // keepHeight, trackIndex, spareInt, mayBeWatched, startSegment and modelIndex in the order they
  // were filled above.
  const int integers[] = {0x64 / 4, 0x78 / 4, 0x7C / 4, 0x80 / 4, 0x84 / 4, 0x88 / 4};
  for (int k = 0; k < 35; ++k) {
    const uint32_t bits = le32(record + 4 * k);
    const bool integer = std::find(std::begin(integers), std::end(integers), k) != std::end(integers);
    float asFloat;
    std::memcpy(&asFloat, &bits, 4);
    // Both readings are widened to double so that int and float fields compare against the same
    // 1000 + k; the message names the byte offset of a failing field.
    EXPECT_EQ(integer ? double(int32_t(bits)) : double(asFloat), 1000.0 + k) << "offset 0x" << std::hex << 4 * k;
  }
}

// A round trip: an EMD and an ESA written by the content writers must load through Model and come
// back with the values that went in.
TEST(ModelWriters, WhatTheWritersWriteTheParsersReadBack) {
  RecordingDevice device;
  auto pool = std::make_unique<BufferPool>();
  pool->init(&device, nullptr);
  EmdFile f;
  EmdMaterial m = material("leaf.tga", 0, 1);
  m.ambient[0] = 0.25f, m.diffuse[1] = 0.5f, m.specular[2] = 0.75f, m.texture2 = "detail.jpg";
  f.materials = {m};
  // The second bone's 80-character name is longer than the model's name field, and its parent is
  // the first bone.
  f.bones = {{"root", -1}, {std::string(80, 'b'), 0}};   // a long name is cut to 63 characters
  EmdMesh mesh = triangleMesh("leaf", {0});
  // Vertex 1 gets two weights and one normal with two weights of its own; the parser lays these
  // out in the mesh's shared weight and normal arrays and points the vertex at its first entry.
  mesh.vertices[1].weights = {EmdWeight{1, 0.5f, {1, 2, 3}}, EmdWeight{0, 0.5f, {4, 5, 6}}};
  mesh.vertices[1].normals = {EmdNormal{{0, 0, 1}, {EmdWeight{1, 0.5f, {0, 1, 0}}, EmdWeight{0, 0.5f, {1, 0, 0}}}}};
  f.meshes = {mesh};
  const std::vector<uint8_t> emd = content::writeEmd(f);
  Model model;
  ASSERT_EQ(model.loadModel(*pool, emd.data(), uint32_t(emd.size())), S_OK) << model.loadError();
  const ModelMaterial& read = model.materials()[0];
  EXPECT_EQ(std::make_tuple(read.material.Ambient.r, read.material.Diffuse.g, read.material.Specular.b),
            std::make_tuple(0.25f, 0.5f, 0.75f));
  EXPECT_EQ(std::make_tuple(read.wrapU, read.wrapV), std::make_tuple(0, 1));
  EXPECT_STREQ(read.textureName2, "detail.jpg");
  // The first texture is not loaded by loadModel here, so its index reads -1.
  EXPECT_EQ(read.texture1.index, -1);
  EXPECT_EQ(std::strlen(model.bones()[1].name), 63u);
  EXPECT_EQ(model.bones()[1].parent, 0);
  const Mesh& leaf = model.meshes()[0];
  EXPECT_STREQ(leaf.name, "leaf");
  ASSERT_EQ(leaf.vertices[1].weightCount, 2);
  const VertexWeight& w = leaf.weights[size_t(leaf.vertices[1].firstWeight)];
  EXPECT_EQ(std::make_tuple(w.bone, w.weight, w.offset.x, w.offset.z), std::make_tuple(1, 0.5f, 1.0f, 3.0f));
  const VertexNormal& n = leaf.normals[size_t(leaf.vertices[1].firstNormal)];
  EXPECT_EQ(std::make_tuple(n.bone, n.boneNormal.y, n.normal.z), std::make_tuple(1, 1.0f, 1.0f));

  // clockBone gives keys at 0, 100 and 150; the later check on bone 0 shows the x position of key
  // 2 reads back as 150.
  content::EsaBone root = clockBone({0, 100, 150}), tip = clockBone({0, 100, 150});
  // Only the tip's second rotation key is changed, so a value read from bone 1 cannot have come
  // from the root.
  tip.rotations[1] = {100, 0.5f, 0.5f, 0.5f, 0.5f};
  const std::vector<uint8_t> esa = esaOf(150, 100, {root, tip});
  ASSERT_EQ(model.loadAnimation(esa.data(), uint32_t(esa.size())), S_OK) << model.loadError();
  EXPECT_EQ(model.cycleLength(), 150);
  EXPECT_EQ(model.keyInterval(), 100);
  const RotationKey& k = model.bones()[1].rotationKeys[1];
  EXPECT_EQ(std::make_tuple(k.time, k.rotation.x, k.rotation.w), std::make_tuple(100, 0.5f, 0.5f));
  EXPECT_EQ(model.bones()[0].positionKeys[2].position.x, 150.0f);
  // The pool's buffers are released while the recording device is still alive.
  releaseBuffers(*pool);
}

}  // namespace
