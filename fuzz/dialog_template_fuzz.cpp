// dialog_template_fuzz.cpp — libFuzzer target for the dialog template parser.
//
// Any input must parse or be refused without a fault; what parses must keep every limit the
// views rely on (control count, text lengths, dialog-unit ranges, ids).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/win32/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tw32;
  DialogTemplate parsed;
  std::string error;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!parseDialogTemplate(input, &parsed, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  auto inRange = [](int v, int low, int high) { return v >= low && v <= high; };
  if (!inRange(parsed.width, 1, kMaxDialogUnits) || !inRange(parsed.height, 1, kMaxDialogUnits) ||
      !inRange(parsed.fontPoints, 1, 72) || parsed.fontFace.empty() ||
      parsed.caption.size() > kMaxTemplateText || parsed.controls.size() > kMaxTemplateControls)
    std::abort();
  for (const ControlTemplate& c : parsed.controls) {
    if (c.text.size() > kMaxTemplateText || !inRange(c.id, -1, 65535) ||
        !inRange(c.x, 0, kMaxDialogUnits) || !inRange(c.y, 0, kMaxDialogUnits) ||
        !inRange(c.width, 0, kMaxDialogUnits) || !inRange(c.height, 0, kMaxDialogUnits))
      std::abort();
    if (c.kind == ControlKind::bitmap && !inRange(c.bitmapId, 0, 65535)) std::abort();
  }
  return 0;
}
