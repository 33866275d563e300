// frustum.h — the six planes of a view frustum and the box test that culls against them.
//
// A frustum belongs to one view of one frame (see frame_view.h); it is passed to whatever culls,
// never kept in a process-wide variable.
#pragma once

#include "platform/d3dx8/d3dx8_math.h"

// A plane a·x + b·y + c·z + d; a point is on the inner side when the value is ≥ 0. Planes are not
// normalised: only the sign counts.
struct FrustumPlane {
  float a, b, c, d;
};

enum FrustumSide { frustumRight, frustumLeft, frustumBottom, frustumTop, frustumFar, frustumNear };
constexpr int frustumPlaneCount = 6;

// The six planes of view × projection M, from its columns Ci: C4 − C1, C4 + C1, C4 + C2, C4 − C2,
// C4 − C3, C4 + C3 (right, left, bottom, top, far, near).
void frustumFromMatrix(const D3DXMATRIX& viewProjection, FrustumPlane out[frustumPlaneCount]);

// The eight corners of the box lo … hi: bit 0 of the index picks x from hi, bit 1 y, bit 2 z.
void boxCorners(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, D3DXVECTOR3 out[8]);

// False when all eight corners lie on the outer side of one plane; true otherwise. Conservative:
// a box outside the frustum but not wholly beyond any single plane is reported visible.
bool boxInFrustum(const FrustumPlane planes[frustumPlaneCount], const D3DXVECTOR3 corners[8]);
