// frame_capture.cpp — writes presented frames as PNG files for --capture and --capture-every.
#include "platform/d3d8/frame_capture.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace d3d8gl {
namespace {

// Presented frames counted across every device of the process.
std::atomic<long> presentedFrames{0};

// libpng errors jump back to the setjmp, where both structures are destroyed and false returned;
// rows are assumed to be width*4 bytes of RGBA, top first.
bool writePng(FILE* file, const std::vector<uint8_t>& rgba, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 1);   // captures are many; favour speed
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);   // rows carry RGBA; the file keeps RGB
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * size_t(width) * 4));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// Frame numbers start at 1 and are shared by every device of the process; with every = 3, frames
// 1, 4 and 7 are written. every must be positive. Nothing is counted once capturing is off or has
// failed.
bool FrameCapture::takeFrame() {
  if (settings_.dir.empty() || failed_) return false;
  frame_ = ++presentedFrames;
  return (frame_ - 1) % settings_.every == 0;
}

// The temporary name, e.g. .frame-000004.png.<pid>.tmp, sits in the same directory so the rename
// replaces the final file in one step; on any failure the temporary is removed, the error is
// printed once and failed_ stops every later takeFrame.
void FrameCapture::write(const std::vector<uint8_t>& rgba, int width, int height) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::create_directories(settings_.dir, ignored);   // the entry made it; it may have gone since
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06ld.png", frame_);
  const std::string path = (fs::path(settings_.dir) / name).string();
  std::string hidden = ".";
  hidden += name;
  hidden += '.';
  hidden += std::to_string(getpid());
  hidden += ".tmp";
  const std::string temp = (fs::path(settings_.dir) / hidden).string();
  const char* problem = nullptr;
  int error = 0;
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    problem = "cannot create";
    error = errno;
  } else if (FILE* file = fdopen(fd, "wb"); !file) {
    error = errno;
    close(fd);
    unlink(temp.c_str());
    problem = "cannot create";
  } else {
    const bool written = writePng(file, rgba, width, height);
    // errno is kept from right after writing because fclose may change it; it is re-read only when
    // the write succeeded and fclose itself failed.
    error = errno;
    if (std::fclose(file) != 0 || !written) {
      if (written) error = errno;
      unlink(temp.c_str());
      problem = "cannot write";
    } else if (std::rename(temp.c_str(), path.c_str()) != 0) {
      error = errno;
      unlink(temp.c_str());
      problem = "cannot rename into place";
    }
  }
  if (!problem) return;
  failed_ = true;
  std::fprintf(stderr, "tarnwick3d: %s the capture %s: %s; no more frames are captured\n", problem,
               path.c_str(), std::strerror(error));
}

}  // namespace d3d8gl
