// frame_pacer.h — frames at the display's rate where presents do not wait for it.
//
// A device that asks for vertical sync expects Present to wait for the display. Where it cannot
// (a virtual display, a software rasteriser, a driver that ignores the swap interval) the frame
// loop would draw as fast as the processor allows, for pictures nobody sees. The pacer measures,
// over windows of presents, how long a frame took from the end of one present to the end of the
// next (its own sleep left out). When most frames took well under a refresh period the presents
// are not waiting, and until a later window shows otherwise each frame is held back by sleeping
// until one period after the previous frame began. Where presents do wait it never sleeps.
//
// A pacer made to cap the frame rate (a period longer than the display's) paces every frame from
// the first, whether presents wait or not.
#pragma once

namespace d3d8gl {

class FramePacer {
 public:
  static constexpr int kWindow = 30;              // presents per measurement
  static constexpr double kQuickShare = 0.75;     // a frame under 3/4 of a period did not wait

  explicit FramePacer(double periodMs = 1000.0 / 60.0, bool capped = false)
      : period_(periodMs), capped_(capped), pacing_(capped) {}

  // A present returned at `nowMs` (any steady clock); the milliseconds to sleep before the next
  // frame begins (0 when presents wait for the display or the frame came late).
  double presented(double nowMs);

  bool pacing() const { return pacing_; }
  bool capped() const { return capped_; }
  double periodMs() const { return period_; }

 private:
  double period_;
  bool capped_;
  bool started_ = false;
  double frameStart_ = 0;   // when the current frame began: the last present's return plus sleep
  double target_ = 0;       // when the current frame was due to begin while pacing
  int samples_ = 0;
  int quick_ = 0;
  bool pacing_;
};

}  // namespace d3d8gl
