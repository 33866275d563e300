// dialog_driver.h — modal dialogs without a display, for tests: a script plays the user's part on
// the in-memory view, acting on controls by id and reading back what the dialog shows.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/win32/windows.h"

// Called once for every modal dialog that opens while it is installed, after WM_INITDIALOG; it
// acts through the calls below. A dialog the script leaves open ends with -1.
using DialogScript = std::function<void(HWND dialog, unsigned templateId)>;
void setDialogScript(DialogScript script);   // an empty script removes it

// The user's actions. Each returns false, doing nothing, when the control is missing, disabled
// or hidden (nobody could use it), or the action does not fit the control.
bool dialogPress(HWND dialog, int id);                    // button, check box, radio button
bool dialogChoose(HWND dialog, int id, int index);        // an entry of a drop-down list
bool dialogScroll(HWND dialog, int id, int code, int position = 0);   // trackbar, TB_* code
void dialogKey(HWND dialog, int virtualKey);              // VK_ESCAPE, VK_RETURN
void dialogCloseBox(HWND dialog);

// What a control shows.
struct DialogControlState {
  std::string text;
  bool enabled = false;
  bool visible = false;
  unsigned checked = 0;
  int low = 0, high = 0, position = 0, pageSize = 0;
  std::vector<std::string> items;
  int selection = -1;
  int x = 0, y = 0, width = 0, height = 0;   // dialog units
  std::optional<SettingOverrides> livePreview;   // a picture control: what the saver in it was given
};
bool dialogControlState(HWND dialog, int id, DialogControlState* out);
std::string dialogTitle(HWND dialog);
// Every control's text, in template order.
std::vector<std::string> dialogControlTexts(HWND dialog);
