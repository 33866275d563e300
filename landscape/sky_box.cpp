// sky_box.cpp — the sky box's fixed geometry, its file and textures, and the draw around the eye.
#include "landscape/sky_box.h"

#include <cstdlib>
#include <cstring>

#include "archive/archive_lookup.h"

namespace {

// The texture coordinates stop 0.0025 short of 0 and 1, so every face samples only from just
// inside its picture's edges.
constexpr float lo = 0.0025f;
constexpr float hi = 1.0f - 0.0025f;
constexpr D3DCOLOR white = 0xFFFFFFFF;

// One face: its normal, then six corners with their texture coordinates.
struct Corner {
  float x, y, z, u, v;
};
struct Face {
  D3DVECTOR normal;
  Corner corners[6];
};

// The faces are listed in the draw order, back, front, right, left, up, down. Face f owns vertices
// 6f … 6f + 5, which form two triangles.
constexpr Face faces[skyFaceCount] = {
    {{0, 0, -1},
     {{-1000, -750, 1000, hi, hi}, {-1000, 750, 1000, hi, lo}, {1000, 750, 1000, lo, lo},
      {1000, 750, 1000, lo, lo}, {1000, -750, 1000, lo, hi}, {-1000, -750, 1000, hi, hi}}},
    {{0, 0, 1},
     {{-1000, 750, -1000, lo, lo}, {-1000, -750, -1000, lo, hi}, {1000, 750, -1000, hi, lo},
      {1000, -750, -1000, hi, hi}, {1000, 750, -1000, hi, lo}, {-1000, -750, -1000, lo, hi}}},
    {{1, 0, 0},
     {{-1000, -750, -1000, hi, hi}, {-1000, 750, -1000, hi, lo}, {-1000, 750, 1000, lo, lo},
      {-1000, 750, 1000, lo, lo}, {-1000, -750, 1000, lo, hi}, {-1000, -750, -1000, hi, hi}}},
    {{-1, 0, 0},
     {{1000, 750, -1000, lo, lo}, {1000, -750, -1000, lo, hi}, {1000, 750, 1000, hi, lo},
      {1000, 750, 1000, hi, lo}, {1000, -750, -1000, lo, hi}, {1000, -750, 1000, hi, hi}}},
    {{0, -1, 0},
     {{-1000, 750, -1000, lo, lo}, {1000, 750, -1000, lo, hi}, {1000, 750, 1000, hi, hi},
      {1000, 750, 1000, hi, hi}, {-1000, 750, 1000, hi, lo}, {-1000, 750, -1000, lo, lo}}},
    // The bottom face carries the same normal as the top one.
    {{0, -1, 0},
     {{1000, -750, -1000, hi, hi}, {-1000, -750, -1000, lo, hi}, {1000, -750, 1000, hi, lo},
      {1000, -750, 1000, hi, lo}, {-1000, -750, -1000, lo, hi}, {-1000, -750, 1000, lo, lo}}},
};

// Expands the face table into the 36 vertices. Each corner takes its face's normal, a white colour
// and its own texture coordinates, and lands at index f * 6 + i.
struct Geometry {
  LitVertex vertices[skyVertexCount];
  Geometry() {
    for (int f = 0; f < skyFaceCount; ++f)
      for (int i = 0; i < 6; ++i) {
        const Corner& c = faces[f].corners[i];
        const D3DVECTOR& n = faces[f].normal;
        vertices[f * 6 + i] = {c.x, c.y, c.z, n.x, n.y, n.z, white, c.u, c.v};
      }
  }
};

}  // namespace

const LitVertex* SkyBox::geometry() {
  // This function-local static is built on the first call and kept for the program's life. Later
  // calls return the same array.
  static const Geometry box;
  return box.vertices;
}

bool SkyBox::buildGeometry(BufferPool& buffers) {
  buffers.createVertexBuffer(buffer_, litVertexFormat, skyVertexCount);
  void* data = buffers.lockVertices(buffer_);
  // A failed lock is the failure this code can see. Setting buffer_ to -1 makes draw return at
  // once.
  if (!data) {
    buffer_ = -1;
    return false;
  }
  // Copies the whole box: 36 × sizeof(LitVertex) bytes.
  std::memcpy(data, geometry(), sizeof(LitVertex) * skyVertexCount);
  buffers.unlockVertices(buffer_);
  return true;
}

bool SkyBox::read(const uint8_t* bytes, uint32_t size) {
  std::vector<SkyPaths> paths;
  loadError_ = parseSkyBoxFile(bytes, size, paths);
  // The sets are replaced even when parsing fails. The parser then leaves `paths` empty, so no
  // sets remain, and every face slot starts empty again.
  sets_.assign(paths.size(), SkySet{});
  // Both arrays are skyFaceCount × skyPathSize chars, so the six paths are copied with their zero
  // bytes.
  for (size_t i = 0; i < paths.size(); ++i) std::memcpy(sets_[i].path, paths[i].face, sizeof paths[i].face);
  return loadError_ == nullptr;
}

void SkyBox::loadTextures(MemoryFile& archive, const char* password, TextureManager& textures) {
  for (SkySet& set : sets_)
    for (int f = 0; f < skyFaceCount; ++f) {
      ArchiveEntry entry;
      // A path the archive lacks is skipped, so its face keeps an empty slot.
      if (!fetchEntry(&entry, set.path[f], archive, password)) continue;
      set.face[f] = textures.loadFromMemory(entry.data(), entry.size, set.path[f], "", false);
    }
}

void SkyBox::draw(const DrawContext& context, int32_t setIndex) const {
  if (setIndex < 0 || setIndex >= setCount() || buffer_ < 0) return;
  IDirect3DDevice8* device = context.device;
  const D3DMATRIX& view = context.frame.view;
  D3DMATRIX centred = view;
  // Zeroing the view's translation keeps the eye at the box's centre, while the rotation still
  // turns the sky with the camera.
  centred._41 = centred._42 = centred._43 = 0.0f;
  centred._44 = 1.0f;
  device->SetTransform(D3DTS_VIEW, &centred);
  context.buffers.useVertices(0, buffer_);
  const SkySet& set = sets_[size_t(setIndex)];
  for (int f = 0; f < skyFaceCount; ++f) {
    context.textures.bind(0, set.face[f]);
    // Each face starts at vertex 6f and draws two triangles. For example, face 2 (right) draws
    // vertices 12 … 17 with its own texture.
    device->DrawPrimitive(D3DPT_TRIANGLELIST, UINT(6 * f), 2);
  }
  // Puts the full view back so the draws that follow see the world from the camera's true
  // position.
  device->SetTransform(D3DTS_VIEW, &view);
}
