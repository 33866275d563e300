// entry_options.cpp — reads argv and the environment for the process entry: the table of our
// long options and the parser and help text it drives, and the Windows-style command line for
// the screensaver's own parser.
#include "platform/entry/entry_options.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using Kind = RunOption::Kind;
using Group = RunOption::Group;
using Value = RunOptionValue;

// The caps below are the high ends of their options' ranges. readRunOptionNumber rejects a value
// above the high end as it reads the digits, so the setters' casts to long and uint32_t never see
// a larger number.
constexpr int64_t kMaxFrames = std::numeric_limits<int32_t>::max();
constexpr int64_t kMaxSeed = std::numeric_limits<uint32_t>::max();
// The window-id row uses this cap. parseArguments also checks $XSCREENSAVER_WINDOW against it by
// reading that row through optionNamed.
constexpr int64_t kMaxWindowId = 0x1FFFFFFF;   // X11 resource ids have the top three bits clear

// clang-format off
const RunOption kRunOptions[] = {
  // name, negation, kind, value, low, high, keyword, needs, hex, singleDash, group, help, set
  {"help", nullptr, Kind::flag, nullptr, 0, 0, nullptr, nullptr, false, false, Group::run,
   "show this text", nullptr},
  {"version", nullptr, Kind::flag, nullptr, 0, 0, nullptr, nullptr, false, false, Group::run,
   "show the version", nullptr},
  {"log", nullptr, Kind::flag, nullptr, 0, 0, nullptr, nullptr, false, false, Group::run,
   "write the run log (Saver_Log.txt / Config_Log.txt)",
   [](RuntimeOptions& o, const Value&) { o.logging = true; }},
  {"frames", nullptr, Kind::number, "N", 0, kMaxFrames, nullptr, "a whole number of frames", false, false,
   Group::run, "end the run after N frames",
   [](RuntimeOptions& o, const Value& v) { o.frameLimit = static_cast<long>(v.number); }},
  {"fixed-step", nullptr, Kind::number, "MS", 0, 3600000, nullptr, "milliseconds", false, false, Group::run,
   "run on a virtual clock that advances MS milliseconds per frame; the clock shown starts at 17:30:00",
   [](RuntimeOptions& o, const Value& v) { o.fixedStepMs = static_cast<long>(v.number); }},
  {"paced", nullptr, Kind::flag, nullptr, 0, 0, nullptr, nullptr, false, false, Group::run,
   "with --fixed-step, never run ahead of the real clock (so sound, which plays in real time, keeps pace)",
   [](RuntimeOptions& o, const Value&) { o.paced = true; }},
  {"seed", nullptr, Kind::number, "N", 0, kMaxSeed, nullptr, "a number", false, false, Group::run,
   "the scene's random seed",
   [](RuntimeOptions& o, const Value& v) {
     // The flag is set together with the seed, so a given seed of 0 is not mistaken for no seed at
     // all.
     o.hasSeed = true;
     o.seed = static_cast<uint32_t>(v.number);
   }},
  {"capture", nullptr, Kind::text, "DIR", 0, 0, nullptr, "a directory", false, false, Group::run,
   "write every presented frame to DIR as PNG",
   [](RuntimeOptions& o, const Value& v) { o.captureDir = v.text; }},
  {"capture-every", nullptr, Kind::number, "N", 1, 1000000, nullptr, "a whole number of frames", false, false,
   Group::run, "with --capture, write only every Nth frame (the first always)",
   [](RuntimeOptions& o, const Value& v) { o.captureEvery = static_cast<long>(v.number); }},
  {"media", nullptr, Kind::text, "FILE", 0, 0, nullptr, "a file", false, false, Group::run,
   "read the scene archive from FILE instead of the one carried inside",
   [](RuntimeOptions& o, const Value& v) { o.mediaFile = v.text; }},
  {"scale", nullptr, Kind::number, "auto|N", 50, 100, "auto", "auto or a percentage", false, false, Group::run,
   "the size the scene is drawn at: auto (chosen from the frame time, the default) or always N percent "
   "of full size",
   [](RuntimeOptions& o, const Value& v) { o.scalePercent = static_cast<int>(v.number); }},

  {"root", nullptr, Kind::flag, nullptr, 0, 0, nullptr, nullptr, false, true, Group::host,
   "as an XScreenSaver hack: full screen inside $XSCREENSAVER_WINDOW, or on the root window when "
   "it is unset", nullptr},
  {"window-id", nullptr, Kind::number, "ID", 1, kMaxWindowId, nullptr, "an X11 window id such as 0x1e00003",
   true, true, Group::host, "as an XScreenSaver hack: full screen inside the X11 window ID (decimal or 0x-hex)",
   [](RuntimeOptions& o, const Value& v) { o.hostWindow = static_cast<unsigned long>(v.number); }},
  // What the settings dialog gives the copy that runs live in its picture box.
  {"max-fps", nullptr, Kind::number, "N", 1, 1000, nullptr, "a whole number of frames", false, false, Group::host,
   "draw at most N frames a second",
   [](RuntimeOptions& o, const Value& v) { o.maxFramesPerSecond = static_cast<int>(v.number); }},
  {"max-cpu", nullptr, Kind::number, "P", 1, 100, nullptr, "a percentage of one core", false, false, Group::host,
   "space the frames out so that the run uses at most P percent of one core",
   [](RuntimeOptions& o, const Value& v) { o.maxCpuPercent = static_cast<int>(v.number); }},
  {"live-settings", nullptr, Kind::flag, nullptr, 0, 0, nullptr, nullptr, false, false, Group::host,
   "while running, read lines of settings (--gamma, --clock, --fps, --no-fps) on stdin and apply them; "
   "write \"drawn\" on stdout after the first frame of the scene; end when stdin closes",
   [](RuntimeOptions& o, const Value&) { o.liveSettings = true; }},
  {"desktop-settings", "no-desktop-settings", Kind::flag, nullptr, 0, 0, nullptr, nullptr, false, false, Group::host,
   "draw at the window's size in the desktop's colours, or in the stored display mode",
   [](RuntimeOptions& o, const Value& v) { o.overrides.useDesktopSettings = v.on; }},
  {"antialiasing", nullptr, Kind::number, "N", 0, 16, nullptr, "a number of samples", false, false, Group::host,
   "N samples per pixel; 0 or 1 for none",
   [](RuntimeOptions& o, const Value& v) {
     // Both 0 and 1 store 0, so the stored value is 0 or 2 to 16; for example, --antialiasing 1
     // stores 0 and --antialiasing 4 stores 4.
     o.overrides.antialiasing = v.number <= 1 ? 0 : static_cast<int>(v.number);
   }},

  {"music", "no-music", Kind::flag, nullptr, 0, 0, nullptr, nullptr, false, false, Group::setting,
   "play the music or not",
   [](RuntimeOptions& o, const Value& v) { o.overrides.music = v.on; }},
  {"effects", "no-effects", Kind::flag, nullptr, 0, 0, nullptr, nullptr, false, false, Group::setting,
   "play the sound effects or not",
   [](RuntimeOptions& o, const Value& v) { o.overrides.effects = v.on; }},
  {"volume", nullptr, Kind::number, "N", 1, 100, nullptr, "a whole number", false, false, Group::setting,
   "the volume",
   [](RuntimeOptions& o, const Value& v) { o.overrides.volume = static_cast<int>(v.number); }},
  {"clock", nullptr, Kind::choice, "24|12|off", 0, 0, nullptr, "24, 12 or off", false, false, Group::setting,
   "the clock in 24-hour or 12-hour style, or no clock",
   [](RuntimeOptions& o, const Value& v) {
     // v.choice is the word's index in "24|12|off". For --clock 12, choice 1 gives showTime true
     // and clock24Hour false; "off" (2) turns the clock off and leaves clock24Hour empty instead
     // of false.
     o.overrides.showTime = v.choice != 2;
     if (v.choice == 2) o.overrides.clock24Hour.reset();
     else o.overrides.clock24Hour = v.choice == 0;
   }},
  {"fps", "no-fps", Kind::flag, nullptr, 0, 0, nullptr, nullptr, false, true, Group::setting,
   "show the frame counter or not",
   [](RuntimeOptions& o, const Value& v) { o.overrides.showFrameCounter = v.on; }},
  {"more-grass", "less-grass", Kind::flag, nullptr, 0, 0, nullptr, nullptr, false, false, Group::setting,
   "denser or sparser grass",
   [](RuntimeOptions& o, const Value& v) { o.overrides.moreGrass = v.on; }},
  {"gamma", nullptr, Kind::number, "N", 10, 200, nullptr, "a percentage", false, false, Group::setting,
   "gamma in percent",
   [](RuntimeOptions& o, const Value& v) { o.overrides.gamma = static_cast<int>(v.number); }},
};
// clang-format on

const RunOption& optionNamed(std::string_view name) {
  // This is a linear search by primary name only. A name not in the table ends the process, so
  // callers pass literals that are rows of the table.
  for (const RunOption& o : kRunOptions)
    if (name == o.name) return o;
  std::abort();   // only called with names of the table
}

// The row whose name (or negation) is `name`; `on` tells which of the two it was.
const RunOption* findOption(std::string_view name, bool* on) {
  // The first row whose name or negation matches wins. For "no-music", the music row is returned
  // with *on false; *on is left untouched when nothing matches.
  for (const RunOption& o : kRunOptions) {
    if (name == o.name || (o.negation && name == o.negation)) {
      *on = name == o.name;
      return &o;
    }
  }
  return nullptr;
}

// A choice's words, split at '|'.
std::vector<std::string_view> choicesOf(const RunOption& option) {
  // The views point into the row's string literal, so they outlive the option call that made them.
  std::vector<std::string_view> words;
  std::string_view all = option.value;
  // For "24|12|off", each '|' found pushes the text before it and drops it; after the loop the
  // remainder "off" is pushed. A value without '|' yields one word.
  for (size_t at; (at = all.find('|')) != std::string_view::npos; all.remove_prefix(at + 1))
    words.push_back(all.substr(0, at));
  words.push_back(all);
  return words;
}

std::string quoted(const std::string& value) { return "'" + value + "'"; }

// Reads the value of `option`; returns an error text, empty when fine.
std::string readValue(const RunOption& option, const std::string& text, Value* value) {
  // The error texts name the option in its double-dash spelling, even when it was given with one
  // dash.
  const std::string name = std::string("--") + option.name;
  switch (option.kind) {
    case Kind::flag:
      return {};
    case Kind::text:
      // This catches an empty inline value such as "--capture=", which reads as "--capture needs a
      // directory".
      if (text.empty()) return name + " needs " + option.needs;
      value->text = text;
      return {};
    case Kind::choice: {
      const std::vector<std::string_view> words = choicesOf(option);
      for (size_t i = 0; i < words.size(); ++i) {
        if (text == words[i]) {
          value->choice = static_cast<int>(i);
          return {};
        }
      }
      return name + " needs " + option.needs + ", not " + quoted(text);
    }
    case Kind::number:
      // The keyword is tested before the digits and reads as 0, outside --scale's range of 50 to
      // 100. So 0 can only come from "auto".
      if (option.keyword && text == option.keyword) {
        value->number = 0;
        return {};
      }
      if (readRunOptionNumber(text, option, &value->number)) return {};
      // Hex options state no range: their needs text already gives an example, and the range would
      // read in decimal.
      if (option.hex) return name + " needs " + option.needs + ", not " + quoted(text);
      // For example, "--volume 0" reads "--volume needs a whole number from 1 to 100, not '0'".
      return name + " needs " + option.needs + " from " + runOptionRange(option) + ", not " + quoted(text);
  }
  return {};
}

// Error texts quote what was given; control characters in it are shown as \xNN, so the message
// stays one line on the terminal whatever a host or a user passed.
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // A tab (0x09) becomes \x09. Bytes of 0x80 and above pass unchanged, so UTF-8 text stays
    // readable.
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

bool nonEmpty(const char* text) { return text && *text; }

// The video drivers and what is known of the display, from the environment and the host
// options: a display that was asked for is used or the run fails; headless only without any.
void chooseDisplay(const EntryEnvironment& env, RuntimeOptions& o) {
  // Hosted means a window id was given or -root found no $XSCREENSAVER_WINDOW. Either way the run
  // draws into an X11 window.
  const bool hosted = o.hostWindow != 0 || o.hostIsRoot;
  const bool x11 = nonEmpty(env.display), wayland = nonEmpty(env.waylandDisplay);
  // DISPLAY wins over WAYLAND_DISPLAY for the name when both are set.
  o.displayName = x11 ? env.display : wayland ? env.waylandDisplay : "";
  // With SDL_VIDEODRIVER set, videoDrivers and noDisplay are not assigned; only headless follows
  // from the driver named.
  if (nonEmpty(env.videoDriver)) {
    // The user's choice stands; the drivers that show nothing make the run headless.
    const std::string driver = env.videoDriver;
    o.headless = driver == "offscreen" || driver == "dummy";
    return;
  }
  if (hosted) {
    o.videoDrivers = "x11";   // the host's window is an X11 window
  } else if (x11 || wayland) {
    // With both displays present, x11 is listed first.
    o.videoDrivers = x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland";
  } else {
    // Only with no driver chosen, no host window and no display at all is the run headless and
    // marked as having no display.
    o.videoDrivers = "offscreen";
    o.headless = true;
    o.noDisplay = true;
  }
}

// It records the error in out and returns a copy of it, so callers can write "return fail(...)".
EntryArguments fail(EntryArguments& out, const std::string& error) {
  out.action = EntryArguments::Action::error;
  out.error = error;
  return out;
}

EntryArguments parseArguments(const std::vector<std::string>& argv, const EntryEnvironment& env) {
  EntryArguments out;
  bool captureEveryGiven = false;
  // An empty argv still gives the command line a program name.
  std::string program = argv.empty() ? "tarnwick3d" : argv[0];
  std::vector<std::string> rest;
  // This starts true and is cleared by the first bare "--". From then on every argument, later
  // "--" included, goes to rest untouched.
  bool ours = true;
  bool root = false;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (ours && arg == "--") {   // everything after a bare "--" is the screensaver's
      ours = false;
      continue;
    }
    // A bare "--" (size 2) is not doubleDash and a lone "-" is not singleDash. Both fall through
    // to rest.
    const bool doubleDash = arg.size() > 2 && arg.compare(0, 2, "--") == 0;
    const bool singleDash = arg.size() > 1 && arg[0] == '-' && !doubleDash;
    std::string name, value;
    bool inlineValue = false, on = true;
    const RunOption* option = nullptr;
    if (ours && doubleDash) {
      // The name is split at the first '=', so "--capture=a=b" gives name "capture" and value
      // "a=b".
      name = arg.substr(2);
      const size_t equals = name.find('=');
      inlineValue = equals != std::string::npos;
      if (inlineValue) {
        value = name.substr(equals + 1);
        name.resize(equals);
      }
      option = findOption(name, &on);
      // An unknown double-dash word is an error. Single-dash words the table does not own are
      // passed on instead.
      if (!option) return fail(out, "unknown option '" + arg + "'");
    } else if (ours && singleDash) {
      // XScreenSaver's own spellings (-fps, -window-id ID); other dashes are the screensaver's.
      option = findOption(arg.substr(1), &on);
      // Only the rows marked singleDash (root, window-id, fps) accept one dash. Because findOption
      // also matches negations, "-no-fps" is taken with on false, while "-music" goes to the
      // screensaver.
      if (option && !option->singleDash) option = nullptr;
      name = arg.substr(1);
    }
    if (!option) {
      // Before a bare "--", the root row catches "-root", so this sees it only after one. It still
      // selects the host window.
      if (arg == "-root") root = true;
      rest.push_back(arg);
      continue;
    }
    const bool takesValue = option->kind != Kind::flag;
    if (takesValue && !inlineValue) {
      // The next argument is taken as it stands, even when it starts with a dash. "--seed --fps"
      // reads "--fps" as the seed and fails as a number.
      if (i + 1 >= argv.size()) return fail(out, (singleDash ? "-" : "--") + name + " needs a value");
      value = argv[++i];
    } else if (!takesValue && inlineValue) {
      // For example, "--fps=1" is rejected. A single-dash spelling never has an inline value.
      return fail(out, "--" + name + " takes no value");
    }
    const std::string_view which = option->name;
    // Help and version return at once; the arguments after them are not read or checked.
    if (which == "help" || which == "version") {
      out.action = which == "help" ? EntryArguments::Action::help : EntryArguments::Action::version;
      return out;
    }
    // XScreenSaver 6 writes --root; it stays on the line, where it means full screen.
    if (which == "root") {
      root = true;
      rest.push_back(arg);
      continue;
    }
    Value read;
    read.on = on;
    // read.on comes from the spelling, and readValue fills only the member for the option's kind.
    if (std::string error = readValue(*option, value, &read); !error.empty()) return fail(out, error);
    // Set is null only for help, version and root, which have all left the loop iteration above.
    option->set(out.options, read);
    // The check that needs --capture runs after the loop, so "--capture-every 5 --capture out" is
    // accepted in either order.
    if (which == "capture-every") captureEveryGiven = true;
    // The host's window-id form stays on the line: the screensaver reads "-…" as full screen.
    if (which == "window-id") {
      // The value is passed on as the text given, such as "0x1e00003", not as the parsed number.
      rest.push_back(singleDash ? "-window-id" : "--window-id");
      rest.push_back(value);
    }
  }
  if (captureEveryGiven && out.options.captureDir.empty()) return fail(out, "--capture-every needs --capture DIR");
  // -root draws into the host's window named by $XSCREENSAVER_WINDOW, or into the root window
  // when there is none. A variable that names no window is an error: drawing over the whole
  // screen instead would hide the host's own windows.
  if (root && !out.options.hostWindow) {
    const char* named = env.xscreensaverWindow;
    int64_t id = 0;
    if (nonEmpty(named)) {
      // The variable is read by the same rules as --window-id: decimal or 0x-hex, from 1 to
      // 0x1FFFFFFF, with no spaces or sign.
      if (!readRunOptionNumber(named, optionNamed("window-id"), &id))
        return fail(out, std::string("XSCREENSAVER_WINDOW needs an X11 window id such as 0x1e00003, not '") +
                             named + "'");
      out.options.hostWindow = static_cast<unsigned long>(id);
    } else {
      out.options.hostIsRoot = true;
    }
  }
  // The setting is copied only when the variable is set.
  if (env.fakeDisplays) out.options.fakeDisplays = env.fakeDisplays;
  // Boxes need a desktop to appear on, and nobody answers them under continuous integration.
  const bool ci = env.ci && std::strcmp(env.ci, "true") == 0;
  const bool desktop = nonEmpty(env.display) || nonEmpty(env.waylandDisplay);
  out.options.messageBoxes = desktop && !ci;
  chooseDisplay(env, out.options);
  // The kept arguments are joined with single spaces and are not quoted, so an argument containing
  // a space reads as two.
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i) out.afterProgram += ' ';
    out.afterProgram += rest[i];
  }
  // For argv {"/usr/bin/x", "/s"}, commandLine is "\"/usr/bin/x\" /s" and afterProgram is "/s".
  out.commandLine = "\"" + program + "\"";
  if (!out.afterProgram.empty()) out.commandLine += " " + out.afterProgram;
  return out;
}

// "  --name VALUE" padded to the help column, then the text.
void appendHelpLine(std::string& help, const RunOption& o) {
  std::string left = std::string("  --") + o.name;
  if (o.negation) left += std::string(", --") + o.negation;
  if (o.singleDash) left += std::string(", -") + o.name;
  if (o.value) left += std::string(" ") + o.value;
  std::string text = o.help;
  // Hex numbers get no range; the others get one, such as "the volume (1 to 100)".
  if (o.kind == Kind::number && !o.hex) text += " (" + runOptionRange(o) + ")";
  // The text in a column of its own, wrapped at word breaks to stay within 100 characters.
  constexpr size_t kColumn = 28, kWidth = 100;
  std::string line = left;
  auto newLine = [&] {
    help += line + "\n";
    line.assign(kColumn, ' ');
  };
  // The help text needs at least two spaces after the left part. A left part of 27 characters or
  // more goes on a line of its own, and the text starts at column 28 on the next.
  if (line.size() + 2 > kColumn) newLine();
  line.resize(kColumn, ' ');
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    // A line wraps only once it holds a word. A word longer than the width still goes on the line
    // and may pass 100 characters.
    if (line.size() > kColumn && line.size() + 1 + word.size() > kWidth) newLine();
    if (line.size() > kColumn) line += ' ';
    line += word;
    // The step skips the space after the word; past the last word, at goes beyond text.size() and
    // ends the loop.
    at = end + 1;
  }
  help += line + "\n";
}

}  // namespace

// The span covers the whole static table, in its order.
std::span<const RunOption> runOptionTable() { return kRunOptions; }

std::string runOptionRange(const RunOption& option) {
  return std::to_string(option.low) + " to " + std::to_string(option.high);
}

bool readRunOptionNumber(std::string_view text, const RunOption& option, int64_t* out) {
  unsigned base = 10;
  // The 0x prefix counts only with at least one character after it. "0x" alone stays decimal and
  // fails at the 'x'.
  if (option.hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  uint64_t value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return false;   // signs, white space of any kind, anything else
    value = value * base + digit;
    // The value never exceeds high before the next multiply, so value * 16 + 15 fits in 64 bits.
    // For a seed, "4294967296" fails at its last digit.
    if (value > static_cast<uint64_t>(option.high)) return false;   // also keeps it from overflowing
  }
  // Low is checked only at the end, so a window id of "0" or "00" fails here. Leading zeros are
  // allowed, and "007" reads as 7.
  if (static_cast<int64_t>(value) < option.low) return false;
  *out = static_cast<int64_t>(value);
  return true;
}

EntryEnvironment readEntryEnvironment() {
  EntryEnvironment env;
  // The pointers are getenv's and stay valid only while the environment is not changed.
  env.xscreensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
  env.fakeDisplays = std::getenv("TARNWICK_FAKE_DISPLAYS");
  env.ci = std::getenv("CI");
  env.display = std::getenv("DISPLAY");
  env.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  env.videoDriver = std::getenv("SDL_VIDEODRIVER");
  return env;
}

EntryArguments parseEntryArguments(const std::vector<std::string>& argv, const EntryEnvironment& env) {
  EntryArguments out = parseArguments(argv, env);
  // Only error texts are made printable, so the quoted arguments in them cannot break the line.
  if (out.action == EntryArguments::Action::error) out.error = printable(out.error);
  return out;
}

std::string entryHelpText() {
  std::string help =
      "Usage: tarnwick3d [SWITCH] [OPTIONS]\n"
      "\n"
      "A 3-D landscape screensaver. Switches ('/' or '-', letter case ignored):\n"
      "  /c [HANDLE]   settings dialog (also with no switch at all)\n"
      "  /p HANDLE     preview inside the X11 window HANDLE (a decimal number)\n"
      "  /s            full screen on every monitor\n"
      "  /t            test run in a 600 x 400 window\n"
      "  /a HANDLE     change password (does nothing on Linux)\n"
      "Any other switch letter runs full screen. With no display at all (no DISPLAY, no\n"
      "WAYLAND_DISPLAY) a run renders headless and needs --frames or --capture.\n"
      "\n"
      "As a screensaver host's hack:\n";
  // The three sections run host, run, then setting, each listed in table order.
  for (const RunOption& o : kRunOptions)
    if (o.group == Group::host) appendHelpLine(help, o);
  help += "\nOptions:\n";
  for (const RunOption& o : kRunOptions)
    if (o.group == Group::run) appendHelpLine(help, o);
  // "--" has no row, so its line is written out here, padded to the same 28-character column.
  help += "  --                        end of options; the rest goes to the screensaver as it stands\n";
  help += "\nSettings for this run only (the stored settings stay as they are):\n";
  for (const RunOption& o : kRunOptions)
    if (o.group == Group::setting) appendHelpLine(help, o);
  help +=
      "\nExit status: 0 when the run ended normally, 1 when the start failed (no display, no\n"
      "window, no usable OpenGL), 2 for a command line or a file option that cannot be used.\n";
  return help;
}
