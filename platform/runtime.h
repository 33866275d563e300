// runtime.h — what the platform entry offers beyond Win32: the run options it read once from the
// command line and the environment (headless runs, repeatable clocks, captures, the desktop it
// runs on) and the termination request raised by SIGTERM / SIGINT / SIGHUP. The program and the
// stand-ins read these; nothing else parses the long options or reads the environment for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Settings given for one run on the command line (--no-music, --volume N, --clock off, -fps, ...):
// each replaces the stored value for that run only and is never written back. Unset: the stored
// value stands.
struct SettingOverrides {
  std::optional<bool> music;           // --music / --no-music
  std::optional<bool> effects;         // --effects / --no-effects
  std::optional<int> volume;           // --volume N, 1…100
  std::optional<bool> showTime;        // --clock off (false), --clock 24 / 12 (true)
  std::optional<bool> clock24Hour;     // --clock 24 (true) / 12 (false)
  std::optional<bool> showFrameCounter;  // -fps / --fps, --no-fps
  std::optional<bool> moreGrass;       // --more-grass / --less-grass
  std::optional<int> gamma;            // --gamma N, percent 10…200
  std::optional<bool> useDesktopSettings;  // --desktop-settings / --no-desktop-settings
  std::optional<int> antialiasing;     // --antialiasing N, samples 0 (none) or 2…16

  bool any() const {
    return music || effects || volume || showTime || clock24Hour || showFrameCounter || moreGrass || gamma ||
           useDesktopSettings || antialiasing;
  }
  bool operator==(const SettingOverrides&) const = default;
};

// The command-line options that give `settings` (unset ones give none), in a fixed order: what
// the command line reads back as the same settings. The clock is "--clock off" when it is off
// (whatever its style) and "--clock 24" or "12" when its style is set; it gives nothing else.
std::vector<std::string> settingOptionWords(const SettingOverrides& settings);

struct RuntimeOptions {
  bool logging = false;          // --log: turn the run log on
  long frameLimit = -1;          // --frames N: end the run after N frame-loop turns (-1: none)
  long fixedStepMs = -1;         // --fixed-step MS: timeGetTime advances MS per frame (-1: real clock)
  bool paced = false;            // --paced: the virtual clock waits for the real one
  bool hasSeed = false;          // --seed N given
  uint32_t seed = 0;             // --seed N: the scene's random seed
  std::string captureDir;        // --capture DIR: PNG of presented frames (empty: none)
  long captureEvery = 1;         // --capture-every N: only every Nth presented frame (the first always)
  std::string mediaFile;         // --media FILE: the scene archive read from FILE (empty: the carried one)
  unsigned long hostWindow = 0;  // X11 window a host (XScreenSaver) gave us to draw in (0: none);
                                 // from --window-id or -root with XSCREENSAVER_WINDOW
  bool hostIsRoot = false;       // -root without XSCREENSAVER_WINDOW: draw into the root window
  int scalePercent = 0;          // --scale: 0 = auto (the default), else a fixed 50…100
  SettingOverrides overrides;    // the per-run settings
  int maxFramesPerSecond = 0;    // --max-fps N: frames at least 1/N s apart (0: the display's pace)
  int maxCpuPercent = 0;         // --max-cpu P: frames spaced to use at most P % of one core (0: any)
  bool liveSettings = false;     // --live-settings: settings lines on stdin while the run goes on

  // From the environment, read once by the entry.
  std::optional<std::string> fakeDisplays;   // $TARNWICK_FAKE_DISPLAYS: a made-up display list
  bool messageBoxes = false;     // boxes may be shown: a desktop is there and this is not CI
  // The display: a run whose display was asked for ($DISPLAY, $WAYLAND_DISPLAY, a host's window)
  // draws there or not at all; only with none of them does it render headless.
  std::string videoDrivers;      // SDL's video drivers to try, in order; empty: $SDL_VIDEODRIVER
                                 // (the user's choice) stands
  std::string displayName;       // the display asked for, for messages ("" when none)
  bool headless = false;         // frames go nowhere to be seen (an offscreen driver)
  bool noDisplay = false;        // no display was set at all and no driver was chosen
  std::string boxProgram;        // executable that shows a box in a process of its own (empty:
                                 // shown in this process)
};

// The options of this process (defaults until the entry has parsed the command line).
const RuntimeOptions& runtimeOptions();
// Replaces the options; for tests and for the entry itself.
void setRuntimeOptions(const RuntimeOptions& options);

// Says on stderr, once per process, that the display could not be opened, with the reason
// (`why`, may be null): "tarnwick3d: cannot open display ':99' (x11 not available)".
void reportCannotOpenDisplay(const char* why);

// Replaces what GetCommandLineA returns (the program path quoted, then the arguments); for the
// entry itself and for tests.
void setCommandLine(const std::string& commandLine);

// True once SIGTERM, SIGINT or SIGHUP arrived, or the window system failed under us; the frame
// loops end the run through their orderly shutdown when they see it. GetMessageA returns
// promptly once it is set.
bool terminationRequested();
// Raises the request as the signal handler does; for tests.
void requestTermination();
void clearTerminationRequest();

// Called by the SIGCONT handler (async-signal-safe): the process was stopped and goes on. The
// next timeGetTime leaves the stopped time out, so the scene's clock resumes where it stood.
void noteProcessContinued();

// Called once per frame-loop turn by the program; advances the virtual clock of --fixed-step.
void advanceFrameClock();

// How the last Present of the device spent its time, noted by the Direct3D stand-in: the
// milliseconds it waited for the display (its own pacing sleep, and the swap where swaps wait
// for vertical sync) and the display's frame interval (1000 / 60 when the rate is unknown). The
// frame loop leaves the wait out of the time a frame took to draw.
struct PresentTiming {
  double waitMs = 0.0;
  double intervalMs = 1000.0 / 60.0;
};
PresentTiming lastPresentTiming();
void notePresentTiming(const PresentTiming& timing);
