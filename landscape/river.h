// river.h — flowing water laid over the landscape: each course from "Data/Road.erd" sampled into
// a ribbon of vertex pairs and drawn as a triangle strip through the river vertex shader, which
// lifts the surface by two travelling waves and slides the texture downstream. A course can be
// far longer than what the view holds, so the strip is drawn only where its segments are in view.
//
// Load parses the file and makes the textures; the strips are built by the first two updates
// after a load (the same result both times) into managed buffers of the pool, which survive a
// device reset. Draw blends every strip in file order, later paths over earlier ones. A river
// without a file, without a shader or without whole segments draws nothing.
//
// Strip vertices are LitVertex records: the pair at each sample lies across the course, the
// first vertex on the left seen downstream with tv = 1, the second with tv = 0; tu is the
// distance along the course over the texture length.
#pragma once

#include <cstdint>

#include "archive/memory_file.h"
#include "assets/buffer_pool.h"
#include "assets/draw_context.h"
#include "assets/texture_manager.h"
#include "landscape/river_file.h"
#include "math/frustum.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8_math.h"

constexpr int32_t riverStepsPerSegment = 55;
constexpr int32_t riverSegmentCapacity = (riverPointCapacity - 1) / 3;
// How far the shader's two waves may move a vertex up or down (amplitudes 0.25 each, the cosine
// series stays within ±1.3 on −π … π), with room to spare: the culling boxes grow by this.
constexpr float riverWaveReach = 1.0f;

// The box around one segment's part of a strip (its pairs and the next segment's first pair).
struct RiverSegmentBounds {
  D3DXVECTOR3 low{}, high{};
};

struct RiverPath {
  uint8_t closed = 0;
  uint16_t pointCount = 0;
  RiverPoint points[riverPointCapacity];
  float textureLength = 0;
  int32_t segmentCount = 0;   // (pointCount − 1) / 3
  int32_t pairCount = 0;      // vertex pairs in the strip
  int32_t strip = -1;         // record number in the buffer pool, −1 until built
  RiverSegmentBounds segmentBounds[riverSegmentCapacity];   // set with the strip
  TextureSlot texture;        // empty when the picture is missing
  char textureName[riverNameSize] = {};
  uint16_t spare = 0;         // kept for save
  int32_t closedField = 0;    // as read, kept for save
};

// The river shader's constants c20 … c23: the cosine series (1, −1/2, 0.041, −0.001388, used as
// written), the wrap into −π … π, the two waves' frequencies (c22.x downstream, c22.z upstream)
// and amplitudes (c23.x, c23.y).
extern const float riverShaderConstants[4][4];

class River {
 public:
  River() = default;
  virtual ~River() = default;
  River(const River&) = delete;
  River& operator=(const River&) = delete;

  // Slot 0. Writes the paths to `fileName` in the file's layout. False when the file cannot be
  // written. Not used while the saver runs.
  virtual bool save(const char* fileName) const;

  // Slot 1. Parses an ERD image (the caller keeps and frees the bytes; `name` is not used), then
  // fetches each path's texture "Texture\" + name from `archive` and makes it (name = the texture
  // name, group "Texture\"). Returns false, leaving no paths, for a refused file; loadError()
  // then says why. Sets the strips to be built by the next two updates.
  virtual bool load(IDirect3DDevice8* device, const char* name, const uint8_t* bytes, uint32_t size,
                    MemoryFile& archive, const char* password, TextureManager& textures);

  // Slot 2. Forgets the paths and makes the river shader from riverShaderEntry in `archive`;
  // without it (missing text, assembly refused) shader() stays 0 and nothing is drawn.
  virtual void createShader(IDirect3DDevice8* device, MemoryFile& archive, const char* password);

  // Slot 3. Once per frame: the first two calls after a load build every path's strip in
  // `buffers`; later calls do nothing.
  virtual void update(BufferPool& buffers);

  // Slot 4. Once per frame, after the scene map: sets the water's states and the constants
  // c20 … c23, draws every built strip through the shader, and leaves lighting on, z writes on,
  // alpha test and blending off, destination factor one and format 0x152 selected. Expects the
  // frame pass's state: depth test on, source factor source alpha, stage 0 colour = texture ×
  // diffuse, alpha comparison greater-or-equal, and the shader constants c0 = (0, 0.5, 1, 2),
  // c1 = (slide phase, downstream wave phase, upstream wave phase, 0) — each the shader clock in
  // seconds modulo that term's period (1, 2π/5 and π) — and c4 … c7 = transpose(view ×
  // projection). Only the runs of segments whose boxes lie in the frame's frustum are drawn, each
  // run as a part of its strip; no allocation.
  virtual void draw(const DrawContext& context) const;

  // Slots 5 to 7, editing. dragPoint moves control point `point` of path `path` (ignored for
  // indices naming none) and has the strips rebuilt; the other two do nothing.
  virtual void dragPoint(int32_t path, int32_t point, float x, float y, float z);
  virtual void beginEdit() {}
  virtual void endEdit() {}

  // Builds one path's strip now (what update does for every path).
  void rebuild(RiverPath& path, BufferPool& buffers) const;

  int32_t pathCount() const { return pathCount_; }
  const RiverPath& path(int32_t index) const { return paths_[index]; }
  int32_t rebuildCounter() const { return rebuildCounter_; }
  DWORD shader() const { return shader_; }
  const char* loadError() const { return loadError_; }

 private:
  // Whether a built segment's box (waves included) lies in the frustum `planes`.
  static bool segmentInView(const RiverPath& path, int32_t segment, const FrustumPlane planes[frustumPlaneCount]);

  int32_t rebuildCounter_ = 0;
  int32_t pathCount_ = 0;
  RiverPath paths_[riverPathCapacity];
  DWORD shader_ = 0;
  const char* loadError_ = nullptr;
};
