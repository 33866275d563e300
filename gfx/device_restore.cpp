// device_restore.cpp — the frame's device check and the paced restore after a loss.
#include "gfx/device_restore.h"

#include <cstdio>

#include "gfx/device_error.h"

void DeviceRestore::clear() {
  announced = false;
  refusalLogged = false;
  waiting = false;
  refusals = 0;
}

HRESULT checkDevice(IDirect3DDevice8* device, D3DPRESENT_PARAMETERS& parameters,
                    DeviceRestore& restore, DWORD now,
                    const std::function<void(const char*)>& log,
                    const std::function<void()>& afterReset) {
  const HRESULT state = device->TestCooperativeLevel();
  if (state == D3D_OK) restore.clear();
  if (state != D3DERR_DEVICENOTRESET) return state;

  auto line = [&](const char* text) {
    if (log) log(text);
  };
  // Unsigned difference: right across the clock's wrap.
  if (restore.waiting && now - restore.lastAttempt < restore.retryDelayMs) return state;

  if (!restore.announced) {
    line("Device was lost.");
    line("Try to restore.");
    restore.announced = true;
  }
  const HRESULT reset = device->Reset(&parameters);
  if (SUCCEEDED(reset)) {
    restore.clear();
    if (afterReset) afterReset();
    line("Restore state to complete.");
    line("");
    return state;
  }

  // Nothing was remade: the device objects wait for a reset that works.
  restore.waiting = true;
  restore.lastAttempt = now;
  if (reset == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;   // lost again: wait for it
  restore.refusals += 1;
  if (!restore.refusalLogged) {
    char text[96];
    std::snprintf(text, sizeof text, "Reset refused (0x%08lX); trying again every %lu ms.",
                  static_cast<unsigned long>(static_cast<uint32_t>(reset)),
                  static_cast<unsigned long>(restore.retryDelayMs));
    line(text);
    restore.refusalLogged = true;
  }
  if (restore.refusals >= restore.maxRefusals) {
    if (restore.refusals == restore.maxRefusals) line(deviceErrorMessage(deviceErrorResetFailed));
    return deviceErrorResetFailed;
  }
  return state;
}
