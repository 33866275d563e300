// dialog_internal.h — the in-memory model of a modal dialog and its controls, the views that show
// it (GTK on a display, the scripted one for tests) and the user's actions both views report.
// Not for program code.
//
// The model is the truth: control messages (BM_*, CB_*, TBM_*, texts, enabling, visibility)
// change it and tell the view; a view turns what the user does into the same actions
// (press, choose, scroll, key, close), which change the model as Windows' controls would and
// then deliver WM_COMMAND / WM_HSCROLL to the dialog procedure.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/windows.h"

namespace tw32 {

struct DialogControl {
  ControlTemplate layout;
  HWND handle = nullptr;
  int group = 0;                     // radio buttons of one group share a number
  UINT checked = BST_UNCHECKED;      // check boxes and radio buttons
  int low = 0, high = 100;           // trackbar range
  int position = 0;
  int pageSize = 20, lineSize = 1;
  std::vector<std::string> items;    // drop-down list, in order (unsorted)
  std::vector<LPARAM> itemData;
  int selection = -1;
  std::optional<SettingOverrides> livePreview;   // a picture control: settings of the saver running in it
};

class DialogView;

struct Dialog {
  HWND handle = nullptr;
  unsigned templateId = 0;
  DialogTemplate layout;
  DLGPROC proc = nullptr;
  HWND owner = nullptr;
  std::vector<DialogControl> controls;
  bool ended = false;
  INT_PTR result = 0;
  DialogView* view = nullptr;
};

class DialogView {
 public:
  virtual ~DialogView() = default;
  // Makes what shows the dialog, before WM_INITDIALOG; false when it cannot.
  virtual bool build(Dialog& dialog) = 0;
  // Shows the dialog and returns once it has ended (the modal loop).
  virtual void run(Dialog& dialog) = 0;
  virtual void controlChanged(Dialog&, DialogControl&) {}
  // The saver is to run live in picture control `control` with its `livePreview` settings;
  // false when this view cannot show it.
  virtual bool livePreview(Dialog&, DialogControl&) { return false; }
  virtual void titleChanged(Dialog&) {}
  virtual void ended(Dialog&) {}
};

// The dialog whose window is `handle`, or whose control it is; null for other windows.
Dialog* dialogOf(HWND handle);
DialogControl* controlOf(HWND handle);
DialogControl* controlById(Dialog& dialog, int id);

// ---- the user's actions; each is refused (false) for a control that is disabled or hidden ----
// A button: a check box toggles, a radio button is checked and its group's others unchecked;
// then WM_COMMAND with BN_CLICKED.
bool userPress(Dialog& dialog, DialogControl& control);
// A list entry chosen: the selection, then CBN_SELCHANGE and CBN_SELENDOK.
bool userChoose(Dialog& dialog, DialogControl& control, int index);
// A trackbar moved as `code` says (TB_*; `position` for the thumb codes), then WM_HSCROLL.
bool userScroll(Dialog& dialog, DialogControl& control, int code, int position);
// Escape is Cancel; Enter presses the default button (OK when there is none).
void userKey(Dialog& dialog, int virtualKey);
// The close box: WM_CLOSE, which a dialog answers as Cancel.
void userClose(Dialog& dialog);

// ---- views ----
// The GTK view, or null when no display can be opened.
std::unique_ptr<DialogView> makeGtkDialogView();
// The scripted view when a test installed a script (dialog_driver.h), else null.
std::unique_ptr<DialogView> makeScriptedDialogView();

// ---- hooks the window functions call (window.cpp) ----
// A window's text, enabling or visibility changed: the dialog's view shows it.
void dialogWindowChanged(HWND handle);
// A window without a surface of its own (a dialog or one of its controls), added to the window
// table so that FindWindowA, IsWindow, ShowWindow and DestroyWindow know it; a top-level one is
// registered for FindWindowA across processes.
HWND createSurfacelessWindow(const char* className, const char* title, DWORD style, HWND parent,
                             HWND owner, WNDPROC proc);

}  // namespace tw32
