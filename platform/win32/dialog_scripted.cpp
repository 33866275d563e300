// dialog_scripted.cpp — the in-memory dialog view for tests: a script plays the user.
#include <cstdio>

#include "platform/win32/dialog_driver.h"
#include "platform/win32/dialog_internal.h"

namespace tw32 {
namespace {

// The script a test installed. makeScriptedDialogView gives a view only while one is set, and each
// run plays the script as it stood when that run began.
DialogScript gScript;

class ScriptedView : public DialogView {
 public:
  bool build(Dialog&) override { return true; }
  bool livePreview(Dialog&, DialogControl&) override { return true; }   // the test reads it back
  // The script plays the user through the dialog* functions below, and it alone is expected to end
  // the dialog. If it returns with the dialog still open, run returns anyway, so the modal loop
  // never waits; the only sign is the warning on stderr.
  void run(Dialog& dialog) override {
    const DialogScript script = gScript;   // a script may replace itself while it runs
    if (script) script(dialog.handle, dialog.templateId);
    if (!dialog.ended)
      std::fprintf(stderr, "tarnwick3d: dialog %u left open by the test script\n", dialog.templateId);
  }
};

// Looks up the dialog of window `dialog` and its control with `id`. `*owner` is set only when the
// dialog is found. The result is null when the window is no dialog or no control has that id.
DialogControl* usableControl(HWND dialog, int id, Dialog** owner) {
  Dialog* d = dialogOf(dialog);
  if (!d) return nullptr;
  *owner = d;
  return controlById(*d, id);
}

}  // namespace

std::unique_ptr<DialogView> makeScriptedDialogView() {
  if (!gScript) return nullptr;
  return std::make_unique<ScriptedView>();
}

}  // namespace tw32

using namespace tw32;

void setDialogScript(DialogScript script) { gScript = std::move(script); }

// False when there is no such dialog or control, or when userPress refuses a disabled or hidden
// control. dialogChoose and dialogScroll answer the same way.
bool dialogPress(HWND dialog, int id) {
  Dialog* d = nullptr;
  DialogControl* c = usableControl(dialog, id, &d);
  return c && userPress(*d, *c);
}

bool dialogChoose(HWND dialog, int id, int index) {
  Dialog* d = nullptr;
  DialogControl* c = usableControl(dialog, id, &d);
  return c && userChoose(*d, *c, index);
}

bool dialogScroll(HWND dialog, int id, int code, int position) {
  Dialog* d = nullptr;
  DialogControl* c = usableControl(dialog, id, &d);
  return c && userScroll(*d, *c, code, position);
}

// Windows that are no dialog are ignored here and in dialogCloseBox.
void dialogKey(HWND dialog, int virtualKey) {
  if (Dialog* d = dialogOf(dialog)) userKey(*d, virtualKey);
}

void dialogCloseBox(HWND dialog) {
  if (Dialog* d = dialogOf(dialog)) userClose(*d);
}

// A snapshot for the test to read back. `*out` is reset first, so fields not copied here keep
// their defaults. The text goes through a 512-byte buffer, so longer texts come back cut.
bool dialogControlState(HWND dialog, int id, DialogControlState* out) {
  Dialog* d = dialogOf(dialog);
  DialogControl* c = d ? controlById(*d, id) : nullptr;
  if (!c || !out) return false;
  char text[512];
  GetWindowTextA(c->handle, text, sizeof text);
  *out = DialogControlState{};
  out->text = text;
  out->enabled = IsWindowEnabled(c->handle);
  out->visible = IsWindowVisible(c->handle);
  out->checked = c->checked;
  out->low = c->low;
  out->high = c->high;
  out->position = c->position;
  out->pageSize = c->pageSize;
  out->items = c->items;
  out->selection = c->selection;
  out->x = c->layout.x;
  out->y = c->layout.y;
  out->width = c->layout.width;
  out->height = c->layout.height;
  out->livePreview = c->livePreview;
  return true;
}

std::string dialogTitle(HWND dialog) {
  char text[512];
  GetWindowTextA(dialog, text, sizeof text);
  return text;
}

// One text per control, in the order of `controls`. The result is empty for a window that is no
// dialog.
std::vector<std::string> dialogControlTexts(HWND dialog) {
  std::vector<std::string> texts;
  if (Dialog* d = dialogOf(dialog)) {
    for (const DialogControl& c : d->controls) {
      char text[512];
      GetWindowTextA(c.handle, text, sizeof text);
      texts.emplace_back(text);
    }
  }
  return texts;
}
