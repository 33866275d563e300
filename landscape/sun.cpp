// sun.cpp — the sun's quad and corona, its visibility cone and the corona's place and size.
#include "landscape/sun.h"

#include <algorithm>
#include <cmath>

#include "archive/archive_lookup.h"
#include "assets/vertex_formats.h"
#include "math/angles.h"
#include "math/matrices.h"

namespace {

constexpr UINT quadBytes = 4 * sizeof(ScreenVertex);

// Writes x, y, colour, u, v of the four vertices (z and rhw stay): a rectangle given in
// fractions of the viewport, y downwards, strip order bottom-left, top-left, bottom-right,
// top-right. Nothing when the quad cannot be locked.
void fillQuad(IDirect3DVertexBuffer8* quad, const D3DVIEWPORT8& vp, float x, float y, float w, float h,
              D3DCOLOR colour) {
  BYTE* data = nullptr;
  if (quad->Lock(0, quadBytes, &data, 0) < 0 || !data) return;
  auto* v = reinterpret_cast<ScreenVertex*>(data);
  const float left = float(vp.X) + x * float(vp.Width), right = float(vp.X) + (x + w) * float(vp.Width);
  const float top = float(vp.Y) + y * float(vp.Height), bottom = float(vp.Y) + (y + h) * float(vp.Height);
  const float corners[4][4] = {{left, bottom, 0, 1}, {left, top, 0, 0}, {right, bottom, 1, 1}, {right, top, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i][0];
    v[i].y = corners[i][1];
    v[i].diffuse = colour;
    v[i].u = corners[i][2];
    v[i].v = corners[i][3];
  }
  quad->Unlock();
}

// (p, 1) × m as four components.
void transform(const D3DXVECTOR3& p, const D3DXMATRIX& m, float out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
}

}  // namespace

Sun::~Sun() {
  if (quad_) quad_->Release();
}

void Sun::createQuad(IDirect3DDevice8* device) {
  if (quad_ || !device) return;
  IDirect3DVertexBuffer8* buffer = nullptr;
  if (device->CreateVertexBuffer(quadBytes, D3DUSAGE_WRITEONLY, screenVertexFormat, D3DPOOL_MANAGED, &buffer) < 0 ||
      !buffer)
    return;
  BYTE* data = nullptr;
  if (buffer->Lock(0, quadBytes, &data, 0) < 0 || !data) {
    buffer->Release();
    return;
  }
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  auto* v = reinterpret_cast<ScreenVertex*>(data);
  // Depth 1.0, the far limit: drawn with the depth test on, the corona lands only on the sky.
  for (int i = 0; i < 4; ++i) v[i] = {0.0f, 0.0f, 1.0f, 0.5f, 0xFFFFFFFF, uv[i][0], uv[i][1]};
  buffer->Unlock();
  quad_ = buffer;
}

void Sun::load(MemoryFile& archive, const char* password, TextureManager& textures) {
  ArchiveEntry entry;
  if (fetchEntry(&entry, sceneTextureFolder, coronaPicture, archive, password))
    corona = textures.loadFromMemory(entry.data(), entry.size, coronaPicture, sceneTextureFolder, false);
  baseSize = 0.35f;
  growth = 0.75f;
  growAngle = 22.0f;
  maxAngle = 32.0f;
  tintRed = 230;
  tintGreen = 180;
  tintBlue = 55;
}

D3DCOLOR Sun::colour(float brightness) const {
  const auto channel = [brightness](int32_t tint) {
    const float v = float(tint) * brightness;
    return D3DCOLOR(v >= 255.0f ? 255 : (v > 0.0f ? int32_t(v) : 0));
  };
  return 0xFF000000u | channel(tintRed) << 16 | channel(tintGreen) << 8 | channel(tintBlue);
}

void Sun::draw(const DrawContext& context, float brightness) {
  IDirect3DDevice8* device = context.device;
  const float a = azimuth * radiansPerDegree, e = elevation * radiansPerDegree;
  const D3DXVECTOR3 s{std::cos(e) * std::cos(a) * distance, std::sin(e) * distance,
                      std::cos(e) * std::sin(a) * distance};

  D3DVIEWPORT8 viewport{};
  device->GetViewport(&viewport);
  D3DXMATRIX m = context.frame.view;
  m._41 = m._42 = m._43 = 0.0f;   // only the camera's orientation counts

  float eye[4];
  transform(s, m, eye);
  offAxis = std::atan(std::sqrt(eye[0] * eye[0] + eye[1] * eye[1]) / eye[2]) * degreesPerRadian;
  // Behind the eye the angle comes out negative; a NaN (no direction) is not seen either.
  visible = offAxis >= 0.0f && offAxis <= maxAngle ? 1 : 0;
  if (!visible) return;

  float clip[4];
  transform(s, matrixMultiply(m, context.frame.projection), clip);
  screenX = (clip[0] / clip[3] + 1.0f) * 0.5f;
  screenY = (1.0f - clip[1] / clip[3]) * 0.5f;
  size = baseSize;
  if (offAxis < growAngle) size = (growAngle - offAxis) / growAngle * growth + baseSize;
  if (!quad_) return;

  // Square in pixels: the width as a fraction of the viewport width is the height's times
  // height / width (0.75 on a 4:3 viewport).
  const float aspect = viewport.Width > 0 ? float(viewport.Height) / float(viewport.Width) : 0.75f;
  context.textures.bind(0, corona);
  fillQuad(quad_, viewport, screenX - size * 0.5f * aspect, screenY - size * 0.5f, size * aspect, size,
           colour(brightness));
  device->SetVertexShader(screenVertexFormat);
  device->SetStreamSource(0, quad_, sizeof(ScreenVertex));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}
