// matrices.h — 4 × 4 matrices: identity, product, the view matrix and the camera-facing quad.
//
// Conventions (Direct3D's): matrices are used with row vectors, so a point p transforms as
// (p.x, p.y, p.z, 1) × M, the translation sits in the fourth row and A × B applies A first.
// Angles in degrees; yaw 0 looks along +x, 90 along +z.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8_math.h"

D3DXMATRIX identityMatrix();
// A × B: out[i][j] = Σk A[i][k] · B[k][j] (A applied first to a row vector).
D3DXMATRIX matrixMultiply(const D3DXMATRIX& a, const D3DXMATRIX& b);

// Left-handed view matrix looking from eye towards target. The up hint is made orthogonal to
// the view direction; when it is (nearly) parallel, (0, 1, 0) and then (0, 0, 1) stand in.
// Returns S_OK, or E_FAIL with `out` the identity when eye and target coincide (closer than
// 1e-6) or no up direction can be found.
HRESULT lookAtMatrix(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up,
                     D3DXMATRIX& out);

// Scale(sizeX, sizeY, 0) × RotationX(−pitch) × RotationY(90° − yaw), angles in degrees: a quad in
// the x–y plane with normal +z turns its normal along directionOfAngles(yaw, pitch).
D3DXMATRIX billboardMatrix(float yaw, float pitch, float sizeX, float sizeY);
