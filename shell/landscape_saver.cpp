// landscape_saver.cpp — the landscape screensaver's constants, extra option, scene and sound hooks.
#include "shell/landscape_saver.h"

#include <ctime>

#include "platform/runtime.h"

const char* const useMoreGrassValue = "UseMoreGrass";

// Initialises the overlay to white with the landscape layout, turns both development switches off,
// and puts the extra option back to its default so it holds a known value before the registry is
// read.
void LandscapeSaver::initConstants() {
  graphics.overlay.colour[0] = graphics.overlay.colour[1] = graphics.overlay.colour[2] = 255;
  graphics.overlay.layout = landscapeOverlayLayout;
  switches.windowedDebug = false;
  switches.loggingEnabled = false;
  resetExtraSettings();
}

// The option is stored as a flag under "UseMoreGrass"; writeExtraSettings passes on whether the
// store accepted it.
void LandscapeSaver::readExtraSettings() { readSettingsFlag(useMoreGrassValue, useMoreGrass); }
bool LandscapeSaver::writeExtraSettings() { return writeSettingsFlag(useMoreGrassValue, useMoreGrass); }
void LandscapeSaver::resetExtraSettings() { useMoreGrass = 1; }

void LandscapeSaver::initExtraControls(HWND dialog) {
  CheckDlgButton(dialog, useMoreGrassControl, useMoreGrass ? BST_CHECKED : BST_UNCHECKED);
}

// Each click on the check box flips the option between 1 and 0 and redraws the box to match; every
// message returns 0.
LRESULT LandscapeSaver::extraDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == useMoreGrassControl) {
    useMoreGrass = useMoreGrass ? 0 : 1;
    CheckDlgButton(dialog, useMoreGrassControl, useMoreGrass ? BST_CHECKED : BST_UNCHECKED);
  }
  return 0;
}

// The base class's preview values plus the grass option, so the picture box follows the unsaved
// check box.
SettingOverrides LandscapeSaver::previewSettings() {
  SettingOverrides shown = SaverApp::previewSettings();
  shown.moreGrass = useMoreGrass != 0;
  return shown;
}

void LandscapeSaver::startSound() {
  // Nonzero music and effects settings become true; the sound system's messages go to the run log.
  const SoundSettings soundSettings{settings.music != 0, settings.effects != 0, settings.volume};
  sounds.startSound(soundSettings, windows.mainWindow, [this](const char* text) { runLog.line(text); });
}

void LandscapeSaver::stopSound() { sounds.stopSound(); }

void LandscapeSaver::initDeviceObjects(IDirect3DDevice8* device) { scene_.initDeviceObjects(device); }
HRESULT LandscapeSaver::loadScene(IDirect3DDevice8* device) { return scene_.loadScene(device); }
void LandscapeSaver::frameMove(IDirect3DDevice8*, float elapsedMs) { scene_.frameMove(elapsedMs); }
void LandscapeSaver::render(IDirect3DDevice8* device) { scene_.render(device, graphics.sceneScale.fraction()); }

// The seed is the calendar time in whole seconds, or --seed for a repeatable run.
SceneOptions LandscapeSaver::sceneOptions() {
  SceneOptions options;
  const RuntimeOptions& run = runtimeOptions();
  options.seed = run.hasSeed ? run.seed : static_cast<uint32_t>(std::time(nullptr));
  options.targetFormat = graphics.deviceList.selectedFormat;
  options.depthFormat = graphics.deviceList.selectedDepthFormat;
  // A command-line override wins over the stored option: with useMoreGrass 0 and no override,
  // moreGrass is false.
  options.moreGrass = run.overrides.moreGrass.value_or(useMoreGrass != 0);
  options.multisampled = graphics.presentParameters.MultiSampleType != D3DMULTISAMPLE_NONE;
  return options;
}

// The scene polls the same termination request that the frame loop checks each turn.
bool LandscapeSaver::stopRequested() { return terminationRequested(); }
