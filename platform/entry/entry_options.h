// entry_options.h — the process entry's reading of argv and the environment: our long options,
// the Windows-style command line for the rest, the help text. Pure functions apart from
// readEntryEnvironment, so tests can drive them.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime.h"

struct EntryArguments {
  enum class Action { run, help, version, error };
  Action action = Action::run;
  RuntimeOptions options;
  std::string commandLine;     // for GetCommandLineA: "\"<program>\" arg arg ..."
  std::string afterProgram;    // what WinMain receives: the arguments after the program
  std::string error;           // for Action::error: what was wrong, in one line
};

// The environment variables the run options take in; null when unset.
struct EntryEnvironment {
  const char* xscreensaverWindow = nullptr;   // $XSCREENSAVER_WINDOW: the host's window for -root
  const char* fakeDisplays = nullptr;         // $TARNWICK_FAKE_DISPLAYS
  const char* ci = nullptr;                   // $CI: "true" under continuous integration
  const char* display = nullptr;              // $DISPLAY
  const char* waylandDisplay = nullptr;       // $WAYLAND_DISPLAY
};

// Reads the variables above from this process's environment: the one place that does.
EntryEnvironment readEntryEnvironment();

// Reads argv. Our long options ("--name value" or "--name=value") are consumed wherever they
// stand until a bare "--"; everything else goes into the command line in order. "-root" makes
// $XSCREENSAVER_WINDOW the window to draw in; the rest of `env` fills the options it names.
EntryArguments parseEntryArguments(const std::vector<std::string>& argv, const EntryEnvironment& env);

// The text of --help.
std::string entryHelpText();
