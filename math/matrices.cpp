// matrices.cpp — identity, product, the view matrix and the billboard matrix.
#include "math/matrices.h"

#include <cmath>

#include "math/angles.h"
#include "math/vectors.h"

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
  // Not normalised, and zero when hint is parallel to view.
  return vecSub(hint, vecScale(view, vecDot(hint, view)));
}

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

HRESULT lookAtMatrix(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up,
                     D3DXMATRIX& out) {
  // Set before any check so both failing returns leave the identity.
  out = identityMatrix();
  D3DXVECTOR3 view = vecSub(target, eye);
  if (!normalizeDirection(view)) return E_FAIL;
  D3DXVECTOR3 u = orthogonalPart(up, view);
  // Written as !(length ≥ 1e-6) so a NaN length also falls through to the next hint.
  if (!(vecLength(u) >= 1e-6f)) u = orthogonalPart({0.0f, 1.0f, 0.0f}, view);
  if (!(vecLength(u) >= 1e-6f)) u = orthogonalPart({0.0f, 0.0f, 1.0f}, view);
  if (!normalizeDirection(u)) return E_FAIL;
  D3DXVECTOR3 right = vecCross(u, view);

  // The camera axes fill the first three columns, so p × M gives p's dot products with right, up
  // and view; the fourth row subtracts the eye's, taking the eye to the origin.
  out._11 = right.x; out._21 = right.y; out._31 = right.z;
  out._12 = u.x;     out._22 = u.y;     out._32 = u.z;
  out._13 = view.x;  out._23 = view.y;  out._33 = view.z;
  out._41 = -vecDot(eye, right);
  out._42 = -vecDot(eye, u);
  out._43 = -vecDot(eye, view);
  return S_OK;
}

D3DXMATRIX billboardMatrix(float yaw, float pitch, float sizeX, float sizeY) {
  D3DXMATRIX scale = identityMatrix();
  scale._11 = sizeX;
  scale._22 = sizeY;
  // Zero z scale flattens the quad into the x–y plane.
  scale._33 = 0.0f;
  D3DXMATRIX tilt = rotationX(-pitch * radiansPerDegree);
  // For yaw 0 the turn is 90°, and rotationY's third row (sin 90°, 0, cos 90°) takes the normal +z
  // to +x, matching directionOfAngles(0, 0); for yaw 90 the turn is the identity.
  D3DXMATRIX turn = rotationY((90.0f - yaw) * radiansPerDegree);
  return matrixMultiply(matrixMultiply(scale, tilt), turn);
}
