// mpr_dll.cpp — a stand-in for Windows 9x's MPR.DLL: PwdChangePasswordA records its arguments.
#include <cstring>

#include "platform/win32/windows.h"

#define TW_EXPORT extern "C" __attribute__((visibility("default")))

// What the test reads back; a linkage block, so these are plain definitions.
extern "C" {
__attribute__((visibility("default"))) int fakeCalls = 0;
__attribute__((visibility("default"))) char fakeProvider[32] = {};
__attribute__((visibility("default"))) HWND fakeParent = nullptr;
__attribute__((visibility("default"))) DWORD fakeReserved = 99;
__attribute__((visibility("default"))) LPVOID fakeReserved2 = reinterpret_cast<LPVOID>(1);
}

TW_EXPORT DWORD PwdChangePasswordA(LPCSTR provider, HWND parent, DWORD reserved, LPVOID reserved2) {
  ++fakeCalls;
  std::strncpy(fakeProvider, provider ? provider : "", sizeof fakeProvider - 1);
  fakeParent = parent;
  fakeReserved = reserved;
  fakeReserved2 = reserved2;
  return 0;
}
