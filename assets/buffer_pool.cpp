// buffer_pool.cpp — vertex and index buffers by record number, and the screen-space quad.
#include "assets/buffer_pool.h"

#include <cstring>
#include <limits>

namespace {

// Empty records that vertexRecord and indexRecord return for a number naming no record; their null
// buffer and zero byteCount make size checks such as fillScreenQuad's fail.
const VertexBufferRecord kNoVertexRecord{};
const IndexBufferRecord kNoIndexRecord{};

// count × size in bytes, or 0 when it does not fit a 32-bit length.
uint32_t byteLength(uint32_t count, uint32_t size) {
  // The product is taken in 64 bits so it cannot wrap: 200,000,000 vertices of 32 bytes is 6.4e9,
  // above 4,294,967,295, so 0 is returned instead of a small wrapped length.
  const uint64_t bytes = uint64_t(count) * size;
  return bytes > std::numeric_limits<uint32_t>::max() ? 0 : uint32_t(bytes);
}

}  // namespace

// Both tables are sized to bufferTableSize at once, so pointers and references to records never
// move as records are taken; vertexCount_ and indexCount_ mark how many are in use.
BufferPool::BufferPool() : vertices_(bufferTableSize), indices_(bufferTableSize) {}

void BufferPool::init(IDirect3DDevice8* device, HWND window) {
  if (!device) return;
  device_ = device;
  window_ = window;
  D3DVIEWPORT8 viewport{};
  // If GetViewport fails, viewport_ keeps its previous value (all zero before the first init), and
  // screen quads are then placed from that.
  if (SUCCEEDED(device_->GetViewport(&viewport))) viewport_ = viewport;
}

// Valid numbers are 0 to count − 1; a null result for −1 or an unused number is how
// createVertexBuffer tells appending from remaking.
VertexBufferRecord* BufferPool::vertexAt(int32_t number) {
  return number >= 0 && number < vertexCount_ ? &vertices_[size_t(number)] : nullptr;
}

IndexBufferRecord* BufferPool::indexAt(int32_t number) {
  return number >= 0 && number < indexCount_ ? &indices_[size_t(number)] : nullptr;
}

const VertexBufferRecord& BufferPool::vertexRecord(int32_t number) const {
  return number >= 0 && number < vertexCount_ ? vertices_[size_t(number)] : kNoVertexRecord;
}

const IndexBufferRecord& BufferPool::indexRecord(int32_t number) const {
  return number >= 0 && number < indexCount_ ? indices_[size_t(number)] : kNoIndexRecord;
}

void BufferPool::createVertexBuffer(int32_t& number, DWORD fvf, uint32_t vertexCount) {
  if (!device_) return;
  VertexBufferRecord* record = vertexAt(number);
  if (!record) {
    // With every record taken, −1 is written back so the caller's later lock, fill and use calls
    // on it do nothing.
    if (vertexCount_ >= bufferTableSize) {
      number = -1;
      return;
    }
    number = vertexCount_++;
    record = &vertices_[size_t(number)];
  } else if (record->buffer) {
    // The old buffer is released before the record's fields are cleared, so remaking a record does
    // not leave its previous buffer held.
    record->buffer->Release();
  }
  record->buffer = nullptr;
  record->present = 0;
  record->byteCount = 0;
  record->fvf = fvf;
  // The stride changes only for a format vertexStride knows; a freshly taken record keeps stride
  // 0, so its length below becomes 0.
  if (const uint32_t stride = vertexStride(fvf)) record->stride = stride;

  // A length that does not fit 32 bits is asked as 0, which the device refuses.
  const uint32_t length = byteLength(vertexCount, record->stride);
  IDirect3DVertexBuffer8* buffer = nullptr;
  // On failure the record keeps present 0 and a null buffer but its number stays taken and written
  // back.
  if (SUCCEEDED(device_->CreateVertexBuffer(length, 0, fvf, D3DPOOL_MANAGED, &buffer)) && buffer) {
    record->buffer = buffer;
    record->present = 1;
    record->byteCount = length;
  }
}

int32_t BufferPool::createIndexBuffer(uint32_t indexCount) {
  // Index records are only ever appended; a record whose buffer could not be made still uses up
  // its number.
  if (!device_ || indexCount_ >= bufferTableSize) return -1;
  const int32_t number = indexCount_++;
  IndexBufferRecord& record = indices_[size_t(number)];
  record = IndexBufferRecord{};
  // Two bytes per 16-bit index, matching D3DFMT_INDEX16.
  const uint32_t length = byteLength(indexCount, 2);
  IDirect3DIndexBuffer8* buffer = nullptr;
  if (SUCCEEDED(device_->CreateIndexBuffer(length, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &buffer)) && buffer) {
    record.buffer = buffer;
    record.present = 1;
    record.byteCount = length;
  }
  return number;
}

void* BufferPool::lockVertices(int32_t number) {
  VertexBufferRecord* record = vertexAt(number);
  if (!record || !record->present || !record->buffer) return nullptr;
  BYTE* data = nullptr;
  // An offset and size of 0 lock the whole buffer in Direct3D 8.
  return SUCCEEDED(record->buffer->Lock(0, 0, &data, 0)) ? data : nullptr;
}

void BufferPool::unlockVertices(int32_t number) {
  VertexBufferRecord* record = vertexAt(number);
  if (record && record->present && record->buffer) record->buffer->Unlock();
}

void BufferPool::fillVertices(int32_t number, const void* bytes, uint32_t byteCount) {
  if (!bytes) return;
  void* data = lockVertices(number);
  if (!data) return;
  const uint32_t size = vertexRecord(number).byteCount;
  // Copies the smaller of the two sizes: 1000 bytes offered to a 960-byte buffer copies 960.
  std::memcpy(data, bytes, byteCount < size ? byteCount : size);
  unlockVertices(number);
}

void* BufferPool::lockIndices(int32_t number) {
  IndexBufferRecord* record = indexAt(number);
  if (!record || !record->present || !record->buffer) return nullptr;
  BYTE* data = nullptr;
  return SUCCEEDED(record->buffer->Lock(0, 0, &data, 0)) ? data : nullptr;
}

void BufferPool::unlockIndices(int32_t number) {
  IndexBufferRecord* record = indexAt(number);
  if (record && record->present && record->buffer) record->buffer->Unlock();
}

void BufferPool::useVertices(UINT stream, int32_t number) {
  VertexBufferRecord* record = vertexAt(number);
  if (!record || !device_) return;
  // In Direct3D 8 an FVF code given as the vertex shader selects fixed-function processing of that
  // format; a record without a buffer sets a null stream.
  device_->SetVertexShader(record->fvf);
  device_->SetStreamSource(stream, record->buffer, record->stride);
}

void BufferPool::useIndices(int32_t number) {
  IndexBufferRecord* record = indexAt(number);
  if (!record || !device_) return;
  device_->SetIndices(record->buffer, 0);
}

void BufferPool::fillScreenQuad(int32_t number, float x, float y, float w, float h, D3DCOLOR colour,
                                float uLeft, float vTop, float uRight, float vBottom) {
  const VertexBufferRecord& record = vertexRecord(number);
  // Only a screen-vertex buffer of at least four vertices takes the quad.
  if (record.fvf != screenVertexFormat || record.byteCount < 4 * sizeof(ScreenVertex)) return;
  auto* v = static_cast<ScreenVertex*>(lockVertices(number));
  if (!v) return;
  // Positions come from viewport_ as read at init, not from the device's current viewport.
  writeScreenQuad(v, viewport_, x, y, w, h, colour, uLeft, vTop, uRight, vBottom);
  unlockVertices(number);
}

void writeScreenQuad(ScreenVertex* v, const D3DVIEWPORT8& viewport, float x, float y, float w, float h,
                     D3DCOLOR colour, float uLeft, float vTop, float uRight, float vBottom) {
  // Fractions scale by the viewport's size and shift by its origin: X 0, Width 800, x 0.25, w 0.5
  // gives left 200 and right 600.
  const float left = float(viewport.X) + float(viewport.Width) * x;
  const float right = float(viewport.X) + float(viewport.Width) * (x + w);
  const float top = float(viewport.Y) + float(viewport.Height) * y;
  const float bottom = float(viewport.Y) + float(viewport.Height) * (y + h);
  // As a triangle strip these corners give (bottom-left, top-left, bottom-right) and (top-left,
  // bottom-right, top-right), covering the rectangle.
  const struct {
    float x, y, u, v;
  } corners[4] = {{left, bottom, uLeft, vBottom},
                  {left, top, uLeft, vTop},
                  {right, bottom, uRight, vBottom},
                  {right, top, uRight, vTop}};
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i].x;
    v[i].y = corners[i].y;
    v[i].diffuse = colour;
    v[i].u = corners[i].u;
    v[i].v = corners[i].v;
  }
}

void fillFloat4(float* record, float x, float y, float z, float w) {
  // A null record is ignored; otherwise it must hold at least four floats.
  if (!record) return;
  record[0] = x;
  record[1] = y;
  record[2] = z;
  record[3] = w;
}
