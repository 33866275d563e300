// frame_pacer.cpp — measuring whether presents wait, and the sleep that paces them when not.
#include "platform/d3d8/frame_pacer.h"

namespace d3d8gl {

double FramePacer::presented(double now) {
  if (!started_) {
    started_ = true;
    frameStart_ = target_ = now;
    return 0;
  }
  const double frame = now - frameStart_;
  if (frame < kQuickShare * period_) ++quick_;
  if (++samples_ == kWindow) {
    const bool wasPacing = pacing_;
    pacing_ = capped_ || quick_ * 2 > samples_;
    if (pacing_ && !wasPacing) target_ = frameStart_;
    samples_ = quick_ = 0;
  }
  double sleep = 0;
  if (pacing_) {
    // Due one period after the previous frame was due; a frame that came late starts the count
    // again from now rather than hurrying the next ones.
    const double due = target_ + period_;
    if (due > now) {
      sleep = due - now;
      target_ = due;
    } else {
      target_ = now;
    }
  }
  frameStart_ = now + sleep;
  return sleep;
}

}  // namespace d3d8gl
