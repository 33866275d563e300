// bass_limiter_test.cpp — the master bus's limiter on made-up signals: what stays under the
// ceiling passes unchanged, steps, bursts and peaks between samples are held under it with smooth
// gain changes and a calm recovery, any block size gives the same result, and neither it nor the
// mix around it allocates in the output thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/bass/limiter.h"
#include "platform/bass/mixer.h"
#include "sound_test_support.h"
#include "tests/counting_allocator.h"

namespace {

using bass::Limiter;

constexpr unsigned kRate = 44100;

// `frames` stereo frames of f(frame, side).
std::vector<float> signal(size_t frames, const std::function<float(size_t, int)>& f) {
  std::vector<float> out(frames * 2);
  for (size_t i = 0; i < frames; ++i)
    for (int side = 0; side < 2; ++side) out[2 * i + static_cast<size_t>(side)] = f(i, side);
  return out;
}

float sine(size_t i, double hz, double amplitude, double phase = 0.0) {
  return static_cast<float>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / kRate + phase));
}

// The limiter's output for `in` (plus its latency of silence, so all of `in` comes out), fed in
// blocks of `block` frames.
std::vector<float> limit(Limiter& limiter, std::vector<float> in, size_t block = 997) {
  in.resize(in.size() + 2 * limiter.latency(), 0.0f);
  const size_t frames = in.size() / 2;
  for (size_t at = 0; at < frames; at += block) limiter.process(in.data() + 2 * at, std::min(block, frames - at));
  return in;
}

float peakOf(const std::vector<float>& stereo) {
  float peak = 0;
  for (float v : stereo) peak = std::max(peak, std::fabs(v));
  return peak;
}

TEST(Limiter, WhatStaysUnderTheCeilingPassesUnchanged) {
  struct Case {
    const char* label;
    std::vector<float> in;
  };
  unsigned noise = 12345;
  const Case cases[] = {
      {"silence", std::vector<float>(2 * 20000, 0.0f)},
      // 1 kHz at -1.8 dBFS: its peaks between samples are no higher than on them.
      {"steady tone just under the ceiling", signal(3 * kRate, [](size_t i, int) { return sine(i, 1000, 0.81); })},
      {"quiet noise, different on each side", signal(kRate, [&](size_t, int) {
         noise = noise * 1664525u + 1013904223u;
         return static_cast<float>(noise >> 8) / static_cast<float>(1u << 24) * 0.5f - 0.25f;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Limiter limiter(kRate);
    const size_t latency = limiter.latency();
    const std::vector<float> out = limit(limiter, c.in);
    for (size_t i = 0; i < 2 * latency; ++i) ASSERT_EQ(out[i], 0.0f) << "before the first frame";
    for (size_t i = 0; i < c.in.size(); ++i) ASSERT_EQ(out[i + 2 * latency], c.in[i]) << "sample " << i;
    EXPECT_EQ(limiter.meter().limitedFrames, 0u);
    EXPECT_EQ(limiter.gain(), 1.0f);
  }
}

// Each case goes over the ceiling in its own way; whatever comes out stays under it, also between
// samples (as a true-peak meter sees it), and the limiter's work ends once the excess is over.
TEST(Limiter, HoldsStepsBurstsAndPeaksBetweenSamplesUnderTheCeiling) {
  struct Case {
    const char* label;
    std::vector<float> in;
    size_t overFrom, overTo;   // frames where the input goes over the ceiling
  };
  const size_t second = kRate;
  const Case cases[] = {
      {"step from a quiet tone to four times the ceiling",
       signal(3 * second, [&](size_t i, int) { return sine(i, 220, i < second ? 0.3 : 3.4); }), second, 3 * second},
      // A 3 kHz burst of 20 ms at +6 dBFS over a bed at -20 dBFS, and another once the limiter
      // has come back to rest.
      {"bursts over a quiet bed", signal(6 * second, [&](size_t i, int side) {
         const bool burst = (i >= second && i < second + 882) || (i >= 5 * second && i < 5 * second + 882);
         return sine(i, 150 + 30 * side, 0.1) + (burst ? sine(i, 3000, 2.0) : 0.0f);
       }), second, second + 882},
      // A quarter of the rate at 45°: every sample is at 0.707 of the peak, 0.83 here (under the
      // ceiling), the waveform between them at 1.17 (+1.4 dBTP).
      {"peaks between the samples", signal(2 * second, [&](size_t i, int) {
         const double envelope = std::min(1.0, static_cast<double>(i) / 2000.0);
         return sine(i, kRate / 4.0, 1.17 * envelope, M_PI / 4);
       }), 1400, 2 * second},
      {"a click at full scale in silence",
       signal(second, [&](size_t i, int) { return i == second / 2 ? 1.0f : 0.0f; }), second / 2, second / 2 + 1},
      {"one side only, at full scale", signal(2 * second, [&](size_t i, int side) {
         return side == 0 ? sine(i, 440, i > second / 2 ? 1.0 : 0.2) : 0.0f;
       }), second / 2, 2 * second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Limiter limiter(kRate);
    const std::vector<float> out = limit(limiter, c.in);
    EXPECT_LE(peakOf(out), limiter.ceiling() * 1.000001f);
    EXPECT_LE(measureLoudness(out).truePeak, -1.0) << "true peak in dBTP";
    EXPECT_LT(limiter.meter().lowestGain, 0.99f) << "the case should need limiting";
    // Before the excess (and its look-ahead) the signal is untouched.
    const size_t latency = limiter.latency();
    const size_t untouchedTo = c.overFrom > 2 * latency ? c.overFrom - 2 * latency : 0;
    for (size_t i = 0; i < 2 * untouchedTo; ++i) ASSERT_EQ(out[i + 2 * latency], c.in[i]) << "sample " << i;
    // The same output whatever the block size the output thread asks for.
    Limiter single(kRate);
    EXPECT_EQ(limit(single, c.in, 1), out);
  }
  // After a burst the bed comes back to its own level within a second and a half.
  Limiter limiter(kRate);
  const std::vector<float> out = limit(limiter, cases[1].in);
  const size_t back = (second + 882 + 3 * second / 2 + limiter.latency()) * 2;
  for (size_t i = back; i < back + 2000; ++i)
    ASSERT_NEAR(out[i], cases[1].in[i - 2 * limiter.latency()], 0.0005f) << "sample " << i;
}

// A slowly varying level makes the gain visible (out / in). Over the ceiling it falls along a
// smooth curve that has reached the needed gain when the first loud frame leaves, holds it
// without ripple, and comes back up without overshoot once the excess has passed.
TEST(Limiter, GainChangesAreSmooth) {
  const size_t second = kRate;
  const size_t loudFrom = second / 2, loudTo = loudFrom + second / 10;   // 100 ms at 2.5
  // Up and down in 200 frames (raised cosine): no overshoot between samples.
  const auto level = [&](size_t i) {
    const double up = std::clamp((static_cast<double>(i) - loudFrom + 200) / 200.0, 0.0, 1.0);
    const double down = std::clamp((static_cast<double>(loudTo) - i) / 200.0, 0.0, 1.0);
    const double x = std::min(up, down);
    return 0.5 + 2.0 * (0.5 - 0.5 * std::cos(M_PI * x));
  };
  const std::vector<float> in = signal(3 * second, [&](size_t i, int) { return static_cast<float>(level(i)); });
  Limiter limiter(kRate);
  const size_t latency = limiter.latency();
  const std::vector<float> out = limit(limiter, in);
  std::vector<double> gain(in.size() / 2);
  for (size_t i = 0; i < gain.size(); ++i) gain[i] = out[2 * (i + latency)] / in[2 * i];

  const double needed = limiter.ceiling() / 2.5;
  for (size_t i = loudFrom; i < loudTo - 200; ++i) ASSERT_LE(gain[i], needed + 1e-6) << "frame " << i;
  EXPECT_LE(peakOf(out), limiter.ceiling() * 1.000001f);
  for (size_t i = loudFrom + latency; i < loudTo - latency; ++i)
    ASSERT_NEAR(gain[i], needed, 1e-6) << "frame " << i << " inside the loud part";
  // The fall is spread over the look-ahead: each frame's change is at most the depth over half
  // its length, and the curve has no corner (a change of slope of a straight ramp would click).
  const double depth = 1.0 - limiter.meter().lowestGain;
  const double half = static_cast<double>(latency - Limiter::kInterpolatorTaps / 2 + 1) / 2;
  double steepest = 0, sharpest = 0;
  for (size_t i = 2; i < gain.size(); ++i) {
    steepest = std::max(steepest, std::fabs(gain[i] - gain[i - 1]));
    sharpest = std::max(sharpest, std::fabs(gain[i] - 2 * gain[i - 1] + gain[i - 2]));
  }
  EXPECT_LE(steepest, 1.01 * depth / half);
  EXPECT_LE(sharpest, 1.01 * depth / (half * half));
  // The recovery rises steadily: no dip, no overshoot, most of the way back within a second.
  for (size_t i = loudTo + 1; i < gain.size(); ++i) {
    ASSERT_GE(gain[i], gain[i - 1] - 1e-9) << "frame " << i;
    ASSERT_LE(gain[i], 1.0) << "frame " << i;
  }
  EXPECT_GT(gain[loudTo + second / 4], 1.0 - 0.5 * depth) << "a quarter second after";
  EXPECT_GT(gain[loudTo + second], 0.98);
  EXPECT_GT(gain.back(), 0.999) << "two seconds after";
}

// The output thread's work allocates nothing: the limiter alone, and a whole period of the mix
// with a sample looping and a stream decoding.
TEST(Limiter, TheMasterBusRunsWithoutAllocating) {
  Limiter limiter(kRate);
  std::vector<float> block = signal(2048, [](size_t i, int) { return sine(i, 300, 1.5); });
  long before = allocationCount();
  for (int period = 0; period < 50; ++period) limiter.process(block.data(), 2048);
  EXPECT_EQ(allocationCount(), before);
  EXPECT_LT(limiter.meter().lowestGain, 0.6f);

  std::vector<float> loud(2 * 20000);
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = sine(i / 2, 500, 0.9);
  const std::string ogg = encodeOgg(loud);
  bass::Mixer mixer(kRate);
  HSAMPLE sample = 0;
  HCHANNEL channel = 0;
  HSTREAM stream = 0;
  ASSERT_EQ(mixer.loadSample(ogg.data(), ogg.size(), 1, BASS_SAMPLE_LOOP, sample), BASS_OK);
  ASSERT_EQ(mixer.sampleChannel(sample, false, channel), BASS_OK);
  ASSERT_EQ(mixer.play(channel, true), BASS_OK);
  ASSERT_EQ(mixer.createStream(ogg.data(), ogg.size(), {}, BASS_SAMPLE_LOOP, stream), BASS_OK);
  ASSERT_EQ(mixer.play(stream, true), BASS_OK);
  mixer.render(block.data(), 2048);   // the stream's decoder sets itself up on its first read
  before = allocationCount();
  for (int period = 0; period < 50; ++period) mixer.render(block.data(), 2048);
  EXPECT_EQ(allocationCount(), before);
  EXPECT_LT(mixer.limiterMeter().lowestGain, 0.9f) << "the two together go over the ceiling";
}

}  // namespace
