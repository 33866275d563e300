// dialog_template.h — dialog templates (RT_DIALOG resources) in our own text form, and their
// parser. Not for program code: the program names a template by its resource id only.
//
// One statement per line; "//" starts a comment; words are separated by blanks:
//   DIALOG <width> <height>                       the client size in dialog units (once, first)
//   CAPTION "<title>"
//   FONT <points> "<face>"                         the font the units are measured in
//   <KIND> "<text>" <id> <x> <y> <width> <height> [FLAG ...]
// KIND is GROUPBOX, LTEXT, CTEXT, RTEXT, PUSHBUTTON, DEFPUSHBUTTON, AUTOCHECKBOX,
// AUTORADIOBUTTON, DROPDOWNLIST, TRACKBAR or BITMAP; FLAG is GROUP (a new radio group starts
// here), SUNKEN (a sunken frame) or VSCROLL (a list with a vertical scroll bar). A BITMAP's text
// is "#<bitmap resource id>" and its size is the picture's. Strings are quoted, with "" for a
// quote inside, as in resource scripts. Ids are -1 (none) to 65535.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw32 {

enum class ControlKind {
  groupBox,
  label,          // LTEXT, CTEXT, RTEXT
  pushButton,     // PUSHBUTTON, DEFPUSHBUTTON
  checkBox,       // AUTOCHECKBOX
  radioButton,    // AUTORADIOBUTTON
  dropDownList,
  trackbar,
  bitmap,
};

enum ControlFlag : unsigned {
  controlDefault = 1u << 0,   // DEFPUSHBUTTON: Enter presses it
  controlGroup = 1u << 1,
  controlSunken = 1u << 2,
  controlVScroll = 1u << 3,
  controlCentred = 1u << 4,   // CTEXT
  controlRight = 1u << 5,     // RTEXT
};

struct ControlTemplate {
  ControlKind kind = ControlKind::label;
  std::string text;
  int id = -1;
  int x = 0, y = 0, width = 0, height = 0;   // dialog units
  unsigned flags = 0;
  int bitmapId = 0;                          // BITMAP: the RT_BITMAP resource shown
};

struct DialogTemplate {
  int width = 0, height = 0;   // dialog units
  std::string caption;
  int fontPoints = 8;
  std::string fontFace = "MS Sans Serif";
  std::vector<ControlTemplate> controls;
};

constexpr size_t kMaxTemplateBytes = 64 * 1024;
constexpr size_t kMaxTemplateControls = 128;
constexpr size_t kMaxTemplateText = 255;
constexpr int kMaxDialogUnits = 2000;

// Parses a template; false with a message naming the line when anything is malformed or out of
// range (then `out` is unspecified).
bool parseDialogTemplate(std::string_view text, DialogTemplate* out, std::string* error);

}  // namespace tw32
