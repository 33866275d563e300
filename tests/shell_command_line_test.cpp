// shell_command_line_test.cpp — the screensaver switch and window number from a command line.
#include <gtest/gtest.h>

#include "shell/command_line.h"

namespace {

struct SwitchCase {
  const char* line;
  RunMode mode;
  uintptr_t window;
};

const SwitchCase switchCases[] = {
    {"", RunMode::config, 0},
    {"saver.scr", RunMode::config, 0},
    {"\"C:\\Program Files\\saver.scr\"", RunMode::config, 0},
    {"saver.scr /s", RunMode::full, 0},
    {"saver.scr -S", RunMode::full, 0},
    {"saver.scr /x", RunMode::full, 0},
    {"saver.scr /9", RunMode::full, 0},
    {"saver.scr /t", RunMode::test, 0},
    {"saver.scr /T", RunMode::test, 0},
    {"saver.scr /p 5678", RunMode::preview, 5678},
    {"saver.scr /P:5678", RunMode::preview, 5678},
    {"saver.scr /p", RunMode::preview, 0},
    {"saver.scr /c", RunMode::config, 0},
    {"saver.scr /c:1234", RunMode::config, 1234},
    {"saver.scr /c 1234", RunMode::config, 1234},
    {"saver.scr /P 1234", RunMode::preview, 1234},
    {"saver.scr /a 77", RunMode::passwordChange, 77},
    {"saver.scr -a:77 /s", RunMode::passwordChange, 77},
    // Only the first switch counts; nothing after the number is read.
    {"saver.scr /s /t", RunMode::full, 0},
    {"saver.scr /p 12 /c 34", RunMode::preview, 12},
    // A quoted path is skipped whole: its slashes, hyphens and spaces never count.
    {"\"/usr/lib/my-saver/s -t.scr\" /p 42", RunMode::preview, 42},
    {"\"/usr/lib/my-saver/saver\"", RunMode::config, 0},
    {"\"unterminated /t", RunMode::config, 0},
    // An unquoted path is skipped only up to its first space.
    {"/usr/bin/saver /t", RunMode::test, 0},
    {"C:\\my saver\\x-y.scr /s", RunMode::full, 0},   // the '-' after the first space is taken
    {"saver.scr text/t", RunMode::test, 0},
    {"saver.scr -", RunMode::full, 0},
    {"saver.scr /", RunMode::full, 0},
    {"saver.scr /p abc", RunMode::preview, 0},
};

TEST(CommandLine, SwitchTable) {
  for (const SwitchCase& c : switchCases) {
    uintptr_t window = 999;
    EXPECT_EQ(parseSaverSwitch(c.line, &window), c.mode) << c.line;
    EXPECT_EQ(window, c.window) << c.line;
  }
}

TEST(CommandLine, NullTextIsConfig) {
  uintptr_t window = 5;
  EXPECT_EQ(parseSaverSwitch(nullptr, &window), RunMode::config);
  EXPECT_EQ(window, 0u);
}

}  // namespace
