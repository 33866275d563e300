// landscape_saver.h — the landscape screensaver: the application with its own option, owning
// the landscape scene and its sounds and handing the scene the frame's operations.
#pragma once

#include <cstdint>

#include "scene/landscape_scene.h"
#include "shell/saver_app.h"
#include "sound/landscape_sounds.h"

class LandscapeSaver : public SaverApp, private SceneHost, private SceneSound {
 public:
  LandscapeSaver() = default;

  void initConstants() override;
  void readExtraSettings() override;
  bool writeExtraSettings() override;
  void resetExtraSettings() override;
  void initExtraControls(HWND dialog) override;
  LRESULT extraDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
  SettingOverrides previewSettings() override;
  void startSound() override;
  void stopSound() override;

  void initDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT loadScene(IDirect3DDevice8* device) override;
  void frameMove(IDirect3DDevice8* device, float elapsedMs) override;
  void render(IDirect3DDevice8* device) override;

  uint8_t useMoreGrass = 1;   // "UseMoreGrass": grass density 1.1 when on, 0.75 when off
  LandscapeSounds sounds;     // music, ambient loops and the random effects

 private:
  // What the scene asks of the application.
  TextureManager& textures() override { return graphics.textures; }
  BufferPool& buffers() override { return graphics.buffers; }
  void logLine(const char* text) override { runLog.line(text); }
  SceneSound* sound() override { return this; }
  SceneOptions sceneOptions() override;
  bool stopRequested() override;

  // The scene's random effects, played by the sound system (silent when it did not start).
  bool playSample(int32_t effect, bool loop) override { return sounds.playEffect(effect, loop); }
  void setSampleAttributes(int32_t effect, int32_t frequency, int32_t volume, int32_t pan) override {
    sounds.setEffectAttributes(effect, frequency, volume, pan);
  }

  LandscapeScene scene_{*this};
};

// The registry value of the derived class's option, and its check box (no template has one).
extern const char* const useMoreGrassValue;
constexpr int useMoreGrassControl = 1112;
