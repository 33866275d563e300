// frame_clock.h — the milliseconds one frame step hands to the scene.
//
// The system clock counts milliseconds in 32 bits and wraps every 49.7 days; the last reading is
// kept as that count and only the difference becomes a float, so steps stay exact however long
// the machine has been up. A reading behind the last one (a difference of half the range or more)
// is a step backwards and gives 0. One step never exceeds maxFrameStepMs, so time spent
// suspended, stopped by a signal or in a debugger never reaches the scene as one huge step.
#pragma once

#include <cstdint>

constexpr uint32_t maxFrameStepMs = 250;

constexpr float frameElapsedMs(uint32_t last, uint32_t now) {
  const int32_t difference = static_cast<int32_t>(now - last);   // modulo 2^32
  if (difference <= 0) return 0.0f;
  const uint32_t ms = static_cast<uint32_t>(difference);
  return static_cast<float>(ms < maxFrameStepMs ? ms : maxFrameStepMs);
}
