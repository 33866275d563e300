// terrain.h — the ground: a grid of height points from "Data/Land.eld", drawn as static
// triangle lists, two per ground texture (layer), and asked for heights by what stands on it.
//
// Load parses the file and builds, once, an opaque and a blend list per layer into write-only
// managed vertex buffers (they survive a device reset). Draw lays the opaque lists, then adds
// the blend lists over their black base, so the textures fade into each other across every
// mixed triangle. The grid stays in memory for the height query and the shadow map. An
// unloaded terrain has no layers and draws nothing; nothing is rebuilt after Load.
#pragma once

#include <cstdint>

#include "archive/memory_file.h"
#include "assets/draw_context.h"
#include "assets/texture_manager.h"
#include "landscape/terrain_file.h"
#include "landscape/terrain_grid.h"
#include "platform/d3d8/d3d8.h"

// Folder and texture-manager group of the ground textures in the scene archive.
constexpr const char* terrainTextureGroup = "Texture/Terra/";

struct TerrainLayer {
  char name[terrainNameSize] = {};
  TextureSlot texture;                          // empty until loadTextures finds the picture
  int32_t opaqueCount = 0;                      // triangles
  IDirect3DVertexBuffer8* opaqueBuffer = nullptr;
  int32_t blendCount = 0;
  IDirect3DVertexBuffer8* blendBuffer = nullptr;
};

class Terrain {
 public:
  Terrain() = default;
  ~Terrain();
  Terrain(const Terrain&) = delete;
  Terrain& operator=(const Terrain&) = delete;

  // Parses an ELD image (the caller keeps and frees the bytes) and builds the layer lists with
  // `device`: each non-empty list gets a buffer of exactly its size. Returns false, leaving the
  // terrain empty, when the file is refused or a buffer cannot be made or filled; loadError()
  // then says why. Called once.
  bool load(IDirect3DDevice8* device, const uint8_t* bytes, uint32_t size);

  // For each layer in order, fetches terrainTextureGroup + name from the archive and makes its
  // texture (name = the layer name, group = terrainTextureGroup). A picture missing from the
  // archive leaves that layer's slot empty; nothing is reported here. Called once, after load.
  void loadTextures(MemoryFile& archive, const char* password, TextureManager& textures);

  // Both passes, every frame: z test and writes on, opaque lists with blending off, then the
  // blend lists with blending on. The caller has set the blend factors (source alpha, one),
  // lighting, stage 0 (colour texture × diffuse, alpha = diffuse) and the identity world.
  // Leaves z writes on, blending on. No allocation.
  void draw(const DrawContext& context) const;

  // Ground height under a world position (see TerrainGrid::heightAt); 0 before a load.
  float heightAt(float x, float z) const { return grid_.heightAt(x, z); }

  bool loaded() const { return layerCount_ > 0; }
  int32_t layerCount() const { return layerCount_; }
  const TerrainLayer& layer(int32_t index) const { return layers_[index]; }
  // Grid sizes, points, normals and triangle builders, read by the shadow map.
  const TerrainGrid& grid() const { return grid_; }
  int32_t countX() const { return grid_.countX; }
  int32_t countZ() const { return grid_.countZ; }
  float sizeX() const { return grid_.sizeX; }
  float sizeZ() const { return grid_.sizeZ; }
  float cellX() const { return grid_.cellX; }
  float cellZ() const { return grid_.cellZ; }
  // Why the last load failed; null after a successful one.
  const char* loadError() const { return loadError_; }

 private:
  void clear();

  int32_t layerCount_ = 0;
  TerrainLayer layers_[terrainLayerCapacity];
  TerrainGrid grid_;
  const char* loadError_ = nullptr;
};
