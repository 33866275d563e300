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
// the first, whether presents wait or not. A capped pacer may also hold the process to a share of
// one processor core: after each window it measures the processor time a frame took (all threads,
// the GL driver's too) and spaces the frames so that time is at most that share of each one's
// period, never closer than the capped period.
#pragma once

namespace d3d8gl {

class FramePacer {
 public:
  static constexpr int kWindow = 30;              // presents per measurement
  static constexpr double kQuickShare = 0.75;     // a frame under 3/4 of a period did not wait

  // `cpuShare`: the share of one core the process may use (0: no limit); only with `capped`.
  explicit FramePacer(double periodMs = 1000.0 / 60.0, bool capped = false, double cpuShare = 0)
      : period_(periodMs), pace_(periodMs), capped_(capped), cpuShare_(capped ? cpuShare : 0), pacing_(capped) {}

  // A present returned at `nowMs` (any steady clock) with the process having used `cpuMs` of
  // processor time so far (read only with a share); the milliseconds to sleep before the next
  // frame begins (0 when presents wait for the display or the frame came late).
  double presented(double nowMs, double cpuMs = 0);

  bool pacing() const { return pacing_; }
  bool capped() const { return capped_; }
  double periodMs() const { return period_; }
  double cpuShare() const { return cpuShare_; }
  double pacedPeriodMs() const { return pace_; }   // the period frames are held to now

 private:
  double period_;
  double pace_;
  bool capped_;
  double cpuShare_;
  double windowCpu_ = 0;    // processor time when the current window began
  bool started_ = false;
  double frameStart_ = 0;   // when the current frame began: the last present's return plus sleep
  double target_ = 0;       // when the current frame was due to begin while pacing
  int samples_ = 0;
  int quick_ = 0;
  bool pacing_;
};

}  // namespace d3d8gl
