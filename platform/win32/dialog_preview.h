// dialog_preview.h — the saver running live in an area of a dialog window: copies of this
// executable, each hosted (--window-id) in an X11 window of ours over the area, silent, at the
// window's size without multisampling, at most 30 frames a second and a quarter of one core,
// following the settings they are given on their stdin (--live-settings).
// Not for program code (live_preview.h is its face there).
//
// A copy's window is mapped only once the copy says its first frame is drawn, so whatever the
// area showed (the dialog's picture, or the copy before) stays until then; the windows have no
// background, so nothing is filled in between. A copy that cannot start or ends by itself leaves
// the area as it was and no other is started. Every copy is ended and reaped when the preview
// goes; the copies also end by themselves if this process dies (stdin closed, parent gone,
// window gone).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime.h"

struct _XDisplay;

namespace tw32 {

struct PreviewCallbacks;

struct PreviewArea {
  unsigned long parent = 0;   // the X11 window the area lies in
  int x = 0, y = 0, width = 0, height = 0;
};

class DialogPreview {
 public:
  static constexpr int kFramesPerSecond = 30;
  static constexpr int kCpuPercent = 25;   // of one core

  // `display` is the dialog's own X connection; the preview uses it on this thread only.
  DialogPreview(_XDisplay* display, const PreviewArea& area);
  ~DialogPreview();
  DialogPreview(const DialogPreview&) = delete;
  DialogPreview& operator=(const DialogPreview&) = delete;

  // Starts a copy with `settings`, or passes them on: a line to the running copies for what they
  // take live, a new copy for what they take only at start.
  void show(const SettingOverrides& settings);

 private:
  struct Copy;

  std::unique_ptr<Copy> start(const std::vector<std::string>& startWords, const std::string& liveLine);
  void send(Copy& copy, const std::string& line);
  static void flush(Copy& copy);
  void end(std::unique_ptr<Copy> copy);
  void heard(Copy& copy);
  void drawn(Copy& copy);
  void gone(Copy& copy);
  void reap(bool wait);
  friend struct PreviewCallbacks;

  _XDisplay* display_;
  PreviewArea area_;
  std::string program_;
  std::unique_ptr<Copy> shown_;     // mapped: its picture is the one in the area
  std::unique_ptr<Copy> coming_;    // started, not drawn yet: its window waits unmapped
  std::vector<std::unique_ptr<Copy>> ending_;   // told to end, not reaped yet
  bool failed_ = false;             // a copy could not start or ended by itself: none is started again
  unsigned tick_ = 0;
};

}  // namespace tw32
