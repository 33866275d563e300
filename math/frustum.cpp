// frustum.cpp — frustum planes from a matrix and the box test.
#include "math/frustum.h"

// Column c of M dotted with (x, y, z, 1) is clip coordinate c, so C4 − C1 ≥ 0 says x ≤ w and C4 +
// C1 ≥ 0 says x ≥ −w; the other planes follow the same pattern.
void frustumFromMatrix(const D3DXMATRIX& m, FrustumPlane out[frustumPlaneCount]) {
  auto column = [&m](int c) { return FrustumPlane{m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]}; };
  auto combine = [](const FrustumPlane& p, const FrustumPlane& q, float s) {
    return FrustumPlane{p.a + s * q.a, p.b + s * q.b, p.c + s * q.c, p.d + s * q.d};
  };
  FrustumPlane c1 = column(0), c2 = column(1), c3 = column(2), c4 = column(3);
  out[frustumRight] = combine(c4, c1, -1.0f);
  out[frustumLeft] = combine(c4, c1, 1.0f);
  out[frustumBottom] = combine(c4, c2, 1.0f);
  out[frustumTop] = combine(c4, c2, -1.0f);
  out[frustumFar] = combine(c4, c3, -1.0f);
  out[frustumNear] = combine(c4, c3, 1.0f);
}

void boxCorners(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, D3DXVECTOR3 out[8]) {
  // For i = 5, bits 0 and 2 are set, giving (hi.x, lo.y, hi.z).
  for (int i = 0; i < 8; ++i) out[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
}

bool boxInFrustum(const FrustumPlane planes[frustumPlaneCount], const D3DXVECTOR3 corners[8]) {
  for (int p = 0; p < frustumPlaneCount; ++p) {
    const FrustumPlane& plane = planes[p];
    bool anyInside = false;
    // The loop stops at the first corner on the inner side; one plane with none rejects the box at
    // once.
    for (int c = 0; c < 8 && !anyInside; ++c)
      anyInside = plane.a * corners[c].x + plane.b * corners[c].y + plane.c * corners[c].z + plane.d >= 0.0f;
    if (!anyInside) return false;
  }
  return true;
}
