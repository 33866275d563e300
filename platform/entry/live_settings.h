// live_settings.h — settings handed to a running saver (--live-settings): lines of per-run options
// on stdin, checked by the command line's own parser, and the word on stdout that says the first
// frame of the scene is drawn. The settings dialog's live preview talks to its copy this way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"

// Reads one line such as "--gamma 120 --clock 24 --no-fps". Only the settings a running saver can
// show at once are taken (--gamma N, --clock 24|12|off, --fps, --no-fps), in either form
// ("--gamma 120" or "--gamma=120"), each value checked as on the command line. Returns an error
// text, empty when the line is good; `out` then holds exactly the settings the line gives. A line
// without any words is good and gives nothing.
std::string parseLiveSettingsLine(std::string_view line, SettingOverrides* out);

// Later settings over earlier ones: every setting `later` gives replaces the one in `settings`.
void mergeSettings(SettingOverrides& settings, const SettingOverrides& later);

// Bytes from the host, in pieces as they arrive, split into lines ('\n', an optional '\r' before
// it) and parsed. A line longer than kMaxLine is refused whole, whatever follows in it; memory
// stays bounded whatever arrives.
class LiveSettingsReader {
 public:
  static constexpr size_t kMaxLine = 512;
  static constexpr size_t kMaxErrors = 16;   // kept between two takes; the rest are counted

  void feed(std::string_view bytes);
  // The settings of every good line since the last take, later lines winning; false when none.
  bool take(SettingOverrides* out);
  // One text per refused line since the last call (at most kMaxErrors, then a count of the rest).
  std::vector<std::string> takeErrors();

 private:
  void line(std::string_view text);
  void refuse(std::string error);

  std::string partial_;
  bool overlong_ = false;
  bool pending_ = false;
  SettingOverrides settings_;
  std::vector<std::string> errors_;
  size_t moreErrors_ = 0;
};

// ---- the running saver's side; each does nothing without --live-settings ----

// Reads what stdin holds, never waiting, and returns the settings of the good lines since the last
// call (false when none came). Refused lines are reported on stderr and change nothing. Stdin at
// its end (the host closed it, or is gone) requests the end of the run, as SIGTERM does.
bool takeLiveSettings(SettingOverrides* out);
// Writes "drawn" and a newline on stdout the first time it is called: the host may show the
// picture from now on.
void reportFirstFrameDrawn();
