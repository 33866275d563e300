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
void LandscapeSaver::writeExtraSettings() { writeSettingsFlag(useMoreGrassValue, useMoreGrass); }
void LandscapeSaver::resetExtraSettings() { useMoreGrass = 1; }
