// frustum_test.h — the view test that draw passes cull boxes with.
//
// The frame hands in its own test over the frustum planes it rebuilds every frame; a box is
// rejected only when all eight corners lie on the outer side of one plane, so the test is
// conservative.
#pragma once

#include "platform/d3d8/d3d8.h"

class FrustumTest {
 public:
  // False only when the box with these eight corners lies wholly outside the view.
  virtual bool boxInFrustum(const D3DVECTOR corners[8]) const = 0;

 protected:
  ~FrustumTest() = default;
};
