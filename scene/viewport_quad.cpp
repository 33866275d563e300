// viewport_quad.cpp — the corners of a full-viewport pass.
#include "scene/viewport_quad.h"

#include "assets/vertex_formats.h"

bool fillViewportQuad(const D3DVIEWPORT8& viewport, IDirect3DVertexBuffer8* buffer, float x, float y, float w,
                      float h, D3DCOLOR colour, float uLeft, float vTop, float uRight, float vBottom) {
  if (!buffer) return false;
  BYTE* bytes = nullptr;
  if (buffer->Lock(0, 4 * screenVertexStride, &bytes, 0) < 0 || !bytes) return false;
  auto* v = reinterpret_cast<ScreenVertex*>(bytes);
  const float left = float(viewport.X) + float(viewport.Width) * x;
  const float right = float(viewport.X) + float(viewport.Width) * (x + w);
  const float top = float(viewport.Y) + float(viewport.Height) * y;
  const float bottom = float(viewport.Y) + float(viewport.Height) * (y + h);
  const struct {
    float x, y, u, v;
  } corners[4] = {{left, bottom, uLeft, vBottom}, {left, top, uLeft, vTop}, {right, bottom, uRight, vBottom},
                  {right, top, uRight, vTop}};
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i].x;
    v[i].y = corners[i].y;
    v[i].diffuse = colour;
    v[i].u = corners[i].u;
    v[i].v = corners[i].v;
  }
  buffer->Unlock();
  return true;
}
