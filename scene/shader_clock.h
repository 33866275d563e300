// shader_clock.h — the vertex shaders' clock: seconds of scene time, kept in double, and each
// shader term's phase reduced by that term's own period.
//
// A single float clock wrapped at a fixed value loses precision as it grows and jumps at the
// wrap unless every term's period divides the wrap. Here the clock itself never wraps (a double
// keeps steps of a frame exact to far beyond any run), and each term gets its phase modulo its
// own period: the phase handed to the shader then stays small and exact, and its wrap is
// invisible because the term repeats there anyway.
#pragma once

#include <cmath>

struct ShaderClock {
  double seconds = 0.0;   // scene seconds since the scene was loaded

  // dt in time units of 0.1 s.
  void advance(float dt) { seconds += double(dt) * 0.1; }

  // The clock modulo `period` seconds, in [0, period). A period ≤ 0 gives 0.
  float phase(double period) const {
    if (!(period > 0.0)) return 0.0f;
    const double p = std::fmod(seconds, period);
    return float(p < 0.0 ? p + period : p);
  }
};

// The river shader's terms: the texture slides one repeat per second (period 1 s); the
// downstream wave has angle 5 · T and the upstream wave 2 · T, both repeating after 2π of angle.
// The three phases go to the shader in c1.x, c1.y and c1.z.
constexpr double riverSlidePeriod = 1.0;
constexpr double riverDownstreamWavePeriod = 2.0 * 3.14159265358979323846 / 5.0;
constexpr double riverUpstreamWavePeriod = 2.0 * 3.14159265358979323846 / 2.0;
