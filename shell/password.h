// password.h — the Windows 9x screensaver password: the system's check, loaded for a full-screen
// run when the user asked for protection, and the system's change dialog. Every path sits behind
// the platform check, so on an NT-family system nothing is loaded and nothing is asked.
#pragma once

#include "platform/win32/windows.h"
#include "shell/run_mode.h"

struct SaverPassword {
  bool isWindows9x = false;
  HMODULE library = nullptr;                 // "PASSWORD.CPL" while loaded
  BOOL(WINAPI* check)(HWND) = nullptr;       // its "VerifyScreenSavePwd"

  // First step of a saver run: learns the system family; in `full` on Windows 9x with
  // "ScreenSaveUsePassword" set, loads the check.
  void setUp(RunMode mode);
  // True when input in `mode` must pass the check before the run ends.
  bool asks(RunMode mode) const { return isWindows9x && mode == RunMode::full && check; }
  // Frees the check's library (shutdown).
  void release();
};

// The password-change mode: the system's change dialog for the screensaver password, owned by
// `parent`; nothing when the system or its library does not offer it.
void changeScreenSaverPassword(HWND parent);
