// terrain.cpp — ground loading into per-layer vertex buffers, its textures and its two-pass draw.
#include "landscape/terrain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/archive_lookup.h"
#include "assets/vertex_formats.h"
#include "landscape/terrain_lists.h"

namespace {

// A write-only managed buffer holding exactly `vertices`; null when the device refuses it or
// its lock.
IDirect3DVertexBuffer8* makeListBuffer(IDirect3DDevice8* device, const std::vector<LitVertex>& vertices) {
  // The byte size comes straight from the list, so the buffer holds exactly vertices.size()
  // vertices at the LitVertex stride.
  const UINT bytes = UINT(vertices.size() * sizeof(LitVertex));
  IDirect3DVertexBuffer8* buffer = nullptr;
  if (device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, litVertexFormat, D3DPOOL_MANAGED, &buffer) < 0 ||
      !buffer)
    return nullptr;
  BYTE* data = nullptr;
  // In Direct3D 8, a lock with offset and size 0 covers the whole buffer. On failure the buffer is
  // released so it does not leak.
  if (buffer->Lock(0, 0, &data, 0) < 0 || !data) {
    buffer->Release();
    return nullptr;
  }
  std::memcpy(data, vertices.data(), bytes);
  buffer->Unlock();
  return buffer;
}

}  // namespace

Terrain::~Terrain() { clear(); }

void Terrain::clear() {
  // Goes through all the slots, not only the first layerCount_, so buffers left in any slot are
  // released before the slot is reset.
  for (TerrainLayer& layer : layers_) {
    if (layer.opaqueBuffer) layer.opaqueBuffer->Release();
    if (layer.blendBuffer) layer.blendBuffer->Release();
    layer = TerrainLayer{};
  }
  layerCount_ = 0;
  grid_ = TerrainGrid{};
}

bool Terrain::load(IDirect3DDevice8* device, const uint8_t* bytes, uint32_t size) {
  // Clearing first drops the previous load's buffers, so a failure at any step below leaves the
  // terrain empty.
  clear();
  if (!device) {
    loadError_ = "there is no device";
    return false;
  }
  // The parsed file and the lists are put on the heap; the names table alone is 50 × 128 bytes.
  auto file = std::make_unique<TerrainFile>();
  loadError_ = parseTerrainFile(bytes, size, *file);
  if (loadError_) return false;

  auto lists = std::make_unique<TerrainLists>();
  buildTerrainLists(file->grid, file->layerCount, *lists);
  for (int32_t i = 0; i < file->layerCount; ++i) {
    TerrainLayer& layer = layers_[i];
    std::memcpy(layer.name, file->names[i], terrainNameSize);
    // Each list holds three vertices per triangle, so the triangle count is the size divided by 3.
    layer.opaqueCount = int32_t(lists->opaque[i].size() / 3);
    layer.blendCount = int32_t(lists->blend[i].size() / 3);
    if (layer.opaqueCount > 0) layer.opaqueBuffer = makeListBuffer(device, lists->opaque[i]);
    if (layer.blendCount > 0) layer.blendBuffer = makeListBuffer(device, lists->blend[i]);
    // One refused buffer undoes the whole load, including the buffers already made for earlier
    // layers.
    if ((layer.opaqueCount > 0 && !layer.opaqueBuffer) || (layer.blendCount > 0 && !layer.blendBuffer)) {
      clear();
      loadError_ = "the device refused a vertex buffer of the ground";
      return false;
    }
  }
  // The layer count is set only after every buffer exists, so loaded() stays false after any
  // failure.
  layerCount_ = file->layerCount;
  grid_ = std::move(file->grid);
  return true;
}

void Terrain::loadTextures(MemoryFile& archive, const char* password, TextureManager& textures) {
  for (int32_t i = 0; i < layerCount_; ++i) {
    TerrainLayer& layer = layers_[i];
    if (layer.name[0] == '\0') continue;
    // The buffer takes the folder literal (with its zero byte) plus a full name. A name shorter
    // than 128 chars always fits.
    char path[sizeof("Texture/Terra/") + terrainNameSize];
    std::snprintf(path, sizeof path, "%s%s", terrainTextureGroup, layer.name);
    ArchiveEntry entry;
    if (!fetchEntry(&entry, path, archive, password)) continue;
    layer.texture = textures.loadFromMemory(entry.data(), entry.size, layer.name, terrainTextureGroup, false);
  }
}

void Terrain::draw(const DrawContext& context) const {
  IDirect3DDevice8* device = context.device;
  TextureManager& textures = context.textures;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetVertexShader(litVertexFormat);
  // The first pass lays the opaque lists with blending off, and the depth test and depth writes
  // on.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

  for (int32_t i = 0; i < layerCount_; ++i) {
    const TerrainLayer& layer = layers_[i];
    if (layer.opaqueCount <= 0) continue;
    device->SetStreamSource(0, layer.opaqueBuffer, litVertexStride);
    // A file naming no texture draws its black ground untextured.
    if (layerCount_ == 1)
      device->SetTexture(0, nullptr);
    else
      textures.bind(0, layer.texture);
    // The count passed to DrawPrimitive is in triangles, which is why the layer counts were
    // divided by 3 at load.
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(layer.opaqueCount));
  }

  // The second pass draws each layer's blend list over the opaque ground. With the caller's
  // factors, the texture is weighted by each vertex's alpha.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  for (int32_t i = 0; i < layerCount_; ++i) {
    const TerrainLayer& layer = layers_[i];
    if (layer.blendCount <= 0) continue;
    device->SetStreamSource(0, layer.blendBuffer, litVertexStride);
    textures.bind(0, layer.texture);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(layer.blendCount));
  }
}
