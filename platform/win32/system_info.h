// system_info.h — for tests: which system family GetVersionExA reports, and open registry keys.
#pragma once

#include "platform/win32/windows.h"

// VER_PLATFORM_WIN32_NT (the default) or VER_PLATFORM_WIN32_WINDOWS, so a test can run the
// program's Windows 9x paths.
void setReportedPlatform(DWORD platformId);

// Key handles of this process that are open (for tests: every opened key gets closed).
size_t openRegistryKeyCount();
