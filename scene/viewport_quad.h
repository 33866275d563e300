// viewport_quad.h — the four corners of a full-viewport pass written into a screen-vertex buffer.
#pragma once

#include "platform/d3d8/d3d8.h"

// Writes x, y, colour, u and v of the first four ScreenVertex of `buffer` (z and rhw are left as
// the buffer's maker wrote them), as a two-triangle strip bottom-left, top-left, bottom-right,
// top-right. x, y, w, h are fractions of `viewport` (y downwards) and may reach beyond it;
// (uLeft, vTop) is the top-left corner's texture coordinate, (uRight, vBottom) the
// bottom-right's. False when the buffer is null or cannot be locked.
bool fillViewportQuad(const D3DVIEWPORT8& viewport, IDirect3DVertexBuffer8* buffer, float x, float y, float w,
                      float h, D3DCOLOR colour, float uLeft, float vTop, float uRight, float vBottom);
