// saver_app.cpp — start-up, dispatch by run mode, the frame loop, the frame step and shutdown.
#include "shell/saver_app.h"

#include "gfx/default_frame.h"
#include "gfx/device_error.h"
#include "gfx/device_restore.h"
#include "gfx/device_setup.h"
#include "gfx/loading_screen.h"
#include "platform/runtime.h"
#include "shell/command_line.h"
#include "shell/frame_clock.h"

SaverApp* theSaverApp = nullptr;

namespace {
// How long a turn of the frame loop rests while the device is lost or waiting for a reset.
constexpr DWORD lostDevicePollMs = 10;

// The modes that make saver windows and run the frame loop.
bool showsSaver(RunMode mode) {
  return mode == RunMode::preview || mode == RunMode::full || mode == RunMode::test;
}
}  // namespace

const char* const saverWindowClass = "Quenby SS";
const char* const configDialogTitle = "Tarnwick 3D Screensaver Configuration";

SaverApp::SaverApp() : settings(defaultSaverSettings) { theSaverApp = this; }

SaverApp::~SaverApp() {
  if (theSaverApp == this) theSaverApp = nullptr;
}

RunMode SaverApp::parseCommandLine(const char* text) {
  uintptr_t window = 0;
  const RunMode mode = parseSaverSwitch(text, &window);
  commandLineWindow_ = reinterpret_cast<HWND>(window);
  return mode;
}

void SaverApp::initialize(HINSTANCE instanceHandle) {
  initConstants();
  if (runtimeOptions().logging) switches.loggingEnabled = true;
  InitCommonControls();
  instance_ = instanceHandle;
  runState.runMode = parseCommandLine(GetCommandLineA());
  if (switches.windowedDebug) runState.runMode = RunMode::full;

  runLog.enabled = switches.loggingEnabled;
  if (showsSaver(runState.runMode))
    runLog.open("Saver_Log.txt");
  else if (runState.runMode == RunMode::config)
    runLog.open("Config_Log.txt");

  okToRun_ = createDirect3D();

  // One saver at a time: another saver window or an open settings dialog ends this start. A
  // host's hack (XScreenSaver runs one copy per monitor, side by side) is exempt.
  const bool hosted = runtimeOptions().hostWindow != 0 || runtimeOptions().hostIsRoot;
  if (!hosted && (FindWindowA(saverWindowClass, nullptr) || FindWindowA(nullptr, configDialogTitle)))
    okToRun_ = false;
  if (!okToRun_) return;

  confirmDevice();
  buildMonitorList();

  if (showsSaver(runState.runMode)) {
    if (!createSaverWindows()) runLog.line("Cannot create Saver Window!");
    runLog.line("Create Saver Window complete");
  }
  if (runState.runMode == RunMode::preview) {
    // Without a host window nothing would ever end the start-up loop: end the run instead.
    if (!windows.mainWindow) {
      okToRun_ = false;
      return;
    }
    runPreviewStartup();
  }
}

// Lets the preview window appear and paint for about half a second (timer 1 ends it).
void SaverApp::runPreviewStartup() {
  runState.previewStartup = true;
  PostMessageA(windows.mainWindow, WM_USER, 0, 0);
  MSG msg{};
  while (runState.previewStartup) {
    if (!GetMessageA(&msg, windows.mainWindow, 0, 0)) {
      PostQuitMessage(0);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

int SaverApp::run() {
  if (!okToRun_) return 0;
  switch (runState.runMode) {
    case RunMode::config:
      if (!showConfigDialog()) return 1;
      break;
    case RunMode::passwordChange:
      changePassword();
      break;
    case RunMode::preview:
    case RunMode::full:
    case RunMode::test:
      readSettings(settings);
      readExtraSettings();
      applySettingOverrides(settings, runtimeOptions().overrides);
      chooseDisplayMode();
      runSaverLoop();
      DestroyWindow(windows.mainWindow);
      break;
  }
  return 0;
}

bool SaverApp::frameLimitReached() {
  const long limit = runtimeOptions().frameLimit;
  return limit >= 0 && ++frameLoopTurns_ >= limit;
}

int SaverApp::runSaverLoop() {
  password.setUp(runState.runMode);
  if (runState.runMode != RunMode::preview) {
    switch (createDevice()) {
      case deviceNoDesktopMode:
        // The system's text, kept as it is.
        MessageBoxA(windows.mainWindow, "Cant get Desktop DisplayMode.", "Error!", MB_ICONERROR);
        return 0;
      case deviceNotCreated:
        MessageBoxA(windows.mainWindow, "Could not find any compatible Direct3D\ndevices.",
                    "Error!", MB_ICONERROR);
        return 0;
      default:
        break;
    }
    loadDigitTextures();
    // A scene that failed to load still runs with whatever it has; the log says so.
    if (FAILED(loadScene(graphics.device))) runLog.line("Loading the scene failed.");
    if (FAILED(afterLoad(graphics.device))) runLog.line("Finishing the scene load failed.");
    startSound();
    runLog.line("All Data Was Loaded.");
  }

  SetTimer(windows.mainWindow, frameCounterTimer, 1000, nullptr);
  runState.quitFlag = false;
  frameClock.lastFrameTime = timeGetTime();

  MSG msg{};
  while (msg.message != WM_QUIT && !runState.quitFlag) {
    // A host's SIGTERM ends the run in order: sound off, gamma back, log closed.
    if (terminationRequested()) {
      shutdownSaver();
      break;
    }
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    if (runState.runMode != RunMode::preview) {
      advanceFrameClock();
      const HRESULT state = frameStep();
      if (state == deviceErrorResetFailed) {
        // The device cannot be restored: end the run in order.
        shutdownSaver();
        break;
      }
      // A device that cannot draw is polled at a modest pace instead of spinning a core.
      if (state == D3DERR_DEVICELOST || state == D3DERR_DEVICENOTRESET) Sleep(lostDevicePollMs);
    } else {
      // The preview draws nothing per turn; rest briefly instead of spinning a core.
      Sleep(10);
    }
    if (frameLimitReached()) shutdownSaver();
  }
  return 0;
}

HRESULT SaverApp::frameStep() {
  if (!graphics.device) return E_FAIL;
  const DWORD now = timeGetTime();
  const float elapsed = frameElapsedMs(frameClock.lastFrameTime, now);
  frameClock.lastFrameTime = now;

  // A lost device skips the frame; one that can be reset is restored (its objects are made
  // again only once a reset worked), and the clock restarts so the time spent lost never
  // reaches the scene as one step.
  const HRESULT state = checkDevice(graphics.device, graphics.presentParameters, graphics.restore,
                                    now, graphics.deviceList.log, [this] {
    initDeviceObjects(graphics.device);
    frameClock.lastFrameTime = timeGetTime();
  });
  if (state < 0) return state;

  frameMove(graphics.device, elapsed);
  render(graphics.device);
  frameClock.frameCount += 1;
  followLiveSettings();
  return 0;
}

int SaverApp::interruptSaver() {
  if (runState.runMode != RunMode::full && runState.runMode != RunMode::test) return 0;
  if (password.asks(runState.runMode)) {
    if (!password.check(windows.mainWindow)) {
      // Refused or cancelled: run on, and the time spent in the system's dialog never reaches
      // the scene; the next mouse movement asks again. (Every present shows the whole frame,
      // so no second present is needed before the dialog.)
      SetCursor(nullptr);
      windows.mouseMoveCountdown = 0;
      frameClock.lastFrameTime = timeGetTime();
      return 0;
    }
  }
  shutdownSaver();
  return 1;
}

void SaverApp::shutdownSaver() {
  stopSound();
  // Undo the gamma setting, whatever it was.
  if (graphics.device) restoreIdentityGamma(graphics.device);
  releaseAllTextures();
  finalCleanup();
  releaseDevice();
  KillTimer(windows.mainWindow, frameCounterTimer);
  password.release();
  runState.quitFlag = true;
  runLog.close();
}

LRESULT SaverApp::defaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// ---- default drawing hooks: standing state, a fixed view, a blue frame ----
void SaverApp::initDeviceObjects(IDirect3DDevice8* d3dDevice) { setDefaultDeviceState(d3dDevice); }
void SaverApp::showLoadingScreen(IDirect3DDevice8* d3dDevice) {
  ::showLoadingScreen(d3dDevice, graphics.overlay, graphics.buffers, runLogWriter());
}
void SaverApp::frameMove(IDirect3DDevice8* d3dDevice, float) { setDefaultView(d3dDevice); }
void SaverApp::render(IDirect3DDevice8* d3dDevice) {
  drawDefaultFrame(d3dDevice, [this, d3dDevice] { drawOverlay(d3dDevice); });
}

void SaverApp::drawOverlay(IDirect3DDevice8* d3dDevice) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const OverlayOptions options{settings.showTime != 0, settings.clock24Hour != 0,
                               settings.showFrameCounter != 0};
  ::drawOverlay(d3dDevice, graphics.overlay, graphics.textures, graphics.buffers, options,
                frameClock.framesPerSecond, now);
}

// The run log as a line writer for the device layer, the loading screen and the glyph loading.
std::function<void(const char*)> SaverApp::runLogWriter() {
  return [this](const char* text) { runLog.line(text); };
}

// ---- steps of the device layer ----
bool SaverApp::createDirect3D() {
  graphics.deviceList.log = runLogWriter();
  return graphics.deviceList.createDirect3D() == 0;
}

// Chooses the stored mode (or keeps the smallest) and copies the choice back into the settings.
void SaverApp::chooseDisplayMode() {
  graphics.deviceList.chooseMode(
      static_cast<uint32_t>(settings.width), static_cast<uint32_t>(settings.height),
      static_cast<uint32_t>(settings.bitCount), static_cast<uint32_t>(settings.antialiasing));
  settings.width = static_cast<int32_t>(graphics.deviceList.selectedWidth);
  settings.height = static_cast<int32_t>(graphics.deviceList.selectedHeight);
  settings.bitCount = static_cast<int32_t>(formatBitDepth(graphics.deviceList.selectedFormat));
  settings.antialiasing = static_cast<int32_t>(graphics.deviceList.selectedMultisample);
}

// deviceCreated with the device made, its objects set up and the loading screen shown;
// deviceNoDesktopMode without a desktop mode (desktop settings on); deviceNotCreated without any
// device.
int SaverApp::createDevice() {
  const DeviceOptions options{settings.useDesktopSettings != 0, settings.gamma,
                              switches.windowedDebug};
  const int result = ::createDevice(graphics.deviceList, windows.mainWindow, options,
                                    graphics.presentParameters, &graphics.device);
  if (result != deviceCreated) return result;
  graphics.textures.init(graphics.deviceList.direct3D, graphics.device,
                         graphics.presentParameters.BackBufferFormat, windows.mainWindow);
  graphics.buffers.init(graphics.device, windows.mainWindow);
  initDeviceObjects(graphics.device);
  runLog.line("Init D3D_Device Complete");
  showLoadingScreen(graphics.device);
  return deviceCreated;
}

void SaverApp::releaseDevice() { ::releaseDevice(graphics.deviceList, graphics.device); }

// ---- the textures ----
void SaverApp::loadDigitTextures() {
  ::loadDigitTextures(graphics.overlay, graphics.textures, runLogWriter());
}
void SaverApp::releaseAllTextures() { graphics.textures.releaseAll(); }
