// live_preview.h — beyond Win32: the saver running live in a picture control of a dialog, as the
// settings dialog shows it. Declared apart from windows.h, which holds only Win32's own calls.
#pragma once

#include "platform/runtime.h"
#include "platform/win32/windows.h"

// Shows the saver running inside the picture control `control` of an open dialog, with `settings`
// laid over the stored ones for it (sound is always off there). The first call starts it; the
// control's picture stays until the saver's first frame is drawn. Later calls pass changed
// settings on: at once where the running saver takes them (gamma, the clock, the frame counter),
// by starting it again where not (the grass), the old picture staying until the new one is drawn.
// The saver ends with the dialog. False when nothing can run there (not a picture control of an
// open dialog, no window system); the picture then stays, as it does when the saver cannot start.
bool showLivePreview(HWND control, const SettingOverrides& settings);
