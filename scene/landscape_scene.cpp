// landscape_scene.cpp — the scene object's life and what the camera director asks of it.
#include "scene/landscape_scene.h"

const char* const sceneArchivePassword = "tw";

LandscapeScene::LandscapeScene(SceneHost& host) : host_(host) {}

LandscapeScene::~LandscapeScene() {
  if (screenQuad) screenQuad->Release();
}

int32_t LandscapeScene::creatureCount() { return sceneMap.creatureCount(); }

CreatureTrack* LandscapeScene::creature(int32_t entry) { return sceneMap.creature(entry); }

// The snapshot of the last picture and the crossfade over the next shot are not drawn yet:
// shot changes cut.
void LandscapeScene::takeSnapshot(IDirect3DDevice8*) {}
void LandscapeScene::startFade() {}
