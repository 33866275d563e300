// d3d8_frame_pacer_test.cpp — pacing presents that do not wait for the display: measured over a
// window of frames, frames then begin one refresh period apart by sleeping; presents that wait,
// and frames slower than the display, are never held back. A capped rate holds every frame.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d8/frame_pacer.h"

namespace {

using d3d8gl::FramePacer;

constexpr double kPeriod = 1000.0 / 60.0;

// A frame loop on a scripted clock: each frame takes `ms` from its start to its present's return
// (drawing plus however long the present waited), then sleeps as the pacer says.
struct Loop {
  FramePacer pacer;
  explicit Loop(FramePacer p = FramePacer(kPeriod)) : pacer(p) {}
  double now = 5000;
  double slept = 0;
  std::vector<double> starts;

  void frames(int count, double ms) {
    for (int i = 0; i < count; ++i) {
      now += ms;
      const double sleep = pacer.presented(now);
      EXPECT_GE(sleep, 0);
      slept += sleep;
      now += sleep;
      starts.push_back(now);
    }
  }
  double lastGap() const { return starts[starts.size() - 1] - starts[starts.size() - 2]; }
};

TEST(FramePacer, PresentsThatReturnAtOnceArePacedToTheRefreshAfterOneWindow) {
  Loop loop;
  loop.frames(FramePacer::kWindow, 2.0);   // the first present, then a window measured but one
  EXPECT_EQ(loop.slept, 0);
  EXPECT_FALSE(loop.pacer.pacing());
  loop.frames(1, 2.0);
  EXPECT_TRUE(loop.pacer.pacing());
  loop.frames(3 * FramePacer::kWindow, 2.0);
  for (size_t i = FramePacer::kWindow; i < loop.starts.size(); ++i)
    ASSERT_NEAR(loop.starts[i] - loop.starts[i - 1], kPeriod, 1e-9) << "frame " << i;
  EXPECT_TRUE(loop.pacer.pacing());   // still measured as quick: the sleep is not counted
}

TEST(FramePacer, PresentsThatWaitAndFramesSlowerThanTheDisplayAreNeverHeldBack) {
  struct Case {
    const char* what;
    double ms;
  } cases[] = {
      {"presents wait for each refresh", kPeriod},
      {"presents wait, a refresh missed now and then", 2 * kPeriod},
      {"no waiting, but frames take 25 ms", 25.0},
      {"no waiting, frames just above three quarters of a period", 0.76 * kPeriod},
  };
  for (const Case& c : cases) {
    Loop loop;
    loop.frames(4 * FramePacer::kWindow, c.ms);
    EXPECT_EQ(loop.slept, 0) << c.what;
    EXPECT_FALSE(loop.pacer.pacing()) << c.what;
  }
}

TEST(FramePacer, ALateFrameIsNotMadeUpAndPacingEndsOnceAWindowShowsPresentsWaiting) {
  Loop loop;
  loop.frames(FramePacer::kWindow + 5, 1.0);
  ASSERT_TRUE(loop.pacer.pacing());
  loop.frames(1, 40.0);   // a late frame: no sleep, and the next ones do not hurry
  EXPECT_NEAR(loop.lastGap(), 40.0, 1e-9);
  loop.frames(1, 1.0);
  EXPECT_NEAR(loop.lastGap(), kPeriod, 1e-9);

  // The display starts throttling presents (a compositor took over): within one window the
  // pacer sees it and sleeps no more.
  loop.frames(FramePacer::kWindow, kPeriod);
  EXPECT_FALSE(loop.pacer.pacing());
  const double slept = loop.slept;
  loop.frames(FramePacer::kWindow, kPeriod);
  EXPECT_EQ(loop.slept, slept);
}

// A cap below the display's rate (a small preview): frames begin one capped period apart from the
// second on, whether presents return at once or wait for the display; slower frames are not held.
TEST(FramePacer, ACappedRateHoldsEveryFrameFromTheFirstWhateverThePresentsDo) {
  constexpr double kCap = 1000.0 / 30;
  for (double ms : {1.0, kPeriod, 30.0}) {
    Loop loop{FramePacer(kCap, true)};
    EXPECT_TRUE(loop.pacer.pacing());
    loop.frames(3 * FramePacer::kWindow, ms);
    for (size_t i = 1; i < loop.starts.size(); ++i)
      ASSERT_NEAR(loop.starts[i] - loop.starts[i - 1], kCap, 1e-9) << "frames of " << ms << " ms, frame " << i;
    EXPECT_TRUE(loop.pacer.pacing());
  }
  Loop slow{FramePacer(kCap, true)};
  slow.frames(2 * FramePacer::kWindow, 50.0);
  EXPECT_EQ(slow.slept, 0);
}

// Held to a quarter of a core: once a window has shown what a frame costs, frames are spaced so
// that the processor time is at most that share of the time; cheap frames keep the capped rate,
// and the spacing follows the cost as it changes.
TEST(FramePacer, AShareOfACoreSpacesCostlyFramesOut) {
  constexpr double kCap = 1000.0 / 30;
  FramePacer pacer(kCap, true, 0.25);
  double now = 1000, cpu = 0;
  std::vector<double> gaps;
  auto frames = [&](int count, double cpuPerFrame) {
    for (int i = 0; i < count; ++i) {
      now += 5;   // drawing takes 5 ms of wall time; the driver's threads spend `cpuPerFrame`
      cpu += cpuPerFrame;
      const double before = now;
      now += pacer.presented(now, cpu);
      gaps.push_back(now - before + 5);
    }
  };
  frames(FramePacer::kWindow, 16.0);   // the first window runs at the capped rate
  EXPECT_NEAR(gaps.back(), kCap, 1e-9);
  frames(FramePacer::kWindow, 16.0);
  EXPECT_NEAR(pacer.pacedPeriodMs(), 64.0, 1e-9);
  EXPECT_NEAR(gaps.back(), 64.0, 1e-9);
  frames(FramePacer::kWindow, 4.0);        // cheaper frames: back to the cap, not beyond it
  frames(1, 4.0);
  EXPECT_NEAR(pacer.pacedPeriodMs(), kCap, 1e-9);
  EXPECT_NEAR(gaps.back(), kCap, 1e-9);

  FramePacer uncapped(kCap, false, 0.25);   // a share needs a capped pacer
  EXPECT_EQ(uncapped.cpuShare(), 0);
}

}  // namespace
