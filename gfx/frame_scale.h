// frame_scale.h — the fraction of the back buffer's width and height the scene is drawn at,
// chosen from the time each frame takes to draw.
//
// The frame has a budget: the display's interval less some headroom. A frame over the budget
// lowers the fraction at once, to the rung its time says would fit; a run of frames well under
// the budget raises it one rung, and only after enough of them (a rise is amortised over many
// frames, so a steady shot settles and stays). The fraction moves on a ladder of fixed rungs, so
// a small change of load changes nothing, and it never leaves its bounds: at most the whole size,
// at least a quarter of it and at least 360 lines of the back buffer's height. A fixed fraction
// (--scale N, or the repeatable runs of --fixed-step) turns the choosing off.
//
// Pure arithmetic on the times it is given; the frame loop measures them.
#pragma once

#include <cstdint>

// The ladder's rungs in percent of the width and height, largest first: each about 11 % narrower,
// a fifth fewer pixels, than the one above.
inline constexpr int frameScaleRungs[] = {100, 89, 80, 71, 63, 56, 50, 45, 40, 36, 32, 28, 25};
inline constexpr int frameScaleRungCount = int(sizeof frameScaleRungs / sizeof frameScaleRungs[0]);
inline constexpr int minimumSceneLines = 360;   // the scene is never drawn with fewer lines

struct FrameScaleTuning {
  double headroom = 0.85;       // the budget is this share of the display's interval
  double raiseMargin = 0.80;    // a rise needs the next rung's predicted time under margin × budget
  int raiseFrames = 90;         // frames in a row that must all allow the rise
};

class FrameScale {
 public:
  // Starts at the whole size for a back buffer `backBufferHeight` lines high, shown every
  // `intervalMs` (a display of 60 Hz when 0 or less). `fixedPercent` 50 … 100 holds that fraction
  // (within the bounds) for good; 0 chooses it from the frame times.
  void reset(uint32_t backBufferHeight, double intervalMs, int fixedPercent, FrameScaleTuning tuning = {});

  // The display's interval changed (it is measured once presents run); 60 Hz for 0 or less.
  void setInterval(double intervalMs);

  // The time the last frame took to draw at the present fraction (display waits left out).
  // Returns true when the fraction changed for the next frame.
  bool frameDrawn(double drawMs);

  // The fraction of the width and height, and the same in whole percent.
  float fraction() const { return float(percent_) / 100.0f; }
  int percent() const { return percent_; }
  // The smallest percent the bounds allow for this back buffer.
  int minimumPercent() const { return minimumPercent_; }
  double budgetMs() const { return budgetMs_; }
  bool fixed() const { return fixed_; }

 private:
  int rungAtOrBelow(double percent) const;

  int percent_ = 100;
  int minimumPercent_ = 25;
  double budgetMs_ = 1000.0 / 60.0 * 0.85;
  FrameScaleTuning tuning_;
  bool fixed_ = false;
  int framesAllowingRise_ = 0;
};
