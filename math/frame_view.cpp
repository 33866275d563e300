// frame_view.cpp — a frame's view and the view narrowed to a rectangle of the picture.
#include "math/frame_view.h"

#include "math/matrices.h"

FrameView makeFrameView(const D3DXMATRIX& view, const D3DXMATRIX& projection, float yaw, float pitch) {
  FrameView frame{view, projection, matrixMultiply(view, projection), {}, yaw, pitch, {}};
  frustumFromMatrix(frame.viewProjection, frame.planes);
  // The rotation's columns are the camera's axes; the eye is minus the translation turned back.
  const D3DXMATRIX& v = view;
  frame.eye = {-(v._41 * v._11 + v._42 * v._12 + v._43 * v._13), -(v._41 * v._21 + v._42 * v._22 + v._43 * v._23),
               -(v._41 * v._31 + v._42 * v._32 + v._43 * v._33)};
  return frame;
}

FrameView narrowFrameView(const FrameView& whole, float left, float top, float right, float bottom) {
  FrameView part = whole;
  const D3DXMATRIX& m = whole.viewProjection;
  auto column = [&m](int c) { return FrustumPlane{m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]}; };
  // a · x − b · w ≥ 0 for clip coordinates x and w: x / w on the inner side of b.
  auto side = [](const FrustumPlane& x, const FrustumPlane& w, float a, float b) {
    return FrustumPlane{a * x.a - b * w.a, a * x.b - b * w.b, a * x.c - b * w.c, a * x.d - b * w.d};
  };
  const FrustumPlane cx = column(0), cy = column(1), cw = column(3);
  part.planes[frustumLeft] = side(cx, cw, 1.0f, 2.0f * left - 1.0f);
  part.planes[frustumRight] = side(cx, cw, -1.0f, 1.0f - 2.0f * right);
  part.planes[frustumTop] = side(cy, cw, -1.0f, 2.0f * top - 1.0f);
  part.planes[frustumBottom] = side(cy, cw, 1.0f, 1.0f - 2.0f * bottom);
  return part;
}
