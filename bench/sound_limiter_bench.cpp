// sound_limiter_bench.cpp — what the master bus's limiter costs per second of audio, fed in the
// output thread's periods (2,048 frames at 44,100 Hz): once with a mix that stays under its
// ceiling (the usual case) and once with one it has to hold down all the time.
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/bass/limiter.h"

namespace {

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds per second of audio for `seconds` of noise and a tone at `level` (peak).
double costPerSecond(float level, int seconds) {
  constexpr uint32_t kRate = 44100;
  constexpr size_t kPeriod = 2048;
  bass::Limiter limiter(kRate);
  std::vector<float> source(kPeriod * 2 * 64);   // about three seconds, repeated
  uint32_t noise = 1;
  for (size_t i = 0; i < source.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    const float white = static_cast<float>(noise >> 8) / static_cast<float>(1u << 24) - 0.5f;
    const float tone = static_cast<float>(std::sin(2 * M_PI * 220.0 * static_cast<double>(i / 2) / kRate));
    source[i] = level * (0.5f * white + 0.5f * tone);
  }
  std::vector<float> period(kPeriod * 2);
  const size_t periods = static_cast<size_t>(seconds) * kRate / kPeriod;
  double used = 0.0;
  for (size_t p = 0; p < periods; ++p) {
    const float* from = &source[(p % 64) * kPeriod * 2];
    period.assign(from, from + kPeriod * 2);
    const double start = threadSeconds();
    limiter.process(period.data(), kPeriod);
    used += threadSeconds() - start;
  }
  return used / (static_cast<double>(periods * kPeriod) / kRate);
}

}  // namespace

int main() {
  constexpr int kSeconds = 300;
  const double under = costPerSecond(0.5f, kSeconds);
  const double over = costPerSecond(2.0f, kSeconds);
  std::printf("limiter, %d s of stereo at 44,100 Hz in 2,048-frame periods: %.0f us of CPU per second of audio "
              "under the ceiling (%.3f %% of one core), %.0f us while limiting (%.3f %%); goal < 0.5 %%\n",
              kSeconds, under * 1e6, under * 100, over * 1e6, over * 100);
  return 0;
}
