// draw_test_support.h — frame views and draw contexts for the tests that draw scene members.
#pragma once

#include "assets/buffer_pool.h"
#include "assets/draw_context.h"
#include "assets/texture_manager.h"
#include "math/frame_view.h"
#include "math/matrices.h"

namespace draw_test {

// Identity view and projection; its zero planes let every box through.
inline FrameView openView() {
  FrameView view = makeFrameView(identityMatrix(), identityMatrix());
  for (FrustumPlane& p : view.planes) p = {0.0f, 0.0f, 0.0f, 0.0f};
  return view;
}

// An eye at the origin looking along +z, 90° each way, near 1, far 1000.
inline FrameView lookAlongZ() {
  D3DXMATRIX projection{};
  projection._11 = projection._22 = 1.0f;
  projection._33 = 1000.0f / 999.0f;
  projection._34 = 1.0f;
  projection._43 = -1000.0f / 999.0f;
  return makeFrameView(identityMatrix(), projection);
}

inline DrawContext contextOf(IDirect3DDevice8* device, TextureManager& textures, BufferPool& buffers,
                             const FrameView& view) {
  return DrawContext{device, textures, buffers, view};
}

}  // namespace draw_test
