// runtime.cpp — the process-wide run options and the termination request raised by signals.
#include "platform/runtime.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

namespace {
RuntimeOptions gOptions;
PresentTiming gPresentTiming;
// Written from signal handlers: a lock-free atomic is async-signal-safe.
std::atomic<bool> gTerminate{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

const RuntimeOptions& runtimeOptions() { return gOptions; }

void setRuntimeOptions(const RuntimeOptions& options) { gOptions = options; }

void reportCannotOpenDisplay(const char* why) {
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return;
  std::string text = "tarnwick3d: cannot open display";
  text += gOptions.displayName.empty() ? " (DISPLAY is not set)" : " '" + gOptions.displayName + "'";
  if (why && *why) text += std::string(" (") + why + ")";
  std::fprintf(stderr, "%s\n", text.c_str());
}

bool terminationRequested() { return gTerminate.load(std::memory_order_relaxed); }

void requestTermination() { gTerminate.store(true, std::memory_order_relaxed); }

void clearTerminationRequest() { gTerminate.store(false, std::memory_order_relaxed); }

PresentTiming lastPresentTiming() { return gPresentTiming; }

void notePresentTiming(const PresentTiming& timing) { gPresentTiming = timing; }
