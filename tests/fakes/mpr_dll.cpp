// mpr_dll.cpp — a stand-in for Windows 9x's MPR.DLL: PwdChangePasswordA records its arguments.
#include <cstring>

#include "platform/win32/windows.h"

#define TW_EXPORT extern "C" __attribute__((visibility("default")))

TW_EXPORT int fakeCalls = 0;
TW_EXPORT char fakeProvider[32] = {};
TW_EXPORT HWND fakeParent = nullptr;
TW_EXPORT DWORD fakeReserved = 99;
TW_EXPORT LPVOID fakeReserved2 = reinterpret_cast<LPVOID>(1);

TW_EXPORT DWORD PwdChangePasswordA(LPCSTR provider, HWND parent, DWORD reserved, LPVOID reserved2) {
  ++fakeCalls;
  std::strncpy(fakeProvider, provider ? provider : "", sizeof fakeProvider - 1);
  fakeParent = parent;
  fakeReserved = reserved;
  fakeReserved2 = reserved2;
  return 0;
}
