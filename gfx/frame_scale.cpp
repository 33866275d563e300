// frame_scale.cpp — the ladder of fractions and the decisions on each frame's draw time.
#include "gfx/frame_scale.h"

#include <algorithm>
#include <cmath>

void FrameScale::reset(uint32_t backBufferHeight, double intervalMs, int fixedPercent, FrameScaleTuning tuning) {
  tuning_ = tuning;
  setInterval(intervalMs);
  // A quarter of the size, or 360 lines, whichever is more (all of a small back buffer).
  const int linesPercent =
      backBufferHeight > 0 ? int(std::ceil(100.0 * minimumSceneLines / double(backBufferHeight))) : 100;
  minimumPercent_ = std::clamp(std::max(frameScaleRungs[frameScaleRungCount - 1], linesPercent), 1, 100);
  fixed_ = fixedPercent > 0;
  percent_ = fixed_ ? std::clamp(fixedPercent, minimumPercent_, 100) : 100;
  framesAllowingRise_ = 0;
}

void FrameScale::setInterval(double intervalMs) {
  const double interval = intervalMs > 0.0 && std::isfinite(intervalMs) ? intervalMs : 1000.0 / 60.0;
  budgetMs_ = interval * tuning_.headroom;
}

// The largest rung not above `percent`, kept within the bounds (the bound itself when it falls
// between two rungs).
int FrameScale::rungAtOrBelow(double percent) const {
  for (int rung : frameScaleRungs)
    if (rung <= percent) return std::max(rung, minimumPercent_);
  return minimumPercent_;
}

bool FrameScale::frameDrawn(double drawMs) {
  if (fixed_ || !(drawMs >= 0.0) || !std::isfinite(drawMs)) return false;
  const int before = percent_;
  // The time of a frame grows with its pixels, so with the square of the fraction. A frame over
  // the budget drops at once to the rung where its time would fit.
  if (drawMs > budgetMs_) {
    framesAllowingRise_ = 0;
    const double fitting = percent_ * std::sqrt(budgetMs_ / drawMs);
    percent_ = std::min(percent_, rungAtOrBelow(fitting));
    return percent_ != before;
  }
  // Under the budget: rise one rung once enough frames in a row say that it would still fit
  // with room to spare. The prediction scales the whole time by the pixels, which overstates the
  // cost of the part that does not grow with them, so a rise never leads back over the budget.
  int next = percent_;
  for (int i = frameScaleRungCount - 1; i >= 0; --i)
    if (frameScaleRungs[i] > percent_) {
      next = frameScaleRungs[i];
      break;
    }
  if (next == percent_) return false;   // the whole size already
  const double ratio = double(next) / double(percent_);
  const bool allows = drawMs * ratio * ratio < budgetMs_ * tuning_.raiseMargin;
  framesAllowingRise_ = allows ? framesAllowingRise_ + 1 : 0;
  if (framesAllowingRise_ < tuning_.raiseFrames) return false;
  framesAllowingRise_ = 0;
  percent_ = next;
  return true;
}
