// shell_host_run_test.cpp — the real executable as a host's hack (XScreenSaver's -root and
// --window-id) on a private Xvfb: it draws the loading picture and then the scene into the
// host's window, runs beside a second copy, ignores input, follows the host window's size,
// survives SIGSTOP/SIGCONT, and ends on SIGTERM or when the host destroys its window with nothing
// left behind; a copy that follows settings lines on stdin (the settings dialog's preview). Also:
// settings given for one run never reach the registry file.
#include <gtest/gtest.h>   // before Xlib, whose None and Bool macros clash with it
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "saver_process.h"

namespace {

using namespace saver_process;
using std::chrono::milliseconds;
using std::chrono::seconds;

// ---- settings for one run ----

const char* const kStoredSettings =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_CURRENT_USER\\Software\\KELVANE Studio\\Tarnwick 3D Screensaver]\n"
    "\"Music\"=dword:00000002\n\"SFX\"=dword:00000002\n\"MusicVolume\"=dword:00000050\n"
    "\"ShowTime\"=dword:00000002\n\"ShowFPS\"=dword:00000001\n\"GmCntrl\"=dword:00000064\n"
    "\"UseMoreGrass\"=dword:00000002\n\n";

const std::vector<std::string> kEveryOverride = {
    "--no-music", "--no-effects", "--volume", "30",   "--clock", "24", "--fps",
    "--less-grass", "--gamma", "150"};

// A run with every per-run option leaves a stored file exactly as it was (bytes and time) and
// makes none where there was none; a bad value ends the start with exit code 2 and one line.
TEST_F(SaverRun, PerRunSettingsNeverTouchTheRegistryFile) {
  const fs::path registry = dir_ / "config" / "tarnwick3d" / "registry.reg";
  std::vector<std::string> args = {"/s", "--frames", "5", "--log"};
  args.insert(args.end(), kEveryOverride.begin(), kEveryOverride.end());

  ASSERT_EQ(runToEnd(args, dir_ / "none"), 0) << readFile(dir_ / "none" / "err.txt");
  EXPECT_NE(readFile(dir_ / "none" / "Saver_Log.txt").find("All Data Was Loaded."), std::string::npos);
  EXPECT_FALSE(fs::exists(registry));

  fs::create_directories(registry.parent_path());
  std::ofstream(registry, std::ios::binary) << kStoredSettings;
  struct stat before{};
  ASSERT_EQ(stat(registry.c_str(), &before), 0);
  std::this_thread::sleep_for(milliseconds(20));   // a rewrite would show in the time
  ASSERT_EQ(runToEnd(args, dir_ / "stored"), 0) << readFile(dir_ / "stored" / "err.txt");
  struct stat after{};
  ASSERT_EQ(stat(registry.c_str(), &after), 0);
  EXPECT_EQ(readFile(registry), kStoredSettings);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ino, before.st_ino);   // not replaced either

  EXPECT_EQ(runToEnd({"-root", "--volume", "0"}, dir_ / "bad"), 2);
  const std::string err = readFile(dir_ / "bad" / "err.txt");
  EXPECT_EQ(err.rfind("tarnwick3d: --volume needs a whole number from 1 to 100, not '0'\n", 0), 0u) << err;
  EXPECT_EQ(readFile(registry), kStoredSettings);
}

// ---- on a real X server ----

class HostedRun : public SaverRun {
 protected:
  void SetUp() override {
    SaverRun::SetUp();
    server_ = std::make_unique<Xvfb>();
    if (server_->display().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    display_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    for (pid_t pid : running_) stop(pid);
    if (display_) XCloseDisplay(display_);
    server_.reset();
    SaverRun::TearDown();
  }

  ::Window makeHost(int x, int y, int width, int height) {
    ::Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, 0,
                                     0x203040);
    XMapWindow(display_, w);
    XSync(display_, False);
    return w;
  }

  // Starts a copy as XScreenSaver does: "-root" with the window in $XSCREENSAVER_WINDOW.
  pid_t startHack(::Window host, const std::string& name, std::vector<std::string> extra = {}) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", host);
    std::vector<std::string> args = {"-root", "--log"};
    args.insert(args.end(), extra.begin(), extra.end());
    const pid_t pid = start(args, dir_ / name,
                            {{"DISPLAY", server_->display()}, {"SDL_VIDEODRIVER", "x11"},
                             {"XSCREENSAVER_WINDOW", std::string(id)}, {"CI", "true"}});
    running_.push_back(pid);
    return pid;
  }

  // Ends a copy with SIGTERM; its exit code and how long it took.
  std::pair<int, Clock::duration> terminate(pid_t pid) {
    const auto sent = Clock::now();
    kill(pid, SIGTERM);
    const int code = waitFor(pid, seconds(20));
    const auto took = Clock::now() - sent;
    if (code == -1) stop(pid);
    std::erase(running_, pid);
    return {code, took};
  }

  // The host window's picture as 0xRRGGBB values (empty when it could not be read).
  std::vector<unsigned long> screenshot(::Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, w, &a)) return {};
    XImage* image = XGetImage(display_, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<unsigned long> pixels;
    pixels.reserve(static_cast<size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }

  // A picture, not a flat fill: many colours.
  static bool notFlat(const std::vector<unsigned long>& pixels) {
    std::set<unsigned long> colours;
    for (size_t i = 0; i < pixels.size() && colours.size() < 64; i += 7) colours.insert(pixels[i]);
    return colours.size() >= 64;
  }

  // Waits until the host window shows a picture; how long that took from `since`, or -1 ms.
  milliseconds waitForPicture(::Window host, Clock::time_point since, seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (notFlat(screenshot(host)))
        return std::chrono::duration_cast<milliseconds>(Clock::now() - since);
      std::this_thread::sleep_for(milliseconds(20));
    }
    return milliseconds(-1);
  }

  std::vector<::Window> childrenOf(::Window w) {
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<::Window> out;
    if (XQueryTree(display_, w, &root, &parent, &children, &count))
      out.assign(children, children + count);
    if (children) XFree(children);
    return out;
  }

  // The mean of the picture's channels, 0…255.
  static double brightness(const std::vector<unsigned long>& pixels) {
    double sum = 0;
    for (unsigned long p : pixels) sum += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
    return pixels.empty() ? 0 : sum / (3.0 * pixels.size());
  }

  static bool loaded(const fs::path& cwd, seconds limit = seconds(90)) {
    return waitForText(cwd / "Saver_Log.txt", "All Data Was Loaded.", limit);
  }

  std::unique_ptr<Xvfb> server_;
  Display* display_ = nullptr;
  std::vector<pid_t> running_;
};

// The loading picture appears in the host's window, then the scene; SIGTERM ends the run in
// order with nothing left in the window or in the runtime folder.
TEST_F(HostedRun, RootDrawsTheLoadingPictureThenTheSceneIntoTheHostWindow) {
  const ::Window host = makeHost(0, 0, 480, 360);
  const auto started = Clock::now();
  const pid_t pid = startHack(host, "hack");
  const milliseconds firstPicture = waitForPicture(host, started, seconds(60));
  ASSERT_GE(firstPicture.count(), 0) << readFile(dir_ / "hack" / "err.txt");
  const std::vector<unsigned long> loading = screenshot(host);
  std::printf("first picture after %lld ms\n", static_cast<long long>(firstPicture.count()));
  ASSERT_TRUE(loaded(dir_ / "hack")) << readFile(dir_ / "hack" / "err.txt");
  // The scene replaces the loading picture and moves.
  std::this_thread::sleep_for(milliseconds(1500));
  const std::vector<unsigned long> scene = screenshot(host);
  EXPECT_TRUE(notFlat(scene));
  EXPECT_NE(scene, loading);
  ASSERT_EQ(childrenOf(host).size(), 1u);   // drawn through one child window of ours

  const auto [code, took] = terminate(pid);
  EXPECT_EQ(code, 0) << readFile(dir_ / "hack" / "err.txt");
  std::printf("SIGTERM took %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<milliseconds>(took).count()));
  // Well under a second on an idle machine (scripts/measure-hack); the bound leaves room for
  // sanitizers on a loaded one.
  EXPECT_LT(took, seconds(5));
  const std::string log = readFile(dir_ / "hack" / "Saver_Log.txt");
  EXPECT_NE(log.find("\nLog finished\n"), std::string::npos) << log;
  XSync(display_, False);
  EXPECT_TRUE(childrenOf(host).empty());
  EXPECT_TRUE(fs::is_empty(dir_ / "runtime"));
}

// XScreenSaver runs one copy per monitor at the same time: neither stops the other.
TEST_F(HostedRun, TwoCopiesRunSideBySide) {
  const ::Window left = makeHost(0, 0, 400, 300), right = makeHost(420, 0, 400, 300);
  const pid_t a = startHack(left, "left");
  const pid_t b = startHack(right, "right", {"--no-music", "--clock", "24", "-fps"});
  EXPECT_TRUE(loaded(dir_ / "left")) << readFile(dir_ / "left" / "err.txt");
  EXPECT_TRUE(loaded(dir_ / "right")) << readFile(dir_ / "right" / "err.txt");
  EXPECT_GE(waitForPicture(left, Clock::now(), seconds(10)).count(), 0);
  EXPECT_GE(waitForPicture(right, Clock::now(), seconds(10)).count(), 0);
  EXPECT_EQ(waitFor(a, milliseconds(1)), -1);
  EXPECT_EQ(waitFor(b, milliseconds(1)), -1);
  // The left one ends by SIGTERM alone; the right one as XScreenSaver ends a hack: SIGTERM and
  // its window destroyed at the same moment. Each ends in order.
  const auto [codeA, tookA] = terminate(a);
  EXPECT_EQ(codeA, 0) << readFile(dir_ / "left" / "err.txt");
  EXPECT_LT(tookA, seconds(5));
  XDestroyWindow(display_, right);
  XSync(display_, False);
  const auto [codeB, tookB] = terminate(b);
  EXPECT_EQ(codeB, 0) << readFile(dir_ / "right" / "err.txt");
  EXPECT_LT(tookB, seconds(5));
  std::printf("SIGTERM took %lld ms, with the window destroyed %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<milliseconds>(tookA).count()),
              static_cast<long long>(std::chrono::duration_cast<milliseconds>(tookB).count()));
  for (const char* name : {"left", "right"}) {
    const std::string log = readFile(dir_ / name / "Saver_Log.txt");
    EXPECT_NE(log.find("\nLog finished\n"), std::string::npos) << name << "\n" << log;
  }
  XSync(display_, False);
  EXPECT_TRUE(childrenOf(left).empty());
}

// Input belongs to the host: pointer movement, keys and clicks in the window end nothing. The
// window follows the host's size; SIGSTOP/SIGCONT pause and resume the run; the host destroying
// its window ends the run cleanly.
TEST_F(HostedRun, IgnoresInputFollowsTheHostAndEndsWithItsWindow) {
  const ::Window host = makeHost(0, 0, 320, 240);
  const pid_t pid = startHack(host, "input");
  ASSERT_TRUE(loaded(dir_ / "input")) << readFile(dir_ / "input" / "err.txt");
  ASSERT_EQ(childrenOf(host).size(), 1u);
  const ::Window ours = childrenOf(host)[0];
  for (int i = 0; i < 20; ++i) {
    XWarpPointer(display_, 0, host, 0, 0, 0, 0, 10 + 13 * i, 10 + 9 * i);
    XSync(display_, False);
    std::this_thread::sleep_for(milliseconds(10));
  }
  for (int type : {KeyPress, KeyRelease, ButtonPress, ButtonRelease, MotionNotify}) {
    XEvent event{};
    event.type = type;
    event.xany.window = ours;
    event.xkey.root = DefaultRootWindow(display_);
    event.xkey.x = event.xkey.y = 50;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display_, XK_space);
    event.xbutton.button = Button1;
    XSendEvent(display_, ours, True, KeyPressMask | KeyReleaseMask | ButtonPressMask |
               ButtonReleaseMask | PointerMotionMask, &event);
  }
  XSync(display_, False);
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(waitFor(pid, milliseconds(1)), -1) << "input ended the hack";

  // Paused and resumed: the run goes on drawing.
  kill(pid, SIGSTOP);
  std::this_thread::sleep_for(milliseconds(1200));
  const std::vector<unsigned long> paused = screenshot(host);
  kill(pid, SIGCONT);
  bool moved = false;
  for (int i = 0; i < 100 && !moved; ++i) {
    std::this_thread::sleep_for(milliseconds(50));
    moved = screenshot(host) != paused;
  }
  EXPECT_TRUE(moved) << "no new frame after SIGCONT";
  EXPECT_EQ(waitFor(pid, milliseconds(1)), -1);

  // The host grows its window: ours follows.
  XResizeWindow(display_, host, 500, 200);
  XSync(display_, False);
  XWindowAttributes a{};
  for (int i = 0; i < 100; ++i) {
    XGetWindowAttributes(display_, ours, &a);
    if (a.width == 500 && a.height == 200) break;
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_EQ(a.width, 500);
  EXPECT_EQ(a.height, 200);

  XDestroyWindow(display_, host);
  XSync(display_, False);
  const int code = waitFor(pid, seconds(10));
  if (code == -1) stop(pid);
  std::erase(running_, pid);
  EXPECT_EQ(code, 0) << readFile(dir_ / "input" / "err.txt");
  EXPECT_TRUE(fs::is_empty(dir_ / "runtime"));
}

// The settings dialog's preview: a silent copy that says when its first scene frame is drawn,
// takes settings lines on stdin while it runs (a refused line changes nothing), and ends in order
// when its stdin closes.
TEST_F(HostedRun, LiveSettingsOnStdinChangeTheRunningPicture) {
  const ::Window host = makeHost(0, 0, 320, 160);
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", host);
  const pid_t pid = start({"--window-id", id, "--log", "--no-music", "--no-effects", "--max-fps", "30",
                           "--live-settings", "--gamma", "100", "--clock", "off"},
                          dir_ / "live",
                          {{"DISPLAY", server_->display()}, {"SDL_VIDEODRIVER", "x11"}, {"CI", "true"}},
                          {}, pipeFds[0]);
  close(pipeFds[0]);
  running_.push_back(pid);
  auto say = [&](const std::string& line) {
    ASSERT_EQ(write(pipeFds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  };
  ASSERT_TRUE(waitForText(dir_ / "live" / "out.txt", "drawn\n", seconds(90)))
      << readFile(dir_ / "live" / "err.txt");
  // Said once, and only after the scene was loaded: the loading picture is not what it means.
  EXPECT_EQ(readFile(dir_ / "live" / "out.txt"), "drawn\n");
  EXPECT_NE(readFile(dir_ / "live" / "Saver_Log.txt").find("All Data Was Loaded."), std::string::npos);

  // Mean brightness over a few frames, as the camera moves on.
  auto settled = [&] {
    double sum = 0;
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(milliseconds(100));
      sum += brightness(screenshot(host));
    }
    return sum / 5;
  };
  // Waits until the picture's brightness passes `check` (a slow sanitized build on a busy machine
  // may take a while to read the line).
  auto becomes = [&](const std::function<bool(double)>& check) {
    const auto end = Clock::now() + seconds(30);
    double now = settled();
    while (!check(now) && Clock::now() < end) now = settled();
    return now;
  };
  const double neutral = settled();
  say("--gamma 10\n");
  const double dark = becomes([&](double b) { return b < 0.6 * neutral; });
  EXPECT_LT(dark, 0.6 * neutral) << "gamma 10 after gamma 100";
  say("--gamma 40 --volume 5\n--bogus\n");   // refused whole: the gamma stays at 10
  ASSERT_TRUE(waitForText(dir_ / "live" / "err.txt", "--bogus", seconds(10)));
  const std::string err = readFile(dir_ / "live" / "err.txt");
  EXPECT_NE(err.find("tarnwick3d: live settings: '--volume' is not a setting a running saver takes"),
            std::string::npos) << err;
  EXPECT_LT(settled(), 0.6 * neutral);
  EXPECT_EQ(waitFor(pid, milliseconds(1)), -1) << "a refused line ended the run";
  say("--gamma 200\n");
  EXPECT_GT(becomes([&](double b) { return b > 1.1 * neutral; }), 1.1 * neutral) << "gamma 200 after gamma 100";

  // The host closes stdin (or dies): the run ends in order.
  close(pipeFds[1]);
  const int code = waitFor(pid, seconds(20));
  std::erase(running_, pid);
  if (code == -1) stop(pid);
  EXPECT_EQ(code, 0) << readFile(dir_ / "live" / "err.txt");
  const std::string log = readFile(dir_ / "live" / "Saver_Log.txt");
  EXPECT_NE(log.find("\nLog finished\n"), std::string::npos) << log;
  XSync(display_, False);
  EXPECT_TRUE(childrenOf(host).empty());
}

}  // namespace
