// entry_options.h — the process entry's reading of argv and the environment: the table of our
// long options (the one place that knows each option's name, range, help text and the field it
// sets), the Windows-style command line for the rest, and the help text made from the table.
// Pure functions apart from readEntryEnvironment, so tests can drive them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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

// The environment variables the run options take in; null when unset. (New ones go last: tests
// name them in this order.)
struct EntryEnvironment {
  const char* xscreensaverWindow = nullptr;   // $XSCREENSAVER_WINDOW: the host's window for -root
  const char* fakeDisplays = nullptr;         // $TARNWICK_FAKE_DISPLAYS
  const char* ci = nullptr;                   // $CI: "true" under continuous integration
  const char* display = nullptr;              // $DISPLAY
  const char* waylandDisplay = nullptr;       // $WAYLAND_DISPLAY
  const char* videoDriver = nullptr;          // $SDL_VIDEODRIVER: a driver the user chose
};

// Reads the variables above from this process's environment: the one place that does.
EntryEnvironment readEntryEnvironment();

// What an option's value is read as.
struct RunOptionValue {
  bool on = true;            // a flag: false for its negation ("--no-music")
  int64_t number = 0;        // a number (0 for the keyword of a number option, "--scale auto")
  int choice = 0;            // a choice: the index of the word given
  std::string text;          // a text: as given
};

// One long option. The parser, --help and the test that checks the man page, XScreenSaver's
// settings file and the README against it all read these rows.
struct RunOption {
  enum class Kind { flag, number, choice, text };
  enum class Group { run, host, setting };   // --help's sections: run control, the host's
                                             // window, settings for this run only
  const char* name;          // without the leading "--"
  const char* negation;      // a flag's opposite ("no-music"), or null
  Kind kind;
  const char* value;         // the value as help writes it ("N", "MS", "DIR", "24|12|off"), or null
  int64_t low = 0, high = 0; // a number's range, both included
  const char* keyword;       // a word a number also accepts, read as 0 ("auto"), or null
  const char* needs;         // the error text's noun for a bad value ("a whole number")
  bool hex;                  // a number may also be written 0x… (window ids)
  bool singleDash;           // also spelt with one dash, as XScreenSaver writes it ("-fps")
  Group group;
  const char* help;          // one line of --help (a number's range is added from low and high)
  void (*set)(RuntimeOptions&, const RunOptionValue&);   // the field it sets; null for --help,
                                                         // --version and --root
};

// Every long option, in the order --help lists them.
std::span<const RunOption> runOptionTable();

// How a number option's range reads in every text that states it: "1 to 100".
std::string runOptionRange(const RunOption& option);

// The numbers of our options: decimal digits only (and 0x with hex digits where `hex`), nothing
// else — no sign, no white space of any kind before or after. False when out of [low, high].
bool readRunOptionNumber(std::string_view text, const RunOption& option, int64_t* out);

// Reads argv. Our long options ("--name value" or "--name=value") are consumed wherever they
// stand until a bare "--"; everything else goes into the command line in order. "-root" makes
// $XSCREENSAVER_WINDOW the window to draw in; the rest of `env` fills the options it names.
EntryArguments parseEntryArguments(const std::vector<std::string>& argv, const EntryEnvironment& env);

// The text of --help.
std::string entryHelpText();
