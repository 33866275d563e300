// gfx_frame_step_test.cpp — the application's frame step and shutdown over a recording device:
// lost frames are skipped, a resettable device is restored once, the clock restarts, steps stay
// exact at any uptime and across the clock's wrap, and the identity gamma ramp is set back when
// the run ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/default_frame.h"
#include "gfx/device_error.h"
#include "gfx/gamma_ramp.h"
#include "gfx_fakes.h"
#include "platform/runtime.h"
#include "shell/frame_clock.h"
#include "shell/saver_app.h"

namespace {

struct RecordingApp : SaverApp {
  using SaverApp::chooseDisplayMode;
  using SaverApp::createDevice;
  using SaverApp::frameClock;
  using SaverApp::graphics;
  using SaverApp::runState;
  using SaverApp::settings;
  std::vector<float> elapsed;   // one per frameMove
  int initialisations = 0;
  std::vector<const char*>* events = nullptr;   // where the update and the draw are noted
  void frameMove(IDirect3DDevice8* d, float ms) override {
    elapsed.push_back(ms);
    if (events) events->push_back("move");
    SaverApp::frameMove(d, ms);
  }
  void render(IDirect3DDevice8* d) override {
    if (events) events->push_back("render");
    SaverApp::render(d);
  }
  void initDeviceObjects(IDirect3DDevice8* d) override {
    ++initialisations;
    SaverApp::initDeviceObjects(d);
  }
};

class FrameStep : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = runtimeOptions();
    setStep(100);   // every turn of the loop is a tenth of a second
    app.graphics.device = &device;
    app.graphics.presentParameters.BackBufferWidth = 640;
    app.graphics.deviceList.log = [this](const char* text) { log.emplace_back(text); };
    app.frameClock.lastFrameTime = timeGetTime();
  }
  void TearDown() override {
    app.graphics.device = nullptr;
    setRuntimeOptions(saved_);
  }
  HRESULT turn() {
    advanceFrameClock();
    return app.frameStep();
  }
  void setStep(long ms) {
    RuntimeOptions virtualClock = saved_;
    virtualClock.fixedStepMs = ms;
    setRuntimeOptions(virtualClock);
  }
  // Moves the virtual clock to `now` (modulo 2^32) with one step of the right size.
  void setClock(DWORD now) {
    const long step = runtimeOptions().fixedStepMs;
    setStep(static_cast<long>(now - timeGetTime()));
    advanceFrameClock();
    setStep(step);
  }

  RuntimeOptions saved_;
  FakeDevice device;
  RecordingApp app;
  std::vector<std::string> log;
};

// A frame runs down one path: the device is asked once whether it can draw, then the scene's
// update and draw and the overlay run between one BeginScene and one EndScene, and the frame is
// presented.
TEST_F(FrameStep, AFrameRunsDownOnePath) {
  app.events = &device.events;
  ASSERT_EQ(turn(), D3D_OK);
  EXPECT_EQ(device.levelChecks, 1);
  EXPECT_EQ(std::vector<std::string>(device.events.begin(), device.events.end()),
            (std::vector<std::string>{"begin", "move", "render", "clear", "end", "present"}));
  device.events.clear();
  ASSERT_EQ(turn(), D3D_OK);
  EXPECT_EQ(device.levelChecks, 2);
  EXPECT_EQ(device.events.size(), 6u);
}

TEST_F(FrameStep, TenSecondsLostAreSkippedThenRestoredWithoutATimeJump) {
  ASSERT_EQ(turn(), D3D_OK);
  ASSERT_EQ(app.elapsed, (std::vector<float>{100.0f}));

  device.cooperativeLevels.assign(10, D3DERR_DEVICELOST);
  device.cooperativeLevels.push_back(D3DERR_DEVICENOTRESET);
  // The reset itself takes ten seconds; none of that may reach the scene.
  device.onReset = [] {
    for (int i = 0; i < 100; ++i) advanceFrameClock();
  };
  for (int i = 0; i < 10; ++i) EXPECT_EQ(turn(), D3DERR_DEVICELOST);
  EXPECT_EQ(device.presents, 1);
  EXPECT_EQ(app.elapsed.size(), 1u);
  EXPECT_TRUE(log.empty());

  const int framesBefore = app.frameClock.frameCount;
  EXPECT_EQ(turn(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device.resets, 1);
  EXPECT_EQ(device.lastReset.BackBufferWidth, 640u);
  EXPECT_EQ(app.initialisations, 1);
  EXPECT_EQ(app.frameClock.frameCount, framesBefore);   // nothing presented on the restoring turn
  EXPECT_EQ(device.presents, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"Device was lost.", "Try to restore.",
                                           "Restore state to complete.", ""}));

  ASSERT_EQ(turn(), D3D_OK);
  EXPECT_EQ(app.elapsed.back(), 100.0f);
  EXPECT_EQ(device.presents, 2);
  EXPECT_EQ(device.clearColour, defaultClearColour);
}

// A reset refused four times, then accepted: attempts at the restore's pace (not every turn),
// nothing drawn and nothing made until the reset works, the device objects made exactly once,
// one line for all the refusals, and the clock restarted.
TEST_F(FrameStep, RefusedResetsAreRetriedAtAPaceAndObjectsAreMadeOnceAfterTheOneThatWorks) {
  ASSERT_EQ(turn(), D3D_OK);
  device.standing = D3DERR_DEVICENOTRESET;
  device.resetResults = {D3DERR_OUTOFVIDEOMEMORY, D3DERR_OUTOFVIDEOMEMORY, D3DERR_DEVICELOST,
                         D3DERR_OUTOFVIDEOMEMORY, D3D_OK};
  device.events.clear();
  const DWORD delay = app.graphics.restore.retryDelayMs;
  ASSERT_EQ(delay % 100, 0u);
  const int turnsPerAttempt = static_cast<int>(delay / 100);

  int turns = 0;
  while (device.standing != D3D_OK && turns < 1000) {
    const HRESULT result = turn();
    EXPECT_TRUE(result == D3DERR_DEVICENOTRESET || result == D3DERR_DEVICELOST) << turns;
    ++turns;
  }
  EXPECT_EQ(device.resets, 5);
  EXPECT_EQ(turns, 4 * turnsPerAttempt + 1);   // the first attempt at once, then one per delay
  // Nothing drawn meanwhile.
  EXPECT_EQ(std::vector<std::string>(device.events.begin(), device.events.end()),
            std::vector<std::string>(5, "reset"));
  EXPECT_EQ(app.initialisations, 1);
  EXPECT_EQ(app.elapsed.size(), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"Device was lost.", "Try to restore.",
                                           "Reset refused (0x8876017C); trying again every 500 ms.",
                                           "Restore state to complete.", ""}));

  ASSERT_EQ(turn(), D3D_OK);
  EXPECT_EQ(app.elapsed.back(), 100.0f);
  EXPECT_EQ(device.presents, 2);
  EXPECT_EQ(app.initialisations, 1);

  // A later loss starts afresh: its own opening lines, its reset at once.
  log.clear();
  device.cooperativeLevels = {D3DERR_DEVICENOTRESET};
  EXPECT_EQ(turn(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device.resets, 6);
  EXPECT_EQ(app.initialisations, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"Device was lost.", "Try to restore.",
                                           "Restore state to complete.", ""}));
}

// A reset that is always refused ends in the device layer's error after the last refusal
// allowed, with a bounded log and nothing made or drawn.
TEST_F(FrameStep, ResetsRefusedToTheLimitReportTheFailure) {
  device.standing = D3DERR_DEVICENOTRESET;
  device.resetResults.assign(1000, E_FAIL);
  HRESULT result = D3D_OK;
  int turns = 0;
  while (result != deviceErrorResetFailed && turns < 10000) {
    result = turn();
    ++turns;
  }
  ASSERT_EQ(result, deviceErrorResetFailed);
  EXPECT_EQ(device.resets, app.graphics.restore.maxRefusals);
  EXPECT_EQ(app.initialisations, 0);
  EXPECT_EQ(device.presents, 0);
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(log.back(), "Could not reset the Direct3D device.");
}

TEST(FrameClock, ElapsedIsTheWrappedDifferenceCappedAndNeverNegative) {
  struct Case {
    uint32_t last, now;
    float elapsed;
  } cases[] = {
      {1000, 1016, 16.0f},
      {604800000, 604800016, 16.0f},     // a week of uptime
      {0xFFFFFFF8u, 0x00000008u, 16.0f},   // across the wrap after 49.7 days
      {1000, 1000, 0.0f},
      {5000, 4000, 0.0f},                // a step backwards
      {0, maxFrameStepMs + 1, static_cast<float>(maxFrameStepMs)},
      {0xFFFFFF00u, 0x7FFFFEFFu, static_cast<float>(maxFrameStepMs)},   // 2^31 - 1 ms ahead
      {0xFFFFFF00u, 0x7FFFFF00u, 0.0f},   // 2^31 ms: read as behind
  };
  for (const Case& c : cases)
    EXPECT_EQ(frameElapsedMs(c.last, c.now), c.elapsed) << c.last << " -> " << c.now;
}

// Stepped at 16 ms from far into the clock's range, every frame still gets exactly 16 ms (a
// float clock there resolves only 64 ms), also across the wrap; a long gap is capped.
TEST_F(FrameStep, StepsStayExactAtAnyUptimeAndLongGapsAreCapped) {
  struct Case {
    const char* name;
    DWORD start;
  } cases[] = {
      {"a week of uptime", 7u * 24 * 3600 * 1000 + 5},
      {"just before the wrap", 0xFFFFFFFFu - 40},
  };
  setStep(16);
  for (const Case& c : cases) {
    setClock(c.start);
    app.frameClock.lastFrameTime = timeGetTime();
    app.elapsed.clear();
    for (int i = 0; i < 6; ++i) ASSERT_EQ(turn(), D3D_OK);
    EXPECT_EQ(app.elapsed, std::vector<float>(6, 16.0f)) << c.name;

    for (int i = 0; i < 100; ++i) advanceFrameClock();   // 1.6 s without a frame
    ASSERT_EQ(turn(), D3D_OK);
    EXPECT_EQ(app.elapsed.back(), static_cast<float>(maxFrameStepMs)) << c.name;
  }
}

TEST_F(FrameStep, ShutdownSetsTheIdentityRampBackAndReleasesTheDevice) {
  buildGammaRamp(10, device.gamma);
  app.shutdownSaver();
  ASSERT_FALSE(device.gammaFlags.empty());
  EXPECT_EQ(device.gammaFlags.back(), static_cast<DWORD>(D3DSGR_CALIBRATE));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(device.gamma.green[i], 256 * i);
  EXPECT_EQ(app.graphics.device, nullptr);
  EXPECT_EQ(device.references, 0u);
  EXPECT_TRUE(app.runState.quitFlag);
  EXPECT_EQ(app.frameStep(), E_FAIL);   // no device: nothing to draw
}

FakeDirect3D* gScripted = nullptr;
IDirect3D8* WINAPI scriptedCreate(UINT) { return gScripted; }

TEST_F(FrameStep, ChosenModeIsCopiedBackIntoTheSettings) {
  FakeDirect3D d3d;
  FakeAdapter adapter = typicalAdapter();
  adapter.multisampleTypes = {0, 4};
  d3d.adapters = {adapter};
  gScripted = &d3d;
  ASSERT_EQ(app.graphics.deviceList.createDirect3D(scriptedCreate), 0);

  struct Case {
    int32_t width, height, bits, antialiasing;       // stored
    int32_t chosenWidth, chosenHeight, chosenAntialiasing;
  } cases[] = {
      {800, 600, 16, 4, 800, 600, 4},
      {1024, 768, 32, 2, 800, 600, 4},   // no such mode or type: the previous choice stays
      {640, 480, 32, 0, 640, 480, 0},
  };
  for (const Case& c : cases) {
    app.settings.width = c.width;
    app.settings.height = c.height;
    app.settings.bitCount = c.bits;
    app.settings.antialiasing = c.antialiasing;
    app.chooseDisplayMode();
    EXPECT_EQ(app.settings.width, c.chosenWidth);
    EXPECT_EQ(app.settings.height, c.chosenHeight);
    EXPECT_EQ(app.settings.antialiasing, c.chosenAntialiasing);
    EXPECT_EQ(app.settings.bitCount, app.graphics.deviceList.selectedFormat == D3DFMT_X8R8G8B8 ? 32 : 16);
  }
  EXPECT_EQ(app.settings.bitCount, 32);
  app.graphics.deviceList.direct3D = nullptr;
}

TEST_F(FrameStep, CreateDeviceInitialisesTheDeviceObjectsOrReportsNone) {
  FakeDirect3D d3d;
  d3d.adapters = {typicalAdapter()};
  FakeDevice created;
  d3d.device = &created;
  gScripted = &d3d;
  ASSERT_EQ(app.graphics.deviceList.createDirect3D(scriptedCreate), 0);
  log.clear();
  app.settings.useDesktopSettings = 0;
  app.settings.gamma = 200;
  app.graphics.device = nullptr;

  ASSERT_EQ(app.createDevice(), 0);
  EXPECT_EQ(app.graphics.device, &created);
  EXPECT_EQ(app.initialisations, 1);
  EXPECT_EQ(created.gamma.red[0], 38325);
  EXPECT_EQ(created.renderStates[D3DRS_ALPHAREF], 32u);   // the default standing state
  EXPECT_EQ(log, (std::vector<std::string>{"Create D3D_Device Complete"}));

  d3d.failCreations = 2;
  app.graphics.device = nullptr;
  EXPECT_EQ(app.createDevice(), 2);
  EXPECT_EQ(app.graphics.device, nullptr);
  EXPECT_EQ(app.initialisations, 1);
  app.graphics.deviceList.direct3D = nullptr;
}

}  // namespace
