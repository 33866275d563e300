// media_sound_test.cpp — the generated sounds as the build embeds them: Ogg Vorbis, stereo,
// 44,100 Hz; peaks at or below -1 dBFS and truthfully tagged; no DC; loops that wrap with no
// step larger than the signal's ordinary sample-to-sample change; effects that start and end in
// silence; the same bytes on every generation; a reasonable size.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/bass/ogg_memory.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Sound {
  const char* file;   // under the content folder
  bool loop;
  double minSeconds, maxSeconds;
};

const Sound kSounds[] = {
    {"sound-music/music.ogg", true, 120, 180},     {"sound-ambience/water.ogg", true, 10, 60},
    {"sound-ambience/wind.ogg", true, 10, 60},     {"sound-ambience/crickets.ogg", true, 10, 60},
    {"sound-effects/songbird.ogg", false, 0.3, 4}, {"sound-effects/trill.ogg", false, 0.3, 4},
    {"sound-effects/frog.ogg", false, 0.3, 4},     {"sound-effects/cuckoo.ogg", false, 0.3, 4},
    {"sound-effects/rustle.ogg", false, 0.3, 4},
};

TEST(GeneratedSounds, LevelsFormatAndLoopPoints) {
  size_t totalBytes = 0;
  for (const Sound& sound : kSounds) {
    SCOPED_TRACE(sound.file);
    const std::string bytes = readFile(fs::path(TARNWICK_CONTENT_DIR) / sound.file);
    ASSERT_FALSE(bytes.empty());
    totalBytes += bytes.size();
    bass::OggMemoryDecoder decoder;
    ASSERT_TRUE(decoder.open(bytes.data(), bytes.size()));
    EXPECT_EQ(decoder.rate(), 44100u);
    EXPECT_EQ(decoder.channels(), 2);
    bass::DecodedPcm pcm;
    ASSERT_EQ(bass::decodeOggVorbis(bytes.data(), bytes.size(), 200 * 44100, pcm), bass::DecodeResult::ok);
    const size_t n = pcm.frames();
    const double seconds = static_cast<double>(n) / 44100;
    EXPECT_GE(seconds, sound.minSeconds);
    EXPECT_LE(seconds, sound.maxSeconds);

    EXPECT_LE(pcm.peak, 0.8913f) << "above -1 dBFS";
    EXPECT_GT(pcm.peak, 0.05f) << "practically silent";
    EXPECT_GE(decoder.taggedPeak(), pcm.peak) << "a player's peak tag must not understate the samples";

    for (int side = 0; side < 2; ++side) {
      double sum = 0;
      std::vector<float> steps;
      steps.reserve(n);
      for (size_t i = 0; i < n; ++i) {
        sum += pcm.samples[2 * i + side];
        if (i + 1 < n) steps.push_back(std::fabs(pcm.samples[2 * (i + 1) + side] - pcm.samples[2 * i + side]));
      }
      EXPECT_LT(std::fabs(sum / n), 1e-3) << "DC on side " << side;
      if (sound.loop) {
        // The wrap is one more step of the signal: no larger than 99.9 % of its own steps.
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
        const float ordinary = steps[steps.size() * 999 / 1000];
        const float wrap = std::fabs(pcm.samples[side] - pcm.samples[2 * (n - 1) + side]);
        EXPECT_LE(wrap, ordinary) << "side " << side;
      } else {
        EXPECT_LT(std::fabs(pcm.samples[side]), 0.01f) << "an effect starts in silence";
        EXPECT_LT(std::fabs(pcm.samples[2 * (n - 1) + side]), 0.01f) << "an effect ends in silence";
      }
    }
  }
  EXPECT_LT(totalBytes, 4u << 20) << "all sound in about 4 MB at most";
}

TEST(GeneratedSounds, TheSameBytesOnEveryGeneration) {
  const test_support::TempFolder folder("tw-sound-content-");
  const fs::path dir = folder.path();
  const std::string command = std::string("'") + TARNWICK_CONTENT_TOOL + "' sound-effects '" + dir.string() + "' x";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const char* name : {"songbird.ogg", "trill.ogg", "frog.ogg", "cuckoo.ogg", "rustle.ogg"})
    EXPECT_TRUE(readFile(dir / name) == readFile(fs::path(TARNWICK_CONTENT_DIR) / "sound-effects" / name)) << name;
}

}  // namespace
