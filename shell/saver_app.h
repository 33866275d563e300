// saver_app.h — the application base class: run modes, start-up, the frame loop and shutdown.
//
// One object of a derived class exists per process; window and dialog procedures reach it
// through `theSaverApp`. The virtual operations are the seam to the scene: the base versions
// are empty or a minimal default.
#pragma once

#include <cstdint>
#include <functional>

#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "gfx/device_list.h"
#include "gfx/device_restore.h"
#include "gfx/frame_scale.h"
#include "gfx/screen_overlay.h"
#include "platform/win32/windows.h"
#include "shell/run_log.h"
#include "shell/password.h"
#include "shell/run_mode.h"
#include "shell/saver_settings.h"

struct IDirect3DDevice8;

// One display device with its first monitor, as the full-screen mode covers it.
struct MonitorEntry {
  char adapterDescription[128];
  char monitorDescription[128];
  HMONITOR monitor;   // null when the device is not part of the desktop
  RECT screen;        // the device's area on the desktop
  HWND window;        // the saver window made for it in full screen
};

constexpr int maxMonitors = 9;
constexpr UINT_PTR previewStartupTimer = 1;   // 500 ms, ends the preview start-up loop
constexpr UINT_PTR frameCounterTimer = 7;     // 1000 ms, copies the frame count

// Title and class of every saver window, and the configuration dialog's title: a second start
// finds either and ends quietly.
extern const char* const saverWindowClass;
extern const char* const configDialogTitle;

class SaverApp {
 public:
  SaverApp();
  virtual ~SaverApp();
  SaverApp(const SaverApp&) = delete;
  SaverApp& operator=(const SaverApp&) = delete;

  // ---- the run ----
  void initialize(HINSTANCE instance);
  int run();
  HRESULT frameStep();
  // After a drawn frame: with --live-settings, tells the host and applies what it passed since.
  void followLiveSettings();
  int interruptSaver();
  void shutdownSaver();

  // ---- monitors and windows ----
  void buildMonitorList();
  bool createSaverWindows();
  LRESULT handleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // ---- configuration dialog and About box (config_dialog.cpp) ----
  INT_PTR configDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void setDialogControls(HWND dialog);
  void showAboutBox();

  // ---- virtual operations, in table order ----
  virtual void initConstants() {}
  virtual void readExtraSettings() {}
  virtual bool writeExtraSettings() { return true; }   // false when the store refused it
  virtual void resetExtraSettings() {}
  virtual void initExtraControls(HWND /*dialog*/) {}
  virtual LRESULT extraDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
  virtual LRESULT defaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void startSound() {}
  virtual void stopSound() {}
  virtual void confirmDevice() {}
  virtual void initDeviceObjects(IDirect3DDevice8* device);
  virtual void showLoadingScreen(IDirect3DDevice8* device);
  virtual HRESULT loadScene(IDirect3DDevice8*) { return 0; }
  virtual HRESULT afterLoad(IDirect3DDevice8*) { return 0; }
  virtual void frameMove(IDirect3DDevice8* device, float elapsedMs);
  virtual void render(IDirect3DDevice8* device);
  virtual HRESULT finalCleanup() { return 0; }

  // The dialog's current values that the saver running in its picture box shows (the gamma, the
  // clock and the frame counter); the derived class adds its own.
  virtual SettingOverrides previewSettings();

  // ---- state, by purpose ----

  // The run as the command line and start-up decided it, and the flags that end its loops.
  struct RunState {
    RunMode runMode = RunMode::config;
    bool quitFlag = false;         // ends the frame loop (window closed, destroyed; shutdownSaver)
    bool previewStartup = false;   // keeps the preview start-up loop running
  };

  // The saver windows and what their procedure keeps between messages.
  struct SaverWindows {
    HWND mainWindow = nullptr;   // the first window when several monitors are covered
    MonitorEntry monitors[maxMonitors] = {};
    int monitorCount = 0;
    HBITMAP previewPicture = nullptr;
    int32_t mouseMoveCountdown = 30;   // mouse-move messages still ignored
  };

  // The frame clock and the counter the overlay shows.
  struct FrameClock {
    DWORD lastFrameTime = 0;       // timeGetTime of the last frame step; wraps with it
    int32_t frameCount = 0;        // frames presented since the last one-second tick
    int32_t framesPerSecond = 0;   // frames counted in the last whole second
  };

  // The device and everything made on it. The texture table and the buffer pool are the run's
  // only ones: everything drawn takes its textures and geometry from them, by reference.
  struct Graphics {
    DeviceList deviceList;
    IDirect3DDevice8* device = nullptr;
    D3DPRESENT_PARAMETERS presentParameters = {};   // kept for the run: a reset uses them again
    DeviceRestore restore;   // the pace of resets after a loss
    TextureManager textures;
    BufferPool buffers;
    ScreenOverlay overlay;   // screen quad, glyph slots, colour and layout of clock and counter
    FrameScale sceneScale;   // the fraction of the back buffer the scene is drawn at
  };

  // Development switches; the derived class sets them in initConstants.
  struct Switches {
    bool windowedDebug = false;    // forces full and an 800 × 600 window
    bool loggingEnabled = false;   // copied into the run log before it is opened
    bool effectsAllowed = true;    // off: the dialog hides "Enable SFX" and effects stay off
  };

 protected:
  RunState runState;
  SaverWindows windows;
  FrameClock frameClock;
  Graphics graphics;
  Switches switches;
  SaverSettings settings;
  SaverPassword password;   // Windows 9x only: the check and the change
  HWND commandLineWindow_ = nullptr;   // the number after /p, /a or /c; null when none
  RunLog runLog;

  // Steps of the device layer: the Direct3D object and its device list, the mode choice (copied
  // back into the settings), the device and its release; the dialog (false when it could not be
  // shown) and the password change.
  bool createDirect3D();
  void chooseDisplayMode();
  void copySelectedMode();
  bool showConfigDialog();
  void changePassword();
  int createDevice();
  void releaseDevice();
  void loadDigitTextures();
  void releaseAllTextures();
  // The scene's fraction for the device's back buffer: fixed by --scale N, fixed at the whole size
  // on the virtual clock of --fixed-step (repeatable captures), otherwise chosen from frame times.
  void resetSceneScale();
  // The clock and frame counter over the frame; between BeginScene and EndScene.
  void drawOverlay(IDirect3DDevice8* device);

 private:
  RunMode parseCommandLine(const char* text);
  bool headlessRunAllowed() const;
  void failStart(int exitCode);
  int runSaverLoop();
  std::function<void(const char*)> runLogWriter();
  void runPreviewStartup();
  bool frameLimitReached();

  HINSTANCE instance_ = nullptr;          // given to the process entry
  bool okToRun_ = false;                  // Direct3D came up and no other instance runs
  int exitCode_ = 0;                      // the process's exit status when the start ends early:
                                          // 0 another saver runs, 1 the start failed, 2 it
                                          // cannot run as asked
  long frameLoopTurns_ = 0;
};

// The process-wide pointer to the one application object (set by its constructor).
extern SaverApp* theSaverApp;

// The saver window class's procedure: forwards to the application object.
LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
