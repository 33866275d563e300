// sun_glow.cpp — the glow mask drawn into its render target and its seven stretched copies added
// to the frame.
//
// The copies are the costliest drawing of the effects on a software rasteriser: seven passes of
// up to the whole viewport. Each is cut to where the corona's rectangle lands, which leaves the
// picture as it is (the mask is black elsewhere). Adding the copies up first in a small target
// and adding that once would be cheaper still, but it samples the sum instead of each copy: at
// the hard edges of the models in front of the sun the picture then differs by up to 50 levels.
#include "scene/sun_glow.h"

#include <algorithm>

#include "assets/vertex_formats.h"
#include "math/frame_view.h"
#include "scene/landscape_scene.h"
#include "scene/render_target_switch.h"
#include "scene/surface_ref.h"
#include "scene/viewport_quad.h"

namespace {

// The level in each of the four bytes: alpha, red, green, blue.
D3DCOLOR grey(DWORD level) { return (level << 24) | (level << 16) | (level << 8) | level; }

}  // namespace

GlowBounds coronaBounds(float x, float y, float size, UINT maskWidth, UINT maskHeight) {
  if (maskWidth == 0 || maskHeight == 0 || !(size > 0.0f)) return GlowBounds{0, 0, 0, 0};
  const float aspect = float(maskHeight) / float(maskWidth);
  const float marginX = 2.0f / float(maskWidth), marginY = 2.0f / float(maskHeight);
  const float halfWidth = size * 0.5f * aspect, halfHeight = size * 0.5f;
  GlowBounds b{std::max(0.0f, x - halfWidth - marginX), std::max(0.0f, y - halfHeight - marginY),
               std::min(1.0f, x + halfWidth + marginX), std::min(1.0f, y + halfHeight + marginY)};
  if (b.empty()) b = GlowBounds{0, 0, 0, 0};   // also NaN
  return b;
}

void LandscapeScene::drawSunGlow(const DrawContext& context, const D3DVIEWPORT8& viewport) {
  if (drawGlowMask(context)) drawGlow(context, viewport);
}

// The mask's target and depth surface are checked before anything is switched: a missing one,
// or two of different sizes (one of them fell back to a smaller square), would make the switch
// fail and the mask's black clear land on the frame.
bool LandscapeScene::drawGlowMask(const DrawContext& context) {
  IDirect3DDevice8* device = context.device;
  TextureManager& textures = context.textures;
  const SurfaceRef target(textures.surface(glowTarget_, 0));
  const SurfaceRef depth(textures.surface(glowDepth_, 0));
  UINT targetWidth = 0, targetHeight = 0, depthWidth = 0, depthHeight = 0;
  if (!surfaceSize(target.get(), targetWidth, targetHeight) || !surfaceSize(depth.get(), depthWidth, depthHeight) ||
      targetWidth != depthWidth || targetHeight != depthHeight)
    return false;

  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  RenderTargetSwitch into(device);
  if (!into.switchTo(target.get(), depth.get())) return false;
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);

  // The sun over black, no depth test.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  sun_.draw(context, 1.0f);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  glowBounds_ = sun_.visible ? coronaBounds(sun_.screenX, sun_.screenY, sun_.size, targetWidth, targetHeight)
                           : GlowBounds{0, 0, 0, 0};

  // Every placed model and creature in black over it, whatever its distance; the texture's
  // alpha still cuts out leaves through the alpha test.
  device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x00000000);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  // Only models in front of the corona can change the mask: the rest would draw black on black.
  if (!glowBounds_.empty()) {
    const FrameView lit =
        narrowFrameView(context.frame, glowBounds_.left, glowBounds_.top, glowBounds_.right, glowBounds_.bottom);
    sceneMap_.draw(DrawContext{device, textures, context.buffers, lit});
  }

  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  into.restore();
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  return true;
}

// Copy i covers the viewport grown by 0.05 · i of its size on every side, at level
// glowPassLevel(i); each is added after being multiplied by its own colour. Of each copy only
// the part that shows glowBounds of the mask is drawn.
void LandscapeScene::drawGlow(const DrawContext& context, const D3DVIEWPORT8& viewport) {
  IDirect3DDevice8* device = context.device;
  device->SetVertexShader(screenVertexFormat);
  device->SetStreamSource(0, screenQuad_, screenVertexStride);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  context.textures.bind(0, glowTarget_);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  const GlowBounds& b = glowBounds_;
  for (int32_t i = 0; i < glowPassCount && !b.empty(); ++i) {
    const float s = glowPassSpread(i), scale = 1.0f + 2.0f * s;
    if (fillViewportQuad(viewport, screenQuad_, b.left * scale - s, b.top * scale - s, (b.right - b.left) * scale,
                         (b.bottom - b.top) * scale, grey(glowPassLevel(i)), b.left, b.top, b.right, b.bottom))
      device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  }
  // Unbound, so the next mask is never drawn into a texture still set for reading.
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}
