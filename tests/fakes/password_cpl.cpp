// password_cpl.cpp — a stand-in for Windows 9x's PASSWORD.CPL: VerifyScreenSavePwd answers what
// the test put in `fakeAnswer` and records how it was called.
#include "platform/win32/windows.h"

#define TW_EXPORT extern "C" __attribute__((visibility("default")))

// What the test reads back; a linkage block, so these are plain definitions.
extern "C" {
__attribute__((visibility("default"))) BOOL fakeAnswer = FALSE;
__attribute__((visibility("default"))) int fakeCalls = 0;
__attribute__((visibility("default"))) HWND fakeWindow = nullptr;
}

TW_EXPORT BOOL VerifyScreenSavePwd(HWND window) {
  ++fakeCalls;
  fakeWindow = window;
  return fakeAnswer;
}
