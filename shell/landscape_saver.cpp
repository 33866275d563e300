// landscape_saver.cpp — the landscape screensaver: its constants, extra option and sound hooks.
#include "shell/landscape_saver.h"

#include <ctime>

#include "platform/runtime.h"

const char* const useMoreGrassValue = "UseMoreGrass";

void LandscapeSaver::initConstants() {
  graphics.overlay.colour[0] = graphics.overlay.colour[1] = graphics.overlay.colour[2] = 255;
  graphics.overlay.layout = landscapeOverlayLayout;
  switches.windowedDebug = false;
  switches.loggingEnabled = false;
  resetExtraSettings();
}

void LandscapeSaver::readExtraSettings() { readSettingsFlag(useMoreGrassValue, useMoreGrass); }
bool LandscapeSaver::writeExtraSettings() { return writeSettingsFlag(useMoreGrassValue, useMoreGrass); }
void LandscapeSaver::resetExtraSettings() { useMoreGrass = 1; }

void LandscapeSaver::initExtraControls(HWND dialog) {
  CheckDlgButton(dialog, useMoreGrassControl, useMoreGrass ? BST_CHECKED : BST_UNCHECKED);
}

LRESULT LandscapeSaver::extraDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == useMoreGrassControl) {
    useMoreGrass = useMoreGrass ? 0 : 1;
    CheckDlgButton(dialog, useMoreGrassControl, useMoreGrass ? BST_CHECKED : BST_UNCHECKED);
  }
  return 0;
}

void LandscapeSaver::startSound() {
  const SoundSettings soundSettings{settings.music != 0, settings.effects != 0, settings.volume};
  const RuntimeOptions& options = runtimeOptions();
  effectRandomState_ = options.hasSeed ? options.seed : static_cast<uint32_t>(std::time(nullptr));
  sounds.startSound(soundSettings, windows.mainWindow, [this](const char* text) { runLog.line(text); });
}

void LandscapeSaver::stopSound() { sounds.stopSound(); }

void LandscapeSaver::frameMove(IDirect3DDevice8* d3dDevice, float elapsedMs) {
  SaverApp::frameMove(d3dDevice, elapsedMs);
  sounds.updateAmbientEffects(elapsedMs * 0.01f, [this] { return nextEffectRandom(); });
}

int LandscapeSaver::nextEffectRandom() {
  effectRandomState_ = effectRandomState_ * 214013u + 2531011u;
  return static_cast<int>((effectRandomState_ >> 16) & 0x7FFF);
}
