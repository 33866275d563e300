// device_restore.h — the device half of every frame: is the device usable, and restoring it
// once a lost device can be reset, at a steady pace when the reset is refused.
#pragma once

#include <functional>

#include "platform/d3d8/d3d8.h"

// How the restore of one loss is going. A refused reset is tried again only after
// `retryDelayMs`, and after `maxRefusals` refusals in a row the restore gives up; a reset that
// finds the device lost again is no refusal (the device waits to be restorable once more).
struct DeviceRestore {
  DWORD retryDelayMs = 500;
  int maxRefusals = 20;

  bool announced = false;       // this loss's opening lines are in the log
  bool refusalLogged = false;   // this loss's one line about refused resets is in the log
  bool waiting = false;         // an attempt failed at `lastAttempt`; the next waits for the delay
  int refusals = 0;             // refused resets of this loss, in a row
  DWORD lastAttempt = 0;        // timeGetTime of the last failed attempt

  // Forgets the loss: the device works again.
  void clear();
};

// Asks the device for its state at time `now` (timeGetTime).
// - D3D_OK: draw the frame.
// - D3DERR_DEVICELOST: skip it; nothing else happens.
// - D3DERR_DEVICENOTRESET: the frame is skipped. When an attempt is due the device is reset with
//   `parameters`; only when the reset succeeds does `afterReset` run (the application makes its
//   device objects and state again and restarts its frame clock), between the restore lines.
//   A refused reset leaves the device as it is and is tried again after the delay.
// - deviceErrorResetFailed: resets were refused `maxRefusals` times in a row; the caller ends
//   the run.
// - Any other failure is returned as it is.
// The log gets at most six lines per loss: "Device was lost." and "Try to restore." at the first
// attempt, one line at the first refusal, the two closing lines of a restore (or the message of
// deviceErrorResetFailed when it gives up).
HRESULT checkDevice(IDirect3DDevice8* device, D3DPRESENT_PARAMETERS& parameters,
                    DeviceRestore& restore, DWORD now,
                    const std::function<void(const char*)>& log,
                    const std::function<void()>& afterReset);
