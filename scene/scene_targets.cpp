// scene_targets.cpp — the scene's two render targets, the part of them a frame draws into, the
// snapshot kept at a change of shot, and the mapping that lays a picture over a viewport.
#include "scene/scene_targets.h"

#include <algorithm>
#include <cmath>

#include "assets/vertex_formats.h"
#include "platform/d3dx8/d3dx8_texture.h"
#include "scene/viewport_quad.h"

namespace {

// The texture coordinate range along one axis for a part of `part` texels of a texture of
// `size`, laid over `pixels` pixels. Pixel centres lie on whole coordinates, the first on the
// quad's edge, so pixel i's centre samples (0.5 + inset + i · step) texels in, from the first
// texel's centre to just inside the last one's. The inset keeps the filter off the texels beyond
// the part: it is more than the step times the rasteriser's own shift of a pixel centre (1/128).
void scaledRange(UINT part, UINT size, UINT pixels, float& first, float& last) {
  if (pixels <= 1 || part <= 1) {
    first = last = (0.5f * float(std::max(part, 1u))) / float(size);
    return;
  }
  float step = (float(part) - 1.0f) / float(pixels - 1);
  const float inset = std::max(1.0f, step) / 64.0f;
  step = (float(part) - 1.0f - 2.0f * inset) / float(pixels - 1);
  first = (0.5f + inset) / float(size);
  last = (0.5f + inset + float(pixels) * step) / float(size);
}

}  // namespace

PictureMapping pictureMapping(const ScenePicture& picture, UINT viewportWidth, UINT viewportHeight) {
  if (picture.empty() || picture.textureWidth == 0 || picture.textureHeight == 0)
    return PictureMapping{0.0f, 0.0f, 1.0f, 1.0f, D3DTEXF_LINEAR};
  if (picture.width == viewportWidth && picture.height == viewportHeight)
    return PictureMapping{0.0f, 0.0f, float(picture.width) / float(picture.textureWidth),
                          float(picture.height) / float(picture.textureHeight), D3DTEXF_POINT};
  PictureMapping m{};
  scaledRange(picture.width, picture.textureWidth, viewportWidth, m.uLeft, m.uRight);
  scaledRange(picture.height, picture.textureHeight, viewportHeight, m.vTop, m.vBottom);
  m.filter = D3DTEXF_LINEAR;
  return m;
}

bool drawPicture(IDirect3DDevice8* device, IDirect3DVertexBuffer8* strip, const ScenePicture& picture,
                 D3DCOLOR colour) {
  D3DVIEWPORT8 viewport{};
  if (!strip || picture.empty() || device->GetViewport(&viewport) < 0) return false;
  const PictureMapping m = pictureMapping(picture, viewport.Width, viewport.Height);
  if (!fillViewportQuad(viewport, strip, 0.0f, 0.0f, 1.0f, 1.0f, colour, m.uLeft, m.vTop, m.uRight, m.vBottom))
    return false;
  device->SetTextureStageState(0, D3DTSS_MINFILTER, m.filter);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, m.filter);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetTexture(0, picture.texture);
  device->SetVertexShader(screenVertexFormat);
  device->SetStreamSource(0, strip, screenVertexStride);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  return true;
}

bool SceneTargets::make(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format, D3DFORMAT depthFormat) {
  if (ready() && width == width_ && height == height_ && format == format_ && depthFormat == depthFormat_) return true;
  release();
  if (!device || width == 0 || height == 0) return false;
  for (IDirect3DTexture8*& texture : texture_)
    if (D3DXCreateTexture(device, width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture) < 0 ||
        !texture) {
      release();
      return false;
    }
  if (device->CreateDepthStencilSurface(width, height, depthFormat, D3DMULTISAMPLE_NONE, &depth_) < 0 || !depth_) {
    release();
    return false;
  }
  width_ = width;
  height_ = height;
  format_ = format;
  depthFormat_ = depthFormat;
  return true;
}

void SceneTargets::release() {
  for (IDirect3DTexture8*& texture : texture_) {
    if (texture) texture->Release();
    texture = nullptr;
  }
  if (depth_) depth_->Release();
  depth_ = nullptr;
  width_ = height_ = 0;
  current_ = 0;
  currentWidth_ = currentHeight_ = 0;
  lastDrawn_ = snapshotHeld_ = false;
}

UINT SceneTargets::partOf(UINT size, float fraction) {
  if (!(fraction > 0.0f)) return 1;
  const long part = std::lround(double(size) * std::min(fraction, 1.0f));
  return UINT(std::clamp<long>(part, 1, long(size)));
}

IDirect3DSurface8* SceneTargets::beginPicture(float fraction) {
  if (!ready()) return nullptr;
  currentWidth_ = partOf(width_, fraction);
  currentHeight_ = partOf(height_, fraction);
  IDirect3DSurface8* surface = nullptr;
  if (texture_[current_]->GetSurfaceLevel(0, &surface) < 0) return nullptr;
  return surface;
}

IDirect3DSurface8* SceneTargets::surfaceOf(int index) const {
  IDirect3DSurface8* surface = nullptr;
  if (!ready() || index < 0 || index > 1 || texture_[index]->GetSurfaceLevel(0, &surface) < 0) return nullptr;
  return surface;
}

bool SceneTargets::keepSnapshot() {
  if (!ready() || !lastDrawn_) {
    snapshotHeld_ = false;
    return false;
  }
  snapshotHeld_ = true;
  snapshotWidth_ = lastWidth_;
  snapshotHeight_ = lastHeight_;
  current_ = 1 - current_;
  lastDrawn_ = false;
  return true;
}

ScenePicture SceneTargets::picture(int index, UINT width, UINT height) const {
  if (!ready()) return ScenePicture{};
  return ScenePicture{texture_[index], width, height, width_, height_};
}
