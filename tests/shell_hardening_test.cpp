// shell_hardening_test.cpp — the real executable against a hostile tester: links planted under
// the run log's name and in the runtime folder, FIFOs there, a temporary folder where nothing may
// run and no in-memory files, a display that cannot be opened or none at all, starts that fail,
// numbers with white space, a damaged scene archive, no XDG_RUNTIME_DIR and no sound card.
#include <gtest/gtest.h>   // before Xlib, whose None and Bool macros clash with it
#include <X11/Xlib.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "memory_files.h"
#include "saver_process.h"

namespace {

using namespace saver_process;
using std::chrono::milliseconds;
using std::chrono::seconds;

size_t linesOf(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// ---- sandboxes for the child, before the executable starts ----

// `folder` becomes a fresh file system mounted noexec, seen by this process only (needs the
// right to make a mount namespace, which root has).
void mountNoexec(const std::string& folder) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", folder.c_str(), "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV, "size=16m,mode=0700") != 0)
    _exit(77);
}

// The largest sample of a recording of float stereo (SDL's disk driver).
float loudestSample(const fs::path& file) {
  const std::string bytes = readFile(file);
  float loudest = 0;
  for (size_t i = 0; i + sizeof(float) <= bytes.size(); i += sizeof(float)) {
    float v;
    std::memcpy(&v, bytes.data() + i, sizeof v);
    if (std::isfinite(v)) loudest = std::max(loudest, std::fabs(v));
  }
  return loudest;
}

// ---- files ----

// A link planted under the run log's name (to another file, or a second name of it) is replaced
// by the log; the file it led to keeps its bytes.
TEST_F(SaverRun, TheRunLogNeverWritesThroughAPlantedLink) {
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    const fs::path cwd = dir_ / (hard ? "hard" : "symbolic");
    fs::create_directories(cwd);
    const fs::path victim = dir_ / (hard ? "victim-hard.txt" : "victim.txt");
    std::ofstream(victim) << "keep";
    if (hard) fs::create_hard_link(victim, cwd / "Saver_Log.txt");
    else fs::create_symlink(victim, cwd / "Saver_Log.txt");
    ASSERT_EQ(runToEnd({"/s", "--frames", "3", "--log"}, cwd), 0) << readFile(cwd / "err.txt");
    EXPECT_EQ(readFile(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(cwd / "Saver_Log.txt"));
    EXPECT_TRUE(logFinished(readFile(cwd / "Saver_Log.txt")));
    // Nothing else was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(cwd), {}), 3) << "Saver_Log.txt, out.txt, err.txt";
  }
}

// FIFOs in the runtime folder, under an entry's name and the start lock's, are passed over at
// once and left as they are.
TEST_F(SaverRun, FifosInTheRuntimeFolderNeverHoldTheStart) {
  const fs::path entries = dir_ / "runtime" / "tarnwick3d";
  fs::create_directories(entries);
  fs::permissions(entries, fs::perms::owner_all, fs::perm_options::replace);
  for (const char* name : {"1-60000010.win", ".instance.lock"}) ASSERT_EQ(mkfifo((entries / name).c_str(), 0600), 0);
  const auto started = Clock::now();
  EXPECT_EQ(runToEnd({"/s", "--frames", "3", "--log"}, dir_ / "run"), 0) << readFile(dir_ / "run" / "err.txt");
  EXPECT_LT(Clock::now() - started, seconds(50));
  EXPECT_NE(readFile(dir_ / "run" / "Saver_Log.txt").find("All Data Was Loaded."), std::string::npos);
  for (const char* name : {"1-60000010.win", ".instance.lock"}) {
    struct stat st{};
    ASSERT_EQ(lstat((entries / name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
  }
}

// The runtime folder's temporary name for a window's entry cannot be guessed: hard links planted
// under every name the process could have used before lead to a file that keeps its bytes.
TEST_F(SaverRun, TheRuntimeFolderHasNoPredictableNames) {
  const fs::path entries = dir_ / "runtime" / "tarnwick3d";
  fs::create_directories(entries);
  fs::permissions(entries, fs::perms::owner_all, fs::perm_options::replace);
  const fs::path victim = dir_ / "victim.txt";
  std::ofstream(victim) << "keep";
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  // The child waits until the links for its process id are in place.
  const pid_t pid = start({"/s", "--frames", "3", "--log"}, dir_ / "run", {}, [&] {
    close(go[1]);
    char c;
    if (read(go[0], &c, 1) != 1) _exit(77);
    close(go[0]);
  });
  close(go[0]);
  for (unsigned handle = 0x60000010; handle < 0x60000410; handle += 0x10) {
    char name[64];
    std::snprintf(name, sizeof name, ".%d-%x.tmp", static_cast<int>(pid), handle);
    fs::create_hard_link(victim, entries / name);
  }
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  const int code = waitFor(pid, seconds(60));
  if (code == -1) stop(pid);
  EXPECT_EQ(code, 0) << readFile(dir_ / "run" / "err.txt");
  EXPECT_NE(readFile(dir_ / "run" / "Saver_Log.txt").find("Create Saver Window complete"), std::string::npos);
  EXPECT_EQ(readFile(victim), "keep");
}

// ---- the audio library ----

// The audio library loads from memory, so a temporary folder where nothing may run costs no
// sound; where memory files are refused it falls back to that folder, and when neither works the
// log says why and never that the sound started.
TEST_F(SaverRun, TheAudioLibraryNeedsNoFolderWhereProgramsMayRun) {
  struct Case {
    const char* what;
    bool noexecTemp, noMemoryFiles, sound;
  };
  const Case cases[] = {
      {"temporary folder noexec", true, false, true},
      {"no memory files", false, true, true},
      {"neither", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path cwd = dir_ / c.what;
    const fs::path temp = cwd / "tmp";
    fs::create_directories(temp);
    const int code = runToEnd({"/s", "--frames", "8", "--fixed-step", "33", "--log"}, cwd,
                              {{"TMPDIR", temp.string()}, {"SDL_AUDIODRIVER", "disk"},
                               {"SDL_DISKAUDIOFILE", (cwd / "sound.raw").string()}},
                              [&] {
                                if (c.noexecTemp) mountNoexec(temp.string());
                                if (c.noMemoryFiles && !refuseMemoryFiles()) _exit(77);
                              });
    if (code == 77) GTEST_SKIP() << "no mount namespace or seccomp filter here";
    ASSERT_EQ(code, 0) << readFile(cwd / "err.txt");
    const std::string log = readFile(cwd / "Saver_Log.txt");
    EXPECT_TRUE(logFinished(log)) << log;
    if (c.sound) {
      EXPECT_NE(log.find("SoundSys Init Comlete."), std::string::npos) << log;
      EXPECT_GT(loudestSample(cwd / "sound.raw"), 0.01f) << "the music plays";
    } else {
      EXPECT_EQ(log.find("SoundSys Init Comlete."), std::string::npos) << log;
      const size_t at = log.find("SoundSys: no sound: the audio library did not load");
      ASSERT_NE(at, std::string::npos) << log;
      const std::string line = log.substr(at, log.find('\n', at) - at);
      EXPECT_NE(line.find("memfd_create"), std::string::npos) << line;
      EXPECT_NE(line.find("bas"), std::string::npos) << line;
    }
    EXPECT_TRUE(fs::is_empty(temp)) << "no temporary file stays behind";
  }
}

// ---- the display ----

// A display that was asked for is used or the start fails with "cannot open display" and 1; only
// with none set at all does the run render headless, says so, and needs a bound.
TEST_F(SaverRun, ADisplayAskedForIsUsedOrTheStartFails) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    EnvChanges env;
    int code;
    const char* says;   // stderr's last line begins so
  };
  const Case cases[] = {
      {"unreachable display", {"/s"}, {{"DISPLAY", ":86421"}}, 1, "tarnwick3d: cannot open display ':86421'"},
      {"unreachable display, hosted", {"--root"}, {{"DISPLAY", ":86421"}}, 1, "tarnwick3d: cannot open display ':86421'"},
      {"hosted without a display", {"-root"}, {}, 1, "tarnwick3d: cannot open display (DISPLAY is not set)"},
      {"no display, no bound", {"/s"}, {}, 2, "tarnwick3d: no display (DISPLAY is not set): a headless run needs --frames N or --capture DIR"},
      {"no display, a bound", {"/s", "--frames", "3"}, {}, 0, "tarnwick3d: no display (DISPLAY is not set): rendering headless"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path cwd = dir_ / c.what;
    EnvChanges env = {{"SDL_VIDEODRIVER", std::nullopt}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    env.insert(env.end(), c.env.begin(), c.env.end());
    const auto started = Clock::now();
    EXPECT_EQ(runToEnd(c.args, cwd, env), c.code) << readFile(cwd / "err.txt");
    if (c.code != 0) {
      EXPECT_LT(Clock::now() - started, seconds(20)) << "a failed start ends at once";
    }
    const std::string err = readFile(cwd / "err.txt");
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    if (c.code == 2) {
      EXPECT_EQ(linesOf(err), 1u) << err;
    }
  }
}

// Every start that fails exits non-zero, so a host can tell: a host window that is not there, a
// preview of no window, a display of 8 bits, a display too large for any device.
TEST_F(SaverRun, FailedStartsExitNonZero) {
  Xvfb server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
  const EnvChanges onServer = {{"DISPLAY", server.display()}, {"SDL_VIDEODRIVER", "x11"}, {"CI", "true"}};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    EnvChanges env;
  };
  const Case cases[] = {
      {"XSCREENSAVER_WINDOW names no window", {"-root"}, {{"XSCREENSAVER_WINDOW", "0x1ffff00"}}},
      {"--window-id names no window", {"--window-id", "0x1ffff00"}, {}},
      {"a preview of no window", {"/p", "33554176"}, {}},
      {"a display too large", {"/s"}, {{"TARNWICK_FAKE_DISPLAYS", "60000x60000+0+0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnvChanges env = onServer;
    env.insert(env.end(), c.env.begin(), c.env.end());
    const fs::path cwd = dir_ / c.what;
    EXPECT_EQ(runToEnd(c.args, cwd, env), 1) << readFile(cwd / "err.txt");
  }
  Xvfb eightBits({"-screen", "0", "640x480x8"});
  if (eightBits.display().empty()) return;
  // (The second -screen replaces the first.)
  EXPECT_EQ(runToEnd({"/s"}, dir_ / "eight",
                     {{"DISPLAY", eightBits.display()}, {"SDL_VIDEODRIVER", "x11"}, {"CI", "true"}}),
            1)
      << readFile(dir_ / "eight" / "err.txt");
}

// ---- the command line ----

// Numbers take digits only: white space of any kind around them is refused like a sign, and so
// are scales outside auto and 50 … 100; each with one line and exit code 2.
TEST_F(SaverRun, BadNumbersEndTheStartWithOneLine) {
  const std::vector<std::vector<std::string>> bad = {
      {"/s", "--frames", "\t5"}, {"/s", "--frames", " 5"}, {"/s", "--frames", "5\n"}, {"/s", "--volume", "50 "},
      {"/s", "--scale", "0"},    {"/s", "--scale", "49"},  {"/s", "--scale", "101"}, {"/s", "--scale", "x"},
      {"/s", "--scale", ""},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args[1] + " '" + args[2] + "'");
    const fs::path cwd = dir_ / "bad";
    EXPECT_EQ(runToEnd(args, cwd), 2);
    const std::string err = readFile(cwd / "err.txt");
    EXPECT_EQ(err.rfind("tarnwick3d: " + args[1] + " needs ", 0), 0u) << err;
    EXPECT_EQ(linesOf(err), 2u) << err;   // the line and the pointer to --help
  }
}

// ---- the scene archive ----

// The offset of `name`'s block in an archive's bytes: its name follows the fixed header.
size_t blockOf(const std::string& archive, const std::string& name) {
  const size_t at = archive.find(name);
  return at == std::string::npos || at < 32 ? std::string::npos : at - 32;
}

// Damage to the scene archive itself is logged, one line naming the entry and the fault: a
// CRC-32 that does not match, a block header that cannot be walked past (once, not for every
// entry it hides).
TEST_F(SaverRun, DamageToTheSceneArchiveIsLogged) {
  const std::string archive = readFile(fs::path(TARNWICK_ARCHIVE_DIR) / "scene.rar");
  ASSERT_FALSE(archive.empty());
  const size_t land = blockOf(archive, "Data\\Land.eld");
  ASSERT_NE(land, std::string::npos);

  std::string badCrc = archive;
  badCrc[land + 16] = static_cast<char>(badCrc[land + 16] ^ 0x5A);   // the entry's CRC-32
  std::ofstream(dir_ / "bad-crc.rar", std::ios::binary) << badCrc;
  ASSERT_EQ(runToEnd({"/s", "--frames", "3", "--log", "--media", (dir_ / "bad-crc.rar").string()}, dir_ / "crc"), 0);
  std::string log = readFile(dir_ / "crc" / "Saver_Log.txt");
  EXPECT_NE(log.find("\nData\\Land.eld: CRC-32 mismatch (stored "), std::string::npos) << log;

  std::string badHeader = archive;
  badHeader[land + 5] = 3;   // a header size below 7
  badHeader[land + 6] = 0;
  std::ofstream(dir_ / "bad-header.rar", std::ios::binary) << badHeader;
  ASSERT_EQ(runToEnd({"/s", "--frames", "3", "--log", "--media", (dir_ / "bad-header.rar").string()}, dir_ / "header"), 0);
  log = readFile(dir_ / "header" / "Saver_Log.txt");
  const std::string fault = ": not reached: the archive's block header at byte " + std::to_string(land) + " is damaged";
  EXPECT_NE(log.find(fault), std::string::npos) << log;
  size_t said = 0;
  for (size_t at = log.find(fault); at != std::string::npos; at = log.find(fault, at + 1)) ++said;
  EXPECT_EQ(said, 1u) << log;
  EXPECT_TRUE(logFinished(log));
}

// ---- a newcomer's first run ----

// Without XDG_RUNTIME_DIR, with no display and no sound card: our own line comes first, the
// libraries' complaints stay off the terminal, and the log says in one line what became of the
// sound. (As root the run is another user's, so its runtime folder, /tmp/tarnwick3d-UID, is not
// shared with a saver someone else runs here.)
TEST_F(SaverRun, OurOwnWordsFirstAndNoLibraryNoise) {
  constexpr uid_t kNobody = 65534;
  const bool asNobody = geteuid() == 0;
  const fs::path cwd = dir_ / "plain";
  fs::create_directories(cwd);
  if (asNobody) {
    for (const fs::path& p : {dir_, dir_ / "config", cwd})
      ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0) << p;
  }
  const fs::path fallback = "/tmp/tarnwick3d-" + std::to_string(asNobody ? kNobody : getuid());
  const bool fallbackThere = fs::exists(fallback);
  const int code = runToEnd({"/s", "--frames", "3", "--log"}, cwd,
                            {{"XDG_RUNTIME_DIR", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt},
                             {"SDL_AUDIODRIVER", std::nullopt}, {"DISPLAY", std::nullopt},
                             {"WAYLAND_DISPLAY", std::nullopt}},
                            [&] {
                              if (asNobody && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
                                               setuid(kNobody) != 0))
                                _exit(77);
                            });
  if (!fallbackThere) {
    std::error_code ignored;
    fs::remove_all(fallback, ignored);
  }
  if (code == 77) GTEST_SKIP() << "could not run as another user";
  const std::string err = readFile(cwd / "err.txt");
  EXPECT_EQ(code, 0) << err;
  EXPECT_EQ(err.rfind("tarnwick3d: XDG_RUNTIME_DIR is not set", 0), 0u) << err;
  for (const std::string& line : {std::string("ALSA"), std::string("XDG_RUNTIME_DIR not set")})
    EXPECT_EQ(err.find(line), std::string::npos) << err;
  const std::string log = readFile(cwd / "Saver_Log.txt");
  EXPECT_NE(log.find("All Data Was Loaded."), std::string::npos) << log;
  const size_t started = log.find("SoundSys Init Comlete."), failed = log.find("SoundSys: no sound: ");
  EXPECT_NE(started == std::string::npos, failed == std::string::npos) << log;
}

}  // namespace
