// sky_box.h — six pictures on the inside of a box that travels with the eye but keeps its
// orientation in the world, so the sky seems infinitely far away.
//
// The geometry is fixed: 36 vertices, two triangles per face in the order back (z = 1000),
// front (z = −1000), right (x = −1000), left (x = 1000), up (y = 750), down (y = −750), the box
// 2000 wide and deep and 1500 high around the eye. The face pictures come from "Data/SkyBox.esb".
// An empty sky box (no file, a refused file, no buffer) draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/memory_file.h"
#include "assets/buffer_pool.h"
#include "assets/draw_context.h"
#include "assets/texture_manager.h"
#include "assets/vertex_formats.h"
#include "landscape/sky_box_file.h"
#include "platform/d3d8/d3d8.h"

constexpr int skyVertexCount = 36;

struct SkySet {
  char path[skyFaceCount][skyPathSize] = {};   // archive path of each face picture
  TextureSlot face[skyFaceCount];              // empty until loadTextures finds the picture
};

class SkyBox {
 public:
  // The 36 vertices, faces in order, every vertex white, texture coordinates inset by 0.0025.
  static const LitVertex* geometry();

  // Makes the box's vertex buffer in `buffers` and fills it. False, leaving no buffer, when the
  // pool cannot make or lock it. Called first, before read.
  bool buildGeometry(BufferPool& buffers);

  // Parses an ESB image (the caller keeps and frees the bytes) and keeps its paths. False, with
  // no sets, for a file that does not fit; loadError() then says why.
  bool read(const uint8_t* bytes, uint32_t size);

  // For every set and face in order, fetches the path from the archive and makes its texture
  // (name = the path, group empty). A path missing from the archive leaves that slot empty.
  void loadTextures(MemoryFile& archive, const char* password, TextureManager& textures);

  // Draws set `setIndex` around the eye: the frame's view with its translation cleared is set
  // for the draw and the frame's view set again afterwards. Nothing for an index naming no set
  // or without a buffer. The caller has turned the depth test, blending and fog off. No
  // allocation.
  void draw(const DrawContext& context, int32_t setIndex) const;

  int32_t buffer() const { return buffer_; }
  int32_t setCount() const { return int32_t(sets_.size()); }
  const SkySet& set(int32_t index) const { return sets_[size_t(index)]; }
  const char* loadError() const { return loadError_; }

 private:
  int32_t buffer_ = -1;           // record number in the buffer pool
  std::vector<SkySet> sets_;
  const char* loadError_ = nullptr;
};
