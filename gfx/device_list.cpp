// device_list.cpp — creating the Direct3D object, the mode and multisample choice, the selection
// and the error report.
#include "gfx/device_list.h"

#include <cstdio>

#include "gfx/device_error.h"

// Position 0 is no multisampling; position p ≥ 1 is type p + 1, so position 1 is 2 samples and
// position 15 is 16, and type 1 is never listed.
D3DMULTISAMPLE_TYPE multisampleTypeAt(uint32_t position) {
  return position == 0 ? D3DMULTISAMPLE_NONE : static_cast<D3DMULTISAMPLE_TYPE>(position + 1);
}

uint32_t formatBitDepth(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 32 : 16;
}

// On an enumeration failure the Direct3D object is released and nulled before the report, so a
// failed call leaves nothing held.
HRESULT DeviceList::createDirect3D(Direct3DFactory create) {
  direct3D = create(D3D_SDK_VERSION);
  if (!direct3D) return reportDeviceError(deviceErrorNoDirect3D);
  logLine("\xD1reate D3D complete");   // first letter: Cyrillic Es in code page 1251, as shipped

  const HRESULT result = enumerate();
  // Only exactly 0 counts as success, not every non-negative HRESULT.
  if (result == 0) {
    logLine("Enumerate Device List complete");
    return 0;
  }
  logLine("Cant Enumerate Device List");
  direct3D->Release();
  direct3D = nullptr;
  return reportDeviceError(result);
}

// `multisample` is compared with the numeric type: 4 matches position 3, but only where that
// position is supported. The mode test takes the first entry with equal width, height and bit
// depth. Anything unmatched keeps its previous value, and the selection is refreshed either way.
void DeviceList::chooseMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t multisample) {
  HalDeviceRecord& hal = currentDevice();
  for (uint32_t p = 0; p < multisampleListSize; ++p) {
    if (static_cast<uint32_t>(multisampleTypeAt(p)) == multisample && hal.multisampleSupported[p]) {
      hal.currentMultisample = multisampleTypeAt(p);
      break;
    }
  }
  for (uint32_t m = 0; m < hal.modeCount; ++m) {
    const DisplayModeEntry& mode = hal.modes[m];
    if (mode.width == width && mode.height == height && formatBitDepth(mode.format) == bits) {
      hal.currentMode = m;
      break;
    }
  }
  updateSelection();
}

void DeviceList::updateSelection() {
  const HalDeviceRecord& hal = currentDevice();
  // An index past the table's capacity falls back to mode 0.
  const DisplayModeEntry& mode = hal.modes[hal.currentMode < maxModesPerAdapter ? hal.currentMode : 0];
  const uint32_t windowed = hal.windowed;
  // `changed` is only ever raised here, never cleared.
  if (selectedDepthFormat != hal.depthFormat || selectedMultisample != hal.currentMultisample ||
      selectedFormat != mode.format || selectedHeight != mode.height ||
      selectedWidth != mode.width || selectedWindowed != windowed)
    changed = 1;
  selectedDepthFormat = hal.depthFormat;
  selectedMultisample = hal.currentMultisample;
  selectedFormat = mode.format;
  selectedHeight = mode.height;
  selectedWidth = mode.width;
  selectedWindowed = windowed;
}

void DeviceList::selectModeIndex(uint32_t index) {
  HalDeviceRecord& hal = currentDevice();
  // An index at or past modeCount returns at once, without touching the selection.
  if (index >= hal.modeCount) return;
  hal.currentMode = index;
  updateSelection();
}

// The ordinal counts supported positions only: with positions 0 and 3 supported, ordinal 1 picks
// position 3 (type 4). An ordinal past the last supported position changes nothing.
void DeviceList::selectMultisampleOrdinal(uint32_t ordinal) {
  HalDeviceRecord& hal = currentDevice();
  uint32_t count = 0;
  for (uint32_t p = 0; p < multisampleListSize; ++p) {
    if (!hal.multisampleSupported[p]) continue;
    if (count == ordinal) {
      hal.currentMultisample = multisampleTypeAt(p);
      updateSelection();
      return;
    }
    ++count;
  }
}

// Item data carries exactly what selectMultisampleOrdinal and selectModeIndex expect. The data and
// the selection use the index returned by CB_ADDSTRING, so both land on the item just added.
void DeviceList::fillModeControls(HWND dialog) {
  const HalDeviceRecord& hal = currentDevice();
  SendDlgItemMessageA(dialog, multisampleListControl, CB_RESETCONTENT, 0, 0);
  WPARAM ordinal = 0;
  for (uint32_t p = 0; p < multisampleListSize; ++p) {
    if (!hal.multisampleSupported[p]) continue;
    char text[16];
    multisampleLabel(p, text);
    const LRESULT item = SendDlgItemMessageA(dialog, multisampleListControl, CB_ADDSTRING, 0,
                                             reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, multisampleListControl, CB_SETITEMDATA, static_cast<WPARAM>(item),
                        static_cast<LPARAM>(ordinal++));
    if (multisampleTypeAt(p) == hal.currentMultisample)
      SendDlgItemMessageA(dialog, multisampleListControl, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  }
  SendDlgItemMessageA(dialog, modeListControl, CB_RESETCONTENT, 0, 0);
  for (uint32_t m = 0; m < hal.modeCount; ++m) {
    char text[48];
    modeLabel(hal.modes[m], text);
    const LRESULT item = SendDlgItemMessageA(dialog, modeListControl, CB_ADDSTRING, 0,
                                             reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, modeListControl, CB_SETITEMDATA, static_cast<WPARAM>(item),
                        static_cast<LPARAM>(m));
    if (m == hal.currentMode)
      SendDlgItemMessageA(dialog, modeListControl, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  }
  updateSelection();
}

HRESULT DeviceList::reportDeviceError(HRESULT code) {
  const char* message = deviceErrorMessage(code);
  logLine(message);
  MessageBoxA(nullptr, message, "Error!", MB_ICONERROR);
  return code;
}

// An 800 × 600 X8R8G8B8 mode reads "800 x 600 32 bits"; any format that is not a 32-bit one is
// labelled 16 bits.
void modeLabel(const DisplayModeEntry& mode, char (&text)[48]) {
  std::snprintf(text, sizeof text, "%lu x %lu %s", static_cast<unsigned long>(mode.width),
                static_cast<unsigned long>(mode.height),
                formatBitDepth(mode.format) == 32 ? "32 bits" : "16 bits");
}

// Position 3 reads "4 samples", matching multisampleTypeAt.
void multisampleLabel(uint32_t position, char (&text)[16]) {
  if (position == 0)
    std::snprintf(text, sizeof text, "None");
  else
    std::snprintf(text, sizeof text, "%u samples", static_cast<unsigned>(position + 1));
}
