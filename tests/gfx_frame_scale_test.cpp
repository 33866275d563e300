// gfx_frame_scale_test.cpp — the choice of the scene's fraction on recorded frame-time sequences:
// it settles under a steady load, drops at once on a spike, rises slowly, holds still inside its
// dead band, never leaves its bounds, and stays put when fixed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gfx/frame_scale.h"

namespace {

// Frame times made from how long a frame takes at the whole size: the part that grows with the
// pixels scales with the square of the fraction, the rest does not.
struct Load {
  double fullMs;      // draw time at 100 %
  double fixedMs;     // of which does not shrink with the pixels
  double at(int percent) const {
    const double f = percent / 100.0;
    return fixedMs + (fullMs - fixedMs) * f * f;
  }
};

struct Played {
  std::vector<int> percents;   // the percent each frame was drawn at
  int changes = 0;
};

// `frames` frames whose time comes from `load(frame)` at the percent then in force.
Played play(FrameScale& scale, int frames, const std::function<Load(int)>& load) {
  Played run;
  for (int frame = 0; frame < frames; ++frame) {
    run.percents.push_back(scale.percent());
    run.changes += scale.frameDrawn(load(frame).at(scale.percent())) ? 1 : 0;
  }
  return run;
}

int changesAfter(const Played& run, size_t from) {
  int n = 0;
  for (size_t i = from + 1; i < run.percents.size(); ++i) n += run.percents[i] != run.percents[i - 1];
  return n;
}

bool onTheLadderOrTheBound(int percent, const FrameScale& scale) {
  if (percent == scale.minimumPercent()) return true;
  for (int rung : frameScaleRungs)
    if (rung == percent) return true;
  return false;
}

TEST(FrameScale, RecordedLoadsSettleWhereTheyFitAndStayThere) {
  struct Case {
    const char* what;
    uint32_t height;
    Load load;
    int settledAtMost, settledAtLeast;   // where the run ends
    int maxChanges;                      // changes of fraction in the whole run
  };
  // A 60 Hz display: a budget of 14.2 ms.
  const Case cases[] = {
      {"fits at the whole size", 600, {9.0, 2.0}, 100, 100, 0},
      {"a little over: one rung down", 600, {16.0, 2.0}, 89, 80, 2},
      {"twice the budget", 1080, {30.0, 2.0}, 71, 56, 3},
      {"far too slow: the 360-line bound", 1080, {400.0, 2.0}, 34, 34, 2},
      {"far too slow, a tall screen: a quarter", 2160, {900.0, 2.0}, 25, 25, 2},
      {"the fixed part alone is over: the bound", 600, {40.0, 20.0}, 60, 60, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameScale scale;
    scale.reset(c.height, 1000.0 / 60.0, 0);
    const Played run = play(scale, 2000, [&](int) { return c.load; });
    EXPECT_LE(scale.percent(), c.settledAtMost);
    EXPECT_GE(scale.percent(), c.settledAtLeast);
    EXPECT_LE(run.changes, c.maxChanges);
    EXPECT_EQ(changesAfter(run, 1000), 0) << "settled, it stays";
    for (int p : run.percents) {
      EXPECT_GE(p, scale.minimumPercent());
      EXPECT_LE(p, 100);
      EXPECT_TRUE(onTheLadderOrTheBound(p, scale)) << p;
    }
  }
}

// A spike (a change of shot, the glow coming into view) lowers the fraction in the very next
// frame; when the load is light again the fraction climbs back one rung at a time, each rung
// after a long run of light frames.
TEST(FrameScale, DropsAtOnceOnASpikeAndRisesSlowly) {
  FrameScale scale;
  scale.reset(1080, 1000.0 / 60.0, 0);
  const Load light{8.0, 2.0}, heavy{40.0, 2.0};
  play(scale, 100, [&](int) { return light; });
  ASSERT_EQ(scale.percent(), 100);
  EXPECT_TRUE(scale.frameDrawn(heavy.at(100)));
  const int dropped = scale.percent();
  EXPECT_LE(dropped, 63);
  const Played back = play(scale, 1200, [&](int) { return light; });
  EXPECT_EQ(scale.percent(), 100);
  // One rung at a time, each after at least a second of light frames at 60 Hz.
  int lastChange = 0, rungs = 0;
  for (size_t i = 1; i < back.percents.size(); ++i) {
    if (back.percents[i] == back.percents[i - 1]) continue;
    EXPECT_GT(back.percents[i], back.percents[i - 1]);
    EXPECT_GE(int(i) - lastChange, 60) << "frame " << i;
    lastChange = int(i);
    ++rungs;
  }
  EXPECT_GE(rungs, 3);
}

// Frame times that wander inside the dead band (under the budget, but not far enough under it
// for the next rung) change nothing; neither does noise that never crosses the budget.
TEST(FrameScale, HoldsStillInsideItsDeadBand) {
  FrameScale scale;
  scale.reset(600, 1000.0 / 60.0, 0);
  play(scale, 10, [](int) { return Load{20.0, 2.0}; });   // down to where 20 ms fits
  const int settled = scale.percent();
  ASSERT_LT(settled, 100);
  const double budget = scale.budgetMs();
  const Played run = play(scale, 3000, [&](int frame) {
    // Between 70 % and 99 % of the budget at the settled fraction.
    const double share = 0.70 + 0.29 * double((frame * 7919) % 1000) / 1000.0;
    return Load{budget * share / (settled / 100.0) / (settled / 100.0), 0.0};
  });
  EXPECT_EQ(run.changes, 0);
  EXPECT_EQ(scale.percent(), settled);
}

// A fixed fraction (--scale N, or the repeatable runs) never moves, whatever the frames take,
// and is kept within the bounds.
TEST(FrameScale, AFixedFractionNeverMoves) {
  struct Case {
    uint32_t height;
    int fixedPercent, held;
  };
  for (const Case c : {Case{600, 100, 100}, Case{600, 75, 75}, Case{1080, 50, 50}, Case{600, 50, 60}}) {
    SCOPED_TRACE(c.fixedPercent);
    FrameScale scale;
    scale.reset(c.height, 1000.0 / 60.0, c.fixedPercent);
    EXPECT_TRUE(scale.fixed());
    const Played run = play(scale, 300, [](int frame) { return Load{frame % 2 ? 100.0 : 1.0, 0.0}; });
    EXPECT_EQ(run.changes, 0);
    EXPECT_EQ(scale.percent(), c.held);
  }
}

// An unknown display rate counts as 60 Hz; a faster display has a smaller budget; times that
// are no times at all change nothing.
TEST(FrameScale, TheBudgetFollowsTheDisplayAndOddTimesAreIgnored) {
  FrameScale scale;
  scale.reset(600, 0.0, 0);
  EXPECT_NEAR(scale.budgetMs(), 1000.0 / 60.0 * FrameScaleTuning{}.headroom, 1e-9);
  scale.reset(600, 1000.0 / 144.0, 0);
  EXPECT_NEAR(scale.budgetMs(), 1000.0 / 144.0 * FrameScaleTuning{}.headroom, 1e-9);
  for (double odd : {-1.0, std::nan(""), HUGE_VAL}) EXPECT_FALSE(scale.frameDrawn(odd));
  EXPECT_EQ(scale.percent(), 100);
}

}  // namespace
