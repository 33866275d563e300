// bass_mixer_test.cpp — the audio library's mix: levels of two sources, the pan law, seamless
// loops of samples and streams, the master bus (every sound at full volume under the ceiling,
// the volume before the limiter), one playback per sample, rate conversion, refused bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/bass/mixer.h"
#include "platform/bass/ogg_memory.h"
#include "sound_test_support.h"

namespace {

using bass::DecodedPcm;
using bass::Mixer;

DecodedPcm decoded(const std::string& ogg) {
  DecodedPcm pcm;
  EXPECT_EQ(bass::decodeOggVorbis(ogg.data(), ogg.size(), 1 << 24, pcm), bass::DecodeResult::ok);
  return pcm;
}

// `frames` frames of the mix as they were mixed: the master bus's delay is rendered and dropped.
std::vector<float> render(Mixer& mixer, size_t frames, size_t chunk = 1024) {
  const size_t latency = mixer.latencyFrames();
  std::vector<float> out((frames + latency) * 2);
  for (size_t at = 0; at < frames + latency; at += chunk)
    mixer.render(out.data() + at * 2, std::min(chunk, frames + latency - at));
  out.erase(out.begin(), out.begin() + static_cast<long>(2 * latency));
  return out;
}

// Lets the mix run on for `frames` frames, as the output thread would.
void advance(Mixer& mixer, size_t frames) {
  std::vector<float> out(frames * 2);
  mixer.render(out.data(), frames);
}

float peakOf(const std::vector<float>& stereo) {
  float peak = 0;
  for (float v : stereo) peak = std::max(peak, std::fabs(v));
  return peak;
}

HCHANNEL playSample(Mixer& mixer, HSAMPLE sample, int volume, int pan) {
  HCHANNEL channel = 0;
  EXPECT_EQ(mixer.sampleChannel(sample, false, channel), BASS_OK);
  EXPECT_EQ(mixer.setAttributes(channel, -1, volume, pan), BASS_OK);
  EXPECT_EQ(mixer.play(channel, true), BASS_OK);
  return channel;
}

// Under the ceiling every sound keeps the level it was made at, whatever the others' peaks.
TEST(BassMixer, TwoSourcesMixAtTheirVolumeAndPan) {
  const std::string a = encodeOgg(sineFrames(8000, 440, 0.8f));
  const std::string b = encodeOgg(sineFrames(8000, 1000, 0.25f, 0.5f), 44100, 0.9f);
  const DecodedPcm pcmA = decoded(a), pcmB = decoded(b);
  Mixer mixer(44100);
  HSAMPLE sample = 0;
  HSTREAM stream = 0;
  ASSERT_EQ(mixer.loadSample(a.data(), a.size(), 1, 0, sample), BASS_OK);
  ASSERT_EQ(mixer.createStream(b.data(), b.size(), {}, 0, stream), BASS_OK);

  playSample(mixer, sample, 80, 0);
  ASSERT_EQ(mixer.setAttributes(stream, -1, 50, -100), BASS_OK);
  ASSERT_EQ(mixer.play(stream, true), BASS_OK);
  const std::vector<float> out = render(mixer, 6000, 700);
  const float centre = std::sqrt(0.5f);
  for (size_t i = 0; i < 6000; ++i) {
    const float left = 0.8f * centre * pcmA.samples[2 * i] + 0.5f * pcmB.samples[2 * i];
    const float right = 0.8f * centre * pcmA.samples[2 * i + 1];   // stream hard left
    ASSERT_NEAR(out[2 * i], left, 1e-5) << "frame " << i;
    ASSERT_NEAR(out[2 * i + 1], right, 1e-5) << "frame " << i;
  }
}

TEST(BassMixer, PanIsConstantPower) {
  struct Case { int pan; float left, right; };
  const float c = std::sqrt(0.5f);
  const Case cases[] = {{-100, 1, 0}, {-50, 0.9238795f, 0.3826834f}, {0, c, c}, {50, 0.3826834f, 0.9238795f},
                        {100, 0, 1}, {-300, 1, 0}, {300, 0, 1}};
  for (const Case& k : cases) {
    float left = 0, right = 0;
    bass::panGains(k.pan, left, right);
    EXPECT_NEAR(left, k.left, 1e-6) << k.pan;
    EXPECT_NEAR(right, k.right, 1e-6) << k.pan;
    EXPECT_NEAR(left * left + right * right, 1.0f, 1e-6) << k.pan;
  }
}

// A looping sound repeats its decoded frames exactly: no gap, no repeated or lost frame, whatever
// the render periods; a sample decodes as it plays, from its own copy of the bytes.
TEST(BassMixer, LoopsWrapSeamlessly) {
  // Thirty whole cycles: the content itself is continuous at the wrap.
  const std::string ogg = encodeOgg(sineFrames(4410, 300, 0.6f));
  const DecodedPcm pcm = decoded(ogg);
  const size_t n = pcm.frames();
  ASSERT_EQ(n, 4410u);
  for (const bool asStream : {false, true}) {
    SCOPED_TRACE(asStream ? "stream" : "sample");
    Mixer mixer(44100);
    DWORD handle = 0;
    if (asStream) {
      ASSERT_EQ(mixer.createStream(ogg.data(), ogg.size(), {}, BASS_SAMPLE_LOOP, handle), BASS_OK);
      ASSERT_EQ(mixer.setAttributes(handle, -1, 100, -100), BASS_OK);
      ASSERT_EQ(mixer.play(handle, true), BASS_OK);
    } else {
      // The caller's bytes are overwritten and freed once the sample is loaded: it plays from
      // its own.
      std::string bytes = ogg;
      HSAMPLE sample = 0;
      ASSERT_EQ(mixer.loadSample(bytes.data(), bytes.size(), 1, BASS_SAMPLE_LOOP, sample), BASS_OK);
      std::fill(bytes.begin(), bytes.end(), '\0');
      bytes = std::string();
      handle = playSample(mixer, sample, 100, -100);
    }
    const std::vector<float> out = render(mixer, 3 * n + 17, 997);
    for (size_t i = 0; i < 3 * n + 17; ++i) ASSERT_EQ(out[2 * i], pcm.samples[2 * (i % n)]) << "frame " << i;
    DWORD state = 0;
    EXPECT_EQ(mixer.isActive(handle, state), BASS_OK);
    EXPECT_EQ(state, static_cast<DWORD>(BASS_ACTIVE_PLAYING));
  }
}

// Nine loud sines in phase, all at full volume and hard panned: the sum reaches about four times
// full scale, the master bus holds it under its ceiling (between samples too) and keeps it loud.
TEST(BassMixer, EverySoundAtFullVolumeStaysUnderTheCeiling) {
  Mixer mixer(44100);
  std::vector<std::string> sounds;
  for (int k = 0; k < 9; ++k) sounds.push_back(encodeOgg(sineFrames(22050, 100.0 * (k + 1), 0.98f)));
  for (int k = 0; k < 9; ++k) {
    if (k == 0) {
      HSTREAM stream = 0;
      ASSERT_EQ(mixer.createStream(sounds[0].data(), sounds[0].size(), {}, BASS_SAMPLE_LOOP, stream), BASS_OK);
      ASSERT_EQ(mixer.setAttributes(stream, -1, 100, -100), BASS_OK);
      ASSERT_EQ(mixer.play(stream, true), BASS_OK);
      continue;
    }
    HSAMPLE sample = 0;
    ASSERT_EQ(mixer.loadSample(sounds[k].data(), sounds[k].size(), 1, BASS_SAMPLE_LOOP, sample), BASS_OK);
    playSample(mixer, sample, 100, k % 2 ? -100 : 100);
  }
  const std::vector<float> out = render(mixer, 44100);
  EXPECT_LE(peakOf(out), bass::kLimiterCeiling * 1.000001f);
  const Loudness loudness = measureLoudness(out);
  EXPECT_LE(loudness.truePeak, -1.0);
  EXPECT_GT(loudness.samplePeak, -2.0) << "the peaks stay near the ceiling, not far below it";
  EXPECT_LT(mixer.limiterMeter().lowestGain, 0.5f);
}

// The output volume scales the mix before the limiter: a mix that needs limiting at full volume
// comes out unlimited, and exactly scaled, at a volume that brings it under the ceiling.
TEST(BassMixer, TheVolumeComesBeforeTheLimiter) {
  const std::string ogg = encodeOgg(sineFrames(44100, 250, 0.9f));
  const DecodedPcm pcm = decoded(ogg);
  struct Case { DWORD volume; bool limited; };
  for (const Case c : {Case{100, true}, Case{80, true}, Case{40, false}, Case{10, false}}) {
    SCOPED_TRACE(c.volume);
    Mixer mixer(44100);
    mixer.setOutputVolume(c.volume);
    advance(mixer, bass::kRampFrames);   // the output thread has taken the volume on
    for (int k = 0; k < 2; ++k) {   // the same sound twice in the centre: 1.27 at full volume
      HSAMPLE sample = 0;
      ASSERT_EQ(mixer.loadSample(ogg.data(), ogg.size(), 1, 0, sample), BASS_OK);
      playSample(mixer, sample, 100, 0);
    }
    const std::vector<float> out = render(mixer, 30000);
    EXPECT_EQ(mixer.limiterMeter().limitedFrames > 0, c.limited);
    EXPECT_LE(peakOf(out), bass::kLimiterCeiling * 1.000001f);
    if (c.limited) continue;
    const float gain = static_cast<float>(c.volume) / 100.0f * 2.0f * std::sqrt(0.5f);
    for (size_t i = 0; i < 30000; ++i) ASSERT_NEAR(out[2 * i], gain * pcm.samples[2 * i], 1e-6) << "frame " << i;
  }
}

TEST(BassMixer, ASampleHoldsOnePlaybackThatEndsAndStartsAgain) {
  const std::string ogg = encodeOgg(sineFrames(2000, 500, 0.5f));
  const DecodedPcm pcm = decoded(ogg);
  Mixer mixer(44100);
  HSAMPLE sample = 0;
  ASSERT_EQ(mixer.loadSample(ogg.data(), ogg.size(), 1, 0, sample), BASS_OK);
  const HCHANNEL first = playSample(mixer, sample, 100, 0);
  HCHANNEL refused = 0;
  EXPECT_EQ(mixer.sampleChannel(sample, true, refused), BASS_ERROR_NOCHAN);
  const HCHANNEL second = playSample(mixer, sample, 100, 0);   // takes the playback over
  EXPECT_NE(first, second);
  DWORD state = 9;
  EXPECT_EQ(mixer.isActive(first, state), BASS_OK);
  EXPECT_EQ(state, static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  EXPECT_EQ(mixer.isActive(second, state), BASS_OK);
  EXPECT_EQ(state, static_cast<DWORD>(BASS_ACTIVE_PLAYING));

  render(mixer, 2500);
  EXPECT_EQ(mixer.isActive(second, state), BASS_OK);
  EXPECT_EQ(state, static_cast<DWORD>(BASS_ACTIVE_STOPPED)) << "played once, without the loop flag";
  ASSERT_EQ(mixer.play(second, false), BASS_OK);   // after its end, from the start
  const std::vector<float> out = render(mixer, 100);
  const float gain = std::sqrt(0.5f);
  for (size_t i = 0; i < 100; ++i) ASSERT_NEAR(out[2 * i], gain * pcm.samples[2 * i], 1e-6);

  EXPECT_EQ(mixer.freeSample(sample), BASS_OK);
  EXPECT_EQ(mixer.isActive(second, state), BASS_OK);
  EXPECT_EQ(state, static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  EXPECT_EQ(mixer.play(second, true), BASS_ERROR_HANDLE);
}

TEST(BassMixer, OtherRatesPlayAtTheirOwnSpeed) {
  const std::string ogg = encodeOgg(sineFrames(11025, 200, 0.5f, 1.0f, 22050), 22050);
  Mixer mixer(44100);
  HSAMPLE sample = 0;
  ASSERT_EQ(mixer.loadSample(ogg.data(), ogg.size(), 1, 0, sample), BASS_OK);
  const HCHANNEL channel = playSample(mixer, sample, 100, 0);
  DWORD state = 0;
  advance(mixer, 21900);
  mixer.isActive(channel, state);
  EXPECT_EQ(state, static_cast<DWORD>(BASS_ACTIVE_PLAYING)) << "half a second at 22,050 Hz lasts 22,050 frames";
  advance(mixer, 300);
  mixer.isActive(channel, state);
  EXPECT_EQ(state, static_cast<DWORD>(BASS_ACTIVE_STOPPED));
}

TEST(BassMixer, RefusesWhatIsNotOggVorbisAndBadValues) {
  Mixer mixer(44100);
  const std::string good = encodeOgg(sineFrames(4000, 440, 0.5f));
  const std::string bad[] = {"", "OggS", std::string(4096, '\0'), good.substr(0, 40)};
  for (const std::string& bytes : bad) {
    HSAMPLE sample = 7;
    HSTREAM stream = 7;
    EXPECT_EQ(mixer.loadSample(bytes.data(), bytes.size(), 1, 0, sample), BASS_ERROR_FILEFORM);
    EXPECT_EQ(sample, 0u);
    EXPECT_EQ(mixer.createStream(bytes.data(), bytes.size(), {}, 0, stream), BASS_ERROR_FILEFORM);
    EXPECT_EQ(stream, 0u);
  }
  HSAMPLE sample = 0;
  ASSERT_EQ(mixer.loadSample(good.data(), good.size(), 1, 0, sample), BASS_OK);
  EXPECT_EQ(mixer.setAttributes(sample, -1, 50, 0), BASS_ERROR_HANDLE) << "a sample is not a playback";
  HCHANNEL channel = 0;
  ASSERT_EQ(mixer.sampleChannel(sample, false, channel), BASS_OK);
  EXPECT_EQ(mixer.setAttributes(channel, -1, 101, 0), BASS_ERROR_ILLPARAM);
  EXPECT_EQ(mixer.setAttributes(channel, -1, 50, 101), BASS_ERROR_ILLPARAM);
  EXPECT_EQ(mixer.setAttributes(channel, 50, 50, 0), BASS_ERROR_FREQ);
  EXPECT_EQ(mixer.setAttributes(channel, -1, -1, -101), BASS_OK);
  EXPECT_EQ(mixer.play(0, true), BASS_ERROR_HANDLE);
  EXPECT_EQ(mixer.loadSample(good.data(), good.size(), 0, 0, sample), BASS_ERROR_ILLPARAM);
}

}  // namespace
