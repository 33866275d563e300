// saver_app.cpp — start-up, dispatch by run mode, the frame loop, the frame step and shutdown.
#include "shell/saver_app.h"

#include <chrono>
#include <cstdio>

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

// What the process returns for a start that failed (no display, no window, no device).
constexpr int startFailed = 1;
// ... and for one that cannot run as asked (a headless run that would never end).
constexpr int cannotRunAsAsked = 2;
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
  if (!headlessRunAllowed()) return failStart(cannotRunAsAsked);

  runLog.enabled = switches.loggingEnabled;
  if (showsSaver(runState.runMode))
    runLog.open("Saver_Log.txt");
  else if (runState.runMode == RunMode::config)
    runLog.open("Config_Log.txt");

  okToRun_ = createDirect3D();
  if (!okToRun_) return failStart(startFailed);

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
    // Without a window (a host's window that is not there, a preview without one, no monitor)
    // nothing can be drawn, and in a preview nothing would ever end the start-up loop.
    if (!windows.mainWindow) return failStart(startFailed);
  }
  if (runState.runMode == RunMode::preview) runPreviewStartup();
}

// A run with no display at all renders headless and says so; without an end (--frames) or a
// result (--capture) it would run unseen for ever, so it is refused with a hint instead.
bool SaverApp::headlessRunAllowed() const {
  const RuntimeOptions& options = runtimeOptions();
  const RunMode mode = runState.runMode;
  if (!options.headless || (mode != RunMode::full && mode != RunMode::test)) return true;
  if (options.noDisplay && options.frameLimit < 0 && options.captureDir.empty()) {
    std::fputs("tarnwick3d: no display (DISPLAY is not set): a headless run needs --frames N or "
               "--capture DIR (see --help)\n", stderr);
    return false;
  }
  if (options.noDisplay)
    std::fputs("tarnwick3d: no display (DISPLAY is not set): rendering headless, nothing is shown\n", stderr);
  else
    std::fputs("tarnwick3d: rendering headless (SDL_VIDEODRIVER names a driver that shows nothing)\n", stderr);
  return true;
}

// Ends the start before the run: nothing more happens, and the process returns `exitCode`.
void SaverApp::failStart(int exitCode) {
  okToRun_ = false;
  exitCode_ = exitCode;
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
  if (!okToRun_) return exitCode_;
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
      const int code = runSaverLoop();
      DestroyWindow(windows.mainWindow);
      return code;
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
        return startFailed;
      case deviceNotCreated:
        MessageBoxA(windows.mainWindow, "Could not find any compatible Direct3D\ndevices.",
                    "Error!", MB_ICONERROR);
        return startFailed;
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
    resetSceneScale();
    frameClock.lastFrameTime = timeGetTime();
  });
  if (state < 0) return state;

  // The frame, in one pass down: the scene moves and makes its view, draws through it, the
  // overlay goes on top, and the picture is shown. The time it took, less the present's wait for
  // the display, chooses the scene's fraction for the next frame.
  const auto frameStart = std::chrono::steady_clock::now();
  IDirect3DDevice8* device = graphics.device;
  device->BeginScene();
  frameMove(device, elapsed);
  render(device);
  drawOverlay(device);
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
  frameClock.frameCount += 1;
  const PresentTiming timing = lastPresentTiming();
  const double frameMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count();
  graphics.sceneScale.setInterval(timing.intervalMs);
  graphics.sceneScale.frameDrawn(frameMs - timing.waitMs);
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
void SaverApp::render(IDirect3DDevice8* d3dDevice) { drawDefaultFrame(d3dDevice); }

void SaverApp::drawOverlay(IDirect3DDevice8* d3dDevice) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const OverlayOptions options{settings.showTime != 0, settings.clock24Hour != 0,
                               settings.showFrameCounter != 0};
  ::drawOverlay(d3dDevice, graphics.overlay, graphics.textures, graphics.buffers, options,
                frameClock.framesPerSecond, graphics.sceneScale.percent(), now);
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
  copySelectedMode();
}

// The device list's selected mode and multisampling into the settings: the one place they meet.
void SaverApp::copySelectedMode() {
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
  resetSceneScale();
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

void SaverApp::resetSceneScale() {
  D3DVIEWPORT8 viewport{};
  if (!graphics.device || graphics.device->GetViewport(&viewport) < 0) viewport.Height = 0;
  const RuntimeOptions& run = runtimeOptions();
  const int fixedPercent = run.scalePercent > 0 ? run.scalePercent : (run.fixedStepMs >= 0 ? 100 : 0);
  graphics.sceneScale.reset(viewport.Height, lastPresentTiming().intervalMs, fixedPercent);
}
