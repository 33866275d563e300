// landscape_scene.cpp — the scene object's life and what the camera director asks of it.
#include "scene/landscape_scene.h"

const char* const sceneArchivePassword = "tw";

LandscapeScene::LandscapeScene(SceneHost& host) : host_(host) {}

LandscapeScene::~LandscapeScene() {
  if (screenQuad_) screenQuad_->Release();
}

int32_t LandscapeScene::creatureCount() { return sceneMap_.creatureCount(); }

CreatureTrack* LandscapeScene::creature(int32_t entry) { return sceneMap_.creature(entry); }

void LandscapeScene::restoreTargets(IDirect3DDevice8*) {
  TextureManager& textures = host_.textures();
  textures.restoreTarget(glowDepth_);
  textures.restoreTarget(glowTarget_);
}

// The scene's targets at the back buffer's size (the viewport a new or reset device starts with),
// in the selected formats; the crossfade is possible while they and its quad exist.
void LandscapeScene::makeSceneTargets(IDirect3DDevice8* device) {
  D3DVIEWPORT8 viewport{};
  const SceneOptions options = host_.sceneOptions();
  multisampled_ = options.multisampled;
  if (device->GetViewport(&viewport) >= 0)
    targets_.make(device, viewport.Width, viewport.Height, options.targetFormat, options.depthFormat);
  shotFade_.enabled = targets_.ready() && shotFade_.hasQuad(host_.buffers()) ? 1 : 0;
  if (!shotFade_.enabled) shotFade_.alpha = 0.0f;
}
