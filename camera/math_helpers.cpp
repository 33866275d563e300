// math_helpers.cpp — track curves, headings, view and billboard matrices, the view frustum.
#include "camera/math_helpers.h"

#include <algorithm>

FrustumPlane frustumPlanes[frustumPlaneCount] = {};

bool normalizeDirection(D3DXVECTOR3& v) {
  float length = vecLength(v);
  // The negated comparison also rejects NaN, which would pass a plain length < 1e-6 test.
  if (!(length >= 1e-6f) || !std::isfinite(length)) return false;
  v = vecScale(v, 1.0f / length);
  return true;
}

float headingOf(float dx, float dz) {
  // A zero dx would divide by zero in atan. These results keep their sign (−90, not 270).
  if (dx == 0.0f) return dz > 0.0f ? 90.0f : (dz < 0.0f ? -90.0f : 0.0f);
  // atan gives −90 … 90. For dx = −1, dz = −1: atan(1) = 45, plus 180 gives 225. For dx = 1, dz =
  // −1: −45 plus 360 gives 315.
  float h = std::atan(dz / dx) / radiansPerDegree;
  if (dx < 0.0f) {
    h += 180.0f;
  } else if (dz < 0.0f) {
    h += 360.0f;
  }
  return h;
}

float wrapDegrees(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  float w = std::fmod(degrees, 360.0f);
  if (w < 0.0f) w += 360.0f;
  return w >= 360.0f ? 0.0f : w;   // a tiny negative angle can round up to 360
}

void anglesOfDirection(const D3DXVECTOR3& unit, float& yaw, float& pitch) {
  // Rounding can push a normalised component just past ±1, where asin would return NaN.
  pitch = std::asin(std::clamp(unit.y, -1.0f, 1.0f)) / radiansPerDegree;
  yaw = headingOf(unit.x, unit.z);
}

D3DXVECTOR3 directionOfAngles(float yaw, float pitch) {
  float y = yaw * radiansPerDegree, p = pitch * radiansPerDegree;
  return {std::cos(p) * std::cos(y), std::sin(p), std::cos(p) * std::sin(y)};
}

D3DXVECTOR3 bezierPoint(float a, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                        const D3DXVECTOR3& p3) {
  float b = 1.0f - a;
  // The four weights are the terms of (a + b)³ with b = 1 − a, so they always sum to 1.
  float w0 = std::pow(a, 3.0f);
  float w1 = 3.0f * std::pow(a, 2.0f) * b;
  float w2 = 3.0f * a * std::pow(b, 2.0f);
  float w3 = std::pow(b, 3.0f);
  return {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y,
          w0 * p0.z + w1 * p1.z + w2 * p2.z + w3 * p3.z};
}

D3DXMATRIX identityMatrix() {
  D3DXMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

D3DXMATRIX matrixMultiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  D3DXMATRIX out{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return out;
}

namespace {

// The part of `hint` orthogonal to the unit vector `view`.
D3DXVECTOR3 orthogonalPart(const D3DXVECTOR3& hint, const D3DXVECTOR3& view) {
  // This is correct only when view has length 1, which lookAtMatrix ensures before calling.
  return vecSub(hint, vecScale(view, vecDot(hint, view)));
}

}  // namespace

HRESULT lookAtMatrix(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up,
                     D3DXMATRIX& out) {
  out = identityMatrix();
  D3DXVECTOR3 view = vecSub(target, eye);
  if (!normalizeDirection(view)) return E_FAIL;
  D3DXVECTOR3 u = orthogonalPart(up, view);
  // If the hint is parallel to the view, its orthogonal part vanishes. World up, then +z, are
  // tried instead; one of them is never parallel to a unit view.
  if (!(vecLength(u) >= 1e-6f)) u = orthogonalPart({0.0f, 1.0f, 0.0f}, view);
  if (!(vecLength(u) >= 1e-6f)) u = orthogonalPart({0.0f, 0.0f, 1.0f}, view);
  if (!normalizeDirection(u)) return E_FAIL;
  D3DXVECTOR3 right = vecCross(u, view);

  // The basis vectors go into columns, so a row vector times the matrix yields its components
  // along right, up and view. The fourth row moves the eye to the origin.
  out._11 = right.x; out._21 = right.y; out._31 = right.z;
  out._12 = u.x;     out._22 = u.y;     out._32 = u.z;
  out._13 = view.x;  out._23 = view.y;  out._33 = view.z;
  out._41 = -vecDot(eye, right);
  out._42 = -vecDot(eye, u);
  out._43 = -vecDot(eye, view);
  return S_OK;
}

namespace {

// Direct3D's rotation forms, angle in radians.
D3DXMATRIX rotationX(float t) {
  D3DXMATRIX m = identityMatrix();
  m._22 = std::cos(t); m._23 = std::sin(t);
  m._32 = -std::sin(t); m._33 = std::cos(t);
  return m;
}

D3DXMATRIX rotationY(float t) {
  D3DXMATRIX m = identityMatrix();
  m._11 = std::cos(t); m._13 = -std::sin(t);
  m._31 = std::sin(t); m._33 = std::cos(t);
  return m;
}

}  // namespace

D3DXMATRIX billboardMatrix(float yaw, float pitch, float sizeX, float sizeY) {
  D3DXMATRIX scale = identityMatrix();
  scale._11 = sizeX;
  scale._22 = sizeY;
  // A zero z scale flattens any input onto the quad's plane before it is tilted and turned.
  scale._33 = 0.0f;
  D3DXMATRIX tilt = rotationX(-pitch * radiansPerDegree);
  D3DXMATRIX turn = rotationY((90.0f - yaw) * radiansPerDegree);
  return matrixMultiply(matrixMultiply(scale, tilt), turn);
}

void frustumFromMatrix(const D3DXMATRIX& m, FrustumPlane out[frustumPlaneCount]) {
  // Column c dotted with (x, y, z, 1) is clip coordinate c. So C4 − C1 ≥ 0 means x ≤ w, which is
  // the right plane.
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

void extractFrustum(IDirect3DDevice8* device) {
  D3DXMATRIX view = identityMatrix(), projection = identityMatrix();
  if (device) {
    // A failed query leaves the matrix unknown, so the identity is restored explicitly.
    if (FAILED(device->GetTransform(D3DTS_VIEW, &view))) view = identityMatrix();
    if (FAILED(device->GetTransform(D3DTS_PROJECTION, &projection))) projection = identityMatrix();
  }
  frustumFromMatrix(matrixMultiply(view, projection), frustumPlanes);
}

void boxCorners(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, D3DXVECTOR3 out[8]) {
  // For example, i = 5 has bits 0 and 2 set and gives (hi.x, lo.y, hi.z).
  for (int i = 0; i < 8; ++i) out[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
}

bool boxInFrustum(const FrustumPlane planes[frustumPlaneCount], const D3DXVECTOR3 corners[8]) {
  for (int p = 0; p < frustumPlaneCount; ++p) {
    const FrustumPlane& plane = planes[p];
    bool anyInside = false;
    // The corner loop stops at the first corner on the inner side. A plane with no such corner
    // rejects the whole box.
    for (int c = 0; c < 8 && !anyInside; ++c)
      anyInside = plane.a * corners[c].x + plane.b * corners[c].y + plane.c * corners[c].z + plane.d >= 0.0f;
    if (!anyInside) return false;
  }
  return true;
}

bool boxInFrustum(const D3DXVECTOR3 corners[8]) { return boxInFrustum(frustumPlanes, corners); }
