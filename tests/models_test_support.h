// models_test_support.h — small EMD, ESA and EMP fixtures made with the content writers, the
// device vertices of a loaded mesh read back from the recording device, and a stored archive.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "assets/buffer_pool.h"
#include "assets/model.h"
#include "media/generator/emd_writer.h"
#include "media/generator/emp_writer.h"
#include "media/generator/esa_writer.h"
#include "tests/archive_test_support.h"
#include "tests/recording_device.h"

namespace models_test {

using content::EmdCorners;
using content::EmdFile;
using content::EmdGroup;
using content::EmdMaterial;
using content::EmdMesh;
using content::EmdNormal;
using content::EmdVertex;
using content::EmdWeight;

inline EmdVertex vertexAt(float x, float y, float z, std::vector<std::array<float, 3>> normals = {{0, 1, 0}}) {
  EmdVertex v;
  v.position = {x, y, z};
  for (const auto& n : normals) v.normals.push_back(EmdNormal{n, {}});
  return v;
}

inline EmdMaterial material(const std::string& texture, int32_t wrapU = 1, int32_t wrapV = 1) {
  EmdMaterial m;
  m.texture1 = texture;
  m.wrapU = wrapU;
  m.wrapV = wrapV;
  return m;
}

// One triangle per group over three shared vertices (0, 0, 0), (1, 0, 0), (0, 1, 0), shifted by
// `offset`; each group uses the material given.
inline EmdMesh triangleMesh(const std::string& name, std::vector<int32_t> groupMaterials, float offset = 0.0f) {
  EmdMesh mesh;
  mesh.name = name;
  mesh.vertices = {vertexAt(offset, 0, 0), vertexAt(offset + 1, 0, 0), vertexAt(offset, 1, 0)};
  for (int32_t m : groupMaterials) {
    EmdGroup g;
    g.material = m;
    g.positions = {{0, 1, 2}};
    g.normals = {{0, 0, 0}};
    mesh.groups.push_back(g);
  }
  return mesh;
}

// A box lo … hi as 12 triangles whose 8 corners each carry the three face normals that meet
// there (x face first, then y, then z); every corner of a triangle uses its face's normal.
inline EmdMesh cubeMesh(std::array<float, 3> lo = {-1, -1, -1}, std::array<float, 3> hi = {1, 1, 1}) {
  EmdMesh mesh;
  mesh.name = "cube";
  for (int i = 0; i < 8; ++i) {
    const float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? 1.0f : -1.0f, sz = (i & 4) ? 1.0f : -1.0f;
    mesh.vertices.push_back(vertexAt((i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2],
                                     {{sx, 0, 0}, {0, sy, 0}, {0, 0, sz}}));
  }
  EmdGroup g;
  g.material = -1;
  // Each face: its axis, its side bit, the four corners in order round the face.
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const int bit = 1 << axis, a = 1 << ((axis + 1) % 3), b = 1 << ((axis + 2) % 3);
      const int base = side ? bit : 0;
      const int quad[4] = {base, base | a, base | a | b, base | b};
      g.positions.push_back({quad[0], quad[1], quad[2]});
      g.positions.push_back({quad[0], quad[2], quad[3]});
      g.normals.push_back({axis, axis, axis});
      g.normals.push_back({axis, axis, axis});
    }
  }
  mesh.groups.push_back(g);
  return mesh;
}

inline std::vector<uint8_t> emdOf(std::vector<EmdMesh> meshes, std::vector<EmdMaterial> materials = {},
                                  std::vector<content::EmdBone> bones = {}) {
  EmdFile f;
  f.meshes = std::move(meshes);
  f.materials = std::move(materials);
  f.bones = std::move(bones);
  return content::writeEmd(f);
}

// Position keys whose x equals their time (so a pose's x is the clock it was posed at) and
// identity rotations, at the given times.
inline content::EsaBone clockBone(const std::vector<int32_t>& times) {
  content::EsaBone b;
  for (int32_t t : times) {
    b.positions.push_back({t, float(t), 0.0f, 0.0f});
    b.rotations.push_back({t, 0.0f, 0.0f, 0.0f, 1.0f});
  }
  return b;
}

inline std::vector<int32_t> birdTimes() { return {0, 100, 200, 300, 400, 466}; }

inline std::vector<uint8_t> esaOf(int32_t cycle, int32_t interval, std::vector<content::EsaBone> bones) {
  content::EsaFile f;
  f.cycleLength = cycle;
  f.keyInterval = interval;
  f.bones = std::move(bones);
  return content::writeEsa(f);
}

// A rigid single-bone mesh whose one vertex follows bone 0 exactly (offset 0, weight 1).
inline EmdMesh followerMesh() {
  EmdMesh mesh = triangleMesh("follower", {-1});
  mesh.vertices[0].weights = {EmdWeight{0, 1.0f, {0, 0, 0}}};
  mesh.vertices[0].normals[0].weights = {EmdWeight{0, 1.0f, {0, 1, 0}}};
  return mesh;
}

// The device vertices of a vertex-buffer record.
inline std::vector<ModelDeviceVertex> deviceVertices(const BufferPool& pool, int32_t number) {
  const auto* b = static_cast<const RecordingVertexBuffer*>(pool.vertexRecord(number).buffer);
  std::vector<ModelDeviceVertex> v;
  if (!b) return v;
  v.resize(b->bytes.size() / sizeof(ModelDeviceVertex));
  std::memcpy(v.data(), b->bytes.data(), v.size() * sizeof(ModelDeviceVertex));
  return v;
}

inline std::vector<uint16_t> indices(const BufferPool& pool, int32_t number) {
  const auto* b = static_cast<const RecordingIndexBuffer*>(pool.indexRecord(number).buffer);
  std::vector<uint16_t> v;
  if (!b) return v;
  v.resize(b->bytes.size() / 2);
  std::memcpy(v.data(), b->bytes.data(), v.size() * 2);
  return v;
}


// The pool releases nothing by itself; tests release what the device made.
inline void releaseBuffers(const BufferPool& p) {
  for (int32_t i = 0; i < p.vertexBufferCount(); ++i)
    if (p.vertexRecord(i).buffer) p.vertexRecord(i).buffer->Release();
  for (int32_t i = 0; i < p.indexBufferCount(); ++i)
    if (p.indexRecord(i).buffer) p.indexRecord(i).buffer->Release();
}

// A stored (uncompressed) archive of the given entries.
inline std::vector<uint8_t> archiveOf(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
  archive_test::ArchiveBuilder builder;
  for (const auto& [name, data] : entries) {
    archive_test::EntrySpec e;
    e.name = name;
    e.data = data;
    builder.add(e);
  }
  return builder.bytes;
}

// An uncompressed 24-bit 4 × 4 TGA.
inline std::vector<uint8_t> tinyTga() {
  std::vector<uint8_t> t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0};
  for (int i = 0; i < 16; ++i) t.insert(t.end(), {10, 20, 30});
  return t;
}

}  // namespace models_test

namespace models_test {

// An uncompressed 24-bit 4 × 4 BMP.
inline std::vector<uint8_t> tinyBmp() {
  std::vector<uint8_t> b = {'B', 'M'};
  auto put = [&b](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  put(14 + 40 + 48, 4), put(0, 4), put(54, 4);
  put(40, 4), put(4, 4), put(4, 4), put(1, 2), put(24, 2), put(0, 4), put(48, 4), put(2835, 4), put(2835, 4),
      put(0, 4), put(0, 4);
  for (int i = 0; i < 16; ++i) b.insert(b.end(), {200, 100, 50});
  return b;
}

}  // namespace models_test
