// limiter.cpp — the look-ahead limiter: oversampled peak detector, held minimum, release,
// two running averages, and the delay line the gain is applied to.
#include "platform/bass/limiter.h"

#include <algorithm>
#include <cmath>

namespace bass {

namespace {

constexpr int kTaps = Limiter::kInterpolatorTaps;
constexpr int kHalf = kTaps / 2;   // the stretch (m, m + 1) needs frames m - 5 … m + 6

size_t framesOf(double seconds, uint32_t rate) {
  return std::max<size_t>(1, static_cast<size_t>(std::lround(seconds * rate)));
}

}  // namespace

Limiter::RunningMinimum::RunningMinimum(size_t window) : ring_(window), window_(window) {}

double Limiter::RunningMinimum::push(double value) {
  const size_t capacity = ring_.size();
  const auto slot = [&](size_t k) { return head_ + k < capacity ? head_ + k : head_ + k - capacity; };
  // The oldest entry leaves once it is `window` frames old (at most one per frame).
  if (count_ > 0 && now_ - ring_[head_].at >= window_) {
    head_ = slot(1);
    --count_;
  }
  // Entries no smaller than the new value can never be the minimum again.
  while (count_ > 0 && ring_[slot(count_ - 1)].value >= value) --count_;
  ring_[slot(count_)] = {value, now_};
  ++count_;
  ++now_;
  return ring_[head_].value;
}

Limiter::RunningAverage::RunningAverage(size_t length, double start)
    : ring_(length, start), sum_(start * static_cast<double>(length)) {}

double Limiter::RunningAverage::push(double value) {
  sum_ += value - ring_[at_];
  ring_[at_] = value;
  if (++at_ == ring_.size()) {
    at_ = 0;
    sum_ = 0.0;
    for (double v : ring_) sum_ += v;
  }
  return sum_ / static_cast<double>(ring_.size());   // exactly 1 for a ring of ones
}

Limiter::Limiter(uint32_t rate, float ceiling, double attackSeconds, double releaseSeconds)
    : ceiling_(ceiling),
      releaseStep_(1.0 - std::exp(-1.0 / (releaseSeconds * rate))),
      minimum_(2 * framesOf(attackSeconds / 2, rate) - 1),
      smoothFirst_(framesOf(attackSeconds / 2, rate), 1.0),
      smoothSecond_(framesOf(attackSeconds / 2, rate), 1.0) {
  // Two averages of length n spread a step over 2n - 1 frames; the held minimum spans as many,
  // and the detector looks kHalf frames ahead of the frame it judges.
  const size_t span = 2 * framesOf(attackSeconds / 2, rate) - 1;
  latency_ = kHalf + span - 1;
  settleFrames_ = span + 1;
  delay_.assign(2 * latency_, 0.0f);
  // Blackman-windowed sinc at the quarter points between frames, each phase scaled to unit sum.
  for (int p = 0; p < 3; ++p) {
    const double offset = (p + 1) / 4.0;
    double sum = 0.0;
    for (int i = 0; i < kTaps; ++i) {
      const double t = offset - (i - (kHalf - 1));   // distance from frame m + i - 5
      const double x = M_PI * t;
      const double sinc = t == 0.0 ? 1.0 : std::sin(x) / x;
      const double w = t / (kHalf + 0.5);
      const double window = 0.42 + 0.5 * std::cos(M_PI * w) + 0.08 * std::cos(2 * M_PI * w);
      phases_[static_cast<size_t>(p)][static_cast<size_t>(i)] = static_cast<float>(sinc * window);
      sum += sinc * window;
    }
    double gain = 0.0;
    for (float& c : phases_[static_cast<size_t>(p)]) {
      c = static_cast<float>(c / sum);
      gain += std::fabs(c);
    }
    interpolatorGain_ = std::max(interpolatorGain_, static_cast<float>(gain) * 1.0001f);
  }
}

// The largest magnitude on the stretch between the frames m and m + 1 (m = the newest frame
// − kHalf), at the frames and at the three quarter points, over both sides. Where the frames
// around it are so low that no interpolated point can reach the ceiling, that bound stands in
// for the peak (it only matters above the ceiling), and the interpolation is skipped.
double Limiter::framePeak(float left, float right) {
  const size_t at = historyAt_;
  history_[at] = history_[at + kTaps] = left;
  history_[2 * kTaps + at] = history_[3 * kTaps + at] = right;
  historyAt_ = at + 1 == kTaps ? 0 : at + 1;
  float peak = 0.0f;
  for (size_t side = 0; side < 2; ++side) {
    const float* window = &history_[side * 2 * kTaps + at + 1];   // oldest … newest
    float loudest = 0.0f;
    for (int i = 0; i < kTaps; ++i) loudest = std::max(loudest, std::fabs(window[i]));
    if (loudest * interpolatorGain_ <= ceiling_) {
      peak = std::max(peak, loudest * interpolatorGain_);
      continue;
    }
    peak = std::max({peak, std::fabs(window[kHalf - 1]), std::fabs(window[kHalf])});
    for (const auto& phase : phases_) {
      float v = 0.0f;
      for (int i = 0; i < kTaps; ++i) v += window[i] * phase[static_cast<size_t>(i)];
      peak = std::max(peak, std::fabs(v));
    }
  }
  return peak;
}

void Limiter::process(float* stereo, size_t frames) {
  for (size_t n = 0; n < frames; ++n) {
    float* frame = stereo + 2 * n;
    // A frame touches the stretches on both its sides.
    const double stretch = framePeak(frame[0], frame[1]);
    const double peak = std::max(stretch, previousStretch_);
    previousStretch_ = stretch;
    const double needed = peak > ceiling_ ? ceiling_ / peak : 1.0;

    double gain = 1.0;
    // At rest (every stage has held 1 for longer than the averages reach) a frame that needs
    // nothing would push ones into stages that hold only ones: it leaves them as they are.
    if (needed < 1.0 || unityFrames_ < settleFrames_) {
      const double held = minimum_.push(needed);
      released_ = held < released_ ? held : released_ + (held - released_) * releaseStep_;
      if (released_ > 1.0 - 1e-6) released_ = 1.0;   // the last millionth is inaudible
      gain = smoothSecond_.push(smoothFirst_.push(released_));
      unityFrames_ = held == 1.0 && released_ == 1.0 ? unityFrames_ + 1 : 0;
    }

    // The delay line: the frame `latency_` frames old leaves, the new one takes its place.
    float* slot = &delay_[2 * delayAt_];
    const float left = slot[0], right = slot[1];
    slot[0] = frame[0];
    slot[1] = frame[1];
    if (++delayAt_ == latency_) delayAt_ = 0;
    if (gain >= 1.0) {
      frame[0] = left;
      frame[1] = right;
      lastGain_ = 1.0;
    } else {
      frame[0] = static_cast<float>(left * gain);
      frame[1] = static_cast<float>(right * gain);
      lastGain_ = gain;
      if (gain < 0.99885) ++meter_.limitedFrames;   // 0.01 dB
      meter_.lowestGain = std::min(meter_.lowestGain, static_cast<float>(gain));
    }
    ++meter_.frames;
  }
}

}  // namespace bass
