// live_settings.cpp — a run that follows settings its host passes while it runs (the settings
// dialog's live preview): the host hears of the first frame, and new settings are laid over the
// ones in use.
#include "gfx/device_setup.h"
#include "platform/entry/live_settings.h"
#include "shell/saver_app.h"

void SaverApp::followLiveSettings() {
  reportFirstFrameDrawn();
  SettingOverrides changes;
  if (!takeLiveSettings(&changes)) return;
  applySettingOverrides(settings, changes);
  // The overlay reads the clock and counter settings every frame; the gamma lives in the device.
  if (changes.gamma && graphics.device) applyGammaSetting(graphics.device, settings.gamma);
}
