// vectors.h — 3-vector arithmetic and the tracks' Bézier curve.
//
// Conventions (Direct3D's): y is up, world units.
#pragma once

#include <cmath>

#include "platform/d3dx8/d3dx8_math.h"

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

// The tracks' cubic Bézier curve with its parameter running backwards: a = 1 gives P0 (the start)
// and a = 0 gives P3 (the end), both exactly:
// a³·P0 + 3a²(1 − a)·P1 + 3a(1 − a)²·P2 + (1 − a)³·P3.
D3DXVECTOR3 bezierPoint(float a, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                        const D3DXVECTOR3& p3);
