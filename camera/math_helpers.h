// math_helpers.h — the shared 3-vector and 4 × 4 matrix helpers: track curves, headings, the view
// matrix, the view frustum and its box test, the camera-facing quad matrix.
//
// Conventions (Direct3D's): y is up; matrices are used with row vectors, so a point p transforms
// as (p.x, p.y, p.z, 1) × M, the translation sits in the fourth row and A × B applies A first.
// Angles are in degrees unless a name says radians; yaw 0 looks along +x, 90 along +z.
// Everything here is stateless except `frustumPlanes`, which `extractFrustum` rewrites.
#pragma once

#include <cmath>

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8_math.h"

constexpr float radiansPerDegree = 0.017453292f;   // radians = degrees × this

// ---- vector basics -----------------------------------------------------------------------
inline D3DXVECTOR3 vecAdd(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline D3DXVECTOR3 vecSub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline D3DXVECTOR3 vecScale(const D3DXVECTOR3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline float vecDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// a × b = (a.y·b.z − a.z·b.y, a.z·b.x − a.x·b.z, a.x·b.y − a.y·b.x)
inline D3DXVECTOR3 vecCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float vecLengthSquared(const D3DXVECTOR3& v) { return vecDot(v, v); }
inline float vecLength(const D3DXVECTOR3& v) { return std::sqrt(vecDot(v, v)); }
// 1, 0 or −1 (0 also for NaN).
inline float signOf(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// Scales v to length 1. Returns false and leaves v alone when its length is below 1e-6 or not
// finite: such a vector has no direction, and callers keep whatever angles they had.
bool normalizeDirection(D3DXVECTOR3& v);

// ---- angles ------------------------------------------------------------------------------
// Heading of the direction (dx, dz) in degrees, measured from +x towards +z: in 0 … 360 for
// dx ≠ 0; for dx = 0 it is +90 (dz > 0) or −90 (dz < 0) without correction, and 0 when dz is 0 too.
float headingOf(float dx, float dz);

// An angle brought into 0 … 360 (degrees); a non-finite angle becomes 0.
float wrapDegrees(float degrees);

// Yaw and pitch (degrees) of a unit direction: pitch = asin(d.y) with the argument clamped to
// −1 … 1, yaw = headingOf(d.x, d.z).
void anglesOfDirection(const D3DXVECTOR3& unit, float& yaw, float& pitch);

// The unit direction that belongs to a yaw and pitch in degrees:
// (cos pitch · cos yaw, sin pitch, cos pitch · sin yaw).
D3DXVECTOR3 directionOfAngles(float yaw, float pitch);

// ---- curves and matrices -------------------------------------------------------------------
// The tracks' cubic Bézier curve with its parameter running backwards: a = 1 gives P0 (the start)
// and a = 0 gives P3 (the end), both exactly:
// a³·P0 + 3a²(1 − a)·P1 + 3a(1 − a)²·P2 + (1 − a)³·P3.
D3DXVECTOR3 bezierPoint(float a, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                        const D3DXVECTOR3& p3);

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

// ---- the view frustum ----------------------------------------------------------------------
// A plane a·x + b·y + c·z + d; a point is on the inner side when the value is ≥ 0. Planes are not
// normalised: only the sign counts.
struct FrustumPlane {
  float a, b, c, d;
};

enum FrustumSide { frustumRight, frustumLeft, frustumBottom, frustumTop, frustumFar, frustumNear };
constexpr int frustumPlaneCount = 6;

// The process-wide frustum of the current view, in the order of FrustumSide; rebuilt once per
// frame by `extractFrustum` and read by every culling test.
extern FrustumPlane frustumPlanes[frustumPlaneCount];

// The six planes of view × projection M, from its columns Ci: C4 − C1, C4 + C1, C4 + C2, C4 − C2,
// C4 − C3, C4 + C3 (right, left, bottom, top, far, near).
void frustumFromMatrix(const D3DXMATRIX& viewProjection, FrustumPlane out[frustumPlaneCount]);

// Reads the device's view and projection transforms and rewrites `frustumPlanes` from their
// product. A transform the device cannot report counts as the identity.
void extractFrustum(IDirect3DDevice8* device);

// The eight corners of the box lo … hi: bit 0 of the index picks x from hi, bit 1 y, bit 2 z.
void boxCorners(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, D3DXVECTOR3 out[8]);

// False when all eight corners lie on the outer side of one plane; true otherwise. Conservative:
// a box outside the frustum but not wholly beyond any single plane is reported visible.
bool boxInFrustum(const FrustumPlane planes[frustumPlaneCount], const D3DXVECTOR3 corners[8]);
// The same against `frustumPlanes`.
bool boxInFrustum(const D3DXVECTOR3 corners[8]);
