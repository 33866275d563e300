// password_cpl.cpp — a stand-in for Windows 9x's PASSWORD.CPL: VerifyScreenSavePwd answers what
// the test put in `fakeAnswer` and records how it was called.
#include "platform/win32/windows.h"

#define TW_EXPORT extern "C" __attribute__((visibility("default")))

TW_EXPORT BOOL fakeAnswer = FALSE;
TW_EXPORT int fakeCalls = 0;
TW_EXPORT HWND fakeWindow = nullptr;

TW_EXPORT BOOL VerifyScreenSavePwd(HWND window) {
  ++fakeCalls;
  fakeWindow = window;
  return fakeAnswer;
}
