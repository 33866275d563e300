// landscape_saver.h — the landscape screensaver: the application with its own option, owning
// the landscape scene and handing it the frame's operations.
#pragma once

#include <cstdint>

#include "scene/landscape_scene.h"
#include "shell/saver_app.h"

class LandscapeSaver : public SaverApp, private SceneHost {
 public:
  LandscapeSaver() = default;

  void initConstants() override;
  void readExtraSettings() override;
  void writeExtraSettings() override;
  void resetExtraSettings() override;

  void initDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT loadScene(IDirect3DDevice8* device) override;
  void frameMove(IDirect3DDevice8* device, float elapsedMs) override;
  void render(IDirect3DDevice8* device) override;

  uint8_t useMoreGrass = 1;   // "UseMoreGrass": grass density 1.1 when on, 0.75 when off

 private:
  // What the scene asks of the application.
  TextureManager& textures() override { return graphics.textures; }
  BufferPool& buffers() override { return graphics.buffers; }
  void logLine(const char* text) override { runLog.line(text); }
  void drawOverlay(IDirect3DDevice8* device) override { SaverApp::drawOverlay(device); }
  void restartFrameClock() override;
  SceneSound* sound() override { return nullptr; }   // the ambient effects are silent for now
  SceneOptions sceneOptions() override;

  LandscapeScene scene_{*this};
};

// The registry value of the derived class's option.
extern const char* const useMoreGrassValue;
