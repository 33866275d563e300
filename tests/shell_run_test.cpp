// shell_run_test.cpp — runs the real executable headless: run modes, frame limits, SIGTERM,
// the run log and the single-instance rule.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "saver_process.h"

namespace {

using namespace saver_process;

TEST_F(SaverRun, FrameLimitEndsFullAndTestRunsWithTheLogClosed) {
  for (const char* mode : {"/s", "/t"}) {
    const fs::path cwd = dir_ / (mode + 1);
    EXPECT_EQ(runToEnd({mode, "--frames", "10", "--log"}, cwd), 0) << mode;
    const std::string log = readFile(cwd / "Saver_Log.txt");
    EXPECT_EQ(log.rfind("Log started\n\n", 0), 0u) << log;
    EXPECT_NE(log.find("Create Saver Window complete\n"), std::string::npos) << log;
    EXPECT_NE(log.find("All Data Was Loaded.\n"), std::string::npos) << log;
    ASSERT_GE(log.size(), 14u);
    EXPECT_EQ(log.substr(log.size() - 14), "\nLog finished\n") << log;
  }
}

TEST_F(SaverRun, WithoutLogSwitchNoFileIsMade) {
  EXPECT_EQ(runToEnd({"/s", "--frames", "3"}, dir_ / "quiet"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "quiet" / "Saver_Log.txt"));
}

// A run without a frame limit never ends by itself: only the signal can end it, in order.
TEST_F(SaverRun, SigtermEndsARunPromptlyAndInOrder) {
  const fs::path cwd = dir_ / "term";
  const pid_t pid = start({"/s", "--log"}, cwd);
  // Wait until the run is in its frame loop.
  const auto ready = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < ready &&
         readFile(cwd / "Saver_Log.txt").find("All Data Was Loaded.") == std::string::npos)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(readFile(cwd / "Saver_Log.txt").find("All Data Was Loaded."), std::string::npos);
  const auto sent = Clock::now();
  kill(pid, SIGTERM);
  const int code = waitFor(pid, std::chrono::seconds(30));
  const auto took = Clock::now() - sent;
  if (code == -1) stop(pid);
  EXPECT_EQ(code, 0);
  // Well under a second when idle; the bound leaves room for a loaded machine and sanitizers.
  EXPECT_LT(took, std::chrono::seconds(10));
  const std::string log = readFile(cwd / "Saver_Log.txt");
  EXPECT_NE(log.find("\nLog finished\n"), std::string::npos) << log;
}

TEST_F(SaverRun, SecondInstanceEndsWithoutCreatingAnything) {
  const fs::path first = dir_ / "first";
  const pid_t pid = start({"/s", "--log"}, first);
  const auto ready = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < ready && readFile(first / "Saver_Log.txt")
                                         .find("Create Saver Window complete") == std::string::npos)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

  const fs::path second = dir_ / "second";
  EXPECT_EQ(runToEnd({"/s", "--log", "--frames", "50"}, second), 0);
  const std::string log = readFile(second / "Saver_Log.txt");
  EXPECT_EQ(log.find("Create Saver Window complete"), std::string::npos) << log;
  EXPECT_EQ(log.find("All Data Was Loaded."), std::string::npos) << log;

  kill(pid, SIGTERM);   // it may still be loading on a slow rasteriser or a busy machine
  EXPECT_EQ(waitFor(pid, std::chrono::seconds(30)), 0);

  // Once the first has gone, a new start runs again.
  EXPECT_EQ(runToEnd({"/s", "--log", "--frames", "5"}, dir_ / "third"), 0);
  EXPECT_NE(readFile(dir_ / "third" / "Saver_Log.txt").find("All Data Was Loaded."),
            std::string::npos);
}

// A preview with no window to draw in ends by itself, as a start that failed.
TEST_F(SaverRun, PreviewWithoutHostWindowEndsByItself) {
  EXPECT_EQ(runToEnd({"/p"}, dir_ / "preview"), 1);
  EXPECT_EQ(runToEnd({"/p", "12345"}, dir_ / "preview2"), 1);
}

TEST_F(SaverRun, LongOptions) {
  const fs::path cwd = dir_ / "help";
  EXPECT_EQ(runToEnd({"--help"}, cwd), 0);
  const std::string help = readFile(cwd / "out.txt");
  for (const char* word : {"/s", "/t", "/c", "/p", "--frames", "--capture", "--log",
                           "--fixed-step", "--seed"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  EXPECT_EQ(runToEnd({"--no-such-option"}, dir_ / "bad"), 2);
  EXPECT_FALSE(readFile(dir_ / "bad" / "err.txt").empty());
  EXPECT_EQ(runToEnd({"--frames", "lots"}, dir_ / "bad2"), 2);
}

}  // namespace
