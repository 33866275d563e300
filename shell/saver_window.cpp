// saver_window.cpp — the monitor list, the saver windows of each run mode and their messages.
#include <cstring>

#include "media/media_catalog.h"
#include "shell/saver_app.h"

namespace {

// Size of the bitmap blitted at the window's origin when painting in preview mode.
constexpr int previewPictureWidth = 155;
constexpr int previewPictureHeight = 115;

// Copies at most 127 characters and always terminates: a 200-character source keeps its first 127
// plus the NUL. from must not be null.
void copyText(char (&to)[128], const char* from) {
  size_t length = 0;
  while (length < sizeof to - 1 && from[length]) ++length;
  std::memcpy(to, from, length);
  to[length] = '\0';
}

}  // namespace

// Walks the display adapters until enumeration ends or maxMonitors entries exist, skipping
// mirroring drivers. Each kept adapter gets an entry with its descriptions, but only one attached
// to the desktop gets a rectangle and an HMONITOR; others stay zeroed and are skipped when windows
// are made.
void SaverApp::buildMonitorList() {
  windows.monitorCount = 0;
  DISPLAY_DEVICEA device{};
  device.cb = sizeof device;
  for (DWORD i = 0;
       windows.monitorCount < maxMonitors && EnumDisplayDevicesA(nullptr, i, &device, 0);
       ++i, device = DISPLAY_DEVICEA{}, device.cb = sizeof device) {
    if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) continue;
    DISPLAY_DEVICEA monitor{};
    monitor.cb = sizeof monitor;
    // The result is not checked; a failed query leaves monitor zeroed, giving an empty monitor
    // description.
    EnumDisplayDevicesA(device.DeviceName, 0, &monitor, 0);

    MonitorEntry& entry = windows.monitors[windows.monitorCount];
    entry = MonitorEntry{};
    copyText(entry.adapterDescription, device.DeviceString);
    copyText(entry.monitorDescription, monitor.DeviceString);
    if (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
      DEVMODEA mode{};
      mode.dmSize = sizeof mode;
      // Uses the mode saved in the registry, not the current one. The primary is pinned to 0,0; a
      // secondary at dmPosition 1920,0 with 1280×1024 gets the rectangle 1920,0–3200,1024.
      EnumDisplaySettingsA(device.DeviceName, ENUM_REGISTRY_SETTINGS, &mode);
      const bool primary = (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
      entry.screen.left = primary ? 0 : mode.dmPosition.x;
      entry.screen.top = primary ? 0 : mode.dmPosition.y;
      entry.screen.right = entry.screen.left + static_cast<LONG>(mode.dmPelsWidth);
      entry.screen.bottom = entry.screen.top + static_cast<LONG>(mode.dmPelsHeight);
      // MONITOR_DEFAULTTONULL yields null when the rectangle meets no monitor, and such entries
      // get no window in full mode.
      entry.monitor = MonitorFromRect(&entry.screen, MONITOR_DEFAULTTONULL);
    }
    ++windows.monitorCount;
  }
}

bool SaverApp::createSaverWindows() {
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = saverWindowProc;
  windowClass.hInstance = instance_;
  windowClass.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(windowIconId));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = saverWindowClass;
  // The registration result is not checked; CreateWindowExA below fails if the class is unknown.
  RegisterClassA(&windowClass);

  switch (runState.runMode) {
    case RunMode::preview: {
      RECT client{};
      GetClientRect(commandLineWindow_, &client);
      // In preview the window is a child filling the client area of the window given on the
      // command line.
      windows.mainWindow =
          CreateWindowExA(0, saverWindowClass, saverWindowClass, WS_CHILD | WS_VISIBLE, 0, 0,
                          client.right - client.left, client.bottom - client.top,
                          commandLineWindow_, nullptr, instance_, nullptr);
      break;
    }
    case RunMode::full:
      windows.mainWindow = nullptr;
      for (int i = 0; i < windows.monitorCount; ++i) {
        MonitorEntry& entry = windows.monitors[i];
        if (!entry.monitor) continue;
        const RECT& r = entry.screen;
        // The first window becomes mainWindow and is passed as the owner of every later popup;
        // each covers its monitor's rectangle.
        HWND window = CreateWindowExA(WS_EX_TOPMOST, saverWindowClass, saverWindowClass,
                                      WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, windows.mainWindow, nullptr, instance_,
                                      nullptr);
        // Returning here leaves any windows already made in place.
        if (!window) return false;
        entry.window = window;
        if (!windows.mainWindow) windows.mainWindow = window;
      }
      break;
    case RunMode::test: {
      const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
      // A 600×400 client area at 50,50; AdjustWindowRect grows it to the outer size for the
      // caption and borders.
      RECT outer{50, 50, 50 + 600, 50 + 400};
      AdjustWindowRect(&outer, style, FALSE);
      windows.mainWindow =
          CreateWindowExA(0, saverWindowClass, saverWindowClass, style, outer.left, outer.top,
                          outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                          instance_, nullptr);
      break;
    }
    default:
      break;
  }
  // Fails for an unknown mode or when full mode found no entry with a monitor.
  if (!windows.mainWindow) return false;
  // Hides the cursor; WM_SETCURSOR below keeps it hidden in full mode.
  SetCursor(nullptr);
  return true;
}

LRESULT SaverApp::handleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (runState.runMode == RunMode::preview)
        windows.previewPicture = LoadBitmapA(instance_, MAKEINTRESOURCEA(previewPictureId));
      break;
    case WM_PAINT:
      if (runState.runMode == RunMode::preview) {
        PAINTSTRUCT paint{};
        HDC target = BeginPaint(window, &paint);
        if (windows.previewPicture) {
          HDC source = CreateCompatibleDC(target);
          HGDIOBJ previous = SelectObject(source, windows.previewPicture);
          BitBlt(target, 0, 0, previewPictureWidth, previewPictureHeight, source, 0, 0, SRCCOPY);
          SelectObject(source, previous);
          DeleteDC(source);
        }
        EndPaint(window, &paint);
        return 0;
      }
      break;
    case WM_USER:
      // Starts a 500 ms timer; its first tick clears previewStartup and stops it.
      SetTimer(window, previewStartupTimer, 500, nullptr);
      break;
    case WM_TIMER:
      if (wParam == previewStartupTimer) {
        runState.previewStartup = false;
        KillTimer(window, previewStartupTimer);
      } else if (wParam == frameCounterTimer) {
        // Each tick publishes the frames counted since the previous tick and restarts the count.
        frameClock.framesPerSecond = frameClock.frameCount;
        frameClock.frameCount = 0;
      }
      break;
    case WM_CLOSE:
    case WM_DESTROY:
      runState.quitFlag = true;
      // Sets quitFlag and returns without the default procedure, so WM_CLOSE does not destroy the
      // window here.
      return 1;
    case WM_SETCURSOR:
      // Returning 1 without the default procedure stops the class cursor from being shown again.
      if (runState.runMode == RunMode::full) return 1;
      break;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // Keys and clicks end a full or preview run; test mode lets them through.
      if (runState.runMode != RunMode::test) return interruptSaver();
      break;
    case WM_ACTIVATEAPP:
      if (wParam == 0 && runState.runMode != RunMode::test) return interruptSaver();
      break;
    case WM_MOUSEMOVE:
      // Each move lowers the countdown and the saver stops once it drops below zero: a countdown
      // of 3 lets three moves pass and the fourth interrupts.
      if (runState.runMode != RunMode::preview && settings.exitOnMouseMove) {
        windows.mouseMoveCountdown -= 1;
        if (windows.mouseMoveCountdown < 0) return interruptSaver();
      }
      break;
    case WM_SYSCOMMAND:
      if (runState.runMode == RunMode::full) {
        // The low four bits of wParam are used by the system, so commands are compared after
        // masking them off.
        const WPARAM command = wParam & 0xFFF0;
        if (command == SC_CLOSE || command == SC_NEXTWINDOW || command == SC_PREVWINDOW ||
            command == SC_SCREENSAVE)
          return interruptSaver();
      }
      break;
    case WM_POWERBROADCAST:
      // A suspend ends the run only when no password check is set.
      if (wParam == PBT_APMSUSPEND && !password.check) return interruptSaver();
      break;
    default:
      break;
  }
  // Every message not answered above goes to defaultWindowProc.
  return defaultWindowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Until theSaverApp is set, messages get plain default handling.
  if (!theSaverApp) return DefWindowProcA(window, message, wParam, lParam);
  return theSaverApp->handleWindowMessage(window, message, wParam, lParam);
}
