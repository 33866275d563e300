// runtime.cpp — the process-wide run options and the termination request raised by signals.
#include "platform/runtime.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

namespace {
// Defaults until setRuntimeOptions is called.
RuntimeOptions gOptions;
// Read and written without a lock.
PresentTiming gPresentTiming;
// Written from signal handlers: a lock-free atomic is async-signal-safe.
std::atomic<bool> gTerminate{false};
// Fails the build on a platform where this atomic would need a lock.
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

const RuntimeOptions& runtimeOptions() { return gOptions; }

// Example: showTime false with clock24Hour true gives only "--clock off"; showTime unset with
// clock24Hour false gives "--clock 12"; showTime true alone gives no clock words.
std::vector<std::string> settingOptionWords(const SettingOverrides& s) {
  std::vector<std::string> words;
  auto flag = [&](const std::optional<bool>& value, const char* on, const char* off) {
    if (value) words.emplace_back(*value ? on : off);
  };
  flag(s.music, "--music", "--no-music");
  flag(s.effects, "--effects", "--no-effects");
  if (s.volume) words.insert(words.end(), {"--volume", std::to_string(*s.volume)});
  // True only when showTime is set and false; an unset optional does not compare equal to false.
  if (s.showTime == false) {
    words.insert(words.end(), {"--clock", "off"});
  } else if (s.clock24Hour) {
    words.insert(words.end(), {"--clock", *s.clock24Hour ? "24" : "12"});
  }
  flag(s.showFrameCounter, "--fps", "--no-fps");
  flag(s.moreGrass, "--more-grass", "--less-grass");
  if (s.gamma) words.insert(words.end(), {"--gamma", std::to_string(*s.gamma)});
  flag(s.useDesktopSettings, "--desktop-settings", "--no-desktop-settings");
  if (s.antialiasing) words.insert(words.end(), {"--antialiasing", std::to_string(*s.antialiasing)});
  return words;
}

void setRuntimeOptions(const RuntimeOptions& options) { gOptions = options; }

void reportCannotOpenDisplay(const char* why) {
  static std::atomic<bool> reported{false};
  // exchange hands the first caller false; every later caller sees true and returns without
  // writing.
  if (reported.exchange(true)) return;
  std::string text = "tarnwick3d: cannot open display";
  // An empty display name means none was asked for, so the message says DISPLAY is not set.
  text += gOptions.displayName.empty() ? " (DISPLAY is not set)" : " '" + gOptions.displayName + "'";
  if (why && *why) text += std::string(" (") + why + ")";
  std::fprintf(stderr, "%s\n", text.c_str());
}

// Relaxed order: only the flag itself is shared, and no other memory is ordered with it.
bool terminationRequested() { return gTerminate.load(std::memory_order_relaxed); }

void requestTermination() { gTerminate.store(true, std::memory_order_relaxed); }

void clearTerminationRequest() { gTerminate.store(false, std::memory_order_relaxed); }

PresentTiming lastPresentTiming() { return gPresentTiming; }

void notePresentTiming(const PresentTiming& timing) { gPresentTiming = timing; }
