// bass_master_level_test.cpp — the saver's own sounds through the real mixer as a run plays them
// (the music, the three ambient loops, one of five effects every 3 to 4 s at a random volume and
// place): a minute of it sits at a listening level with its true peak under -1 dBTP, volume 10
// lowers the loudness by 20 dB, the bed without music is still plainly audible, and the limiter
// only touches the rare peak, so the balance stays the content's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/bass/mixer.h"
#include "sound_test_support.h"

namespace {

namespace fs = std::filesystem;
using bass::Mixer;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Mix {
  bool music = true;
  bool effects = true;   // the loops and the random effects
  DWORD volume = 100;
};

struct Result {
  std::vector<float> out;   // the mix, interleaved stereo
  Loudness loudness;
  bass::Limiter::Meter meter;
  float peak = 0;
};

class MasterLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path dir(TARNWICK_CONTENT_DIR);
    music_ = readFile(dir / "sound-music/music.ogg");
    for (const char* name : {"water", "wind", "crickets"}) loops_.push_back(readFile(dir / "sound-ambience" / (std::string(name) + ".ogg")));
    for (const char* name : {"songbird", "trill", "frog", "cuckoo", "rustle"})
      effects_.push_back(readFile(dir / "sound-effects" / (std::string(name) + ".ogg")));
  }

  // `seconds` of the mix, rendered in the output thread's periods, and what the meter says of it.
  Result play(const Mix& run, double seconds) {
    Mixer mixer(44100);
    mixer.setOutputVolume(run.volume);
    std::vector<float> period(2 * 2048);
    mixer.render(period.data(), 2048);   // the volume is taken on before anything sounds
    if (run.music) {
      HSTREAM stream = 0;
      EXPECT_EQ(mixer.createStream(music_.data(), music_.size(), {}, BASS_SAMPLE_LOOP, stream), BASS_OK);
      EXPECT_EQ(mixer.play(stream, true), BASS_OK);
    }
    std::vector<HSAMPLE> effects;
    std::vector<HCHANNEL> channels;
    if (run.effects) {
      for (const std::string& bytes : loops_) {
        HSAMPLE sample = 0;
        HCHANNEL channel = 0;
        EXPECT_EQ(mixer.loadSample(bytes.data(), bytes.size(), 1, BASS_SAMPLE_LOOP, sample), BASS_OK);
        EXPECT_EQ(mixer.sampleChannel(sample, false, channel), BASS_OK);
        EXPECT_EQ(mixer.play(channel, true), BASS_OK);
      }
      for (const std::string& bytes : effects_) {
        HSAMPLE sample = 0;
        EXPECT_EQ(mixer.loadSample(bytes.data(), bytes.size(), 1, 0, sample), BASS_OK);
        effects.push_back(sample);
        channels.push_back(0);
      }
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    double nextEffect = 3.0 + unit(random);
    const size_t frames = static_cast<size_t>(seconds * 44100);
    std::vector<float> out;
    out.reserve(2 * frames);
    for (size_t at = 0; at < frames; at += 2048) {
      const double now = static_cast<double>(at) / 44100;
      if (run.effects && now >= nextEffect) {
        nextEffect = now + 3.0 + unit(random);
        const size_t k = static_cast<size_t>(unit(random) * 4.999f);
        const int pan = static_cast<int>(unit(random) * 200.0f - 100.0f);
        const int volume = static_cast<int>(unit(random) * 40.0f + 60.0f);
        DWORD state = BASS_ACTIVE_STOPPED;
        if (channels[k]) mixer.isActive(channels[k], state);
        if (state == BASS_ACTIVE_STOPPED) {   // one still sounding is left alone, as the saver does
          EXPECT_EQ(mixer.sampleChannel(effects[k], false, channels[k]), BASS_OK);
          EXPECT_EQ(mixer.play(channels[k], true), BASS_OK);
          EXPECT_EQ(mixer.setAttributes(channels[k], -1, volume, pan), BASS_OK);
        }
      }
      mixer.render(period.data(), 2048);
      out.insert(out.end(), period.begin(), period.end());
    }
    Result result;
    result.loudness = measureLoudness(out);
    result.meter = mixer.limiterMeter();
    for (float v : out) result.peak = std::max(result.peak, std::fabs(v));
    result.out = std::move(out);
    std::printf("music %s, effects %s, volume %u: %.1f LUFS, range %.1f LU, true peak %.2f dBTP, "
                "limited %.2f %% of the time, lowest gain %.2f dB\n",
                run.music ? "on" : "off", run.effects ? "on" : "off", run.volume, result.loudness.integrated,
                result.loudness.range, result.loudness.truePeak,
                100.0 * static_cast<double>(result.meter.limitedFrames) / static_cast<double>(result.meter.frames),
                20.0 * std::log10(result.meter.lowestGain));
    return result;
  }

  std::string music_;
  std::vector<std::string> loops_, effects_;
};

TEST_F(MasterLevel, AMinuteAtTheDefaultSettingsSitsAtAListeningLevel) {
  const Result full = play(Mix{}, 60);
  EXPECT_NEAR(full.loudness.integrated, -18.0, 2.0) << "LUFS";
  EXPECT_LE(full.loudness.truePeak, -1.0) << "dBTP";
  EXPECT_LT(full.peak, 1.0f);
  // The limiter guards peaks and leaves the level alone: it works a small share of the time,
  // never deeply, so music, water, wind and effects keep the balance they were made with.
  EXPECT_LT(static_cast<double>(full.meter.limitedFrames) / full.meter.frames, 0.02);
  EXPECT_GT(full.meter.lowestGain, 0.5f);

  // The same first twenty seconds at volume 10.
  Mix quiet;
  quiet.volume = 10;
  const Result low = play(quiet, 20);
  const std::vector<float> opening(full.out.begin(), full.out.begin() + static_cast<long>(low.out.size()));
  EXPECT_NEAR(low.loudness.integrated - measureLoudness(opening).integrated, -20.0, 1.0) << "volume 10 of 100";
  EXPECT_EQ(low.meter.limitedFrames, 0u);
}

// Without the music, the loops and the effects still sound at a level one hears in a quiet room
// (about 6 LU under the whole mix).
TEST_F(MasterLevel, WithoutMusicTheBedIsStillAudible) {
  Mix noMusic;
  noMusic.music = false;
  const Result bed = play(noMusic, 30);
  EXPECT_GT(bed.loudness.integrated, -30.0) << "LUFS";
  EXPECT_LE(bed.loudness.truePeak, -1.0) << "dBTP";
}

}  // namespace
