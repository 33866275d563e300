// viewport_quad.cpp — the corners of a full-viewport pass.
#include "scene/viewport_quad.h"

#include "assets/buffer_pool.h"
#include "assets/vertex_formats.h"

bool fillViewportQuad(const D3DVIEWPORT8& viewport, IDirect3DVertexBuffer8* buffer, float x, float y, float w,
                      float h, D3DCOLOR colour, float uLeft, float vTop, float uRight, float vBottom) {
  if (!buffer) return false;
  BYTE* bytes = nullptr;
  // Only the four vertices' bytes are locked; a failed lock or a null pointer returns false before
  // anything is written, so there is nothing to unlock.
  if (buffer->Lock(0, 4 * screenVertexStride, &bytes, 0) < 0 || !bytes) return false;
  writeScreenQuad(reinterpret_cast<ScreenVertex*>(bytes), viewport, x, y, w, h, colour, uLeft, vTop, uRight,
                  vBottom);
  buffer->Unlock();
  return true;
}
