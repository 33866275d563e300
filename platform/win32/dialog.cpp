// dialog.cpp — modal dialogs: DialogBoxParamA over a template resource, the dialog's and its
// controls' window procedures (buttons, drop-down lists, trackbars, texts), the dialog-item
// calls and the user's actions that the views report.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/win32/dialog_internal.h"
#include "platform/win32/live_preview.h"
#include "platform/win32/win32_internal.h"

namespace tw32 {
namespace {

// Both maps hold raw pointers into a Dialog that lives on DialogBoxParamA's stack. Entries are
// added as its windows are created and erased before that function returns, so lookups succeed
// only while the dialog runs.
std::map<HWND, Dialog*> gDialogs;                          // live dialogs by window
// The value pairs the owning dialog with the control's position in that dialog's controls vector;
// controlOf, controlProc and dialogWindowChanged resolve it back to a DialogControl.
std::map<HWND, std::pair<Dialog*, size_t>> gControls;      // live controls: dialog, index

// Gives the Win32 window class each control's window is created with. Group boxes, push buttons,
// check boxes and radio buttons share "Button", and labels and bitmaps share "Static".
const char* className(ControlKind kind) {
  switch (kind) {
    case ControlKind::groupBox:
    case ControlKind::pushButton:
    case ControlKind::checkBox:
    case ControlKind::radioButton: return "Button";
    case ControlKind::dropDownList: return "ComboBox";
    case ControlKind::trackbar: return "msctls_trackbar32";
    case ControlKind::label:
    case ControlKind::bitmap: return "Static";
  }
  // Reached only for a kind value outside the enumerators the switch lists.
  return "Static";
}

// A control the user can act on must be both enabled and visible; userPress, userChoose,
// userScroll and the Enter key path check this first.
bool usable(const DialogControl& control) {
  return IsWindowEnabled(control.handle) && IsWindowVisible(control.handle);
}

void tellView(Dialog& dialog, DialogControl& control) {
  if (dialog.view) dialog.view->controlChanged(dialog, control);
}

// Delivers WM_COMMAND synchronously to the dialog window, with the control id in the low word and
// the notification in the high word of wParam, and the sender's window in lParam; dialogProc
// passes it on to the dialog procedure.
LRESULT command(Dialog& dialog, int id, int notification, HWND from) {
  return SendMessageA(dialog.handle, WM_COMMAND, MAKEWPARAM(id, notification),
                      reinterpret_cast<LPARAM>(from));
}

// ---- control messages ----

LRESULT buttonMessage(Dialog& dialog, DialogControl& c, UINT message, WPARAM wParam) {
  // BM_GETCHECK answers for push buttons too, returning their stored state; every message other
  // than the two handled here returns 0.
  switch (message) {
    case BM_GETCHECK: return c.checked;
    case BM_SETCHECK:
      // Push buttons ignore BM_SETCHECK, so only check boxes and radio buttons change their check
      // state here.
      if (c.layout.kind != ControlKind::checkBox && c.layout.kind != ControlKind::radioButton) return 0;
      // Any value other than BST_CHECKED, BST_INDETERMINATE included, is stored as unchecked.
      // Setting a radio button here leaves the others in its group as they are; only userPress
      // clears them.
      c.checked = wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
      tellView(dialog, c);
      return 0;
    default: return 0;
  }
}

// A drop-down list emulated from the items, itemData and selection kept in the control. count is
// taken before any change, so CB_ADDSTRING's return of count is the new item's index: adding to a
// list of two returns 2.
LRESULT comboMessage(Dialog& dialog, DialogControl& c, UINT message, WPARAM wParam, LPARAM lParam) {
  const int count = static_cast<int>(c.items.size());
  const int index = static_cast<int>(wParam);
  switch (message) {
    case CB_RESETCONTENT:
      c.items.clear();
      c.itemData.clear();
      c.selection = -1;
      tellView(dialog, c);
      return 0;
    case CB_ADDSTRING:
      // A null string pointer is refused with CB_ERR and nothing is added.
      if (!lParam) return CB_ERR;
      c.items.emplace_back(reinterpret_cast<const char*>(lParam));
      // itemData stays the same length as items, so an index checked against count is valid in
      // both.
      c.itemData.push_back(0);
      tellView(dialog, c);
      return count;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return c.selection;
    // Comparing as unsigned WPARAM turns -1 or any other negative index into a huge value, so
    // CB_SETCURSEL with -1 takes the clearing branch.
    case CB_SETCURSEL:
      // An index out of range clears the selection and reports CB_ERR, as Windows does.
      c.selection = wParam < static_cast<WPARAM>(count) ? index : -1;
      tellView(dialog, c);
      return c.selection < 0 ? CB_ERR : c.selection;
    case CB_GETITEMDATA:
      return wParam < static_cast<WPARAM>(count) ? c.itemData[wParam] : CB_ERR;
    case CB_SETITEMDATA:
      if (wParam >= static_cast<WPARAM>(count)) return CB_ERR;
      c.itemData[wParam] = lParam;
      return TRUE;
    case CB_GETLBTEXTLEN:
      return wParam < static_cast<WPARAM>(count) ? static_cast<LRESULT>(c.items[wParam].size()) : CB_ERR;
    // The caller sizes the buffer from CB_GETLBTEXTLEN plus one, because the copy includes the
    // terminator.
    case CB_GETLBTEXT:
      if (wParam >= static_cast<WPARAM>(count) || !lParam) return CB_ERR;
      std::memcpy(reinterpret_cast<char*>(lParam), c.items[wParam].c_str(), c.items[wParam].size() + 1);
      return static_cast<LRESULT>(c.items[wParam].size());
    default: return 0;
  }
}

// Setter messages break out of the switch so the position is clamped into the range and the view
// is told. Getters, and the page and line size setters, return directly without clamping.
LRESULT trackbarMessage(Dialog& dialog, DialogControl& c, UINT message, LPARAM lParam) {
  // When high is below low, the upper bound becomes low, so std::clamp never gets an inverted
  // range; with low 10 and high 5 every position is pinned at 10.
  auto clampPosition = [&] { c.position = std::clamp(c.position, c.low, std::max(c.low, c.high)); };
  switch (message) {
    case TBM_GETPOS: return c.position;
    case TBM_GETRANGEMIN: return c.low;
    case TBM_GETRANGEMAX: return c.high;
    case TBM_GETPAGESIZE: return c.pageSize;
    case TBM_GETLINESIZE: return c.lineSize;
    case TBM_SETPOS:
      c.position = static_cast<int>(lParam);
      break;
    case TBM_SETRANGE:
      // TBM_SETRANGE packs both ends into lParam, as MAKELPARAM(0, 100) does for a range of 0 to
      // 100. Each half goes through short, so it is sign-extended.
      c.low = static_cast<short>(LOWORD(lParam));
      c.high = static_cast<short>(HIWORD(lParam));
      break;
    case TBM_SETRANGEMIN:
      c.low = static_cast<int>(lParam);
      break;
    case TBM_SETRANGEMAX:
      c.high = static_cast<int>(lParam);
      break;
    case TBM_SETPAGESIZE: {
      // Page and line size setters return the previous value and leave the position untouched.
      const int old = c.pageSize;
      c.pageSize = static_cast<int>(lParam);
      tellView(dialog, c);
      return old;
    }
    case TBM_SETLINESIZE: {
      const int old = c.lineSize;
      c.lineSize = static_cast<int>(lParam);
      tellView(dialog, c);
      return old;
    }
    default: return 0;
  }
  clampPosition();
  tellView(dialog, c);
  return 0;
}

// The window procedure of every control window. A handle that is not registered returns 0, as do
// labels, group boxes and bitmaps, which take no messages here.
LRESULT CALLBACK controlProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  auto it = gControls.find(handle);
  if (it == gControls.end()) return 0;
  Dialog& dialog = *it->second.first;
  DialogControl& c = dialog.controls[it->second.second];
  switch (c.layout.kind) {
    case ControlKind::checkBox:
    case ControlKind::radioButton:
    case ControlKind::pushButton: return buttonMessage(dialog, c, message, wParam);
    case ControlKind::dropDownList: return comboMessage(dialog, c, message, wParam, lParam);
    case ControlKind::trackbar: return trackbarMessage(dialog, c, message, lParam);
    default: return 0;
  }
}

// The dialog window: every message goes to the dialog procedure; the close box is Cancel.
LRESULT CALLBACK dialogProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Dialog* dialog = dialogOf(handle);
  // With no registered dialog or no dialog procedure, every message counts as unhandled.
  if (!dialog || !dialog->proc) return 0;
  const INT_PTR handled = dialog->proc(handle, message, wParam, lParam);
  // The close box becomes Cancel only when the procedure leaves WM_CLOSE unhandled. The click is
  // sent even when the template has no IDCANCEL control, with a null sender.
  if (!handled && message == WM_CLOSE) {
    DialogControl* cancel = controlById(*dialog, IDCANCEL);
    command(*dialog, IDCANCEL, BN_CLICKED, cancel ? cancel->handle : nullptr);
  }
  return handled;
}

// The template of resource `name`; false with a message on stderr when it is missing or bad.
bool loadTemplate(LPCSTR name, DialogTemplate* out) {
  // size stays 0 and bytes null when the resource is missing, and the single check below catches
  // both.
  HRSRC resource = FindResourceA(nullptr, name, RT_DIALOG);
  const DWORD size = resource ? SizeofResource(nullptr, resource) : 0;
  const void* bytes = resource ? LockResource(LoadResource(nullptr, resource)) : nullptr;
  if (!bytes) {
    // DialogBoxParamA only passes integer resource names, so LOWORD recovers the number for the
    // message.
    std::fprintf(stderr, "tarnwick3d: dialog template %u is missing\n", static_cast<unsigned>(LOWORD(name)));
    return false;
  }
  std::string error;
  // The resource bytes are viewed in place while parsing; parseDialogTemplate fills out, and on
  // failure error explains why.
  if (!parseDialogTemplate(std::string_view(static_cast<const char*>(bytes), size), out, &error)) {
    std::fprintf(stderr, "tarnwick3d: dialog template %u: %s\n", static_cast<unsigned>(LOWORD(name)),
                 error.c_str());
    return false;
  }
  return true;
}

// Works in two passes. The first copies every template entry and numbers the radio groups; the
// second creates the windows once the vector is complete, so the indexes stored in gControls are
// final.
void createControls(Dialog& dialog) {
  int group = 0;
  bool inRadioRun = false;
  for (const ControlTemplate& layout : dialog.layout.controls) {
    DialogControl c;
    c.layout = layout;
    const bool radio = layout.kind == ControlKind::radioButton;
    // A new radio group starts at the first radio button after any other control, or at a radio
    // flagged controlGroup. For example, radio, radio, check box, radio gives groups 1, 1, 0, 2.
    if (radio && (!inRadioRun || (layout.flags & controlGroup))) ++group;
    inRadioRun = radio;
    c.group = radio ? group : 0;
    dialog.controls.push_back(std::move(c));
  }
  for (size_t i = 0; i < dialog.controls.size(); ++i) {
    DialogControl& c = dialog.controls[i];
    // Each control window is a child of the dialog's window and routes its messages through
    // controlProc.
    c.handle = createSurfacelessWindow(className(c.layout.kind), c.layout.text.c_str(),
                                       WS_CHILD | WS_VISIBLE, dialog.handle, nullptr, controlProc);
    gControls[c.handle] = {&dialog, i};
  }
}

}  // namespace

Dialog* dialogOf(HWND handle) {
  auto it = gDialogs.find(handle);
  return it == gDialogs.end() ? nullptr : it->second;
}

// Null when the window is not a registered control.
DialogControl* controlOf(HWND handle) {
  auto it = gControls.find(handle);
  return it == gControls.end() ? nullptr : &it->second.first->controls[it->second.second];
}

// Linear search in template order: with duplicate ids the first match wins, and an unknown id
// gives null.
DialogControl* controlById(Dialog& dialog, int id) {
  for (DialogControl& c : dialog.controls)
    if (c.layout.id == id) return &c;
  return nullptr;
}

// For a dialog window the view refreshes the title, and for a control window it refreshes that
// control; any other window is ignored.
void dialogWindowChanged(HWND handle) {
  if (Dialog* dialog = dialogOf(handle)) {
    if (dialog->view) dialog->view->titleChanged(*dialog);
    return;
  }
  auto it = gControls.find(handle);
  if (it != gControls.end()) tellView(*it->second.first, it->second.first->controls[it->second.second]);
}

// Plays a user's click. Nothing happens once the dialog has ended or when the control is disabled
// or hidden. Check boxes toggle, radio buttons become the only checked member of their group, push
// buttons keep their state, and other kinds return false without a command.
bool userPress(Dialog& dialog, DialogControl& c) {
  if (dialog.ended || !usable(c)) return false;
  switch (c.layout.kind) {
    case ControlKind::checkBox:
      c.checked = c.checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      tellView(dialog, c);
      break;
    case ControlKind::radioButton:
      // Every other checked button with the same group number is cleared and reported before this
      // one is checked. Radio groups are numbered from 1, so non-radio controls in group 0 are
      // never touched.
      for (DialogControl& other : dialog.controls) {
        if (other.group != c.group || &other == &c || other.checked == BST_UNCHECKED) continue;
        other.checked = BST_UNCHECKED;
        tellView(dialog, other);
      }
      c.checked = BST_CHECKED;
      tellView(dialog, c);
      break;
    case ControlKind::pushButton: break;
    default: return false;
  }
  // BN_CLICKED follows the state change, so a dialog procedure reading BM_GETCHECK in its handler
  // sees the new state.
  command(dialog, c.layout.id, BN_CLICKED, c.handle);
  return true;
}

bool userChoose(Dialog& dialog, DialogControl& c, int index) {
  if (dialog.ended || !usable(c) || c.layout.kind != ControlKind::dropDownList) return false;
  // An index outside the items is refused before anything changes.
  if (index < 0 || index >= static_cast<int>(c.items.size())) return false;
  c.selection = index;
  tellView(dialog, c);
  command(dialog, c.layout.id, CBN_SELCHANGE, c.handle);
  // The procedure may call EndDialog while handling CBN_SELCHANGE, and then CBN_SELENDOK is not
  // sent.
  if (!dialog.ended) command(dialog, c.layout.id, CBN_SELENDOK, c.handle);
  return true;
}

// Line and page codes step by lineSize or pageSize, thumb codes take position, TB_TOP and
// TB_BOTTOM jump to the ends, and TB_ENDTRACK keeps the position; unknown codes are refused.
bool userScroll(Dialog& dialog, DialogControl& c, int code, int position) {
  if (dialog.ended || !usable(c) || c.layout.kind != ControlKind::trackbar) return false;
  int next = c.position;
  switch (code) {
    case TB_LINEUP: next -= c.lineSize; break;
    case TB_LINEDOWN: next += c.lineSize; break;
    case TB_PAGEUP: next -= c.pageSize; break;
    case TB_PAGEDOWN: next += c.pageSize; break;
    case TB_THUMBPOSITION:
    case TB_THUMBTRACK: next = position; break;
    case TB_TOP: next = c.low; break;
    case TB_BOTTOM: next = c.high; break;
    case TB_ENDTRACK: break;
    default: return false;
  }
  // For low 0, high 10 and position 8, TB_PAGEDOWN with a page size of 5 gives 13, which is
  // clamped to 10.
  next = std::clamp(next, c.low, std::max(c.low, c.high));
  // The view is told only when the position moved, but WM_HSCROLL is sent regardless, so
  // TB_ENDTRACK and pushes against an end still reach the dialog procedure.
  if (next != c.position) {
    c.position = next;
    tellView(dialog, c);
  }
  // The high word of wParam carries the position only for the thumb codes and is zero otherwise.
  const bool thumb = code == TB_THUMBPOSITION || code == TB_THUMBTRACK;
  SendMessageA(dialog.handle, WM_HSCROLL, MAKEWPARAM(code, thumb ? next : 0),
               reinterpret_cast<LPARAM>(c.handle));
  return true;
}

// Escape is a click on Cancel. Enter clicks the first push button flagged controlDefault and does
// nothing if that button is disabled or hidden; with no such button, IDOK is sent with no sender
// window.
void userKey(Dialog& dialog, int virtualKey) {
  if (dialog.ended) return;
  if (virtualKey == VK_ESCAPE) {
    DialogControl* cancel = controlById(dialog, IDCANCEL);
    command(dialog, IDCANCEL, BN_CLICKED, cancel ? cancel->handle : nullptr);
  } else if (virtualKey == VK_RETURN) {
    for (DialogControl& c : dialog.controls) {
      if (c.layout.kind == ControlKind::pushButton && (c.layout.flags & controlDefault)) {
        if (usable(c)) command(dialog, c.layout.id, BN_CLICKED, c.handle);
        return;
      }
    }
    command(dialog, IDOK, BN_CLICKED, nullptr);
  }
}

// Goes through WM_CLOSE so the dialog procedure sees it first, and dialogProc turns an unhandled
// close into Cancel.
void userClose(Dialog& dialog) {
  if (!dialog.ended) SendMessageA(dialog.handle, WM_CLOSE, 0, 0);
}

}  // namespace tw32

using namespace tw32;

// Returns -1 for a string template name, a missing or unparsable template, no view, a failed
// build, or a dialog that stops running without EndDialog. Otherwise it returns the value given to
// EndDialog.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC dialogProcedure,
                               LPARAM initParam) {
  if (!templateName || !IS_INTRESOURCE(templateName)) return -1;
  Dialog dialog;
  dialog.templateId = LOWORD(templateName);
  dialog.proc = dialogProcedure;
  if (!loadTemplate(templateName, &dialog.layout)) return -1;

  // The scripted view is tried first, and the GTK view only when that returns null.
  std::unique_ptr<DialogView> view = makeScriptedDialogView();
  if (!view) view = makeGtkDialogView();
  if (!view) return -1;

  // An owner handle that is not a live window is dropped.
  dialog.owner = IsWindow(owner) ? owner : nullptr;
  dialog.handle = createSurfacelessWindow("#32770", dialog.layout.caption.c_str(), WS_POPUP | WS_CAPTION,
                                          nullptr, dialog.owner, dialogProc);
  // Registered before createControls and WM_INITDIALOG, because dialogOf, GetDlgItem and the
  // control lookups all go through gDialogs.
  gDialogs[dialog.handle] = &dialog;
  createControls(dialog);

  INT_PTR result = -1;
  if (view->build(dialog)) {
    // Notifications reach the view only from here on; during build the GTK view syncs each widget
    // directly.
    dialog.view = view.get();
    // initParam reaches the procedure in lParam. If the procedure ends the dialog while handling
    // this, the view never runs.
    SendMessageA(dialog.handle, WM_INITDIALOG, 0, initParam);
    if (!dialog.ended) view->run(dialog);
    result = dialog.ended ? dialog.result : -1;
  }
  // WM_DESTROY reaches the procedure while the controls still answer; then all goes.
  dialog.view = nullptr;
  view.reset();
  DestroyWindow(dialog.handle);
  for (const DialogControl& c : dialog.controls) gControls.erase(c.handle);
  gDialogs.erase(dialog.handle);
  return result;
}

// Only the first call records a result and tells the view, so its loop can stop. Later calls still
// return TRUE but keep the first result.
BOOL WINAPI EndDialog(HWND handle, INT_PTR result) {
  Dialog* dialog = dialogOf(handle);
  if (!dialog) return FALSE;
  if (!dialog->ended) {
    dialog->ended = true;
    dialog->result = result;
    if (dialog->view) dialog->view->ended(*dialog);
  }
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND handle, int id) {
  Dialog* dialog = dialogOf(handle);
  // Null when the window is not a registered dialog or no control has the id.
  DialogControl* c = dialog ? controlById(*dialog, id) : nullptr;
  return c ? c->handle : nullptr;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  // A missing item gives 0, the same as a message that returns 0.
  return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  // TRUE whenever the item exists, even for a push button, which ignores BM_SETCHECK.
  SendMessageA(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  // A missing item yields 0, which is BST_UNCHECKED.
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextA(item, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    // Even with no such item, the buffer gets an empty string when it has room.
    if (text && size > 0) text[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(item, text, size));
}

// Returns false for an unknown window, a control that is not a bitmap, or an ended dialog. The
// settings are stored even when no view can show them, and the result then reports whether the
// view took them.
bool showLivePreview(HWND control, const SettingOverrides& settings) {
  auto it = gControls.find(control);
  if (it == gControls.end()) return false;
  Dialog& dialog = *it->second.first;
  DialogControl& c = dialog.controls[it->second.second];
  if (dialog.ended || c.layout.kind != ControlKind::bitmap) return false;
  c.livePreview = settings;
  return dialog.view && dialog.view->livePreview(dialog, c);
}
