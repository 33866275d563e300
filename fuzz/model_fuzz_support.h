// model_fuzz_support.h — what the model, animation and scene-map fuzz targets share: a recording
// device with a fresh buffer pool per input, the checks every loaded model must pass, and a view
// that sees the origin.
#pragma once

#include <cstdlib>
#include <memory>

#include "assets/buffer_pool.h"
#include "assets/model.h"
#include "math/matrices.h"
#include "assets/draw_context.h"
#include "math/frame_view.h"
#include "tests/recording_device.h"

namespace model_fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

// A device and pool for one input; the pool's buffers are released when it goes.
struct Bench {
  RecordingDevice device;
  std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
  FrameView view{};   // ten units back from the origin, 90° each way

  Bench() {
    pool->init(&device, nullptr);
    D3DXMATRIX projection{};
    projection._11 = projection._22 = 1.0f;
    projection._33 = 1.001f, projection._34 = 1.0f, projection._43 = -1.001f;
    D3DXMATRIX eye = identityMatrix();
    eye._43 = 10.0f;
    view = makeFrameView(eye, projection);
  }
  DrawContext context(TextureManager& textures) { return DrawContext{&device, textures, *pool, view}; }
  ~Bench() {
    for (int32_t i = 0; i < pool->vertexBufferCount(); ++i)
      if (pool->vertexRecord(i).buffer) pool->vertexRecord(i).buffer->Release();
    for (int32_t i = 0; i < pool->indexBufferCount(); ++i)
      if (pool->indexRecord(i).buffer) pool->indexRecord(i).buffer->Release();
  }
};

// Every index of every drawable group names a device vertex of its mesh, and no mesh passes the
// 16-bit limit.
inline void checkModel(const Model& model, const BufferPool& pool) {
  for (const Mesh& mesh : model.meshes()) {
    check(mesh.deviceVertexCount >= 0 && uint32_t(mesh.deviceVertexCount) <= maxMeshDeviceVertices);
    check(mesh.variants.size() == size_t(mesh.deviceVertexCount));
    if (mesh.vertexBuffer < 0) continue;
    for (const FaceGroup& g : mesh.groups) {
      if (g.indexBuffer < 0) continue;
      const auto* b = static_cast<const RecordingIndexBuffer*>(pool.indexRecord(g.indexBuffer).buffer);
      check(b && b->bytes.size() == size_t(g.faceCount) * 6);
      for (size_t i = 0; i + 1 < b->bytes.size(); i += 2)
        check(uint32_t(b->bytes[i] | b->bytes[i + 1] << 8) < uint32_t(mesh.deviceVertexCount));
    }
  }
}

}  // namespace model_fuzz
