// shell_robust_run_test.cpp — the real executable where the world misbehaves: a settings file
// that is a FIFO, termination signals, several starts at once, capture folders that cannot be
// written and links planted in them, a missing media file, and on a real X server (a private
// Xvfb) a window destroyed by another client and a server without OpenGL.
#include <gtest/gtest.h>   // before Xlib, whose None and Bool macros clash with it
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "saver_process.h"

namespace {

using namespace saver_process;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Whether process `pid` ignores `signal`, from the SigIgn mask in /proc/PID/status.
bool ignoresSignal(pid_t pid, int signal) {
  const std::string status = readFile(fs::path("/proc") / std::to_string(pid) / "status");
  const size_t at = status.find("SigIgn:");
  if (at == std::string::npos) return false;
  const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
  return (mask >> (signal - 1)) & 1u;
}

// A settings file that is a FIFO is passed over (never waited for) and left as it is; SIGTERM
// and SIGHUP each end the run in order. SIGPIPE is ignored, so a write to an X server that went
// away fails (and ends the run in order) instead of ending the process.
TEST_F(SaverRun, FifoSettingsFileAndTerminationSignals) {
  const fs::path settings = dir_ / "config" / "tarnwick3d" / "registry.reg";
  fs::create_directories(settings.parent_path());
  ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path cwd = dir_ / ("signal" + std::to_string(signal));
    const pid_t pid = start({"/s", "--log"}, cwd);
    const bool loaded = waitForText(cwd / "Saver_Log.txt", "All Data Was Loaded.");
    EXPECT_TRUE(ignoresSignal(pid, SIGPIPE));
    kill(pid, signal);
    const int code = waitFor(pid, seconds(5));
    if (code == -1) stop(pid);
    EXPECT_TRUE(loaded) << readFile(cwd / "err.txt");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(logFinished(readFile(cwd / "Saver_Log.txt"))) << readFile(cwd / "Saver_Log.txt");
  }
  struct stat st{};
  ASSERT_EQ(lstat(settings.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A signal while the run is still starting also ends it in order.
TEST_F(SaverRun, SigtermDuringStartUpEndsTheRun) {
  const fs::path cwd = dir_ / "early";
  const pid_t pid = start({"/s", "--log"}, cwd);
  ASSERT_TRUE(waitForText(cwd / "Saver_Log.txt", "Log started", seconds(30)));
  kill(pid, SIGTERM);
  const int code = waitFor(pid, seconds(15));
  if (code == -1) stop(pid);
  EXPECT_EQ(code, 0) << readFile(cwd / "err.txt");
}

// Several starts at the same moment: exactly one runs, the others end without a window.
TEST_F(SaverRun, StartsAtTheSameMomentRunExactlyOne) {
  constexpr int kStarts = 4;
  std::vector<pid_t> pids;
  for (int i = 0; i < kStarts; ++i) pids.push_back(start({"/s", "--log"}, dir_ / ("s" + std::to_string(i))));
  // The ones that lose end by themselves.
  std::vector<int> codes(kStarts, -1);
  const auto end = Clock::now() + seconds(60);
  auto ended = [&] { return std::count_if(codes.begin(), codes.end(), [](int c) { return c != -1; }); };
  while (Clock::now() < end && ended() < kStarts - 1) {
    for (int i = 0; i < kStarts; ++i)
      if (codes[i] == -1) codes[i] = waitFor(pids[i], milliseconds(1));
    std::this_thread::sleep_for(milliseconds(20));
  }
  // Give a second winner, if there were one, time to show itself.
  std::this_thread::sleep_for(milliseconds(500));
  int running = 0, withWindow = 0;
  for (int i = 0; i < kStarts; ++i) {
    if (codes[i] == -1) codes[i] = waitFor(pids[i], milliseconds(1));
    if (codes[i] == -1) ++running;
    const std::string log = readFile(dir_ / ("s" + std::to_string(i)) / "Saver_Log.txt");
    if (log.find("Create Saver Window complete") != std::string::npos) ++withWindow;
  }
  EXPECT_EQ(running, 1);
  EXPECT_EQ(withWindow, 1);
  for (int i = 0; i < kStarts; ++i) {
    if (codes[i] != -1) {
      EXPECT_EQ(codes[i], 0);
      continue;
    }
    kill(pids[i], SIGTERM);
    const int code = waitFor(pids[i], seconds(30));   // a bound that holds on a loaded machine
    if (code == -1) stop(pids[i]);
    EXPECT_EQ(code, 0);
  }
}

// A capture folder that cannot be written ends the start with one clear line and exit code 2.
TEST_F(SaverRun, UnwritableCaptureFolderEndsTheStart) {
  const fs::path file = dir_ / "a-file";
  std::ofstream(file) << "x";
  const fs::path readOnly = dir_ / "read-only";
  fs::create_directories(readOnly);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  std::vector<std::string> places = {file.string(), (file / "below").string(), "/proc/sys"};
  if (geteuid() != 0) places.push_back(readOnly.string());   // root writes there anyway
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    const fs::path cwd = dir_ / "bad-capture";
    EXPECT_EQ(runToEnd({"/s", "--frames", "50", "--capture", place}, cwd), 2);
    const std::string err = readFile(cwd / "err.txt");
    EXPECT_NE(err.find("capture folder"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// --capture-every N writes the first presented frame and every Nth after it; a link planted
// under a capture's name is replaced by the picture, its target left alone.
TEST_F(SaverRun, CaptureEveryNthFrameNeverThroughALink) {
  const fs::path captures = dir_ / "captures";
  fs::create_directories(captures);
  const fs::path target = dir_ / "target.txt";
  std::ofstream(target) << "keep";
  fs::create_symlink(target, captures / "frame-000001.png");
  ASSERT_EQ(runToEnd({"/s", "--frames", "12", "--capture", captures.string(), "--capture-every", "5"},
                     dir_ / "run"),
            0)
      << readFile(dir_ / "run" / "err.txt");
  EXPECT_EQ(readFile(target), "keep");
  EXPECT_FALSE(fs::is_symlink(captures / "frame-000001.png"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(captures)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // 12 frames and the loading screen's presents: frames 1, 6, 11 and maybe 16.
  ASSERT_GE(names.size(), 3u);
  for (size_t i = 0; i < names.size(); ++i) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "frame-%06zu.png", 1 + 5 * i);
    EXPECT_EQ(names[i], expected);
    EXPECT_EQ(readFile(captures / names[i]).substr(1, 3), "PNG");
  }
}

// --media: a missing or unreadable file ends the start (exit 2); a damaged archive behaves as
// damage in the carried one would: the run goes on without the scene's data.
TEST_F(SaverRun, MediaFileIsCheckedAtStart) {
  EXPECT_EQ(runToEnd({"/s", "--frames", "5", "--media", (dir_ / "missing.rar").string()}, dir_ / "m1"), 2);
  EXPECT_NE(readFile(dir_ / "m1" / "err.txt").find("missing.rar"), std::string::npos);
  EXPECT_EQ(runToEnd({"/s", "--frames", "5", "--media", dir_.string()}, dir_ / "m2"), 2);
  const fs::path damaged = dir_ / "damaged.rar";
  std::ofstream(damaged) << "Rar!\x1a\x07 not really an archive";
  EXPECT_EQ(runToEnd({"/s", "--frames", "5", "--log", "--media", damaged.string()}, dir_ / "m3"), 0)
      << readFile(dir_ / "m3" / "err.txt");
  EXPECT_TRUE(logFinished(readFile(dir_ / "m3" / "Saver_Log.txt")));
}

// ---- on a real X server ----

// Top-level windows on the server whose name is `name`.
std::vector<::Window> windowsNamed(Display* display, const char* name) {
  std::vector<::Window> found;
  ::Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count; ++i) {
    // SDL names its message boxes in UTF8_STRING, which XFetchName does not read.
    XTextProperty title{};
    if (XGetWMName(display, children[i], &title) && title.value) {
      if (title.format == 8 && std::string(reinterpret_cast<char*>(title.value), title.nitems) == name)
        found.push_back(children[i]);
      XFree(title.value);
    }
  }
  if (children) XFree(children);
  return found;
}

std::vector<::Window> waitForWindowsNamed(Display* display, const char* name, seconds limit) {
  const auto end = Clock::now() + limit;
  std::vector<::Window> found;
  while ((found = windowsNamed(display, name)).empty() && Clock::now() < end)
    std::this_thread::sleep_for(milliseconds(50));
  return found;
}

// Another client destroys the saver's window, or the X server goes away: the run ends in order
// (X errors and a lost connection no longer end the process through Xlib's exit).
TEST_F(SaverRun, LosingTheWindowOrTheServerEndsTheRunInOrder) {
  for (const bool stopServer : {false, true}) {
    SCOPED_TRACE(stopServer ? "server stopped" : "window destroyed");
    Xvfb server;
    if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    const fs::path cwd = dir_ / (stopServer ? "server" : "window");
    const pid_t pid = start({"/t", "--log"}, cwd,
                            {{"DISPLAY", server.display()}, {"SDL_VIDEODRIVER", "x11"}, {"CI", "true"}});
    ASSERT_TRUE(waitForText(cwd / "Saver_Log.txt", "All Data Was Loaded.", seconds(60)))
        << readFile(cwd / "err.txt");
    if (stopServer) {
      server.stopServer();
    } else {
      Display* display = XOpenDisplay(server.display().c_str());
      ASSERT_NE(display, nullptr);
      const std::vector<::Window> windows = waitForWindowsNamed(display, "Quenby SS", seconds(10));
      ASSERT_EQ(windows.size(), 1u);
      XDestroyWindow(display, windows[0]);
      XSync(display, False);
      XCloseDisplay(display);
    }
    const int code = waitFor(pid, seconds(10));
    if (code == -1) stop(pid);
    EXPECT_EQ(code, 0) << readFile(cwd / "err.txt");
    EXPECT_TRUE(logFinished(readFile(cwd / "Saver_Log.txt"))) << readFile(cwd / "Saver_Log.txt");
    EXPECT_NE(readFile(cwd / "err.txt").find("ending the run"), std::string::npos);
  }
}

// Without OpenGL on the server the start shows its error box; stderr names the real cause, and
// SIGTERM ends the run while the box waits, taking the box with it. The start failed: exit 1.
TEST_F(SaverRun, SigtermEndsTheRunWhileAnErrorBoxIsShown) {
  Xvfb server({"-extension", "GLX"});
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
  const fs::path cwd = dir_ / "noglx";
  const pid_t pid = start({"/s"}, cwd, {{"DISPLAY", server.display()}, {"SDL_VIDEODRIVER", "x11"}});
  Display* display = XOpenDisplay(server.display().c_str());
  ASSERT_NE(display, nullptr);
  int code = -1;
  const auto end = Clock::now() + seconds(30);
  while (windowsNamed(display, "Error!").empty() && code == -1 && Clock::now() < end)
    code = waitFor(pid, milliseconds(50));
  const std::string early = readFile(cwd / "err.txt");
  if (code != -1) {
    XCloseDisplay(display);
    // SDL's X11 box needs the server's core fonts; without them it fails and the run ends.
    EXPECT_NE(early.find("no usable OpenGL context"), std::string::npos) << early;
    GTEST_SKIP() << "the X server could not show a box (scripts/install-deps installs xfonts-base)";
  }
  ASSERT_FALSE(windowsNamed(display, "Error!").empty()) << early;
  kill(pid, SIGTERM);
  code = waitFor(pid, seconds(5));
  if (code == -1) stop(pid);
  EXPECT_EQ(code, 1);
  const std::string err = readFile(cwd / "err.txt");
  EXPECT_NE(err.find("no usable OpenGL context (need OpenGL 3.3 or later)"), std::string::npos) << err;
  EXPECT_NE(err.find("Error!: Could not initialize Direct3D."), std::string::npos) << err;
  // The box's processes went with the run.
  const auto gone = Clock::now() + seconds(3);
  while (!windowsNamed(display, "Error!").empty() && Clock::now() < gone)
    std::this_thread::sleep_for(milliseconds(50));
  EXPECT_TRUE(windowsNamed(display, "Error!").empty());
  XCloseDisplay(display);
}

}  // namespace
