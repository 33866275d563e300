// saver_process.h — starting the real executable from a test: a private folder per test, the
// process in a working folder of its own with its output in out.txt and err.txt, headless
// drivers unless the test asks for others; and a private Xvfb for runs on a real X server.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace saver_process {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline const std::string saverBinary = std::string(TARNWICK_BINARY_DIR) + "/tarnwick3d";

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The run log ends with its closing line: the run ended in order.
inline bool logFinished(const std::string& log) {
  return log.size() >= 14 && log.substr(log.size() - 14) == "\nLog finished\n";
}

// Environment changes for one start: a value, or nothing to unset the variable.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

class SaverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tw-run-XXXXXX";
    dir_ = mkdtemp(pattern);
    fs::create_directories(dir_ / "config");
    fs::create_directories(dir_ / "runtime");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  // Starts the saver in `cwd` with its output in cwd/out.txt and cwd/err.txt (and `input` as its
  // stdin when given); returns its pid. `inChild`, when set, runs in the new process just before
  // the executable starts (a sandbox of the test's making); it ends the process with 77 when it
  // cannot do what it must.
  pid_t start(const std::vector<std::string>& args, const fs::path& cwd, const EnvChanges& env = {},
              const std::function<void()>& inChild = {}, int input = -1) {
    fs::create_directories(cwd);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      if (input >= 0 && dup2(input, STDIN_FILENO) != STDIN_FILENO) _exit(126);
      FILE* out = freopen("out.txt", "w", stdout);
      if (!out || !freopen("err.txt", "w", stderr)) _exit(126);
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      // The GL driver is unloaded at exit and its allocations can't be told apart from ours
      // there; leaks of our own code are caught by the unit tests.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
      unsetenv("CI");
      for (const auto& [name, value] : env) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
      }
      std::vector<char*> argv{const_cast<char*>(saverBinary.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      if (inChild) inChild();
      execv(saverBinary.c_str(), argv.data());
      _exit(127);
    }
    return pid;
  }

  // Waits up to `limit` for the child; returns its exit code (128 + signal when killed), or -1
  // if it is still running.
  static int waitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < end) {
      if (waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  static void stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  int runToEnd(const std::vector<std::string>& args, const fs::path& cwd, const EnvChanges& env = {},
               const std::function<void()>& inChild = {}) {
    const pid_t pid = start(args, cwd, env, inChild);
    const int code = waitFor(pid, std::chrono::seconds(60));
    if (code == -1) stop(pid);
    return code;
  }

  // Waits until `file` holds `text`; false when it did not within `limit`.
  static bool waitForText(const fs::path& file, const std::string& text,
                          std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (readFile(file).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return readFile(file).find(text) != std::string::npos;
  }

  fs::path dir_;
};

// A private Xvfb; `display()` is empty when none could be started.
class Xvfb {
 public:
  explicit Xvfb(const std::vector<std::string>& extraArgs = {}) {
    if (system("command -v Xvfb > /dev/null 2>&1") != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      prctl(PR_SET_PDEATHSIG, SIGTERM);   // never outlive a crashed test
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
      args.insert(args.end(), extraArgs.begin(), extraArgs.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("Xvfb", argv.data());
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number and a newline when it is ready.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() { stopServer(); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }
  void stopServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace saver_process
