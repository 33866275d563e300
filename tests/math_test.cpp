// math_test.cpp — the math helpers: the reversed Bézier parameter, headings, the view and
// billboard matrices, a frame's view with its frustum planes and the box test, the view narrowed
// to a rectangle, and the random generator.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <set>

#include "math/angles.h"
#include "math/frame_view.h"
#include "math/frustum.h"
#include "math/matrices.h"
#include "math/random_numbers.h"
#include "math/vectors.h"

namespace {

void expectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

D3DXVECTOR3 transformPoint(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
  return {p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
          p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43};
}

// The projection the scene sets: 54° × 44° fields of view, zn 0.05, zf 300, and _44 left at 1.
D3DXMATRIX sceneProjection() {
  D3DXMATRIX p = identityMatrix();
  p._11 = 1.962611f;
  p._22 = 2.475087f;
  const float zn = 0.05f, zf = 300.0f;
  p._33 = zf / (zf - zn);
  p._34 = 1.0f;
  p._43 = -zn * zf / (zf - zn);
  return p;
}

TEST(MathHelpers, BezierRunsBackwardsFromP0ToP3Exactly) {
  D3DXVECTOR3 p0{1.5f, -2.25f, 3.0f}, p1{7, 8, 9}, p2{-4, 5, -6}, p3{10.125f, 20.5f, -30.75f};
  D3DXVECTOR3 start = bezierPoint(1.0f, p0, p1, p2, p3), end = bezierPoint(0.0f, p0, p1, p2, p3);
  EXPECT_EQ(start.x, p0.x);
  EXPECT_EQ(start.y, p0.y);
  EXPECT_EQ(start.z, p0.z);
  EXPECT_EQ(end.x, p3.x);
  EXPECT_EQ(end.y, p3.y);
  EXPECT_EQ(end.z, p3.z);
  // Near a = 1 the curve leaves P0 towards P1.
  D3DXVECTOR3 early = bezierPoint(0.99f, p0, p1, p2, p3);
  EXPECT_GT(vecDot(vecSub(early, p0), vecSub(p1, p0)), 0.0f);
}

TEST(MathHelpers, HeadingOfQuadrantsAndTheVerticalAxis) {
  struct Case {
    float dx, dz, heading;
  } cases[] = {
      {1, 1, 45},   {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}, {1, 0, 0}, {-1, 0, 180},
      {0, 1, 90},   {0, -1, -90},   // dx = 0: no correction into 0 … 360
      {0, 0, 0},                    // no direction at all: 0, not NaN
  };
  for (const Case& c : cases) EXPECT_NEAR(headingOf(c.dx, c.dz), c.heading, 1e-4f) << c.dx << ", " << c.dz;
}

TEST(MathHelpers, AnglesOfStraightUpAndDownAreFinite) {
  float yaw = 1, pitch = 1;
  anglesOfDirection({0, 1, 0}, yaw, pitch);
  EXPECT_FLOAT_EQ(pitch, 90.0f);
  EXPECT_EQ(yaw, 0.0f);
  // A normalised vector can come out a hair longer than 1; asin must not see more than 1.
  anglesOfDirection({0, -1.0000001f, 0}, yaw, pitch);
  EXPECT_FLOAT_EQ(pitch, -90.0f);

  D3DXVECTOR3 none{0, 0, 0}, tiny{1e-8f, 0, 0}, huge{INFINITY, 0, 0};
  EXPECT_FALSE(normalizeDirection(none));
  EXPECT_FALSE(normalizeDirection(tiny));
  EXPECT_FALSE(normalizeDirection(huge));
  expectNear(directionOfAngles(90.0f, 0.0f), {0, 0, 1});
  expectNear(directionOfAngles(0.0f, 90.0f), {0, 1, 0});
}

TEST(MathHelpers, MatrixMultiplyAppliesTheLeftMatrixFirst) {
  D3DXMATRIX move = identityMatrix(), scale = identityMatrix();
  move._41 = 10.0f;   // translate x by 10
  scale._11 = 2.0f;   // double x
  expectNear(transformPoint({1, 0, 0}, matrixMultiply(move, scale)), {22, 0, 0});
  expectNear(transformPoint({1, 0, 0}, matrixMultiply(scale, move)), {12, 0, 0});
}

TEST(MathHelpers, LookAtMatrixFromBehindTheOriginIsATranslation) {
  D3DXMATRIX m;
  ASSERT_EQ(lookAtMatrix({0, 0, -1}, {0, 0, 0}, {0, 1, 0}, m), S_OK);
  D3DXMATRIX expected = identityMatrix();
  expected._43 = 1.0f;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], expected.m[r][c], 1e-6f) << r << c;

  // A general view: the target lands on the +z axis at its distance, the eye at the origin.
  D3DXVECTOR3 eye{100, 50, -30}, target{130, 10, 10};
  ASSERT_EQ(lookAtMatrix(eye, target, {0, 1, 0}, m), S_OK);
  expectNear(transformPoint(eye, m), {0, 0, 0}, 1e-4f);
  expectNear(transformPoint(target, m), {0, 0, vecLength(vecSub(target, eye))}, 1e-4f);
}

TEST(MathHelpers, LookAtMatrixFallbacks) {
  D3DXMATRIX m;
  // Eye on the target: failure, identity.
  EXPECT_EQ(lookAtMatrix({5, 5, 5}, {5, 5, 5}, {0, 1, 0}, m), E_FAIL);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);

  // Straight up with up = +y: (0, 0, 1) stands in, so up on screen is +z.
  ASSERT_EQ(lookAtMatrix({0, 0, 0}, {0, 10, 0}, {0, 1, 0}, m), S_OK);
  expectNear({m._12, m._22, m._32}, {0, 0, 1});
  expectNear({m._13, m._23, m._33}, {0, 1, 0});
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(m.m[r][c]));

  // An up hint parallel to a sideways view falls back to +y.
  ASSERT_EQ(lookAtMatrix({0, 0, 0}, {3, 0, 0}, {-1, 0, 0}, m), S_OK);
  expectNear({m._12, m._22, m._32}, {0, 1, 0});

  // Non-finite eye: failure rather than a matrix of NaN.
  EXPECT_EQ(lookAtMatrix({NAN, 0, 0}, {0, 0, 0}, {0, 1, 0}, m), E_FAIL);
}

TEST(MathHelpers, BillboardFacesAlongTheViewDirection) {
  for (float yaw : {0.0f, 37.0f, 135.0f, 300.0f})
    for (float pitch : {-60.0f, 0.0f, 25.0f}) {
      D3DXMATRIX m = billboardMatrix(yaw, pitch, 3.0f, 5.0f);
      D3DXVECTOR3 across{m._11, m._12, m._13}, up{m._21, m._22, m._23};
      EXPECT_NEAR(vecLength(across), 3.0f, 1e-4f);
      EXPECT_NEAR(vecLength(up), 5.0f, 1e-4f);
      D3DXVECTOR3 normal = vecCross(across, up);
      ASSERT_TRUE(normalizeDirection(normal));
      // The quad's normal (+z before turning) points along the view, or straight against it.
      D3DXVECTOR3 view = directionOfAngles(yaw, pitch);
      EXPECT_NEAR(std::fabs(vecDot(normal, view)), 1.0f, 1e-4f) << yaw << " " << pitch;
      EXPECT_EQ(m._31, 0.0f);   // z flattened
      EXPECT_EQ(m._32, 0.0f);
      EXPECT_EQ(m._33, 0.0f);
    }
  // The forms themselves: rotate a point on the quad's x axis with yaw 90, pitch 0 → RotationY(0).
  expectNear(transformPoint({1, 0, 0}, billboardMatrix(90.0f, 0.0f, 1.0f, 1.0f)), {1, 0, 0});
  // Yaw 0: RotationY(90°) sends +x to −z.
  expectNear(transformPoint({1, 0, 0}, billboardMatrix(0.0f, 0.0f, 1.0f, 1.0f)), {0, 0, -1});
}

TEST(FrameViewMath, FrustumOfTheSceneProjectionReachesFarAndStartsBehindTheEye) {
  const FrameView frame = makeFrameView(identityMatrix(), sceneProjection());

  // With _44 = 1 the far plane lies near 6 299 units and the near plane at about −0.475.
  const FrustumPlane& far = frame.planes[frustumFar];
  const FrustumPlane& near = frame.planes[frustumNear];
  EXPECT_NEAR(-far.d / far.c, 6299.0f, 10.0f);   // float rounding of 1 − _33
  EXPECT_NEAR(-near.d / near.c, -0.475f, 0.001f);
  EXPECT_GT(far.c * 6000.0f + far.d, 0.0f) << "6 000 units ahead is inside";
  EXPECT_LT(far.c * 7000.0f + far.d, 0.0f) << "7 000 units ahead is outside";

  // Side planes: the right plane leans out at half the horizontal field of view (27°).
  const FrustumPlane& right = frame.planes[frustumRight];
  float edge = std::tan(27.0f * radiansPerDegree) * 100.0f;   // x of the right edge at z = 100 (z + 1 in w)
  float value = right.a * edge + right.c * 100.0f + right.d;
  EXPECT_NEAR(value / 100.0f, 0.0f, 0.03f);
}

TEST(FrameViewMath, FrustumFollowsTheView) {
  D3DXMATRIX view;
  ASSERT_EQ(lookAtMatrix({0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, view), S_OK);   // looking along −x
  const FrameView frame = makeFrameView(view, sceneProjection());
  const D3DXMATRIX product = matrixMultiply(view, sceneProjection());
  EXPECT_EQ(std::memcmp(&frame.viewProjection, &product, sizeof product), 0);
  auto box = [](D3DXVECTOR3 centre, float half) {
    std::array<D3DXVECTOR3, 8> c;
    for (int i = 0; i < 8; ++i)
      c[i] = {centre.x + (i & 1 ? half : -half), centre.y + (i & 2 ? half : -half), centre.z + (i & 4 ? half : -half)};
    return c;
  };
  EXPECT_TRUE(boxInFrustum(frame.planes, box({-100, 0, 0}, 5).data()));     // ahead
  EXPECT_FALSE(boxInFrustum(frame.planes, box({100, 0, 0}, 5).data()));     // behind
  EXPECT_FALSE(boxInFrustum(frame.planes, box({-100, 0, 90}, 5).data()));   // far off to one side
  EXPECT_FALSE(boxInFrustum(frame.planes, box({-8000, 0, 0}, 5).data()));   // beyond the far plane
  EXPECT_TRUE(boxInFrustum(frame.planes, box({100, 0, 0}, 150).data()));    // around the eye

  // Conservative by design: a box beside a corner of the frustum, outside it but not wholly
  // beyond any one plane, counts as visible.
  FrustumPlane wedge[frustumPlaneCount] = {
      {-1, 0, 0, 0}, {0, -1, 0, 0}, {1, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
  // Inside: x ≤ 0, y ≤ 0, x + y ≥ −1, a triangle with a vertex at (−1, 0). The box
  // x ∈ [−3, −1.2], y ∈ [−0.1, 1] lies beyond that vertex, outside the triangle, yet each plane
  // has a corner of it on its inner side.
  D3DXVECTOR3 corners[8];
  for (int i = 0; i < 8; ++i) corners[i] = {i & 1 ? -1.2f : -3.0f, i & 2 ? 1.0f : -0.1f, i & 4 ? 1.0f : 0.0f};
  EXPECT_TRUE(boxInFrustum(wedge, corners));
  for (int i = 0; i < 8; ++i) corners[i] = {i & 1 ? 2.0f : 1.0f, i & 2 ? -0.5f : -0.8f, 0.0f};
  EXPECT_FALSE(boxInFrustum(wedge, corners)) << "wholly beyond x = 0";
}

TEST(FrameViewMath, TheIdentityViewIsTheUnitClipBox) {
  // |x|, |y| ≤ w and −w ≤ z ≤ w.
  const FrameView frame = makeFrameView(identityMatrix(), identityMatrix());
  D3DXVECTOR3 inside[8], outside[8];
  for (int i = 0; i < 8; ++i) {
    inside[i] = {i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f};
    outside[i] = {i & 1 ? 3.0f : 2.0f, 0.0f, 0.0f};
  }
  EXPECT_TRUE(boxInFrustum(frame.planes, inside));
  EXPECT_FALSE(boxInFrustum(frame.planes, outside));
}

// A view narrowed to a rectangle of the picture keeps the transforms and lets through only
// what lands on that rectangle: here the upper right quarter of a view along +z.
TEST(FrameViewMath, ANarrowedViewSeesOnlyItsRectangle) {
  const FrameView whole = makeFrameView(identityMatrix(), sceneProjection(), 30.0f, -5.0f);
  const FrameView part = narrowFrameView(whole, 0.5f, 0.0f, 1.0f, 0.5f);
  EXPECT_EQ(std::memcmp(&part.viewProjection, &whole.viewProjection, sizeof whole.viewProjection), 0);
  EXPECT_EQ(part.yaw, 30.0f);
  EXPECT_EQ(part.pitch, -5.0f);
  auto box = [](float x, float y, float z) {
    D3DXVECTOR3 c[8];
    boxCorners({x - 1, y - 1, z - 1}, {x + 1, y + 1, z + 1}, c);
    return std::array<D3DXVECTOR3, 8>{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
  };
  struct Case {
    const char* what;
    float x, y;
    bool seen;
  };
  // 100 units ahead the picture spans about ±51 across and ±40 up and down.
  for (const Case& c : {Case{"upper right", 25, 20, true}, Case{"upper left", -25, 20, false},
                        Case{"lower right", 25, -20, false}, Case{"right of the picture", 70, 20, false}}) {
    EXPECT_TRUE(boxInFrustum(whole.planes, box(c.x, c.y, 100).data()) || !c.seen) << c.what;
    EXPECT_EQ(boxInFrustum(part.planes, box(c.x, c.y, 100).data()), c.seen) << c.what;
  }
}

TEST(RandomNumbers, OneSeedOneSequenceInRange) {
  RandomNumbers random;
  random.seedRandom(1234);
  std::vector<int32_t> first;
  for (int i = 0; i < 1000; ++i) first.push_back(random.nextRandom());
  random.seedRandom(1234);
  std::set<int32_t> distinct;
  for (int i = 0; i < 1000; ++i) {
    int32_t v = random.nextRandom();
    EXPECT_EQ(v, first[size_t(i)]);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, randomMaximum);
    distinct.insert(v);
  }
  EXPECT_GT(distinct.size(), 950u);
  random.seedRandom(1235);
  EXPECT_NE(random.nextRandom(), first[0]);
  // Each generator keeps its own sequence: draws from one leave another as it was.
  RandomNumbers fresh, busy;
  for (int i = 0; i < 10; ++i) busy.nextRandom();
  RandomNumbers untouched;
  EXPECT_EQ(fresh.nextRandom(), untouched.nextRandom());

  // Indices stay inside their table for every count, including one entry and none.
  for (int32_t count : {0, 1, 2, 7, 100}) {
    for (int i = 0; i < 2000; ++i) {
      int32_t index = random.randomIndex(count);
      EXPECT_GE(index, 0);
      EXPECT_LE(index, count > 0 ? count - 1 : 0);
    }
  }
}

}  // namespace
