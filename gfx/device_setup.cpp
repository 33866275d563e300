// device_setup.cpp — present parameters, device creation with its safe mode, gamma, release.
#include "gfx/device_setup.h"

#include "gfx/gamma_ramp.h"

namespace {

void fillPresentParameters(DeviceList& list, HWND window, const DeviceOptions& options,
                           D3DFORMAT desktopFormat, D3DPRESENT_PARAMETERS& p) {
  // Zeroing first leaves every field not set below at its zero default.
  p = D3DPRESENT_PARAMETERS{};
  const DisplayModeEntry& mode = list.currentDevice().modes[list.currentDevice().currentMode];
  RECT client{};
  if (options.windowedDebug) {
    // The window is resized before its client rectangle is read, so the back buffer gets the
    // client area inside an 800 × 600 frame, which is at most 800 × 600.
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 800, 600, SWP_SHOWWINDOW);
    GetClientRect(window, &client);
    p.BackBufferWidth = static_cast<UINT>(client.right - client.left);
    p.BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
    p.BackBufferFormat = desktopFormat;
    // Direct3D treats a count of 0 as one back buffer.
    p.BackBufferCount = 0;
    p.Windowed = TRUE;
  } else if (options.useDesktopSettings) {
    GetClientRect(window, &client);
    p.BackBufferWidth = static_cast<UINT>(client.right - client.left);
    p.BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
    // A 24-bit desktop format is replaced by R5G6B5; any other desktop format is used as it is.
    p.BackBufferFormat = desktopFormat == D3DFMT_R8G8B8 ? D3DFMT_R5G6B5 : desktopFormat;
    p.BackBufferCount = 1;
    p.Windowed = FALSE;
  } else {
    p.BackBufferWidth = mode.width;
    p.BackBufferHeight = mode.height;
    p.BackBufferFormat = mode.format;
    p.BackBufferCount = 1;
    p.Windowed = FALSE;
  }
  p.MultiSampleType = list.selectedMultisample;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  // With no device window, Direct3D presents to the focus window given to CreateDevice.
  p.hDeviceWindow = nullptr;
  p.EnableAutoDepthStencil = TRUE;
  // The depth format and multisample type are only requests here; createDevice checks both against
  // the HAL and lowers them if they are refused.
  p.AutoDepthStencilFormat = list.selectedDepthFormat;
}

// Hardware vertex processing needs system-memory TL vertices and vertex shaders 1.0 or later.
DWORD vertexProcessing(const D3DCAPS8& caps) {
  const bool hardware = (caps.DevCaps & D3DDEVCAPS_TLVERTEXSYSTEMMEMORY) != 0 &&
                        caps.VertexShaderVersion >= D3DVS_VERSION(1, 0);
  return hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
}

void logLine(DeviceList& list, const char* text) {
  // The log callback is optional; without one, messages are dropped.
  if (list.log) list.log(text);
}

}  // namespace

// The device pointer is cleared first, so every failing return leaves it null. The parameters are
// filled, narrowed to what the HAL accepts, and tried once with the capability-chosen vertex
// processing, then once in safe mode.
int createDevice(DeviceList& list, HWND window, const DeviceOptions& options,
                 D3DPRESENT_PARAMETERS& parameters, IDirect3DDevice8** device) {
  *device = nullptr;
  IDirect3D8* d3d = list.direct3D;
  if (!d3d) return deviceNotCreated;
  D3DDISPLAYMODE desktop{};
  // Failing to read the desktop mode stops creation only when desktop settings are on.
  if (d3d->GetAdapterDisplayMode(0, &desktop) < 0 && options.useDesktopSettings) {
    logLine(list, "Cant get Desktop DisplayMode!");   // the system's text, kept as it is
    return deviceNoDesktopMode;
  }

  fillPresentParameters(list, window, options, desktop.Format, parameters);
  const D3DFORMAT format = parameters.BackBufferFormat;
  // An unmatched depth format falls back to D16.
  if (d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, format, format,
                                  parameters.AutoDepthStencilFormat) < 0)
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
  // An unsupported multisample type becomes no multisampling.
  if (d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, format, FALSE,
                                      parameters.MultiSampleType) < 0)
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;

  const DWORD flags = vertexProcessing(list.currentDevice().capabilities);
  if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, flags, &parameters, device) < 0 || !*device) {
    // Safe mode overwrites the caller's parameters with the narrowest request: no multisampling,
    // D16, and a 640 × 480 R5G6B5 buffer with software vertex processing. A later reset reuses
    // these values; the windowed flag and buffer count stay as filled.
    logLine(list, "Cant create HAL D3D_Device, try use safe mode.");
    *device = nullptr;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    parameters.BackBufferFormat = D3DFMT_R5G6B5;
    parameters.BackBufferWidth = 640;
    parameters.BackBufferHeight = 480;
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                          &parameters, device) < 0 ||
        !*device) {
      logLine(list, "Cant create any HAL D3D_Device!");
      *device = nullptr;
      return deviceNotCreated;
    }
  }

  // Gamma is set only once a device exists.
  applyGammaSetting(*device, options.gamma);
  logLine(list, "Create D3D_Device Complete");
  return deviceCreated;
}

// The device's current ramp is read into `ramp` before buildGammaRamp works on it, and is then set
// with calibration requested.
void applyGammaSetting(IDirect3DDevice8* device, uint8_t gamma) {
  D3DGAMMARAMP ramp{};
  device->GetGammaRamp(&ramp);
  buildGammaRamp(gamma, ramp);
  device->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
}

void restoreIdentityGamma(IDirect3DDevice8* device) {
  D3DGAMMARAMP ramp{};
  device->GetGammaRamp(&ramp);
  buildIdentityRamp(ramp);
  device->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
}

void releaseDevice(DeviceList& list, IDirect3DDevice8*& device) {
  if (device) {
    // The device is released before the Direct3D object that made it. Both pointers are cleared,
    // so a second call does nothing.
    device->Release();
    device = nullptr;
  }
  if (list.direct3D) {
    list.direct3D->Release();
    list.direct3D = nullptr;
  }
}
