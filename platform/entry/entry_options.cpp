// entry_options.cpp — reads argv and the environment for the process entry: our long options,
// the Windows-style command line for the screensaver's own parser, and the help text.
#include "platform/entry/entry_options.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Reads a whole non-negative number in [0, max] (decimal, or hex with 0x for window ids).
bool readNumber(const std::string& text, unsigned long long max, int base, unsigned long long* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text.c_str(), &end, base);
  if (errno != 0 || *end != '\0' || end == text.c_str() || value > max) return false;
  *out = value;
  return true;
}

struct Option {
  const char* name;
  bool takesValue;
};
constexpr Option kOptions[] = {
    {"help", false},      {"version", false}, {"log", false},     {"frames", true},
    {"fixed-step", true}, {"seed", true},     {"capture", true},  {"window-id", true},
    {"capture-every", true}, {"media", true}, {"paced", false},  {"root", false},
    // Settings for this run only.
    {"music", false},     {"no-music", false}, {"effects", false}, {"no-effects", false},
    {"volume", true},     {"clock", true},     {"fps", false},     {"more-grass", false},
    {"less-grass", false}, {"gamma", true},
    // A preview hosted by the settings dialog.
    {"no-fps", false},    {"max-fps", true},   {"max-cpu", true},   {"live-settings", false},
    {"desktop-settings", false}, {"no-desktop-settings", false}, {"antialiasing", true},
};

const Option* findOption(const std::string& name) {
  for (const Option& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

// Applies one of the per-run settings; returns an error text, empty when fine. Given twice, the
// last one counts.
std::string applyOverride(const std::string& name, const std::string& value, SettingOverrides& o) {
  unsigned long long n = 0;
  if (name == "music" || name == "no-music") {
    o.music = name == "music";
  } else if (name == "effects" || name == "no-effects") {
    o.effects = name == "effects";
  } else if (name == "more-grass" || name == "less-grass") {
    o.moreGrass = name == "more-grass";
  } else if (name == "fps" || name == "no-fps") {
    o.showFrameCounter = name == "fps";
  } else if (name == "volume") {
    if (!readNumber(value, 100, 10, &n) || n < 1) return "--volume needs a whole number from 1 to 100, not '" + value + "'";
    o.volume = static_cast<int>(n);
  } else if (name == "gamma") {
    if (!readNumber(value, 200, 10, &n) || n < 10) return "--gamma needs a percentage from 10 to 200, not '" + value + "'";
    o.gamma = static_cast<int>(n);
  } else if (name == "desktop-settings" || name == "no-desktop-settings") {
    o.useDesktopSettings = name == "desktop-settings";
  } else if (name == "antialiasing") {
    if (!readNumber(value, 16, 10, &n) || n == 1) return "--antialiasing needs 0 (none) or a number of samples from 2 to 16, not '" + value + "'";
    o.antialiasing = static_cast<int>(n);
  } else if (name == "clock") {
    if (value == "off") {
      o.showTime = false;
      o.clock24Hour.reset();
    } else if (value == "24" || value == "12") {
      o.showTime = true;
      o.clock24Hour = value == "24";
    } else {
      return "--clock needs 24, 12 or off, not '" + value + "'";
    }
  }
  return {};
}

// Applies one option; returns an error text, empty when fine.
std::string apply(const std::string& name, const std::string& value, EntryArguments& out) {
  RuntimeOptions& o = out.options;
  unsigned long long n = 0;
  constexpr auto kLongMax = static_cast<unsigned long long>(std::numeric_limits<int32_t>::max());
  if (name == "log") {
    o.logging = true;
  } else if (name == "paced") {
    o.paced = true;
  } else if (name == "frames") {
    if (!readNumber(value, kLongMax, 10, &n)) return "--frames needs a whole number of frames, not '" + value + "'";
    o.frameLimit = static_cast<long>(n);
  } else if (name == "fixed-step") {
    constexpr unsigned long long kHour = 3600000;
    if (!readNumber(value, kHour, 10, &n)) return "--fixed-step needs milliseconds from 0 to 3600000, not '" + value + "'";
    o.fixedStepMs = static_cast<long>(n);
  } else if (name == "seed") {
    if (!readNumber(value, std::numeric_limits<uint32_t>::max(), 10, &n)) return "--seed needs a number from 0 to 4294967295, not '" + value + "'";
    o.hasSeed = true;
    o.seed = static_cast<uint32_t>(n);
  } else if (name == "capture") {
    if (value.empty()) return "--capture needs a directory";
    o.captureDir = value;
  } else if (name == "capture-every") {
    constexpr unsigned long long kMaxEvery = 1000000;
    if (!readNumber(value, kMaxEvery, 10, &n) || n == 0)
      return "--capture-every needs a whole number of frames from 1 to 1000000, not '" + value + "'";
    o.captureEvery = static_cast<long>(n);
  } else if (name == "media") {
    if (value.empty()) return "--media needs a file";
    o.mediaFile = value;
  } else if (name == "max-fps") {
    if (!readNumber(value, 1000, 10, &n) || n == 0) return "--max-fps needs a whole number of frames from 1 to 1000, not '" + value + "'";
    o.maxFramesPerSecond = static_cast<int>(n);
  } else if (name == "max-cpu") {
    if (!readNumber(value, 100, 10, &n) || n == 0) return "--max-cpu needs a percentage of one core from 1 to 100, not '" + value + "'";
    o.maxCpuPercent = static_cast<int>(n);
  } else if (name == "live-settings") {
    o.liveSettings = true;
  } else if (name == "window-id") {
    if (!readNumber(value, 0x1FFFFFFF, 0, &n) || n == 0) return "--window-id needs an X11 window id such as 0x1e00003, not '" + value + "'";
    o.hostWindow = static_cast<unsigned long>(n);
  } else {
    return applyOverride(name, value, o.overrides);
  }
  return {};
}

}  // namespace

EntryEnvironment readEntryEnvironment() {
  EntryEnvironment env;
  env.xscreensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
  env.fakeDisplays = std::getenv("TARNWICK_FAKE_DISPLAYS");
  env.ci = std::getenv("CI");
  env.display = std::getenv("DISPLAY");
  env.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  return env;
}

namespace {

// Error texts quote what was given; control characters in it are shown as \xNN, so the message
// stays one line on the terminal whatever a host or a user passed.
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

EntryArguments parseArguments(const std::vector<std::string>& argv, const EntryEnvironment& env) {
  EntryArguments out;
  bool captureEveryGiven = false;
  std::string program = argv.empty() ? "tarnwick3d" : argv[0];
  std::vector<std::string> rest;
  bool ours = true;
  bool root = false;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    // XScreenSaver's own forms: -fps (the frame counter) and -window-id ID (its preview).
    if (ours && arg == "-fps") {
      out.options.overrides.showFrameCounter = true;
      continue;
    }
    if (ours && arg == "-window-id") {
      if (i + 1 >= argv.size()) {
        out.action = EntryArguments::Action::error;
        out.error = "-window-id needs a value";
        return out;
      }
      const std::string value = argv[++i];
      if (std::string error = apply("window-id", value, out); !error.empty()) {
        out.action = EntryArguments::Action::error;
        out.error = error;
        return out;
      }
      rest.push_back(arg);
      rest.push_back(value);
      continue;
    }
    if (!ours || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      if (arg == "-root") root = true;
      rest.push_back(arg);
      continue;
    }
    if (arg == "--") {   // everything after a bare "--" is the screensaver's
      ours = false;
      continue;
    }
    std::string name = arg.substr(2), value;
    size_t equals = name.find('=');
    bool inlineValue = equals != std::string::npos;
    if (inlineValue) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const Option* option = findOption(name);
    if (!option) {
      out.action = EntryArguments::Action::error;
      out.error = "unknown option '" + arg + "'";
      return out;
    }
    if (option->takesValue && !inlineValue) {
      if (i + 1 >= argv.size()) {
        out.action = EntryArguments::Action::error;
        out.error = "--" + name + " needs a value";
        return out;
      }
      value = argv[++i];
    } else if (!option->takesValue && inlineValue) {
      out.action = EntryArguments::Action::error;
      out.error = "--" + name + " takes no value";
      return out;
    }
    if (name == "help" || name == "version") {
      out.action = name == "help" ? EntryArguments::Action::help : EntryArguments::Action::version;
      return out;
    }
    if (name == "capture-every") captureEveryGiven = true;
    // XScreenSaver 6 writes --root; it stays on the line, where it means full screen.
    if (name == "root") {
      root = true;
      rest.push_back(arg);
      continue;
    }
    if (std::string error = apply(name, value, out); !error.empty()) {
      out.action = EntryArguments::Action::error;
      out.error = error;
      return out;
    }
    // The host's window-id form stays on the line: the screensaver reads "--..." as full screen.
    if (name == "window-id") {
      rest.push_back("--window-id");
      rest.push_back(value);
    }
  }
  if (captureEveryGiven && out.options.captureDir.empty()) {
    out.action = EntryArguments::Action::error;
    out.error = "--capture-every needs --capture DIR";
    return out;
  }
  // -root draws into the host's window named by $XSCREENSAVER_WINDOW, or into the root window
  // when there is none. A variable that names no window is an error: drawing over the whole
  // screen instead would hide the host's own windows.
  if (root && !out.options.hostWindow) {
    const char* named = env.xscreensaverWindow;
    unsigned long long n = 0;
    if (named && *named) {
      if (!readNumber(named, 0x1FFFFFFF, 0, &n) || n == 0) {
        out.action = EntryArguments::Action::error;
        out.error = std::string("XSCREENSAVER_WINDOW needs an X11 window id such as 0x1e00003, not '") + named + "'";
        return out;
      }
      out.options.hostWindow = static_cast<unsigned long>(n);
    } else {
      out.options.hostIsRoot = true;
    }
  }
  if (env.fakeDisplays) out.options.fakeDisplays = env.fakeDisplays;
  // Boxes need a desktop to appear on, and nobody answers them under continuous integration.
  const bool ci = env.ci && std::strcmp(env.ci, "true") == 0;
  const bool desktop = (env.display && *env.display) || (env.waylandDisplay && *env.waylandDisplay);
  out.options.messageBoxes = desktop && !ci;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i) out.afterProgram += ' ';
    out.afterProgram += rest[i];
  }
  out.commandLine = "\"" + program + "\"";
  if (!out.afterProgram.empty()) out.commandLine += " " + out.afterProgram;
  return out;
}

}  // namespace

EntryArguments parseEntryArguments(const std::vector<std::string>& argv, const EntryEnvironment& env) {
  EntryArguments out = parseArguments(argv, env);
  if (out.action == EntryArguments::Action::error) out.error = printable(out.error);
  return out;
}

std::string entryHelpText() {
  return "Usage: tarnwick3d [SWITCH] [OPTIONS]\n"
         "\n"
         "A 3-D landscape screensaver. Switches ('/' or '-', letter case ignored):\n"
         "  /c [HANDLE]   settings dialog (also with no switch at all)\n"
         "  /p HANDLE     preview inside the X11 window HANDLE (a decimal number)\n"
         "  /s            full screen on every monitor\n"
         "  /t            test run in a 600 x 400 window\n"
         "  /a HANDLE     change password (does nothing on Linux)\n"
         "  -root, --root as an XScreenSaver hack: full screen inside $XSCREENSAVER_WINDOW, or on\n"
         "                the root window when it is unset\n"
         "  --window-id ID, -window-id ID\n"
         "                as an XScreenSaver hack: full screen inside the X11 window ID\n"
         "                (decimal or 0x-hex)\n"
         "Any other switch letter runs full screen.\n"
         "\n"
         "Options:\n"
         "  --help            show this text\n"
         "  --version         show the version\n"
         "  --log             write the run log (Saver_Log.txt / Config_Log.txt)\n"
         "  --frames N        end the run after N frames\n"
         "  --fixed-step MS   run on a virtual clock that advances MS milliseconds per frame;\n"
         "                    the clock shown starts at 17:30:00\n"
         "  --paced           with --fixed-step, never run ahead of the real clock (so sound,\n"
         "                    which plays in real time, keeps pace with the picture)\n"
         "  --seed N          the scene's random seed\n"
         "  --capture DIR     write every presented frame to DIR as PNG\n"
         "  --capture-every N with --capture, write only every Nth frame (the first always)\n"
         "  --media FILE      read the scene archive from FILE instead of the one carried inside\n"
         "  --max-fps N       draw at most N frames a second\n"
         "  --max-cpu P       space the frames out so that the run uses at most P % of one core\n"
         "  --live-settings   while running, read lines of the settings below (--gamma, --clock,\n"
         "                    --fps, --no-fps) on stdin and apply them; write \"drawn\" on stdout\n"
         "                    after the first frame of the scene; end when stdin closes\n"
         "  --                end of options; the rest goes to the screensaver as it stands\n"
         "\n"
         "Settings for this run only (the stored settings stay as they are):\n"
         "  --music, --no-music       play the music or not\n"
         "  --effects, --no-effects   play the sound effects or not\n"
         "  --volume N                volume from 1 to 100\n"
         "  --clock 24|12|off         the clock in 24-hour or 12-hour style, or no clock\n"
         "  --fps, -fps, --no-fps     show the frame counter or not\n"
         "  --more-grass, --less-grass  denser or sparser grass\n"
         "  --gamma N                 gamma in percent, from 10 to 200\n"
         "  --desktop-settings, --no-desktop-settings\n"
         "                            draw at the window's size in the desktop's colours, or in\n"
         "                            the stored display mode\n"
         "  --antialiasing N          N samples per pixel (2 to 16), or 0 for none\n";
}
