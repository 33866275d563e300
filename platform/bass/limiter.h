// limiter.h — the master bus's look-ahead peak limiter: keeps the stereo mix under a ceiling
// measured between samples as well as on them, with gain changes too smooth to hear.
//
// The detector estimates each stretch between two samples at four times the rate (a windowed-
// sinc interpolator), so a peak that a digital-to-analogue converter or a resampler would make
// between samples is caught too. The gain needed by every frame is held as a running minimum
// over the look-ahead window, recovers at an exponential release, and is smoothed by two running
// averages; the held minimum covers the averages' whole span, so the smoothed gain has reached
// each frame's need by the time that frame leaves the delay line. Left and right share one gain,
// so the stereo image never moves. A signal that stays under the ceiling passes bit for bit,
// only delayed by `latency()` frames.
//
// Every buffer is sized at construction; `process` never allocates, locks or calls the system,
// so it runs inside the real-time output callback.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bass {

// -1.5 dBFS on the oversampled detector: the mix's true peak stays at or below -1 dBTP with room
// for the difference between this interpolator and a meter's.
constexpr float kLimiterCeiling = 0.8414f;
constexpr double kLimiterAttackSeconds = 0.006;    // look-ahead: how long a gain change takes
constexpr double kLimiterReleaseSeconds = 0.25;    // time constant of the recovery

class Limiter {
 public:
  explicit Limiter(uint32_t rate, float ceiling = kLimiterCeiling,
                   double attackSeconds = kLimiterAttackSeconds, double releaseSeconds = kLimiterReleaseSeconds);

  // Limits `frames` interleaved stereo frames in place; what comes out is the input of
  // `latency()` frames earlier (silence before the first input).
  void process(float* stereo, size_t frames);
  size_t latency() const { return latency_; }
  float ceiling() const { return ceiling_; }
  // The gain applied to the last frame out (1 when nothing is limited).
  float gain() const { return static_cast<float>(lastGain_); }

  // How much it has worked since construction: frames out, frames with a gain below 1 (by more
  // than 0.01 dB), and the lowest gain applied.
  struct Meter {
    uint64_t frames = 0;
    uint64_t limitedFrames = 0;
    float lowestGain = 1.0f;
  };
  const Meter& meter() const { return meter_; }

  static constexpr int kInterpolatorTaps = 12;   // per phase; the detector sees 6 frames ahead

 private:
  // A running minimum of the last `window` values (a monotonic queue in a fixed ring).
  class RunningMinimum {
   public:
    explicit RunningMinimum(size_t window);
    double push(double value);
   private:
    struct Entry { double value; uint64_t at; };
    std::vector<Entry> ring_;
    size_t head_ = 0, count_ = 0;
    uint64_t now_ = 0;
    size_t window_;
  };

  // A running average of the last `length` values; the sum is rebuilt once per turn of its ring,
  // so rounding never accumulates.
  class RunningAverage {
   public:
    RunningAverage(size_t length, double start);
    double push(double value);
   private:
    std::vector<double> ring_;
    size_t at_ = 0;
    double sum_;
  };

  double framePeak(float left, float right);

  const float ceiling_;
  const double releaseStep_;   // share of the distance to the target gain recovered per frame
  size_t latency_;
  std::array<std::array<float, kInterpolatorTaps>, 3> phases_{};   // quarter, half, three quarters
  float interpolatorGain_ = 1.0f;   // no interpolated point exceeds the loudest frame by more
  std::array<float, 4 * kInterpolatorTaps> history_{};             // both sides, each written twice
  size_t historyAt_ = 0;
  double previousStretch_ = 0.0;
  RunningMinimum minimum_;
  double released_ = 1.0;
  size_t unityFrames_ = 0;     // frames in a row that the held and released gains were 1
  size_t settleFrames_ = 0;    // after this many both averages hold only ones
  RunningAverage smoothFirst_, smoothSecond_;
  std::vector<float> delay_;
  size_t delayAt_ = 0;
  double lastGain_ = 1.0;
  Meter meter_;
};

}  // namespace bass
