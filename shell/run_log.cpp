// run_log.cpp — plain text, one line per step, flushed after every line so a crash keeps it.
#include "shell/run_log.h"

#include <cstdint>
#include <random>
#include <string>

#include "platform/win32/windows.h"

namespace {

// Makes the log under a new hidden name beside `fileName` (created exclusively, so nothing
// planted there is opened) and renames it into place: a link or another file planted under the
// log's name is replaced, never written through. Null when it cannot.
std::FILE* createReplacing(const char* fileName) {
  const std::string name = fileName;
  const size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::random_device random;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const uint64_t tag = (uint64_t(random()) << 32) ^ random();
    const std::string temp = folder + "." + base + "." + std::to_string(tag);
    std::FILE* stream = std::fopen(temp.c_str(), "wx");
    if (!stream) continue;
    if (std::rename(temp.c_str(), fileName) == 0) return stream;
    std::fclose(stream);
    std::remove(temp.c_str());
    return nullptr;
  }
  return nullptr;
}

}  // namespace

RunLog::~RunLog() {
  // A run that never closed its log (a preview, a window closed by its host) still leaves
  // every line on disk: each was flushed. The stream itself is released here.
  if (stream_) std::fclose(stream_);
}

void RunLog::open(const char* fileName) {
  if (!enabled) return;
  open_ = false;
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  stream_ = createReplacing(fileName);
  if (!stream_) {
    MessageBoxA(nullptr, "Cant create log  file", "Warning", MB_OK);
    return;
  }
  std::fputs("Log started\n\n", stream_);
  std::fflush(stream_);
  open_ = true;
}

void RunLog::line(const char* text) {
  if (!enabled || !open_) return;
  std::fputs(text, stream_);
  std::fputc('\n', stream_);
  std::fflush(stream_);
}

void RunLog::close() {
  if (!enabled || !open_) return;
  std::fputs("\nLog finished\n", stream_);
  std::fflush(stream_);
  std::fclose(stream_);
  stream_ = nullptr;
  open_ = false;
}
