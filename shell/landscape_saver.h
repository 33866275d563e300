// landscape_saver.h — the landscape screensaver: the application with its own options.
#pragma once

#include <cstdint>

#include "shell/saver_app.h"
#include "sound/landscape_sounds.h"

class LandscapeSaver : public SaverApp {
 public:
  LandscapeSaver() = default;

  void initConstants() override;
  void readExtraSettings() override;
  bool writeExtraSettings() override;
  void resetExtraSettings() override;
  void initExtraControls(HWND dialog) override;
  LRESULT extraDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
  void startSound() override;
  void stopSound() override;
  void frameMove(IDirect3DDevice8* device, float elapsedMs) override;

  uint8_t useMoreGrass = 1;   // "UseMoreGrass": grass density 1.1 when on, 0.75 when off
  LandscapeSounds sounds;     // music, ambient loops and the random effects

 private:
  // Draws for the ambient effects until the scene's random generator takes them over (0…32767).
  int nextEffectRandom();
  uint32_t effectRandomState_ = 0;
};

// The registry value of the derived class's option, and its check box (no template has one).
extern const char* const useMoreGrassValue;
constexpr int useMoreGrassControl = 1112;
