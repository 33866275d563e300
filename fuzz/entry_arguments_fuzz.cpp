// entry_arguments_fuzz.cpp — libFuzzer target for the process entry's reading of argv and the
// host's $XSCREENSAVER_WINDOW through the option table, and for the screensaver's own switch
// parser on the command line the entry hands on.
//
// The input is split at NUL bytes: the first piece is the variable, the rest are the arguments.
// Any input must give either one line of error or options within their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/entry/entry_options.h"
#include "shell/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      pieces.emplace_back();
    else
      pieces.back() += static_cast<char>(data[i]);
  }
  const std::string variable = pieces[0];
  std::vector<std::string> argv = {"tarnwick3d"};
  argv.insert(argv.end(), pieces.begin() + 1, pieces.end());
  EntryEnvironment env;
  env.xscreensaverWindow = variable.empty() ? nullptr : variable.c_str();
  const EntryArguments a = parseEntryArguments(argv, env);
  if (a.action == EntryArguments::Action::error) {
    if (a.error.empty() || a.error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  const RuntimeOptions& o = a.options;
  const SettingOverrides& s = o.overrides;
  if (s.volume && (*s.volume < 1 || *s.volume > 100)) std::abort();
  if (s.gamma && (*s.gamma < 10 || *s.gamma > 200)) std::abort();
  if (s.antialiasing && (*s.antialiasing < 0 || *s.antialiasing == 1 || *s.antialiasing > 16)) std::abort();
  if (o.maxFramesPerSecond < 0 || o.maxFramesPerSecond > 1000) std::abort();
  if (o.maxCpuPercent < 0 || o.maxCpuPercent > 100) std::abort();
  if (s.clock24Hour && s.showTime != true) std::abort();
  if (o.hostWindow > 0x1FFFFFFF || (o.hostWindow && o.hostIsRoot)) std::abort();
  if (o.captureEvery < 1 || o.captureEvery > 1000000) std::abort();
  if (o.scalePercent != 0 && (o.scalePercent < 50 || o.scalePercent > 100)) std::abort();
  if (o.fixedStepMs != -1 && (o.fixedStepMs < 0 || o.fixedStepMs > 3600000)) std::abort();
  if (o.frameLimit < -1) std::abort();
  // Help and version end before the command line is made; a run always has one.
  if (a.action == EntryArguments::Action::run && a.commandLine.rfind("\"tarnwick3d\"", 0) != 0) std::abort();
  // The screensaver reads its switch from that line: any mode, and a window only after /a, /c, /p.
  uintptr_t window = 0;
  const RunMode mode = parseSaverSwitch(a.commandLine.c_str(), &window);
  if (window != 0 && mode != RunMode::passwordChange && mode != RunMode::config && mode != RunMode::preview)
    std::abort();
  return 0;
}
