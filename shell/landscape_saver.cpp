// landscape_saver.cpp — the landscape screensaver's constants and extra option.
#include "shell/landscape_saver.h"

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
