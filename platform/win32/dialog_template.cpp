// dialog_template.cpp — the parser of dialog templates in our text form (see dialog_template.h).
#include "platform/win32/dialog_template.h"

#include <cstdio>

namespace tw32 {
namespace {

// A template keyword with the control kind and flags it starts with. For example, LTEXT, CTEXT and
// RTEXT are all labels and differ only in their alignment flag.
struct KindWord {
  const char* word;
  ControlKind kind;
  unsigned flags;
};

const KindWord kKinds[] = {
    {"GROUPBOX", ControlKind::groupBox, 0},
    {"LTEXT", ControlKind::label, 0},
    {"CTEXT", ControlKind::label, controlCentred},
    {"RTEXT", ControlKind::label, controlRight},
    {"PUSHBUTTON", ControlKind::pushButton, 0},
    {"DEFPUSHBUTTON", ControlKind::pushButton, controlDefault},
    {"AUTOCHECKBOX", ControlKind::checkBox, 0},
    {"AUTORADIOBUTTON", ControlKind::radioButton, 0},
    {"DROPDOWNLIST", ControlKind::dropDownList, 0},
    {"TRACKBAR", ControlKind::trackbar, 0},
    {"BITMAP", ControlKind::bitmap, 0},
};

// Splits one line into words: bare words and quoted strings ("" inside is one quote).
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  // True at the end of the line or where "//" begins, so a trailing comment ends the line. Blanks,
  // tabs and '\r' are skipped first.
  bool atEnd() {
    skipBlanks();
    return pos_ >= line_.size() || line_.compare(pos_, 2, "//") == 0;
  }
  // A bare word (letters, digits, '-', '_', '#').
  bool word(std::string* out) {
    // A word runs until a blank, a tab or a quote, whatever its other characters are. So `abc"x"`
    // yields `abc` and leaves the quoted string for quoted().
    if (atEnd() || line_[pos_] == '"') return false;
    size_t start = pos_;
    while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t' && line_[pos_] != '"')
      ++pos_;
    *out = std::string(line_.substr(start, pos_ - start));
    return true;
  }
  // Reads a quoted string, with a doubled quote inside taken as one quote: `"say ""hi"""` gives
  // `say "hi"`. The result is false when there is no closing quote or the text is longer than
  // kMaxTemplateText; `*out` may then hold part of it.
  bool quoted(std::string* out) {
    if (atEnd() || line_[pos_] != '"') return false;
    ++pos_;
    out->clear();
    while (pos_ < line_.size()) {
      char c = line_[pos_++];
      if (c == '"') {
        if (pos_ < line_.size() && line_[pos_] == '"') {
          out->push_back('"');
          ++pos_;
          continue;
        }
        // This final length check also covers a doubled quote, whose push skips the check in the
        // loop.
        return out->size() <= kMaxTemplateText;
      }
      out->push_back(c);
      if (out->size() > kMaxTemplateText) return false;
    }
    return false;   // unterminated
  }
  // A word of at most 7 characters holds at most 7 digits (9999999), so `value` cannot overflow
  // before the range check. "-1" is accepted for low -1, while "+5", "1e3" and a lone "-" are all
  // refused.
  bool number(int low, int high, int* out) {
    std::string w;
    if (!word(&w) || w.empty() || w.size() > 7) return false;
    size_t i = 0;
    bool negative = false;
    if (w[0] == '-') {
      negative = true;
      i = 1;
    }
    if (i == w.size()) return false;
    long value = 0;
    for (; i < w.size(); ++i) {
      if (w[i] < '0' || w[i] > '9') return false;
      value = value * 10 + (w[i] - '0');
    }
    if (negative) value = -value;
    if (value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
  }

 private:
  void skipBlanks() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t' || line_[pos_] == '\r'))
      ++pos_;
  }
  std::string_view line_;
  size_t pos_ = 0;
};

// "#434" → 434.
bool bitmapReference(const std::string& text, int* id) {
  // Only 2 to 6 characters are allowed, so there are 1 to 5 digits and at most 99999 before the
  // 65535 check. "#0" is accepted and gives 0.
  if (text.size() < 2 || text.size() > 6 || text[0] != '#') return false;
  int value = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (value > 65535) return false;
  *id = value;
  return true;
}

// Reads, in order, the text, the id (-1 to 65535), x, y, width and height, then any of GROUP,
// SUNKEN or VSCROLL in any order, repeats allowed. For example: PUSHBUTTON "OK" 1 10 20 50 14
// GROUP. Any other word fails the line.
bool parseControl(LineReader& in, const KindWord& kind, ControlTemplate* c) {
  c->kind = kind.kind;
  c->flags = kind.flags;
  if (!in.quoted(&c->text) || !in.number(-1, 65535, &c->id) ||
      !in.number(0, kMaxDialogUnits, &c->x) || !in.number(0, kMaxDialogUnits, &c->y) ||
      !in.number(0, kMaxDialogUnits, &c->width) || !in.number(0, kMaxDialogUnits, &c->height))
    return false;
  // A BITMAP's text must be a "#n" reference. It is kept as text and also parsed into bitmapId.
  if (kind.kind == ControlKind::bitmap && !bitmapReference(c->text, &c->bitmapId)) return false;
  while (!in.atEnd()) {
    std::string flag;
    if (!in.word(&flag)) return false;
    if (flag == "GROUP") c->flags |= controlGroup;
    else if (flag == "SUNKEN") c->flags |= controlSunken;
    else if (flag == "VSCROLL") c->flags |= controlVScroll;
    else return false;
  }
  return true;
}

}  // namespace

bool parseDialogTemplate(std::string_view text, DialogTemplate* out, std::string* error) {
  auto fail = [&](int line, const char* what) {
    if (error) {
      char message[96];
      std::snprintf(message, sizeof message, "line %d: %s", line, what);
      *error = message;
    }
    return false;
  };
  *out = DialogTemplate{};
  if (text.size() > kMaxTemplateBytes) return fail(0, "template too large");

  bool sized = false;
  int lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    LineReader in(text.substr(start, end - start));
    // After the last line `start` passes the end and the loop stops, so a final newline adds no
    // empty line. Blank and comment-only lines are still counted for the line numbers in errors.
    start = end + 1;
    ++lineNumber;
    if (in.atEnd()) continue;

    std::string keyword;
    if (!in.word(&keyword)) return fail(lineNumber, "expected a keyword");
    // DIALOG must be the first statement and may appear once. CAPTION and FONT may repeat, the
    // later one replacing the earlier.
    if (keyword == "DIALOG") {
      if (sized) return fail(lineNumber, "second DIALOG");
      if (!in.number(1, kMaxDialogUnits, &out->width) || !in.number(1, kMaxDialogUnits, &out->height))
        return fail(lineNumber, "bad dialog size");
      sized = true;
    } else if (!sized) {
      return fail(lineNumber, "DIALOG must come first");
    } else if (keyword == "CAPTION") {
      if (!in.quoted(&out->caption)) return fail(lineNumber, "bad caption");
    } else if (keyword == "FONT") {
      if (!in.number(1, 72, &out->fontPoints) || !in.quoted(&out->fontFace) || out->fontFace.empty())
        return fail(lineNumber, "bad font");
    } else {
      const KindWord* kind = nullptr;
      for (const KindWord& k : kKinds)
        if (keyword == k.word) kind = &k;
      if (!kind) return fail(lineNumber, "unknown keyword");
      // The limit is checked before parsing, so the control that would be one too many fails its
      // line.
      if (out->controls.size() >= kMaxTemplateControls) return fail(lineNumber, "too many controls");
      ControlTemplate control;
      if (!parseControl(in, *kind, &control)) return fail(lineNumber, "bad control");
      out->controls.push_back(std::move(control));
      // parseControl has already read up to the end of the line, so the trailing-words check below
      // is skipped.
      continue;
    }
    if (!in.atEnd()) return fail(lineNumber, "unexpected words at the end");
  }
  // Empty or comment-only text ends here.
  if (!sized) return fail(lineNumber, "no DIALOG statement");
  return true;
}

}  // namespace tw32
