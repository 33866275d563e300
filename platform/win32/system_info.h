// system_info.h — for tests: which system family GetVersionExA reports.
#pragma once

#include "platform/win32/windows.h"

// VER_PLATFORM_WIN32_NT (the default) or VER_PLATFORM_WIN32_WINDOWS, so a test can run the
// program's Windows 9x paths.
void setReportedPlatform(DWORD platformId);
