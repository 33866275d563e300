// landscape_sky_box_test.cpp — the sky box against the recording device: its fixed geometry,
// reading the ESB file and refusing bad ones, face textures, and the draw around the eye.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "landscape/sky_box.h"
#include "math/frame_view.h"
#include "math/matrices.h"
#include "tests/draw_test_support.h"
#include "tests/landscape_test_support.h"
#include "tests/recording_device.h"

using namespace landscape_test;

namespace {

const std::vector<std::string> faceNames = {"Texture/SkyBox/sky_bk.tga", "Texture/SkyBox/sky_ft.tga",
                                            "Texture/SkyBox/sky_rt.tga", "Texture/SkyBox/sky_lf.tga",
                                            "Texture/SkyBox/sky_up.tga", "Texture/SkyBox/sky_dn.tga"};

// Keeps every view transform it is given.
struct ViewKeepingDevice : RecordingDevice {
  std::vector<D3DMATRIX> views;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override {
    if (state == D3DTS_VIEW && m) views.push_back(*m);
    return RecordingDevice::SetTransform(state, m);
  }
};

D3DMATRIX viewAt(float x, float y, float z);

struct SkyBoxTest : PoolFixture<ViewKeepingDevice> {
  SkyBox sky;

  bool read(const Bytes& b) { return sky.read(b.data(), uint32_t(b.size())); }
  // Set `setIndex` drawn in a frame seen through `view`.
  void draw(const D3DMATRIX& view, int32_t setIndex = 0) {
    D3DXMATRIX v;
    static_cast<D3DMATRIX&>(v) = view;
    const FrameView frame = makeFrameView(v, identityMatrix());
    sky.draw(DrawContext{&device, *textures, *buffers, frame}, setIndex);
  }
};

D3DMATRIX viewAt(float x, float y, float z) {
  // A rotation about y by 30° and about x by 10°, then the translation of an eye at (x, y, z).
  const float c = std::cos(0.5236f), s = std::sin(0.5236f), c2 = std::cos(0.1745f), s2 = std::sin(0.1745f);
  D3DMATRIX m{};
  m._11 = c;
  m._12 = s * s2;
  m._13 = s * c2;
  m._22 = c2;
  m._23 = -s2;
  m._31 = -s;
  m._32 = c * s2;
  m._33 = c * c2;
  m._41 = -(x * m._11 + y * m._21 + z * m._31);
  m._42 = -(x * m._12 + y * m._22 + z * m._32);
  m._43 = -(x * m._13 + y * m._23 + z * m._33);
  m._44 = 1;
  return m;
}

TEST_F(SkyBoxTest, TheBoxHasSixInwardFacesOnTheirPlanes) {
  const LitVertex* v = SkyBox::geometry();
  // Each face: which coordinate is fixed, at which value, and the stored normal.
  struct Face {
    int axis;
    float at;
    D3DVECTOR normal;
  } faces[] = {{2, 1000, {0, 0, -1}}, {2, -1000, {0, 0, 1}}, {0, -1000, {1, 0, 0}},
               {0, 1000, {-1, 0, 0}}, {1, 750, {0, -1, 0}},  {1, -750, {0, -1, 0}}};
  for (int f = 0; f < 6; ++f) {
    std::set<std::pair<float, float>> coords;
    for (int i = 0; i < 6; ++i) {
      const LitVertex& p = v[f * 6 + i];
      const float position[3] = {p.x, p.y, p.z};
      EXPECT_EQ(position[faces[f].axis], faces[f].at) << f;
      EXPECT_EQ(std::abs(p.x), 1000.0f);
      EXPECT_EQ(std::abs(p.y), 750.0f);
      EXPECT_EQ(std::abs(p.z), 1000.0f);
      EXPECT_EQ(p.nx, faces[f].normal.x);
      EXPECT_EQ(p.ny, faces[f].normal.y);
      EXPECT_EQ(p.nz, faces[f].normal.z);
      EXPECT_EQ(p.diffuse, 0xFFFFFFFFu);
      EXPECT_TRUE(p.u == 0.0025f || p.u == 0.9975f);
      EXPECT_TRUE(p.v == 0.0025f || p.v == 0.9975f);
      coords.insert({p.u, p.v});
    }
    EXPECT_EQ(coords.size(), 4u) << "face " << f << " spans the whole picture";
    // Both triangles wind the same way seen from the centre, like every other face.
    for (int t = 0; t < 2; ++t) {
      const LitVertex &a = v[f * 6 + t * 3], &b = v[f * 6 + t * 3 + 1], &c = v[f * 6 + t * 3 + 2];
      const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
      const float nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
      EXPECT_LT(nx * a.x + ny * a.y + nz * a.z, 0.0f) << "face " << f << " triangle " << t;
    }
  }
}

TEST_F(SkyBoxTest, ReadsSetsLoadsFaceTexturesAndDrawsAroundTheEye) {
  ASSERT_TRUE(sky.buildGeometry(*buffers));
  ASSERT_TRUE(read(esb({faceNames})));
  ASSERT_EQ(sky.setCount(), 1);
  EXPECT_STREQ(sky.set(0).path[4], "Texture/SkyBox/sky_up.tga");
  const auto* made = static_cast<RecordingVertexBuffer*>(buffers->vertexRecord(sky.buffer()).buffer);
  ASSERT_EQ(made->bytes.size(), 1296u);
  EXPECT_EQ(std::memcmp(made->bytes.data(), SkyBox::geometry(), 1296), 0);

  // The down face is missing from the archive: its slot stays empty and binds no texture.
  PictureArchive archive(std::vector<std::string>(faceNames.begin(), faceNames.end() - 1));
  sky.loadTextures(archive.file, nullptr, *textures);
  ASSERT_EQ(textures->count(), 5);
  EXPECT_STREQ(textures->entry(2).name, "Texture/SkyBox/sky_rt.tga");
  EXPECT_STREQ(textures->entry(2).group, "");
  EXPECT_EQ(sky.set(0).face[5].index, -1);

  const D3DMATRIX far = viewAt(5000, 300, -8000), home = viewAt(0, 0, 0);
  device.clearCalls();
  draw(far);
  std::string expected = "SetTransform(2)\nSetVertexShader(338)\n";
  expected += "SetStreamSource(0, 36, #" + std::to_string(made->id) + ")\n";
  for (int f = 0; f < 6; ++f) {
    const auto* t = static_cast<RecordingTexture*>(textures->entry(f).texture);
    expected += f < 5 ? "SetTexture(0, #" + std::to_string(t->id) + ")\n" : std::string("SetTexture(0, null)\n");
    expected += "DrawPrimitive(4, " + std::to_string(6 * f) + ", 2)\n";
  }
  expected += "SetTransform(2)\n";
  EXPECT_EQ(device.trace(), expected);
  EXPECT_EQ(std::memcmp(&device.transforms[D3DTS_VIEW], &far, sizeof far), 0) << "the frame's view is set back";

  // The box is drawn with the view's rotation and no translation: an eye far away and one at
  // the origin see the same sky.
  const auto drawnWith = [&](const D3DMATRIX& view) {
    device.views.clear();
    draw(view);
    EXPECT_EQ(device.views.size(), 2u);
    return device.views.front();
  };
  const D3DMATRIX a = drawnWith(far), b = drawnWith(home);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      EXPECT_FLOAT_EQ(a.m[row][col], b.m[row][col]) << row << col;
      EXPECT_EQ(a.m[row][col], row < 3 ? far.m[row][col] : col < 3 ? 0.0f : 1.0f) << row << col;
    }
}

TEST_F(SkyBoxTest, DrawsNothingForASetItDoesNotHave) {
  ASSERT_TRUE(sky.buildGeometry(*buffers));
  ASSERT_TRUE(read(esb({faceNames})));
  device.clearCalls();
  for (int32_t index : {1, -1, 7}) draw(viewAt(0, 0, 0), index);
  EXPECT_EQ(device.trace(), "");
}

TEST_F(SkyBoxTest, RefusesFilesThatDoNotFit) {
  Bytes negative = esb({});
  negative[3] = 0xFF;
  Bytes tooMany = esb({faceNames});
  tooMany[0] = 2;
  std::vector<std::string> longPath = faceNames;
  longPath[3] = std::string(128, 'p');
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"a negative set count", negative},
      {"more sets than strings", tooMany},
      {"a path of 128 characters", esb({faceNames, longPath})},
      {"a huge set count", [] { Bytes b = esb({}); b[3] = 0x7F; return b; }()},
  };
  ASSERT_TRUE(sky.buildGeometry(*buffers));
  for (const Case& c : cases) {
    ASSERT_TRUE(read(esb({faceNames})));
    EXPECT_FALSE(read(c.bytes)) << c.what;
    EXPECT_NE(sky.loadError(), nullptr) << c.what;
    EXPECT_EQ(sky.setCount(), 0) << c.what;
  }
  const Bytes whole = esb({faceNames, faceNames});
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    EXPECT_FALSE(read(Bytes(whole.begin(), whole.begin() + long(cut)))) << cut;
    EXPECT_EQ(sky.setCount(), 0);
  }
  device.clearCalls();
  draw(viewAt(0, 0, 0));
  EXPECT_EQ(device.trace(), "");
  // An empty path list (zero sets) is a file with nothing to draw, not a fault.
  EXPECT_TRUE(read(esb({})));
}

TEST_F(SkyBoxTest, WithoutABufferTheBoxDrawsNothing) {
  device.vertexBufferRefusal = D3DERR_OUTOFVIDEOMEMORY;
  EXPECT_FALSE(sky.buildGeometry(*buffers));
  EXPECT_EQ(sky.buffer(), -1);
  ASSERT_TRUE(read(esb({faceNames})));
  device.clearCalls();
  draw(viewAt(0, 0, 0));
  EXPECT_EQ(device.trace(), "");
}

}  // namespace
