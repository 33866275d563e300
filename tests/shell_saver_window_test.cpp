// shell_saver_window_test.cpp — the saver window's message table, timers and monitor windows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/win32/windows.h"
#include "shell/saver_app.h"

namespace {

// A value no handler in the table returns by itself, so a result equal to it proves the message
// reached defaultWindowProc and was not handled in the table.
constexpr LRESULT passedOn = 77;

// Counts what the table hands on: the default procedure and the orderly shutdown.
class RecordingSaver : public SaverApp {
 public:
  // Counts each hand-on and returns passedOn, so a row can check both that the message went on and
  // what came back.
  LRESULT defaultWindowProc(HWND, UINT, WPARAM, LPARAM) override {
    ++defaultCalls;
    return passedOn;
  }
  // Counts calls to stopSound; the tests read a count of 1 as the orderly shutdown having run and
  // 0 as it being skipped.
  void stopSound() override { ++shutdowns; }
  using SaverApp::frameClock;
  using SaverApp::runState;
  using SaverApp::settings;
  using SaverApp::windows;
  int defaultCalls = 0;
  int shutdowns = 0;
};

// A fixed non-null handle with no window created behind it, for tests that drive only the message
// table.
HWND fakeWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5150)); }

// One row of the message table: the run mode, the message and its wParam, and what must follow.
struct MessageCase {
  RunMode mode;
  UINT message;
  WPARAM wParam;
  bool ends;          // interruptSaver ended the run
  LRESULT result;     // what the procedure returns
};

// Rows read as: in full mode WM_ACTIVATEAPP with wParam 0 ends the run and returns 1, while wParam
// 1 is passed on; in preview a key returns 0 with no shutdown, since interruptSaver refuses there.
const MessageCase messageCases[] = {
    {RunMode::full, WM_KEYDOWN, VK_SPACE, true, 1},
    {RunMode::full, WM_LBUTTONDOWN, 0, true, 1},
    {RunMode::full, WM_RBUTTONDOWN, 0, true, 1},
    {RunMode::full, WM_MBUTTONDOWN, 0, true, 1},
    {RunMode::test, WM_KEYDOWN, VK_SPACE, false, passedOn},   // keys in test mode pass on
    {RunMode::test, WM_LBUTTONDOWN, 0, false, passedOn},
    {RunMode::preview, WM_KEYDOWN, VK_SPACE, false, 0},       // interruptSaver refuses in preview
    {RunMode::full, WM_ACTIVATEAPP, 0, true, 1},
    {RunMode::full, WM_ACTIVATEAPP, 1, false, passedOn},
    {RunMode::test, WM_ACTIVATEAPP, 0, false, passedOn},
    {RunMode::full, WM_SYSCOMMAND, SC_CLOSE, true, 1},
    {RunMode::full, WM_SYSCOMMAND, SC_NEXTWINDOW, true, 1},
    {RunMode::full, WM_SYSCOMMAND, SC_PREVWINDOW, true, 1},
    {RunMode::full, WM_SYSCOMMAND, SC_SCREENSAVE, true, 1},
    {RunMode::full, WM_SYSCOMMAND, SC_MINIMIZE, false, passedOn},
    {RunMode::full, WM_POWERBROADCAST, PBT_APMSUSPEND, true, 1},
    {RunMode::full, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, false, passedOn},
    {RunMode::full, WM_SETCURSOR, 0, false, 1},
    {RunMode::test, WM_SETCURSOR, 0, false, passedOn},
};

// saverWindowProc is not handed the app, yet the checks read the app's fields; a fresh
// RecordingSaver per row keeps one row's quitFlag and shutdown count out of the next.
TEST(SaverWindow, MessageTable) {
  for (const MessageCase& c : messageCases) {
    RecordingSaver app;
    app.runState.runMode = c.mode;
    const LRESULT result = saverWindowProc(fakeWindow(), c.message, c.wParam, 0);
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " message 0x" << std::hex
                                    << c.message << " wParam 0x" << c.wParam);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(app.shutdowns, c.ends ? 1 : 0);
    EXPECT_EQ(app.runState.quitFlag, c.ends);
  }
}

// Unlike the rows that end through interruptSaver, WM_CLOSE and WM_DESTROY set quitFlag and return
// 1 without calling stopSound.
TEST(SaverWindow, CloseAndDestroySetQuitFlagWithoutShutdown) {
  for (UINT message : {WM_CLOSE, WM_DESTROY}) {
    RecordingSaver app;
    app.runState.runMode = RunMode::test;
    EXPECT_EQ(saverWindowProc(fakeWindow(), message, 0, 0), 1);
    EXPECT_TRUE(app.runState.quitFlag);
    EXPECT_EQ(app.shutdowns, 0);
  }
}

// In both full and test mode, moves 1 to 30 (at changing positions) are tolerated and the 31st
// returns 1 and sets quitFlag.
TEST(SaverWindow, MouseMoveCountdown) {
  for (RunMode mode : {RunMode::full, RunMode::test}) {
    RecordingSaver app;
    app.runState.runMode = mode;
    for (int i = 0; i < 30; ++i) saverWindowProc(fakeWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(i, i));
    EXPECT_FALSE(app.runState.quitFlag) << "the first 30 moves are tolerated";
    EXPECT_EQ(saverWindowProc(fakeWindow(), WM_MOUSEMOVE, 0, 0), 1);
    EXPECT_TRUE(app.runState.quitFlag);
  }
  // With exitOnMouseMove at 0, even 200 moves never end the run.
  RecordingSaver off;
  off.runState.runMode = RunMode::full;
  off.settings.exitOnMouseMove = 0;
  for (int i = 0; i < 200; ++i) saverWindowProc(fakeWindow(), WM_MOUSEMOVE, 0, 0);
  EXPECT_FALSE(off.runState.quitFlag);
  // In preview the countdown is never touched and stays at its starting 30.
  RecordingSaver inPreview;
  inPreview.runState.runMode = RunMode::preview;
  for (int i = 0; i < 200; ++i) saverWindowProc(fakeWindow(), WM_MOUSEMOVE, 0, 0);
  EXPECT_FALSE(inPreview.runState.quitFlag);
  EXPECT_EQ(inPreview.windows.mouseMoveCountdown, 30);
}

// The frame counter tick copies frameCount into framesPerSecond and zeroes it (42 becomes 42
// frames per second and a count of 0); the preview timer clears previewStartup.
TEST(SaverWindow, FrameCounterTickAndPreviewTimer) {
  RecordingSaver app;
  app.runState.runMode = RunMode::full;
  app.frameClock.frameCount = 42;
  saverWindowProc(fakeWindow(), WM_TIMER, frameCounterTimer, 0);
  EXPECT_EQ(app.frameClock.framesPerSecond, 42);
  EXPECT_EQ(app.frameClock.frameCount, 0);
  app.runState.previewStartup = true;
  saverWindowProc(fakeWindow(), WM_TIMER, previewStartupTimer, 0);
  EXPECT_FALSE(app.runState.previewStartup);
}

// buildMonitorList must run before createSaverWindows; in test mode the main window's client area
// is 600 by 400.
TEST(SaverWindow, TestWindowHasItsClientArea) {
  RecordingSaver app;
  app.runState.runMode = RunMode::test;
  app.buildMonitorList();
  ASSERT_TRUE(app.createSaverWindows());
  RECT client{};
  ASSERT_TRUE(GetClientRect(app.windows.mainWindow, &client));
  EXPECT_EQ(client.right - client.left, 600);
  EXPECT_EQ(client.bottom - client.top, 400);
  DestroyWindow(app.windows.mainWindow);
}

// Four fake displays: the mirror is dropped, the detached one is kept with a null monitor, giving
// 3 entries; the second spans 800 to 800 + 640 = 1440 across and 0 to 480 down.
TEST(SaverWindow, EveryDesktopMonitorGetsAWindow) {
  setenv("TARNWICK_FAKE_DISPLAYS",
         "800x600+0+0,640x480+800+0,640x480+0+0:mirror,320x200+2000+0:detached", 1);
  RecordingSaver app;
  app.runState.runMode = RunMode::full;
  app.buildMonitorList();
  // Cleared right after buildMonitorList so the fake layout does not reach later tests; the
  // windows are created from the list already built.
  unsetenv("TARNWICK_FAKE_DISPLAYS");
  ASSERT_EQ(app.windows.monitorCount, 3);   // the mirroring driver is skipped
  EXPECT_EQ(app.windows.monitors[2].monitor, nullptr);
  const RECT second = app.windows.monitors[1].screen;
  EXPECT_EQ(second.left, 800);
  EXPECT_EQ(second.right, 1440);
  EXPECT_EQ(second.bottom, 480);

  ASSERT_TRUE(app.createSaverWindows());
  ASSERT_NE(app.windows.monitors[0].window, nullptr);
  ASSERT_NE(app.windows.monitors[1].window, nullptr);
  EXPECT_EQ(app.windows.monitors[2].window, nullptr);   // not on the desktop: no window
  EXPECT_EQ(app.windows.mainWindow, app.windows.monitors[0].window);
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(app.windows.monitors[1].window, &rect));
  EXPECT_EQ(rect.left, 800);
  EXPECT_EQ(rect.right - rect.left, 640);

  // The second window is owned by the first and goes with it.
  HWND owned = app.windows.monitors[1].window;
  // The second monitor's window is owned by the main one, so destroying the main window must take
  // it too.
  DestroyWindow(app.windows.mainWindow);
  EXPECT_FALSE(IsWindow(owned));
}

}  // namespace
