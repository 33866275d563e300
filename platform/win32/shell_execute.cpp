// shell_execute.cpp — ShellExecuteA: "open" hands the address to xdg-open, started directly
// (never through a shell, so nothing in the address is interpreted) and waited for briefly.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/win32/windows.h"

extern char** environ;

namespace {

constexpr intptr_t kFileNotFound = 2;   // ERROR_FILE_NOT_FOUND
constexpr intptr_t kNoAssociation = 31; // SE_ERR_NOASSOC
constexpr intptr_t kAccessDenied = 5;
constexpr intptr_t kStarted = 42;

HINSTANCE code(intptr_t value) { return reinterpret_cast<HINSTANCE>(value); }

}  // namespace

HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, INT) {
  if (operation && std::strcmp(operation, "open") != 0) return code(kNoAssociation);
  // An empty name, or one xdg-open would take for an option of its own, is refused.
  if (!file || !file[0] || file[0] == '-') return code(kFileNotFound);

  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(file), nullptr};
  pid_t pid = 0;
  // The saver ignores SIGPIPE; the programs it starts get the default back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int spawned = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return code(kNoAssociation);

  // xdg-open hands the address on and ends; a handler that keeps it running is left to run.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return code(kStarted);
      return code(WIFEXITED(status) && WEXITSTATUS(status) == 3 ? kNoAssociation : kAccessDenied);
    }
    if (done < 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return code(kStarted);
}
