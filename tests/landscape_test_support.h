// landscape_test_support.h — small terrain (ELD) and sky box (ESB) files made in memory, a scene
// archive of pictures, shader texts, a recording device with its pool and texture table, and
// reading triangle lists back from recording vertex buffers.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "archive/memory_file.h"
#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "assets/vertex_formats.h"
#include "platform/little_endian.h"
#include "tests/recording_device.h"
#include "tools/rar_archive_writer.h"

namespace landscape_test {

using Bytes = std::vector<uint8_t>;

using ::put32;
using ::putFloat;
inline void putString(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

struct EldPoint {
  int32_t layer = 1;
  float x = 0, y = 0, z = 0;
};

// A terrain file: points start on the nominal grid at height 0 in layer 1 (layer 0 when there
// are no names); edit them through at(col, row).
struct Eld {
  std::vector<std::string> names{"grass.jpg"};
  float sizeX = 0, sizeZ = 0;
  int32_t countX = 0, countZ = 0;
  std::vector<EldPoint> points;

  Eld(int32_t cx, int32_t cz, float sx = 100.0f, float sz = 100.0f) : sizeX(sx), sizeZ(sz), countX(cx), countZ(cz) {
    for (int32_t row = 0; row < cz; ++row)
      for (int32_t col = 0; col < cx; ++col)
        points.push_back({1, -sx / 2 + float(col) * sx / float(cx - 1), 0.0f, sz / 2 - float(row) * sz / float(cz - 1)});
  }
  EldPoint& at(int col, int row) { return points[size_t(row) * size_t(countX) + size_t(col)]; }
  // Heights from a function of the stored x and z.
  Eld& heights(const std::function<float(float, float)>& y) {
    for (EldPoint& p : points) p.y = y(p.x, p.z);
    return *this;
  }
  Bytes bytes() const {
    Bytes b;
    put32(b, uint32_t(names.size()));
    for (const std::string& n : names) putString(b, n);
    putFloat(b, sizeX);
    putFloat(b, sizeZ);
    put32(b, uint32_t(countX));
    put32(b, uint32_t(countZ));
    for (const EldPoint& p : points) {
      put32(b, uint32_t(p.layer));
      putFloat(b, p.x);
      putFloat(b, p.y);
      putFloat(b, p.z);
    }
    return b;
  }
};

inline Bytes esb(const std::vector<std::vector<std::string>>& sets) {
  Bytes b;
  put32(b, uint32_t(sets.size()));
  for (const auto& set : sets)
    for (const std::string& path : set) putString(b, path);
  return b;
}

// An uncompressed 24-bit 4 × 4 TGA of one colour: a picture the picture loader reads by its
// content, whatever the name.
inline Bytes tinyTga(uint8_t r = 30, uint8_t g = 20, uint8_t b = 10) {
  Bytes t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0};
  for (int i = 0; i < 16; ++i) t.insert(t.end(), {b, g, r});
  return t;
}

// A stored archive of pictures; the MemoryFile points into `bytes` (moves keep that buffer).
struct PictureArchive {
  Bytes bytes;
  MemoryFile file;
  PictureArchive(PictureArchive&&) = default;
  PictureArchive(const PictureArchive&) = delete;
  // Each name holds the default tiny picture.
  explicit PictureArchive(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, Bytes>> entries;
    for (const std::string& n : names) entries.emplace_back(n, tinyTga());
    pack(entries);
  }
  // Each name holds the picture given with it.
  static PictureArchive of(const std::vector<std::pair<std::string, Bytes>>& entries) {
    PictureArchive archive;
    archive.pack(entries);
    return archive;
  }

 private:
  PictureArchive() = default;
  void pack(const std::vector<std::pair<std::string, Bytes>>& entries) {
    ArchiveWriterOptions options;
    options.stored = true;
    RarArchiveWriter writer(options);
    for (const auto& [name, picture] : entries) writer.addEntry(name, picture.data(), picture.size());
    bytes = writer.bytes();
    file = MemoryFile{bytes.data(), uint32_t(bytes.size()), 0};
  }
};

inline std::vector<LitVertex> verticesOf(IDirect3DVertexBuffer8* buffer) {
  if (!buffer) return {};
  const auto* b = static_cast<RecordingVertexBuffer*>(buffer);
  std::vector<LitVertex> v(b->bytes.size() / sizeof(LitVertex));
  std::memcpy(v.data(), b->bytes.data(), v.size() * sizeof(LitVertex));
  return v;
}

inline uint8_t alphaOf(const LitVertex& v) { return uint8_t(v.diffuse >> 24); }

// The text of a vertex shader of the source tree (media/shaders/`name`).
inline Bytes shaderText(const std::string& name) {
  std::ifstream in(std::string(TARNWICK_SOURCE_DIR) + "/media/shaders/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A recording device of type `Device` with a buffer pool and a texture table on it; what the
// device made is released at the end.
template <class Device>
struct PoolFixture : ::testing::Test {
  Device device;
  RecordingDirect3D d3d{&device};
  std::unique_ptr<BufferPool> buffers = std::make_unique<BufferPool>();
  std::unique_ptr<TextureManager> textures = std::make_unique<TextureManager>();

  void SetUp() override {
    buffers->init(&device, nullptr);
    textures->init(&d3d, &device, D3DFMT_X8R8G8B8, nullptr);
  }
  void TearDown() override {
    textures->releaseAll();
    for (int32_t i = 0; i < buffers->vertexBufferCount(); ++i)
      if (buffers->vertexRecord(i).buffer) buffers->vertexRecord(i).buffer->Release();
  }
};

}  // namespace landscape_test
