// shot_fade.cpp — the crossfade's quad, its opacity and the blended pass of the snapshot.
#include "scene/shot_fade.h"

#include <algorithm>

#include "assets/vertex_formats.h"

namespace {

D3DCOLOR withAlpha(float alpha, uint8_t red, uint8_t green, uint8_t blue) {
  const DWORD a = DWORD(std::clamp(alpha, 0.0f, 255.0f));
  return (a << 24) | (DWORD(red) << 16) | (DWORD(green) << 8) | DWORD(blue);
}

}  // namespace

// Four ScreenVertex at depth 0.99, rhw 0.5, white, texture corners of a strip bottom-left,
// top-left, bottom-right, top-right; drawFade fills the positions.
bool ShotFade::createFade(BufferPool& buffers) {
  if (hasQuad(buffers)) return true;
  buffers.createVertexBuffer(quad, screenVertexFormat, 4);
  auto* v = static_cast<ScreenVertex*>(buffers.lockVertices(quad));
  if (!v) return false;
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) v[i] = ScreenVertex{0.0f, 0.0f, 0.99f, 0.5f, 0xFFFFFFFF, uv[i][0], uv[i][1]};
  buffers.unlockVertices(quad);
  return true;
}

bool ShotFade::hasQuad(BufferPool& buffers) const { return quad >= 0 && buffers.vertexRecord(quad).buffer; }

void ShotFade::startFade() {
  if (direction != 0)
    alpha = 0.0f;
  else
    alpha = enabled && snapshotTaken ? 255.0f : 0.0f;
}

void ShotFade::advanceFade(float dt) {
  if (!enabled) return;
  if (direction != 0)
    alpha = std::min(alpha + dt * rate, 255.0f);
  else
    alpha = std::max(alpha - dt * rate, 0.0f);
}

void ShotFade::drawFade(const DrawContext& context, const ScenePicture& snapshot) {
  if (!enabled || snapshot.empty()) return;
  IDirect3DDevice8* device = context.device;
  IDirect3DVertexBuffer8* strip = context.buffers.vertexRecord(quad).buffer;
  if (!strip) return;
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  // The opacity comes from the vertices alone, whatever alpha the snapshot's format holds.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  // The new shot weighted by (1 − a) and the tinted snapshot by a, in one pass over the whole
  // viewport: the frame is read and written once.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  drawPicture(device, strip, snapshot, withAlpha(alpha, red, green, blue));
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
}
