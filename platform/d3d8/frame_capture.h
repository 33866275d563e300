// frame_capture.h — the PNG files of --capture: which presented frames are written and how.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace d3d8gl {

// What the run options ask for; the Direct3D object takes it at creation and hands it to each
// device it makes.
struct CaptureSettings {
  std::string dir;   // empty: nothing is captured
  long every = 1;    // write the first presented frame and then every Nth
};

// Files are DIR/frame-NNNNNN.png, numbered by presented frame across the whole process, rows top
// first. Each is written under a fresh hidden name (created exclusively, never through a link)
// and renamed into place, so a link planted under the final name is replaced, never followed.
// The first failure is reported and ends capturing for the device.
class FrameCapture {
 public:
  explicit FrameCapture(CaptureSettings settings) : settings_(std::move(settings)) {}

  // Counts one presented frame; true when that frame is to be written (then call write).
  bool takeFrame();
  // Writes the counted frame: RGBA rows, top first.
  void write(const std::vector<uint8_t>& rgba, int width, int height);

 private:
  CaptureSettings settings_;
  long frame_ = 0;        // number of the frame last counted
  bool failed_ = false;
};

}  // namespace d3d8gl
