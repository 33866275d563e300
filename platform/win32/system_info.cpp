// system_info.cpp — GetVersionExA: the program is told it runs on an NT-family system, 5.1
// (tests may ask for a Windows 9x answer).
#include "platform/win32/system_info.h"

#include <cstring>

namespace {
DWORD gPlatform = VER_PLATFORM_WIN32_NT;
}

void setReportedPlatform(DWORD platformId) { gPlatform = platformId; }

BOOL WINAPI GetVersionExA(OSVERSIONINFOA* info) {
  // As on Windows, the caller states the structure's size first.
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) return FALSE;
  const bool nt = gPlatform == VER_PLATFORM_WIN32_NT;
  info->dwMajorVersion = nt ? 5 : 4;
  info->dwMinorVersion = nt ? 1 : 10;
  info->dwBuildNumber = nt ? 2600 : 2222;
  info->dwPlatformId = gPlatform;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}
