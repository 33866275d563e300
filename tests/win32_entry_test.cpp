// win32_entry_test.cpp — the process entry's reading of argv (long options, errors, the command
// line handed on), the settings lines a running saver reads on stdin, and the clock the options
// drive.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/entry/entry_options.h"
#include "platform/entry/live_settings.h"
#include "platform/runtime.h"
#include "platform/win32/windows.h"

namespace {

using Action = EntryArguments::Action;

TEST(EntryArguments, ConsumesOurOptionsAndPassesTheRestOn) {
  struct Case {
    std::vector<std::string> argv;
    std::string commandLine, afterProgram;
  };
  const Case cases[] = {
      {{"/usr/bin/tarnwick3d"}, "\"/usr/bin/tarnwick3d\"", ""},
      {{"/opt/my saver/tarnwick3d", "/s"}, "\"/opt/my saver/tarnwick3d\" /s", "/s"},
      {{"tarnwick3d", "--frames", "10", "/s", "--log"}, "\"tarnwick3d\" /s", "/s"},
      {{"tarnwick3d", "/p", "1234", "--seed=7"}, "\"tarnwick3d\" /p 1234", "/p 1234"},
      {{"tarnwick3d", "--", "--frames", "/t"}, "\"tarnwick3d\" --frames /t", "--frames /t"},
      {{"tarnwick3d", "-root"}, "\"tarnwick3d\" -root", "-root"},
      {{"tarnwick3d", "--window-id", "0x1e00003"}, "\"tarnwick3d\" --window-id 0x1e00003", "--window-id 0x1e00003"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    EntryArguments a = parseEntryArguments(c.argv, {});
    EXPECT_EQ(a.action, Action::run) << a.error;
    EXPECT_EQ(a.commandLine, c.commandLine);
    EXPECT_EQ(a.afterProgram, c.afterProgram);
  }
}

TEST(EntryArguments, StoresOptionValues) {
  EntryArguments a = parseEntryArguments(
      {"t", "--log", "--frames", "300", "--fixed-step=33", "--seed", "4294967295", "--capture", "out dir", "--paced", "/s"}, {});
  ASSERT_EQ(a.action, Action::run) << a.error;
  EXPECT_TRUE(a.options.logging);
  EXPECT_TRUE(a.options.paced);
  EXPECT_EQ(a.options.frameLimit, 300);
  EXPECT_EQ(a.options.fixedStepMs, 33);
  EXPECT_TRUE(a.options.hasSeed);
  EXPECT_EQ(a.options.seed, 4294967295u);
  EXPECT_EQ(a.options.captureDir, "out dir");
  EXPECT_EQ(a.options.hostWindow, 0u);
  EXPECT_EQ(a.options.captureEvery, 1);
  EXPECT_TRUE(a.options.mediaFile.empty());

  EntryArguments files = parseEntryArguments(
      {"t", "--capture-every", "25", "--capture=c", "--media", "my scene.rar", "/t"}, {});
  ASSERT_EQ(files.action, Action::run) << files.error;
  EXPECT_EQ(files.options.captureEvery, 25);
  EXPECT_EQ(files.options.mediaFile, "my scene.rar");
  EXPECT_EQ(files.commandLine, "\"t\" /t");

  EntryArguments preview = parseEntryArguments({"t", "--max-fps", "30", "--max-cpu=25", "--live-settings", "/s"}, {});
  ASSERT_EQ(preview.action, Action::run) << preview.error;
  EXPECT_EQ(preview.options.maxFramesPerSecond, 30);
  EXPECT_EQ(preview.options.maxCpuPercent, 25);
  EXPECT_TRUE(preview.options.liveSettings);
  EXPECT_EQ(preview.afterProgram, "/s");

  EntryArguments none = parseEntryArguments({"t", "/s"}, {});
  EXPECT_EQ(none.options.maxFramesPerSecond, 0);
  EXPECT_EQ(none.options.maxCpuPercent, 0);
  EXPECT_FALSE(none.options.liveSettings);
  EXPECT_FALSE(none.options.logging);
  EXPECT_EQ(none.options.frameLimit, -1);
  EXPECT_EQ(none.options.fixedStepMs, -1);
  EXPECT_FALSE(none.options.hasSeed);
  EXPECT_FALSE(none.options.paced);

  // The host's window: --window-id, or -root with $XSCREENSAVER_WINDOW (ignored without -root).
  EXPECT_EQ(parseEntryArguments({"t", "--window-id", "0x1e00003"}, {}).options.hostWindow, 0x1e00003u);
  EXPECT_EQ(parseEntryArguments({"t", "-root"}, {.xscreensaverWindow = "0x400001"}).options.hostWindow, 0x400001u);
  EXPECT_EQ(parseEntryArguments({"t", "/s"}, {.xscreensaverWindow = "0x400001"}).options.hostWindow, 0u);
  // XScreenSaver's preview form; -root without the variable draws into the root window.
  EntryArguments hostPreview = parseEntryArguments({"t", "-window-id", "4242"}, {});
  ASSERT_EQ(hostPreview.action, Action::run) << hostPreview.error;
  EXPECT_EQ(hostPreview.options.hostWindow, 4242u);
  EXPECT_EQ(hostPreview.afterProgram, "-window-id 4242");
  EntryArguments longRoot = parseEntryArguments({"t", "--root", "--fps"}, {.xscreensaverWindow = "77"});
  EXPECT_EQ(longRoot.options.hostWindow, 77u);
  EXPECT_EQ(longRoot.afterProgram, "--root");
  EntryArguments root = parseEntryArguments({"t", "-root"}, {});
  EXPECT_EQ(root.options.hostWindow, 0u);
  EXPECT_TRUE(root.options.hostIsRoot);
  EXPECT_FALSE(parseEntryArguments({"t", "-root"}, {.xscreensaverWindow = "0x400001"}).options.hostIsRoot);
  EXPECT_FALSE(parseEntryArguments({"t", "/s"}, {}).options.hostIsRoot);
}

// The settings for one run: each option sets its own override and nothing else; the screensaver's
// command line never sees them.
TEST(EntryArguments, PerRunSettings) {
  using Check = std::function<bool(const SettingOverrides&)>;
  struct Case {
    std::vector<std::string> args;
    Check check;
  };
  const Case cases[] = {
      {{"--music"}, [](auto& o) { return o.music == true; }},
      {{"--no-music"}, [](auto& o) { return o.music == false; }},
      {{"--effects"}, [](auto& o) { return o.effects == true; }},
      {{"--no-effects"}, [](auto& o) { return o.effects == false; }},
      {{"--volume", "1"}, [](auto& o) { return o.volume == 1; }},
      {{"--volume=100"}, [](auto& o) { return o.volume == 100; }},
      {{"--clock", "24"}, [](auto& o) { return o.showTime == true && o.clock24Hour == true; }},
      {{"--clock", "12"}, [](auto& o) { return o.showTime == true && o.clock24Hour == false; }},
      {{"--clock=off"}, [](auto& o) { return o.showTime == false && !o.clock24Hour; }},
      {{"--fps"}, [](auto& o) { return o.showFrameCounter == true; }},
      {{"-fps"}, [](auto& o) { return o.showFrameCounter == true; }},
      {{"--no-fps"}, [](auto& o) { return o.showFrameCounter == false; }},
      {{"--more-grass"}, [](auto& o) { return o.moreGrass == true; }},
      {{"--less-grass"}, [](auto& o) { return o.moreGrass == false; }},
      {{"--gamma", "10"}, [](auto& o) { return o.gamma == 10; }},
      {{"--gamma", "200"}, [](auto& o) { return o.gamma == 200; }},
      {{"--desktop-settings"}, [](auto& o) { return o.useDesktopSettings == true; }},
      {{"--no-desktop-settings"}, [](auto& o) { return o.useDesktopSettings == false; }},
      {{"--antialiasing", "0"}, [](auto& o) { return o.antialiasing == 0; }},
      {{"--antialiasing", "1"}, [](auto& o) { return o.antialiasing == 0; }},   // one sample: none
      {{"--antialiasing=16"}, [](auto& o) { return o.antialiasing == 16; }},
      // The last of two contradicting options counts.
      {{"--no-music", "--music"}, [](auto& o) { return o.music == true; }},
      {{"--clock", "24", "--clock", "off"}, [](auto& o) { return o.showTime == false && !o.clock24Hour; }},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {"t", "-root"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    EntryArguments a = parseEntryArguments(argv, {.xscreensaverWindow = "0x400001"});
    ASSERT_EQ(a.action, Action::run) << a.error;
    EXPECT_TRUE(c.check(a.options.overrides));
    EXPECT_EQ(a.afterProgram, "-root");
    // Only what was named is set.
    const SettingOverrides& o = a.options.overrides;
    const int set = o.music.has_value() + o.effects.has_value() + o.volume.has_value() +
                    o.showTime.has_value() + o.clock24Hour.has_value() +
                    o.showFrameCounter.has_value() + o.moreGrass.has_value() + o.gamma.has_value() +
                    o.useDesktopSettings.has_value() + o.antialiasing.has_value();
    const bool clock = c.args[0].rfind("--clock", 0) == 0;
    EXPECT_EQ(set, clock ? 1 + o.clock24Hour.has_value() : 1);
  }
  EXPECT_FALSE(parseEntryArguments({"t", "-root"}, {}).options.overrides.any());

  // Bad values: one clear line naming the option and what it needs.
  struct Bad {
    std::vector<std::string> argv;
    const char* says;
  };
  const Bad bad[] = {
      {{"t", "--volume", "0"}, "--volume needs a whole number from 1 to 100, not '0'"},
      {{"t", "--volume", "101"}, "not '101'"},
      {{"t", "--volume", "-5"}, "not '-5'"},
      {{"t", "--volume", "50%"}, "not '50%'"},
      {{"t", "--volume"}, "--volume needs a value"},
      {{"t", "--gamma", "9"}, "--gamma needs a percentage from 10 to 200, not '9'"},
      {{"t", "--gamma", "201"}, "not '201'"},
      {{"t", "--gamma="}, "not ''"},
      {{"t", "--clock", "13"}, "--clock needs 24, 12 or off, not '13'"},
      {{"t", "--clock", "OFF"}, "not 'OFF'"},
      {{"t", "--clock"}, "--clock needs a value"},
      {{"t", "--music=yes"}, "--music takes no value"},
      {{"t", "--fps=1"}, "--fps takes no value"},
      {{"t", "--antialiasing", "17"}, "not '17'"},
      {{"t", "--max-fps", "0"}, "--max-fps needs a whole number of frames from 1 to 1000, not '0'"},
      {{"t", "--max-fps", "1001"}, "not '1001'"},
      {{"t", "--live-settings=1"}, "--live-settings takes no value"},
      {{"t", "--max-cpu", "0"}, "--max-cpu needs a percentage of one core from 1 to 100, not '0'"},
      {{"t", "--max-cpu", "101"}, "not '101'"},
      {{"t", "--grass"}, "unknown option '--grass'"},
      {{"t", "-window-id"}, "-window-id needs a value"},
      {{"t", "-window-id", "none"}, "not 'none'"},
      // What was given is quoted on one line, control characters and all.
      {{"t", "--volume", "5\n0"}, "not '5\\x0a0'"},
      {{"t", "--no\x1b[2J"}, "unknown option '--no\\x1b[2J'"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.says);
    EntryArguments a = parseEntryArguments(b.argv, {});
    EXPECT_EQ(a.action, Action::error);
    EXPECT_NE(a.error.find(b.says), std::string::npos) << a.error;
    EXPECT_EQ(a.error.find('\n'), std::string::npos);
  }
  // A host variable that names no window is refused rather than taken as "no host".
  for (const char* junk : {"junk", "0", "0x"}) {
    EntryArguments a = parseEntryArguments({"t", "-root"}, {.xscreensaverWindow = junk});
    EXPECT_EQ(a.action, Action::error) << junk;
    EXPECT_NE(a.error.find("XSCREENSAVER_WINDOW"), std::string::npos);
  }
}

TEST(EntryArguments, HelpVersionAndErrors) {
  EXPECT_EQ(parseEntryArguments({"t", "/s", "--help"}, {}).action, Action::help);
  EXPECT_EQ(parseEntryArguments({"t", "--version"}, {}).action, Action::version);
  const std::vector<std::vector<std::string>> bad = {
      {"t", "--bogus"},           {"t", "--frames"},          {"t", "--frames", "ten"},
      {"t", "--frames", "-1"},    {"t", "--frames", "5x"},    {"t", "--frames", "99999999999"},
      {"t", "--fixed-step", ""},  {"t", "--seed", "4294967296"}, {"t", "--log=yes"},
      {"t", "--capture="},        {"t", "--window-id", "0"},  {"t", "--window-id", "0xzz"},
      {"t", "--capture", "d", "--capture-every", "0"},    {"t", "--capture", "d", "--capture-every", "-2"},
      {"t", "--capture", "d", "--capture-every", "1000001"}, {"t", "--capture", "d", "--capture-every", "2x"},
      {"t", "--capture-every", "2"},  // without --capture
      {"t", "--media="},          {"t", "--media"},
  };
  for (const auto& argv : bad) {
    SCOPED_TRACE(argv[1] + (argv.size() > 2 ? " " + argv[2] : ""));
    EntryArguments a = parseEntryArguments(argv, {});
    EXPECT_EQ(a.action, Action::error);
    EXPECT_FALSE(a.error.empty());
  }
  EXPECT_NE(parseEntryArguments({"t", "--bogus"}, {}).error.find("--bogus"), std::string::npos);
  std::string help = entryHelpText();
  for (const char* item : {"/c", "/p HANDLE", "/s", "/t", "/a HANDLE"}) EXPECT_NE(help.find(item), std::string::npos) << item;
}

// The environment is read into the options once; boxes need a desktop and no CI.
TEST(EntryArguments, TakesTheEnvironmentIntoTheOptions) {
  struct Case {
    EntryEnvironment env;
    bool boxes;
  };
  const Case cases[] = {
      {{}, false},
      {{.display = ":0"}, true},
      {{.waylandDisplay = "wayland-0"}, true},
      {{.display = ""}, false},
      {{.ci = "true", .display = ":0"}, false},
      {{.ci = "false", .display = ":0"}, true},
  };
  for (const Case& c : cases) {
    EntryArguments a = parseEntryArguments({"t", "/s"}, c.env);
    EXPECT_EQ(a.options.messageBoxes, c.boxes) << (c.env.ci ? c.env.ci : "-") << " "
                                               << (c.env.display ? c.env.display : "-");
    EXPECT_TRUE(a.options.boxProgram.empty());   // only main names the executable
  }
  EXPECT_FALSE(parseEntryArguments({"t"}, {}).options.fakeDisplays);
  EXPECT_EQ(parseEntryArguments({"t"}, {.fakeDisplays = "800x600+0+0"}).options.fakeDisplays, "800x600+0+0");
}

// One rule for every number: digits only (0x and hex digits for window ids), nothing before or
// after them, within the option's range. White space of any kind, a sign or a second value is
// refused with the option's own line, wherever the number comes from.
TEST(EntryArguments, NumbersAreDigitsOnly) {
  const std::vector<std::string> junk = {"\t5", " 5", "5 ", "5\t", "\n5", "5\n", "\v5", "\f5", "\r5", "5\r",
                                         "+5", "-5", "5x", "5 5", "", "0x5", "05.0", "\xc2\xa0" "5"};
  for (const RunOption& option : runOptionTable()) {
    if (option.kind != RunOption::Kind::number) continue;
    for (const std::string& value : junk) {
      if (option.hex && value == "0x5") continue;   // a window id may be hexadecimal
      SCOPED_TRACE(std::string(option.name) + " '" + value + "'");
      EntryArguments a = parseEntryArguments({"t", std::string("--") + option.name, value}, {});
      EXPECT_EQ(a.action, Action::error);
      EXPECT_EQ(a.error.rfind(std::string("--") + option.name + " needs ", 0), 0u) << a.error;
      EXPECT_EQ(a.error.find('\n'), std::string::npos);
    }
    // Both ends of the range are taken, one past either end is not.
    SCOPED_TRACE(option.name);
    auto with = [&](int64_t n) {
      return parseEntryArguments({"t", "--capture", "d", std::string("--") + option.name, std::to_string(n)}, {}).action;
    };
    EXPECT_EQ(with(option.low), Action::run);
    EXPECT_EQ(with(option.high), Action::run);
    EXPECT_EQ(with(option.high + 1), Action::error);
    if (option.low > 0) {
      EXPECT_EQ(with(option.low - 1), Action::error);
    }
  }
  // The host's variable follows the same rule.
  for (const char* variable : {" 0x400001", "0x400001\n", "\t77", "+77"})
    EXPECT_EQ(parseEntryArguments({"t", "-root"}, {.xscreensaverWindow = variable}).action, Action::error) << variable;
  EXPECT_EQ(parseEntryArguments({"t", "-root"}, {.xscreensaverWindow = "0X40000A"}).options.hostWindow, 0x40000Au);
  // Decimal means decimal: a leading zero is no octal.
  EXPECT_EQ(parseEntryArguments({"t", "--window-id", "010"}, {}).options.hostWindow, 10u);
}

// --scale: auto (the default, stored as 0) or a fixed percentage from 50 to 100.
TEST(EntryArguments, ScaleIsAutoOrAPercentage) {
  EXPECT_EQ(parseEntryArguments({"t", "/s"}, {}).options.scalePercent, 0);
  EXPECT_EQ(parseEntryArguments({"t", "--scale", "auto", "/s"}, {}).options.scalePercent, 0);
  EXPECT_EQ(parseEntryArguments({"t", "--scale=50"}, {}).options.scalePercent, 50);
  EXPECT_EQ(parseEntryArguments({"t", "--scale", "100"}, {}).options.scalePercent, 100);
  EXPECT_EQ(parseEntryArguments({"t", "--scale", "75", "--scale", "auto"}, {}).options.scalePercent, 0);
  for (const char* bad : {"0", "49", "101", "x", "", "AUTO", "auto ", "75%"}) {
    EntryArguments a = parseEntryArguments({"t", "--scale", bad}, {});
    EXPECT_EQ(a.action, Action::error) << bad;
    EXPECT_EQ(a.error, std::string("--scale needs auto or a percentage from 50 to 100, not '") + bad + "'");
  }
  EXPECT_EQ(parseEntryArguments({"t", "--scale"}, {}).error, "--scale needs a value");
}

// Where the display comes from: a display that was asked for is the only one tried, headless only
// with none at all; a driver the user chose stands.
TEST(EntryArguments, ChoosesTheVideoDriversFromTheDisplayAskedFor) {
  struct Case {
    std::vector<std::string> argv;
    EntryEnvironment env;
    const char* drivers;
    bool headless, noDisplay;
  };
  const Case cases[] = {
      {{"t", "/s"}, {}, "offscreen", true, true},
      {{"t", "/s"}, {.display = ""}, "offscreen", true, true},
      {{"t", "/s"}, {.display = ":99"}, "x11", false, false},
      {{"t", "/s"}, {.waylandDisplay = "wayland-0"}, "wayland", false, false},
      {{"t", "/s"}, {.display = ":0", .waylandDisplay = "wayland-0"}, "x11,wayland", false, false},
      {{"t", "-root"}, {}, "x11", false, false},
      {{"t", "--window-id", "0x400001"}, {.waylandDisplay = "wayland-0"}, "x11", false, false},
      {{"t", "/s"}, {.videoDriver = "offscreen"}, "", true, false},
      {{"t", "/s"}, {.display = ":0", .videoDriver = "x11"}, "", false, false},
  };
  for (const Case& c : cases) {
    EntryArguments a = parseEntryArguments(c.argv, c.env);
    SCOPED_TRACE(c.argv[1] + " " + (c.env.display ? c.env.display : "-") + " " + (c.env.videoDriver ? c.env.videoDriver : "-"));
    ASSERT_EQ(a.action, Action::run) << a.error;
    EXPECT_EQ(a.options.videoDrivers, c.drivers);
    EXPECT_EQ(a.options.headless, c.headless);
    EXPECT_EQ(a.options.noDisplay, c.noDisplay);
  }
}

// The per-run settings as options, read back by the command line's parser: the same settings.
TEST(SettingWords, ReadBackAsTheSameSettings) {
  SettingOverrides all;
  all.music = false;
  all.effects = true;
  all.volume = 7;
  all.showTime = true;
  all.clock24Hour = false;
  all.showFrameCounter = false;
  all.moreGrass = true;
  all.gamma = 200;
  all.useDesktopSettings = false;
  all.antialiasing = 4;
  SettingOverrides clockOff;
  clockOff.useDesktopSettings = true;
  clockOff.antialiasing = 0;
  clockOff.showTime = false;
  SettingOverrides counterOn;
  counterOn.showFrameCounter = true;
  counterOn.gamma = 10;
  for (const SettingOverrides& settings : {all, clockOff, counterOn, SettingOverrides{}}) {
    std::vector<std::string> argv = {"t"};
    const std::vector<std::string> words = settingOptionWords(settings);
    argv.insert(argv.end(), words.begin(), words.end());
    const EntryArguments a = parseEntryArguments(argv, {});
    ASSERT_EQ(a.action, Action::run) << a.error;
    EXPECT_EQ(a.options.overrides, settings) << testing::PrintToString(words);
    EXPECT_EQ(a.afterProgram, "");
  }
  EXPECT_EQ(settingOptionWords(all),
            (std::vector<std::string>{"--no-music", "--effects", "--volume", "7", "--clock", "12", "--no-fps",
                                      "--more-grass", "--gamma", "200", "--no-desktop-settings",
                                      "--antialiasing", "4"}));
}

// A line takes only what a running saver shows at once, each value checked as on the command line;
// anything else refuses the whole line with one clear text.
TEST(LiveSettings, ALineTakesOnlyWhatARunningSaverShows) {
  struct Good {
    const char* line;
    std::vector<std::string> gives;   // the line's settings, as options
  };
  const Good good[] = {
      {"--gamma 150", {"--gamma", "150"}},
      {"--gamma=10 --clock 24 --fps", {"--clock", "24", "--fps", "--gamma", "10"}},
      {"\t--clock off   --no-fps ", {"--clock", "off", "--no-fps"}},
      {"--clock 12 --clock off", {"--clock", "off"}},   // the last one counts
      {"--fps --no-fps", {"--no-fps"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Good& g : good) {
    SCOPED_TRACE(g.line);
    SettingOverrides out;
    out.volume = 99;   // replaced whole
    EXPECT_EQ(parseLiveSettingsLine(g.line, &out), "");
    EXPECT_EQ(settingOptionWords(out), g.gives);
  }
  struct Bad {
    std::string line;
    const char* says;
  };
  const Bad bad[] = {
      {"--gamma 9", "--gamma needs a percentage from 10 to 200, not '9'"},
      {"--gamma", "--gamma needs a value"},
      {"--gamma --fps", "not '--fps'"},
      {"--clock 13", "--clock needs 24, 12 or off, not '13'"},
      {"--fps=1", "--fps takes no value"},
      {"--volume 5", "'--volume' is not a setting a running saver takes"},
      {"--more-grass", "'--more-grass' is not a setting"},
      {"--window-id 0x400001", "'--window-id' is not a setting"},
      {"--help", "'--help' is not a setting"},
      {"-fps", "'-fps' is not a setting"},
      {"/s", "'/s' is not a setting"},
      {"--", "'--' is not a setting"},
      {"--gamma 150 junk", "'junk' is not a setting"},
      {std::string("--gamma 1\0""50", 12), "control characters"},
      {"--gamma 150\x1b[2J", "control characters"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.line);
    SettingOverrides out;
    out.gamma = 42;
    const std::string error = parseLiveSettingsLine(b.line, &out);
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
    EXPECT_EQ(out.gamma, 42);   // nothing of a refused line is taken
  }
}

// Bytes arrive in any pieces: whole lines only are read, later settings win, a line over the
// limit is refused whole (the next line still counts), and refusals stay bounded.
TEST(LiveSettings, TheReaderSplitsLinesAndBoundsWhatItKeeps) {
  const std::string stream = "--gamma 120\r\n--clock 24 --fps\n--volume 3\n--gamma 80\n--no-fps";
  for (size_t piece : {size_t(1), size_t(3), size_t(7), stream.size()}) {
    SCOPED_TRACE(piece);
    LiveSettingsReader reader;
    for (size_t at = 0; at < stream.size(); at += piece) reader.feed(std::string_view(stream).substr(at, piece));
    SettingOverrides got;
    ASSERT_TRUE(reader.take(&got));
    // "--no-fps" has no newline yet: not read.
    EXPECT_EQ(settingOptionWords(got), (std::vector<std::string>{"--clock", "24", "--fps", "--gamma", "80"}));
    EXPECT_FALSE(reader.take(&got));
    const std::vector<std::string> errors = reader.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'--volume'"), std::string::npos);
    reader.feed("\n");
    ASSERT_TRUE(reader.take(&got));
    EXPECT_EQ(settingOptionWords(got), (std::vector<std::string>{"--no-fps"}));
  }

  LiveSettingsReader reader;
  const std::string longLine = "--gamma 150" + std::string(LiveSettingsReader::kMaxLine, ' ');
  reader.feed(longLine.substr(0, 300));
  reader.feed(longLine.substr(300) + "\n--gamma 60\n");
  SettingOverrides got;
  ASSERT_TRUE(reader.take(&got));
  EXPECT_EQ(got.gamma, 60);
  EXPECT_EQ(reader.takeErrors(), std::vector<std::string>{"a line longer than 512 bytes"});
  // The longest line taken, with a '\r' before its newline.
  const std::string longest = "--gamma 77" + std::string(LiveSettingsReader::kMaxLine - 10, ' ');
  reader.feed(longest + "\r\n");
  ASSERT_TRUE(reader.take(&got));
  EXPECT_EQ(got.gamma, 77);

  std::string flood;
  for (int i = 0; i < 1000; ++i) flood += "--bogus\n";
  reader.feed(flood);
  const std::vector<std::string> errors = reader.takeErrors();
  ASSERT_EQ(errors.size(), LiveSettingsReader::kMaxErrors + 1);
  EXPECT_EQ(errors.back(), std::to_string(1000 - LiveSettingsReader::kMaxErrors) + " more refused lines");
  EXPECT_TRUE(reader.takeErrors().empty());
  EXPECT_FALSE(reader.take(&got));
}

TEST(EntryClock, FixedStepAdvancesOnlyPerFrame) {
  RuntimeOptions options;
  options.fixedStepMs = 33;
  setRuntimeOptions(options);
  DWORD start = timeGetTime();
  Sleep(20);
  EXPECT_EQ(timeGetTime(), start);   // real time does not move it
  advanceFrameClock();
  advanceFrameClock();
  EXPECT_EQ(timeGetTime(), start + 66);

  setRuntimeOptions(RuntimeOptions{});
  DWORD real = timeGetTime();
  Sleep(30);
  DWORD later = timeGetTime();
  EXPECT_GE(later - real, 29u);
  EXPECT_LT(later - real, 2000u);
}

// On the virtual clock the time of day is virtual too: 17:30:00 at the start, then it follows
// the frames, across midnight into the next day.
TEST(EntryClock, FixedStepMakesTheLocalTimeRepeatable) {
  RuntimeOptions options;
  options.fixedStepMs = 0;
  setRuntimeOptions(options);
  // The virtual clock reads 100000 at first; other tests of this process may have moved it.
  const DWORD start = timeGetTime();
  const DWORD before = start - 100000;
  auto localTime = [] {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return t;
  };
  auto msOfDay = [](const SYSTEMTIME& t) {
    return ((t.wHour * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
  };
  constexpr int kHalfPastFive = (17 * 60 + 30) * 60 * 1000;
  constexpr int kDay = 24 * 3600 * 1000;
  SYSTEMTIME first = localTime();
  Sleep(15);
  SYSTEMTIME again = localTime();
  EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);   // real time does not move it
  EXPECT_EQ(msOfDay(first), (kHalfPastFive + int(before)) % kDay);

  options.fixedStepMs = 1250;
  setRuntimeOptions(options);
  advanceFrameClock();
  advanceFrameClock();
  EXPECT_EQ(timeGetTime() - start, 2500u);
  EXPECT_EQ(msOfDay(localTime()), (kHalfPastFive + int(before) + 2500) % kDay);

  // A whole day later: the same time of day on the next day of the week.
  options.fixedStepMs = 3600000;
  setRuntimeOptions(options);
  for (int i = 0; i < 24; ++i) advanceFrameClock();
  SYSTEMTIME next = localTime();
  EXPECT_EQ(msOfDay(next), (kHalfPastFive + int(before) + 2500) % kDay);
  EXPECT_EQ(next.wDayOfWeek, (first.wDayOfWeek + 1) % 7);
  EXPECT_TRUE(next.wDay == first.wDay + 1 || next.wDay == 1);
}

// After a stop (SIGSTOP ... SIGCONT) the real clock goes on from where it stood: the time stopped
// never reaches the scene.
TEST(EntryClock, TimeStoppedIsLeftOut) {
  setRuntimeOptions(RuntimeOptions{});
  const DWORD before = timeGetTime();
  Sleep(300);   // stands for the time the process was stopped
  noteProcessContinued();
  const DWORD after = timeGetTime();
  EXPECT_LT(after - before, 50u);
  // From then on it runs at the real pace again.
  Sleep(40);
  const DWORD later = timeGetTime();
  EXPECT_GE(later - after, 39u);
  EXPECT_LT(later - after, 2000u);
  // A continue signal without a stop before it costs nothing worth seeing.
  noteProcessContinued();
  EXPECT_LT(timeGetTime() - later, 50u);
}

// Paced, the virtual clock never gets ahead of the real one: eight 25 ms frames take 200 ms.
TEST(EntryClock, PacedFramesWaitForRealTime) {
  RuntimeOptions options;
  options.fixedStepMs = 25;
  options.paced = true;
  setRuntimeOptions(options);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i) advanceFrameClock();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(195));
  setRuntimeOptions(RuntimeOptions{});
}

TEST(EntryCommandLine, GetCommandLineReturnsWhatTheEntryStored) {
  setCommandLine("\"/usr/bin/tarnwick3d\" /p 77");
  EXPECT_STREQ(GetCommandLineA(), "\"/usr/bin/tarnwick3d\" /p 77");
}

}  // namespace
