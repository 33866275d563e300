// dialog_preview.cpp — the copies of the saver behind a dialog's live preview: their windows,
// their start with pipes on stdin and stdout, the lines they are sent, "drawn", their end.
#include "platform/win32/dialog_preview.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace tw32 {
namespace {

using Clock = std::chrono::steady_clock;

// How long a copy told to end may take before it is killed.
constexpr auto kEndGrace = std::chrono::seconds(5);
// A line from a copy longer than this is no line of ours: it is dropped.
constexpr size_t kMaxHeard = 256;

// What a running copy takes on its stdin, and what it takes only at its start.
SettingOverrides liveSettingsOf(const SettingOverrides& s) {
  SettingOverrides live;
  live.gamma = s.gamma;
  live.showTime = s.showTime;
  live.clock24Hour = s.clock24Hour;
  live.showFrameCounter = s.showFrameCounter;
  return live;
}
SettingOverrides startSettingsOf(const SettingOverrides& s) {
  SettingOverrides start;
  start.moreGrass = s.moreGrass;
  return start;
}

std::string joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

std::string ownProgram() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<size_t>(length));
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

struct DialogPreview::Copy {
  DialogPreview* owner = nullptr;
  pid_t pid = -1;
  int input = -1;    // the copy's stdin, ours to write (non-blocking)
  int output = -1;   // the copy's stdout, ours to read (non-blocking)
  unsigned long window = 0;
  guint watch = 0;
  std::vector<std::string> startWords;
  std::string liveLine;   // the live settings it has or is about to have
  std::string unsent;     // whole lines waiting for room in the pipe
  std::string received;   // output not yet ended by a newline
  bool killed = false;
  Clock::time_point endBy{};
};

// GLib's callbacks, with the preview's private parts at hand.
struct PreviewCallbacks {
  static gboolean output(gint fd, GIOCondition, gpointer data) {
    auto* copy = static_cast<DialogPreview::Copy*>(data);
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
    if (got <= 0) {
      // The copy ended (or closed its stdout): this source goes with it.
      copy->watch = 0;
      copy->owner->gone(*copy);
      return G_SOURCE_REMOVE;
    }
    copy->received.append(buffer, static_cast<size_t>(got));
    copy->owner->heard(*copy);
    return G_SOURCE_CONTINUE;
  }

  static gboolean tick(gpointer data) {
    auto* preview = static_cast<DialogPreview*>(data);
    for (DialogPreview::Copy* copy : {preview->shown_.get(), preview->coming_.get()})
      if (copy) DialogPreview::flush(*copy);
    preview->reap(false);
    return G_SOURCE_CONTINUE;
  }
};

DialogPreview::DialogPreview(_XDisplay* display, const PreviewArea& area)
    : display_(display), area_(area), program_(ownProgram()) {
  tick_ = g_timeout_add(50, PreviewCallbacks::tick, this);
}

DialogPreview::~DialogPreview() {
  if (tick_) g_source_remove(tick_);
  if (coming_) end(std::move(coming_));
  if (shown_) end(std::move(shown_));
  reap(true);
}

void DialogPreview::show(const SettingOverrides& settings) {
  if (failed_) return;
  const std::vector<std::string> startWords = settingOptionWords(startSettingsOf(settings));
  const std::vector<std::string> liveWords = settingOptionWords(liveSettingsOf(settings));
  const std::string liveLine = joined(liveWords);
  const Copy* newest = coming_ ? coming_.get() : shown_.get();
  if (!newest || newest->startWords != startWords) {
    if (coming_) end(std::move(coming_));   // never shown: the newer start replaces it
    std::vector<std::string> words = startWords;
    words.insert(words.end(), liveWords.begin(), liveWords.end());
    coming_ = start(words, liveLine);
    if (!coming_) {
      failed_ = true;
      return;
    }
    coming_->startWords = startWords;
  }
  // Both copies follow: the one shown until the other has drawn, the other from its first frame.
  for (Copy* copy : {shown_.get(), coming_.get()})
    if (copy && copy->liveLine != liveLine) send(*copy, liveLine);
}

std::unique_ptr<DialogPreview::Copy> DialogPreview::start(const std::vector<std::string>& words,
                                                          const std::string& liveLine) {
  if (program_.empty() || area_.width <= 0 || area_.height <= 0) return nullptr;
  auto copy = std::make_unique<Copy>();
  copy->owner = this;
  copy->liveLine = liveLine;

  // Unmapped until the copy has drawn; no background, so mapping it fills nothing in.
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  copy->window = XCreateWindow(display_, area_.parent, area_.x, area_.y, static_cast<unsigned>(area_.width),
                               static_cast<unsigned>(area_.height), 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWBackPixmap, &attributes);
  XSync(display_, False);   // the window exists before the copy looks for it
  if (!copy->window) return nullptr;

  // Our ends are close-on-exec, so no other child (the next copy, a web browser) holds them open
  // and the copy sees its stdin end when we close it or die.
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    end(std::move(copy));
    return nullptr;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    end(std::move(copy));
    return nullptr;
  }
  copy->input = in[1];
  copy->output = out[0];
  fcntl(copy->input, F_SETFL, O_NONBLOCK);
  fcntl(copy->output, F_SETFL, O_NONBLOCK);

  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", copy->window);
  // Silent, at the window's own size without multisampling (never in a display mode of its own,
  // whatever is stored), at a pace a small picture needs and never costing more than a modest
  // share of the processor (where OpenGL runs on it, as without a GPU).
  std::vector<std::string> args = {program_, "--window-id", id, "--no-music", "--no-effects",
                                   "--desktop-settings", "--antialiasing", "0",
                                   "--max-fps", std::to_string(kFramesPerSecond),
                                   "--max-cpu", std::to_string(kCpuPercent), "--live-settings"};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The window is an X11 one: the copy must draw through SDL's X11 driver whatever was chosen
  // for this process.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0) env.emplace_back(*e);
  env.emplace_back("SDL_VIDEODRIVER=x11");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawnattr_t attributesOfSpawn;
  posix_spawnattr_init(&attributesOfSpawn);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributesOfSpawn, &none);
  posix_spawnattr_setsigdefault(&attributesOfSpawn, &defaults);
  posix_spawnattr_setflags(&attributesOfSpawn, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int spawned = posix_spawn(&copy->pid, program_.c_str(), &actions, &attributesOfSpawn, argv.data(),
                                  envp.data());
  posix_spawnattr_destroy(&attributesOfSpawn);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (spawned != 0) {
    copy->pid = -1;
    end(std::move(copy));
    return nullptr;
  }
  copy->watch = g_unix_fd_add(copy->output, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                              PreviewCallbacks::output, copy.get());
  return copy;
}

void DialogPreview::send(Copy& copy, const std::string& line) {
  // Every line carries all the live settings, so a line not yet written is simply replaced. Lines
  // are far shorter than PIPE_BUF: each write is whole or nothing.
  copy.liveLine = line;
  copy.unsent = line + "\n";
  flush(copy);
}

void DialogPreview::flush(Copy& copy) {
  if (copy.unsent.empty() || copy.input < 0) return;
  const ssize_t written = write(copy.input, copy.unsent.data(), copy.unsent.size());
  if (written < 0 && (errno == EAGAIN || errno == EINTR)) return;   // the next tick tries again
  // Written, or the copy is gone (its ended output says so).
  copy.unsent.erase(0, written > 0 ? static_cast<size_t>(written) : copy.unsent.size());
}

void DialogPreview::end(std::unique_ptr<Copy> copy) {
  if (copy->watch) g_source_remove(copy->watch);
  copy->watch = 0;
  closeFd(copy->input);   // its stdin ends: reason enough for a copy to end
  closeFd(copy->output);
  if (copy->pid > 0) kill(copy->pid, SIGTERM);
  if (copy->window) {
    XDestroyWindow(display_, copy->window);
    XFlush(display_);
    copy->window = 0;
  }
  copy->endBy = Clock::now() + kEndGrace;
  if (copy->pid > 0) ending_.push_back(std::move(copy));
}

void DialogPreview::heard(Copy& copy) {
  size_t newline;
  while ((newline = copy.received.find('\n')) != std::string::npos) {
    const std::string line = copy.received.substr(0, newline);
    copy.received.erase(0, newline + 1);
    if (line == "drawn") drawn(copy);
  }
  if (copy.received.size() > kMaxHeard) copy.received.clear();
}

void DialogPreview::drawn(Copy& copy) {
  if (&copy != coming_.get()) return;
  XMapRaised(display_, copy.window);
  XFlush(display_);
  // The old copy's window lies under the new one: it can go without anything showing.
  if (shown_) end(std::move(shown_));
  shown_ = std::move(coming_);
}

void DialogPreview::gone(Copy& copy) {
  // A copy that ends by itself could not start (no OpenGL, no fitting visual) or failed while
  // running: the area goes back to what it showed, and nothing is tried again.
  if (&copy == coming_.get()) {
    failed_ = true;
    end(std::move(coming_));
  } else if (&copy == shown_.get()) {
    failed_ = true;
    end(std::move(shown_));
  }
}

void DialogPreview::reap(bool wait) {
  while (!ending_.empty()) {
    for (auto it = ending_.begin(); it != ending_.end();) {
      Copy& copy = **it;
      const pid_t done = waitpid(copy.pid, nullptr, WNOHANG);
      if (done == copy.pid || (done < 0 && errno == ECHILD)) {
        it = ending_.erase(it);
        continue;
      }
      if (!copy.killed && Clock::now() >= copy.endBy) {
        kill(copy.pid, SIGKILL);
        copy.killed = true;
      }
      ++it;
    }
    if (!wait || ending_.empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace tw32
