// frame_view.h — one frame's view of the scene: the view and projection transforms, their
// product and the frustum planes of that product.
//
// The scene's update makes one from the camera each frame and hands it, by parameter, to every
// draw that transforms or culls; nothing reads transforms back from the device.
#pragma once

#include "math/frustum.h"
#include "platform/d3dx8/d3dx8_math.h"

struct FrameView {
  D3DXMATRIX view;
  D3DXMATRIX projection;
  D3DXMATRIX viewProjection;                // view × projection
  FrustumPlane planes[frustumPlaneCount];   // of viewProjection, in the order of FrustumSide
  float yaw = 0.0f, pitch = 0.0f;           // the camera's angles in degrees, for what faces it
  D3DXVECTOR3 eye{0.0f, 0.0f, 0.0f};        // where the view looks from, world units
};

// The view of `view` (a rotation and a translation, as lookAtMatrix makes) and `projection` from
// a camera turned by `yaw` and `pitch` (degrees); the eye is the point the view takes to the
// origin.
FrameView makeFrameView(const D3DXMATRIX& view, const D3DXMATRIX& projection, float yaw = 0.0f,
                        float pitch = 0.0f);

// The part of `whole` that lands on the rectangle left … right, top … bottom of the picture (in
// fractions of it, y downwards): the same transforms, with the side planes moved in to the
// rectangle's edges.
FrameView narrowFrameView(const FrameView& whole, float left, float top, float right, float bottom);
