// config_dialog.cpp — the configuration dialog: opening, the controls from the settings table,
// commands, list choices, trackbars, Restore Defaults, OK and Cancel, the saver running live in
// the picture box; the About box.
#include "shell/config_dialog.h"

#include <cstdio>

#include "platform/win32/live_preview.h"
#include "shell/saver_app.h"

const char* const makerWebAddress = "https://www.kelvane-studio.example/screensavers/";

namespace {

// Any non-zero value counts as checked.
UINT checkState(uint32_t on) { return on ? BST_CHECKED : BST_UNCHECKED; }

// Example: gamma 120 shows "Gamma Control: 120%"; snprintf truncates anything longer than the
// buffer.
void showGamma(HWND dialog, const SaverSettings& settings) {
  char text[40];
  std::snprintf(text, sizeof text, "Gamma Control: %i%%", static_cast<int>(settings.gamma));
  SetDlgItemTextA(dialog, configControl::gammaLabel, text);
}

// The controls whose use depends on another option.
void enableDependentControls(HWND dialog, const SaverSettings& settings) {
  // The clock-style buttons depend on showing the time, the mode list on not using the desktop
  // settings, and the volume on music or effects.
  const BOOL clock = settings.showTime != 0;
  EnableWindow(GetDlgItem(dialog, configControl::clock24), clock);
  EnableWindow(GetDlgItem(dialog, configControl::clock12), clock);
  EnableWindow(GetDlgItem(dialog, modeListControl), settings.useDesktopSettings == 0);
  const BOOL sound = settings.music != 0 || settings.effects != 0;
  EnableWindow(GetDlgItem(dialog, configControl::volume), sound);
  EnableWindow(GetDlgItem(dialog, configControl::volumeLabel), sound);
}

// A check box or a clock-style button of the table: the option changes and the box shows it.
bool applyButton(HWND dialog, SaverSettings& settings, int id) {
  // The first matching row wins. A check box flips the stored value rather than reading the
  // control, while a radio pair stores 1 for controlId and 0 for partnerId. False for an id that
  // matches no row.
  for (const SettingDescription& row : saverSettingsTable) {
    if (row.control == SettingControl::checkBox && row.controlId == id) {
      const uint32_t on = settingValue(settings, row) ? 0 : 1;
      setSettingValue(settings, row, on);
      CheckDlgButton(dialog, id, checkState(on));
      return true;
    }
    if (row.control == SettingControl::radioPair && (row.controlId == id || row.partnerId == id)) {
      const uint32_t on = row.controlId == id ? 1 : 0;
      setSettingValue(settings, row, on);
      CheckDlgButton(dialog, row.controlId, checkState(on));
      CheckDlgButton(dialog, row.partnerId, checkState(!on));
      return true;
    }
  }
  return false;
}

}  // namespace

void SaverApp::setDialogControls(HWND dialog) {
  // Effects are forced off before the table is read, so their box shows unchecked before it is
  // hidden below.
  if (!switches.effectsAllowed) settings.effects = 0;
  for (const SettingDescription& row : saverSettingsTable) {
    const uint32_t value = settingValue(settings, row);
    switch (row.control) {
      case SettingControl::checkBox:
        CheckDlgButton(dialog, row.controlId, checkState(value));
        break;
      case SettingControl::radioPair:
        CheckDlgButton(dialog, row.controlId, checkState(value));
        CheckDlgButton(dialog, row.partnerId, checkState(!value));
        break;
      case SettingControl::trackbar:
        // MAKELONG packs low into the low word and high into the high word; the range is set
        // before the position so the position is not clamped to an old range.
        SendDlgItemMessageA(dialog, row.controlId, TBM_SETRANGE, TRUE, MAKELONG(row.low, row.high));
        SendDlgItemMessageA(dialog, row.controlId, TBM_SETPOS, TRUE, static_cast<LPARAM>(value));
        SendDlgItemMessageA(dialog, row.controlId, TBM_SETPAGESIZE, 0, row.pageSize);
        break;
      case SettingControl::modeList:
      case SettingControl::multisampleList:
        // Filled earlier by fillModeControls, both at opening and after Restore Defaults.
        break;   // filled by the device list
    }
  }
  showGamma(dialog, settings);
  enableDependentControls(dialog, settings);
  if (!switches.effectsAllowed) ShowWindow(GetDlgItem(dialog, configControl::effects), SW_HIDE);
}

// Only these four values go to the live preview.
SettingOverrides SaverApp::previewSettings() {
  SettingOverrides shown;
  shown.gamma = settings.gamma;
  shown.showTime = settings.showTime != 0;
  shown.clock24Hour = settings.clock24Hour != 0;
  shown.showFrameCounter = settings.showFrameCounter != 0;
  return shown;
}

void SaverApp::showAboutBox() {
  DialogBoxParamA(instance_, MAKEINTRESOURCEA(aboutBoxTemplate), windows.mainWindow, aboutBoxProc, 0);
}

// Only -1 counts as failure; any other result, Cancel included, returns true.
bool SaverApp::showConfigDialog() {
  const INT_PTR result = DialogBoxParamA(instance_, MAKEINTRESOURCEA(configDialogTemplate),
                                         windows.mainWindow, configDialogProc, 0);
  windows.mainWindow = nullptr;   // the dialog was the main window while it was open
  if (result != -1) return true;
  MessageBoxA(nullptr, "Cannot show the settings dialog.", "Error!", MB_ICONERROR);
  runLog.close();
  return false;
}

INT_PTR SaverApp::configDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Settings are read before the display mode is chosen and the device list is filled; the
    // table's controls are set last.
    case WM_INITDIALOG:
      windows.mainWindow = dialog;
      SetWindowTextA(dialog, configDialogTitle);
      readSettings(settings);
      resetExtraSettings();
      readExtraSettings();
      runLog.line("Read settings from reg complete.");
      chooseDisplayMode();
      graphics.deviceList.fillModeControls(dialog);
      runLog.line("Video mode controls init complete.");
      initExtraControls(dialog);
      runLog.line("Dialog controls init complete.");
      setDialogControls(dialog);
      runLog.line("Def Dialog controls init complete.");
      runLog.line("Create Config Window complete.");
      break;

    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // The item data holds the mode index or the multisample ordinal; CB_ERR and negative data
      // leave the selection as it is.
      if (HIWORD(wParam) == CBN_SELENDOK && (id == modeListControl || id == multisampleListControl)) {
        const LRESULT item = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
        if (item == CB_ERR) break;
        const LRESULT data = SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
        if (data < 0) break;
        if (id == modeListControl)
          graphics.deviceList.selectModeIndex(static_cast<uint32_t>(data));
        else
          graphics.deviceList.selectMultisampleOrdinal(static_cast<uint32_t>(data));
        copySelectedMode();
        break;
      }
      if (HIWORD(wParam) != BN_CLICKED) break;
      // Both writes are attempted even when the first one fails.
      if (id == IDOK) {
        const bool saved = writeSettings(settings);
        const bool extraSaved = writeExtraSettings();
        if (!saved || !extraSaved) {
          // Nothing is lost: the dialog stays open with the edits, to try again or cancel.
          runLog.line("Cant write settings to reg.");
          MessageBoxA(dialog, "The settings could not be saved.", "Error!", MB_ICONERROR);
          return 1;
        }
        runLog.line("Write settings to reg complete.");
        runLog.close();
        EndDialog(dialog, IDOK);
        // Returning here skips extraDialogProc and the live preview for OK and Cancel.
        return 1;
      }
      if (id == IDCANCEL) {
        runLog.close();
        EndDialog(dialog, IDCANCEL);
        return 1;
      }
      if (id == configControl::about) {
        showAboutBox();
      } else if (id == configControl::restoreDefaults) {
        resetExtraSettings();
        settings = defaultSaverSettings;
        chooseDisplayMode();
        graphics.deviceList.fillModeControls(dialog);
        initExtraControls(dialog);
        setDialogControls(dialog);
      } else if (id == configControl::visit) {
        // The page is opened by the shell's default handler for its address.
        ShellExecuteA(dialog, "open", makerWebAddress, nullptr, nullptr, SW_SHOWNORMAL);
      } else if (applyButton(dialog, settings, id)) {
        enableDependentControls(dialog, settings);
      }
      break;
    }

    case WM_HSCROLL:
      // Every scroll code (keys, Home/End, wheel, paging, dragging) leaves the position where
      // the user put it: both trackbars are read each time.
      for (const SettingDescription& row : saverSettingsTable) {
        if (row.control != SettingControl::trackbar) continue;
        const LRESULT position = SendDlgItemMessageA(dialog, row.controlId, TBM_GETPOS, 0, 0);
        setSettingValue(settings, row, static_cast<uint32_t>(position));
      }
      showGamma(dialog, settings);
      break;

    default:
      break;
  }
  // Every message that gets this far reaches extraDialogProc, and its result is what the dialog
  // returns.
  const LRESULT result = extraDialogProc(dialog, message, wParam, lParam);
  // The saver in the picture box shows the values as they stand in the dialog, saved or not; the
  // platform passes on only what changed.
  if (message == WM_INITDIALOG || message == WM_COMMAND || message == WM_HSCROLL)
    showLivePreview(GetDlgItem(dialog, configControl::picture), previewSettings());
  return result;
}

INT_PTR CALLBACK configDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Before theSaverApp exists, FALSE leaves the message to the default handling.
  return theSaverApp ? theSaverApp->configDialogMessage(dialog, message, wParam, lParam) : FALSE;
}

// TRUE at WM_INITDIALOG lets the default focus apply; the box closes with the id of the button
// that was pressed.
INT_PTR CALLBACK aboutBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
