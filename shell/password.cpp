// password.cpp — the calls into the Windows 9x password libraries, behind the platform check.
#include "shell/password.h"

#include "shell/saver_app.h"

namespace {

bool runsOnWindows9x() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;   // 148
  return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

// Closes the key on every way out.
struct OpenKey {
  HKEY key = nullptr;
  ~OpenKey() {
    if (key) RegCloseKey(key);
  }
};

bool protectionOn() {
  OpenKey desktop;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &desktop.key) !=
      ERROR_SUCCESS) {
    desktop.key = nullptr;
    return false;
  }
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegQueryValueExA(desktop.key, "ScreenSaveUsePassword", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    return false;
  return value != 0;
}

}  // namespace

void SaverPassword::setUp(RunMode mode) {
  isWindows9x = runsOnWindows9x();
  if (mode != RunMode::full || !isWindows9x || library || !protectionOn()) return;
  library = LoadLibraryA("PASSWORD.CPL");
  if (!library) return;
  // Through a plain function pointer: the exported entry has its own type, known by its name.
  check = reinterpret_cast<BOOL(WINAPI*)(HWND)>(reinterpret_cast<void (*)()>(GetProcAddress(library, "VerifyScreenSavePwd")));
  // A library without the check asks nothing; it is not kept.
  if (!check) release();
}

void SaverPassword::release() {
  if (library) FreeLibrary(library);
  library = nullptr;
  check = nullptr;
}

void changeScreenSaverPassword(HWND parent) {
  if (!runsOnWindows9x()) return;
  HMODULE mpr = LoadLibraryA("MPR.DLL");
  if (!mpr) return;
  using ChangePassword = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);
  if (auto change = reinterpret_cast<ChangePassword>(reinterpret_cast<void (*)()>(GetProcAddress(mpr, "PwdChangePasswordA"))))
    change("SCRSAVE", parent, 0, nullptr);
  FreeLibrary(mpr);
}

void SaverApp::changePassword() { changeScreenSaverPassword(commandLineWindow_); }
