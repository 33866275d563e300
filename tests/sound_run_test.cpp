// sound_run_test.cpp — the real executable with and without sound: the audio library's
// temporary file (its way in where in-memory files are refused) appears only when sound is on,
// and no run leaves one behind however it ends (its frame limit, SIGTERM, SIGKILL).
#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <algorithm>
#include <cmath>

#include "tests/memory_files.h"
#include "tests/saver_process.h"

namespace {

using namespace saver_process;

class SoundRun : public SaverRun {
 protected:
  void SetUp() override {
    SaverRun::SetUp();
    for (const char* sub : {"config/tarnwick3d", "tmp"}) fs::create_directories(dir_ / sub);
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch_, 0);
    ASSERT_GE(inotify_add_watch(watch_, (dir_ / "tmp").c_str(), IN_CREATE | IN_DELETE), 0);
  }
  void TearDown() override {
    if (watch_ >= 0) close(watch_);
    SaverRun::TearDown();
  }

  void storeSoundSettings(bool music, bool effects) {
    std::ofstream(dir_ / "config/tarnwick3d/registry.reg")
        << "Windows Registry Editor Version 5.00\n\n"
        << "[HKEY_CURRENT_USER\\Software\\KELVANE Studio\\Tarnwick 3D Screensaver]\n"
        << "\"Music\"=dword:0000000" << (music ? 2 : 1) << "\n"
        << "\"SFX\"=dword:0000000" << (effects ? 2 : 1) << "\n";
  }

  // Starts the saver with its temporary files in dir_/tmp and in-memory files refused, so the
  // audio library goes through its temporary file; `recording` names a file for SDL's disk
  // driver (dummy output otherwise).
  pid_t start(const std::vector<std::string>& args, const fs::path& recording = {}) {
    EnvChanges env{{"TMPDIR", (dir_ / "tmp").string()}};
    if (!recording.empty()) {
      env.push_back({"SDL_AUDIODRIVER", "disk"});
      env.push_back({"SDL_DISKAUDIOFILE", recording.string()});
    }
    return SaverRun::start(args, dir_ / "cwd", env, [] {
      if (!refuseMemoryFiles()) _exit(77);
    });
  }

  // The exit code; -1, with the process killed, when it ran past `limit`.
  static int finish(pid_t pid, std::chrono::seconds limit) {
    const int code = waitFor(pid, limit);
    if (code == -1) stop(pid);
    return code;
  }

  // Names created and deleted in the temporary directory so far.
  void collectEvents() {
    alignas(inotify_event) char buffer[4096];
    ssize_t got = 0;
    while ((got = read(watch_, buffer, sizeof buffer)) > 0) {
      for (char* p = buffer; p < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        const std::string name = event->len ? event->name : "";
        (event->mask & IN_CREATE ? created_ : deleted_).push_back(name);
        p += sizeof(inotify_event) + event->len;
      }
    }
  }

  // Waits until the library's file has come and gone (the library is then open).
  bool waitForLibrary(std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      collectEvents();
      if (!deleted_.empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  size_t leftInTmp() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_ / "tmp"), {})); }

  int watch_ = -1;
  std::vector<std::string> created_, deleted_;
};

TEST_F(SoundRun, WithMusicAndEffectsOffNoTemporaryFileEverAppears) {
  storeSoundSettings(false, false);
  EXPECT_EQ(finish(start({"/s", "--frames", "20"}), std::chrono::seconds(60)), 0);
  collectEvents();
  EXPECT_TRUE(created_.empty()) << created_.front();
  EXPECT_EQ(leftInTmp(), 0u);
}

TEST_F(SoundRun, EachWayOfEndingLeavesNoFile) {
  struct Case {
    const char* label;
    int signal;   // 0: the frame limit ends the run
  };
  for (const Case& c : {Case{"frame limit", 0}, Case{"SIGTERM", SIGTERM}, Case{"SIGKILL", SIGKILL}}) {
    SCOPED_TRACE(c.label);
    created_.clear();
    deleted_.clear();
    storeSoundSettings(c.signal != SIGTERM, true);   // effects alone load the library as well
    const pid_t pid = c.signal ? start({"/s"}) : start({"/s", "--frames", "40"});
    ASSERT_TRUE(waitForLibrary(std::chrono::seconds(60)));
    if (c.signal) kill(pid, c.signal);
    const int code = finish(pid, std::chrono::seconds(60));
    EXPECT_EQ(code, c.signal == SIGKILL ? 128 + SIGKILL : 0);
    collectEvents();
    ASSERT_EQ(created_.size(), 1u);
    EXPECT_EQ(created_[0].rfind("bas", 0), 0u) << created_[0];
    EXPECT_EQ(created_[0].substr(created_[0].size() - 4), ".tmp");
    EXPECT_EQ(leftInTmp(), 0u);
  }
}

// What a run plays, recorded by SDL's disk driver (float stereo, 44,100 Hz): about as long as the
// run, never at or beyond full scale, never silent once started, on both sides.
TEST_F(SoundRun, ARunPlaysWithoutClippingOrGaps) {
  const fs::path recording = dir_ / "out.raw";
  // 100 frames of 100 ms, paced: ten seconds of real time whatever a frame costs.
  EXPECT_EQ(finish(start({"/s", "--frames", "100", "--fixed-step", "100", "--paced", "--seed", "7"}, recording),
                    std::chrono::seconds(120)), 0);
  std::vector<float> samples(fs::file_size(recording) / sizeof(float));
  std::ifstream(recording, std::ios::binary)
      .read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
  const size_t frames = samples.size() / 2, window = 4410;
  EXPECT_GE(frames, 9u * 44100u);
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  EXPECT_LT(peak, 1.0f);
  EXPECT_GT(peak, 0.05f);
  // From the first window in which sound has begun, no 100 ms window of either side is silent.
  size_t first = 0;
  std::vector<std::pair<double, double>> levels;
  for (size_t w = 0; (w + 1) * window <= frames; ++w) {
    double left = 0, right = 0;
    for (size_t i = w * window; i < (w + 1) * window; ++i) {
      left += samples[2 * i] * samples[2 * i];
      right += samples[2 * i + 1] * samples[2 * i + 1];
    }
    levels.emplace_back(std::sqrt(left / window), std::sqrt(right / window));
  }
  while (first < levels.size() && levels[first].first < 1e-4) ++first;
  ASSERT_LT(first, 20u) << "sound within two seconds";
  for (size_t w = first + 1; w < levels.size(); ++w) {
    EXPECT_GT(levels[w].first, 0.003) << "left side silent at " << w / 10.0 << " s";
    EXPECT_GT(levels[w].second, 0.003) << "right side silent at " << w / 10.0 << " s";
  }
}

}  // namespace
