// startup_checks.cpp — checks of --capture and --media before the program starts.
#include "platform/entry/startup_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/win32/resource_table.h"

namespace {

// The scene archive: resource "MediaData" 453.
constexpr const char* kMediaType = "MediaData";
// With kMediaType this names the resource that --media replaces.
constexpr unsigned kSceneArchiveId = 453;

}  // namespace

std::string checkCaptureFolder(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code error;
  // create_directories also makes missing parent folders; a folder that is already there is no
  // error.
  fs::create_directories(dir, error);
  if (error) return "cannot make the capture folder " + dir + ": " + error.message();
  if (!fs::is_directory(dir, error)) return "the capture folder " + dir + " is not a folder";
  const std::string probe = (fs::path(dir) / (".tarnwick3d-probe-" + std::to_string(getpid()))).string();
  // The name carries the process id; O_EXCL refuses a file already there and O_NOFOLLOW a symlink
  // at that name, so no existing file is opened. The probe is removed at once.
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot write into the capture folder " + dir + ": " + std::strerror(errno);
  close(fd);
  unlink(probe.c_str());
  return {};
}

// The capture folder is checked first; its error ends the checks, and the media file is then not
// read.
std::string applyFileOptions(const RuntimeOptions& options) {
  if (!options.captureDir.empty()) {
    if (std::string error = checkCaptureFolder(options.captureDir); !error.empty()) return error;
  }
  if (!options.mediaFile.empty()) {
    if (std::string error = replaceResourceWithFile(kMediaType, kSceneArchiveId, options.mediaFile);
        !error.empty())
      return "cannot read the media file " + error;
  }
  return {};
}
