// shell_password_test.cpp — the Windows 9x password calls, with the platform pretending to be
// Windows 9x and stand-ins of PASSWORD.CPL and MPR.DLL: when the check is loaded, a refused and
// an accepted check, the change dialog, and the registry key closed on every path.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "gfx_fakes.h"
#include "platform/win32/system_info.h"
#include "platform/win32/windows.h"
#include "shell/saver_app.h"

namespace {

namespace fs = std::filesystem;

class RecordingSaver : public SaverApp {
 public:
  using SaverApp::changePassword;
  using SaverApp::commandLineWindow_;
  using SaverApp::frameClock;
  using SaverApp::graphics;
  using SaverApp::password;
  using SaverApp::runState;
  using SaverApp::windows;
  void stopSound() override { ++shutdowns; }
  int shutdowns = 0;
};

// A variable a stand-in library exports.
template <typename T>
T& exported(HMODULE module, const char* name) {
  FARPROC address = GetProcAddress(module, name);
  if (!address) ADD_FAILURE() << name << " is not exported";
  return *reinterpret_cast<T*>(address);
}

class PasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tw-password-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    setReportedPlatform(VER_PLATFORM_WIN32_WINDOWS);
    // Held for the whole test so the program's FreeLibrary leaves the recorded state readable.
    cpl_ = LoadLibraryA("PASSWORD.CPL");
    ASSERT_NE(cpl_, nullptr) << "the stand-in PASSWORD.CPL is not beside the test program";
    exported<BOOL>(cpl_, "fakeAnswer") = FALSE;
    exported<int>(cpl_, "fakeCalls") = 0;
  }
  void TearDown() override {
    setReportedPlatform(VER_PLATFORM_WIN32_NT);
    if (cpl_) FreeLibrary(cpl_);
    fs::remove_all(dir_);
  }

  static void storeProtection(std::optional<DWORD> value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value)
      RegSetValueExA(key, "ScreenSaveUsePassword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value), 4);
    else
      RegSetValueExA(key, "Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
    RegCloseKey(key);
  }

  fs::path dir_;
  HMODULE cpl_ = nullptr;
};

TEST_F(PasswordTest, TheCheckIsLoadedOnlyForProtectedFullScreenRunsOnWindows9x) {
  struct Case {
    DWORD platform;
    RunMode mode;
    int protection;   // -1: no key, -2: the key without the value, else the stored value
    bool loaded;
  } cases[] = {
      {VER_PLATFORM_WIN32_WINDOWS, RunMode::full, 1, true},
      {VER_PLATFORM_WIN32_WINDOWS, RunMode::full, 0, false},
      {VER_PLATFORM_WIN32_WINDOWS, RunMode::full, -1, false},
      {VER_PLATFORM_WIN32_WINDOWS, RunMode::full, -2, false},
      {VER_PLATFORM_WIN32_WINDOWS, RunMode::test, 1, false},
      {VER_PLATFORM_WIN32_WINDOWS, RunMode::preview, 1, false},
      {VER_PLATFORM_WIN32_NT, RunMode::full, 1, false},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "tarnwick3d");
    if (c.protection >= 0) storeProtection(static_cast<DWORD>(c.protection));
    if (c.protection == -2) storeProtection(std::nullopt);
    setReportedPlatform(c.platform);
    const size_t keysBefore = openRegistryKeyCount();

    SaverPassword password;
    password.setUp(c.mode);
    EXPECT_EQ(password.isWindows9x, c.platform == VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(password.check != nullptr, c.loaded) << "mode " << static_cast<int>(c.mode) << ", value " << c.protection;
    EXPECT_EQ(password.asks(c.mode), c.loaded);
    EXPECT_EQ(openRegistryKeyCount(), keysBefore) << "a key was left open";
    password.release();
    EXPECT_EQ(password.library, nullptr);
  }
}

TEST_F(PasswordTest, ARefusedCheckKeepsTheRunGoingAndAnAcceptedOneEndsIt) {
  storeProtection(1);
  FakeDevice device;
  RecordingSaver saver;
  saver.runState.runMode = RunMode::full;
  saver.windows.mainWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5150));
  saver.graphics.device = &device;
  saver.password.setUp(RunMode::full);
  ASSERT_TRUE(saver.password.asks(RunMode::full));

  // Refused (or cancelled): the run goes on with the clock restarted and the next mouse
  // movement asking again. Every present shows the whole frame, so nothing is presented again.
  saver.windows.mouseMoveCountdown = 30;
  saver.frameClock.lastFrameTime = timeGetTime() - 1000000;
  EXPECT_EQ(saver.interruptSaver(), 0);
  EXPECT_EQ(exported<int>(cpl_, "fakeCalls"), 1);
  EXPECT_EQ(exported<HWND>(cpl_, "fakeWindow"), saver.windows.mainWindow);
  EXPECT_EQ(device.presents, 0);
  EXPECT_FALSE(saver.runState.quitFlag);
  EXPECT_EQ(saver.shutdowns, 0);
  EXPECT_EQ(saver.windows.mouseMoveCountdown, 0);
  EXPECT_LT(timeGetTime() - saver.frameClock.lastFrameTime, 100u);

  // Accepted: the run ends in order and the library is freed.
  exported<BOOL>(cpl_, "fakeAnswer") = TRUE;
  EXPECT_EQ(saver.interruptSaver(), 1);
  EXPECT_EQ(exported<int>(cpl_, "fakeCalls"), 2);
  EXPECT_EQ(device.presents, 0);
  EXPECT_TRUE(saver.runState.quitFlag);
  EXPECT_EQ(saver.shutdowns, 1);
  EXPECT_EQ(saver.password.library, nullptr);
  saver.graphics.device = nullptr;
}

TEST_F(PasswordTest, TheTestRunNeverAsks) {
  storeProtection(1);
  RecordingSaver saver;
  saver.runState.runMode = RunMode::test;
  saver.password.setUp(RunMode::test);
  EXPECT_EQ(saver.interruptSaver(), 1);
  EXPECT_EQ(exported<int>(cpl_, "fakeCalls"), 0);
  EXPECT_EQ(saver.shutdowns, 1);
}

TEST_F(PasswordTest, ChangeCallsTheSystemDialogWithTheCommandLineWindow) {
  HMODULE mpr = LoadLibraryA("MPR.DLL");
  ASSERT_NE(mpr, nullptr);
  RecordingSaver saver;
  saver.commandLineWindow_ = reinterpret_cast<HWND>(static_cast<uintptr_t>(1234));
  saver.changePassword();
  EXPECT_EQ(exported<int>(mpr, "fakeCalls"), 1);
  EXPECT_STREQ(&exported<char>(mpr, "fakeProvider"), "SCRSAVE");
  EXPECT_EQ(exported<HWND>(mpr, "fakeParent"), saver.commandLineWindow_);
  EXPECT_EQ(exported<DWORD>(mpr, "fakeReserved"), 0u);
  EXPECT_EQ(exported<LPVOID>(mpr, "fakeReserved2"), nullptr);

  // On an NT-family system the mode shows nothing.
  setReportedPlatform(VER_PLATFORM_WIN32_NT);
  saver.changePassword();
  EXPECT_EQ(exported<int>(mpr, "fakeCalls"), 1);
  FreeLibrary(mpr);
}

}  // namespace
