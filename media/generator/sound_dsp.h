// sound_dsp.h — the sound generator's building blocks: stereo buffers that wrap (loops), biquad
// filters, a Freeverb-style reverb, an FFT for PADsynth tables, the Ogg Vorbis writer.
//
// Loops without clicks: a loop's events are written modulo its length, and every filter runs
// over the loop twice, keeping the second pass, so its state at the wrap is its state at the end.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace content {

constexpr int kSoundRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

// Every sound's peak below is its place in the balance; this one factor sets where the whole mix
// sits (-2.2 dB): played together as a run plays them, at full volume, about -18 LUFS.
constexpr float kMixLevel = 0.776f;

struct StereoBuffer {
  std::vector<float> left, right;
  explicit StereoBuffer(size_t frames = 0) : left(frames), right(frames) {}
  size_t frames() const { return left.size(); }
  // Adds at `frame` modulo the length (loops) or drops what falls outside (one-shots).
  void add(long frame, float l, float r, bool wrap) {
    const long n = static_cast<long>(left.size());
    if (wrap) frame = ((frame % n) + n) % n;
    else if (frame < 0 || frame >= n) return;
    left[static_cast<size_t>(frame)] += l;
    right[static_cast<size_t>(frame)] += r;
  }
  void mix(const StereoBuffer& other, float gain) {
    for (size_t i = 0; i < frames() && i < other.frames(); ++i) {
      left[i] += other.left[i] * gain;
      right[i] += other.right[i] * gain;
    }
  }
};

// RBJ biquad (direct form I). Coefficients can change while running.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  enum Kind { lowPass, highPass, bandPass };
  void set(Kind kind, double frequency, double q) {
    const double w = kTwoPi * frequency / kSoundRate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    switch (kind) {
      case lowPass: b0 = (1 - c) / 2; b1 = 1 - c; b2 = (1 - c) / 2; break;
      case highPass: b0 = (1 + c) / 2; b1 = -(1 + c); b2 = (1 + c) / 2; break;
      case bandPass: b0 = alpha; b1 = 0; b2 = -alpha; break;   // 0 dB at the centre
    }
    b0 /= a0; b1 /= a0; b2 /= a0;
    a1 = -2 * c / a0;
    a2 = (1 - alpha) / a0;
  }
  float run(float x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1; x1 = x; y2 = y1; y1 = y;
    return static_cast<float>(y);
  }
};

// Runs `process(sample, index)` over a loop twice and keeps the second pass: the filter's state
// at the wrap is continuous. For one-shots pass `loop` false (one pass).
template <typename Process>
void filterInPlace(std::vector<float>& samples, bool loop, Process process) {
  if (loop)
    for (size_t i = 0; i < samples.size(); ++i) process(samples[i], i);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = process(samples[i], i);
}

// A Freeverb-style reverb: eight damped combs and four all-passes per side, the right side's
// delays 23 samples longer. `wet` is the reverb's share added to the dry signal.
void addReverb(StereoBuffer& sound, bool loop, float roomSize, float damping, float wet);

// 20 Hz high-pass on both sides (no DC, no rumble).
void removeDc(StereoBuffer& sound, bool loop);

// Scales so the largest sample is `peak`.
void normalise(StereoBuffer& sound, float peak);
// Fades in and out over `seconds` (raised cosine): one-shots begin and end in silence.
void fadeEdges(StereoBuffer& sound, double seconds);

// In-place radix-2 FFT of a power-of-two length; `inverse` without the 1/n scale.
void fft(std::vector<std::complex<double>>& data, bool inverse);

// Largest absolute value between samples (4× oversampled with a windowed sinc), both sides.
float truePeak(const StereoBuffer& sound);

// Encodes as Ogg Vorbis, stereo 44,100 Hz, VBR `quality` (-0.1…1), with the comment
// REPLAYGAIN_TRACK_PEAK. Decodes the result and checks its true peak: when it is above
// `maxPeak`, the sound is scaled down and encoded again. Returns false with a message on
// failure.
bool writeOggVorbis(const std::string& path, StereoBuffer sound, float quality, float maxPeak,
                    uint32_t serial);

}  // namespace content
