// shot_fade.cpp — the snapshot texture, the opacity of the crossfade and its two blended passes.
#include "scene/shot_fade.h"

#include <algorithm>

#include "assets/vertex_formats.h"
#include "platform/d3dx8/d3dx8_texture.h"
#include "scene/viewport_quad.h"

namespace {

D3DCOLOR withAlpha(float alpha, uint8_t red, uint8_t green, uint8_t blue) {
  const DWORD a = DWORD(std::clamp(alpha, 0.0f, 255.0f));
  return (a << 24) | (DWORD(red) << 16) | (DWORD(green) << 8) | DWORD(blue);
}

}  // namespace

void ShotFade::createFade(IDirect3DDevice8* device, BufferPool& buffers, D3DFORMAT format, D3DFORMAT depthFormat) {
  releaseTargets();
  enabled = 0;
  snapshotTaken = 0;
  if (!device) return;
  requested_ = true;
  format_ = format;
  depthFormat_ = depthFormat;
  // Square, as large as the device allows up to 1024; the snapshot is stretched over the whole
  // viewport whatever its shape.
  D3DCAPS8 caps{};
  size_ = snapshotMaxSize;
  if (device->GetDeviceCaps(&caps) >= 0) size_ = std::min({size_, UINT(caps.MaxTextureWidth), UINT(caps.MaxTextureHeight)});
  if (size_ == 0) return;
  if (!makeTargets(device)) return;
  if (!makeQuad(buffers)) {
    releaseTargets();
    return;
  }
  enabled = 1;
}

void ShotFade::restoreFade(IDirect3DDevice8* device, BufferPool& buffers) {
  if (!requested_ || !device || size_ == 0 || (enabled && texture_ && depth_)) return;
  enabled = 0;
  snapshotTaken = 0;
  alpha = 0.0f;
  if (!makeTargets(device)) return;
  if (!makeQuad(buffers)) {
    releaseTargets();
    return;
  }
  enabled = 1;
}

bool ShotFade::makeTargets(IDirect3DDevice8* device) {
  releaseTargets();
  if (D3DXCreateTexture(device, size_, size_, 1, D3DUSAGE_RENDERTARGET, format_, D3DPOOL_DEFAULT, &texture_) < 0 ||
      !texture_) {
    releaseTargets();
    return false;
  }
  if (device->CreateDepthStencilSurface(size_, size_, depthFormat_, D3DMULTISAMPLE_NONE, &depth_) < 0 || !depth_) {
    releaseTargets();
    return false;
  }
  return true;
}

// Four ScreenVertex at depth 0.99, rhw 0.5, white, texture corners of a strip bottom-left,
// top-left, bottom-right, top-right; drawFade fills the positions.
bool ShotFade::makeQuad(BufferPool& buffers) {
  if (buffers.vertexRecord(quad).buffer) return true;
  buffers.createVertexBuffer(quad, screenVertexFormat, 4);
  auto* v = static_cast<ScreenVertex*>(buffers.lockVertices(quad));
  if (!v) return false;
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) v[i] = ScreenVertex{0.0f, 0.0f, 0.99f, 0.5f, 0xFFFFFFFF, uv[i][0], uv[i][1]};
  buffers.unlockVertices(quad);
  return true;
}

void ShotFade::releaseTargets() {
  if (texture_) texture_->Release();
  if (depth_) depth_->Release();
  texture_ = nullptr;
  depth_ = nullptr;
}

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

IDirect3DSurface8* ShotFade::snapshotSurface() const {
  IDirect3DSurface8* surface = nullptr;
  if (!texture_ || texture_->GetSurfaceLevel(0, &surface) < 0) return nullptr;
  return surface;
}

void ShotFade::drawFade(const DrawContext& context) {
  IDirect3DDevice8* device = context.device;
  BufferPool& buffers = context.buffers;
  if (!enabled) return;
  IDirect3DVertexBuffer8* strip = buffers.vertexRecord(quad).buffer;
  D3DVIEWPORT8 viewport{};
  if (!strip || device->GetViewport(&viewport) < 0) return;
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  buffers.useVertices(0, quad);
  // The opacity comes from the vertices alone, whatever alpha the snapshot's format holds.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  // The new shot weighted by (1 − a) and the tinted snapshot by a, in one pass over the whole
  // viewport: the frame is read and written once.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  if (fillViewportQuad(viewport, strip, 0.0f, 0.0f, 1.0f, 1.0f, withAlpha(alpha, red, green, blue), 0, 0, 1, 1)) {
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, texture_);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  }
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
}
