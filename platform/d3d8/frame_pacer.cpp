// frame_pacer.cpp — measuring whether presents wait, and the sleep that paces them when not.
#include "platform/d3d8/frame_pacer.h"

#include <algorithm>

namespace d3d8gl {

double FramePacer::presented(double now, double cpuMs) {
  if (!started_) {
    started_ = true;
    frameStart_ = target_ = now;
    windowCpu_ = cpuMs;
    return 0;
  }
  const double frame = now - frameStart_;
  if (frame < kQuickShare * period_) ++quick_;
  if (++samples_ == kWindow) {
    const bool wasPacing = pacing_;
    pacing_ = capped_ || quick_ * 2 > samples_;
    if (pacing_ && !wasPacing) target_ = frameStart_;
    if (cpuShare_ > 0) {
      // Frames that cost c ms of processor time each, one every c / share ms, use that share.
      const double perFrame = (cpuMs - windowCpu_) / samples_;
      pace_ = std::max(period_, perFrame / cpuShare_);
      windowCpu_ = cpuMs;
    }
    samples_ = quick_ = 0;
  }
  double sleep = 0;
  if (pacing_) {
    // Due one period after the previous frame was due; a frame that came late starts the count
    // again from now rather than hurrying the next ones.
    const double due = target_ + pace_;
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
