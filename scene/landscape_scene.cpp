// landscape_scene.cpp — the scene object's life and what the camera director asks of it.
#include "scene/landscape_scene.h"

#include "scene/render_target_switch.h"
#include "scene/surface_ref.h"

const char* const sceneArchivePassword = "tw";

LandscapeScene::LandscapeScene(SceneHost& host) : host_(host) {}

LandscapeScene::~LandscapeScene() {
  if (screenQuad) screenQuad->Release();
}

int32_t LandscapeScene::creatureCount() { return sceneMap.creatureCount(); }

CreatureTrack* LandscapeScene::creature(int32_t entry) { return sceneMap.creature(entry); }

void LandscapeScene::takeSnapshot(IDirect3DDevice8* device, const FrameView& view) {
  shotFade.snapshotTaken = 0;
  if (!shotFade.enabled) return;
  const SurfaceRef snapshot(shotFade.snapshotSurface());
  RenderTargetSwitch into(device);
  if (!into.switchTo(snapshot.get(), shotFade.depthSurface())) return;
  // Cleared as the frame is, so nothing of an older snapshot shows where no pass draws.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, sceneClearColour, 1.0f, 0);
  const DrawContext context = drawContext(device, view);
  drawScene(context);
  if (sun.visible) {
    D3DVIEWPORT8 viewport{};   // the snapshot's own, square
    if (device->GetViewport(&viewport) >= 0) drawSunGlow(context, viewport);
  }
  shotFade.snapshotTaken = 1;
}

void LandscapeScene::restoreTargets(IDirect3DDevice8* device) {
  TextureManager& textures = host_.textures();
  textures.restoreTarget(glowDepth);
  textures.restoreTarget(glowTarget);
  shotFade.restoreFade(device, host_.buffers());
}
