// main.cpp — the process entry: the run options, signal handling, then the program's WinMain.
#include <SDL.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/entry/entry_options.h"
#include "platform/entry/huge_page_heap.h"
#include "platform/entry/message_box_helper.h"
#include "platform/entry/startup_checks.h"
#include "platform/runtime.h"
#include "platform/win32/windows.h"

namespace {

// How long an orderly end may take after a termination signal before the process ends anyway.
constexpr unsigned kGraceSeconds = 10;

// Only raises the flag: the frame loops and GetMessageA see it and end the run in order. The
// first signal also sets an alarm, so a run stuck where nothing looks at the flag still ends.
void onTerminate(int) {
  if (!terminationRequested()) alarm(kGraceSeconds);
  requestTermination();
}

void onGraceOver(int) {
  static const char kMessage[] = "tarnwick3d: the run did not end in order after the termination signal\n";
  ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
  _exit(1);
}

// A host pauses a hack with SIGSTOP and resumes it with SIGCONT: the scene's clock skips the pause.
void onContinue(int) { noteProcessContinued(); }

void installSignalHandlers() {
  struct sigaction action{};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // Hosts end hacks with SIGTERM, terminals with SIGINT, and a closed terminal or session sends
  // SIGHUP: each ends the run in order.
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  action.sa_handler = onGraceOver;
  sigaction(SIGALRM, &action, nullptr);
  action.sa_handler = onContinue;
  sigaction(SIGCONT, &action, nullptr);
  // A write to the X server's socket after the server went away must fail with EPIPE, which
  // Xlib reports as a lost connection (and the run ends in order), not end the process.
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (isMessageBoxHelper(argc, argv)) return runMessageBoxHelper(argc, argv);
  std::vector<std::string> args(argv, argv + argc);
  EntryArguments parsed = parseEntryArguments(args, readEntryEnvironment());
  switch (parsed.action) {
    case EntryArguments::Action::help:
      std::fputs(entryHelpText().c_str(), stdout);
      return 0;
    case EntryArguments::Action::version:
      std::printf("tarnwick3d %s\n", TARNWICK_VERSION);
      return 0;
    case EntryArguments::Action::error:
      std::fprintf(stderr, "tarnwick3d: %s\nTry 'tarnwick3d --help'.\n", parsed.error.c_str());
      return 2;
    case EntryArguments::Action::run:
      break;
  }
  // Our own word first, before a library that needs the runtime folder complains about it.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); !runtime || runtime[0] != '/')
    std::fprintf(stderr, "tarnwick3d: XDG_RUNTIME_DIR is not set; runtime files go to /tmp/tarnwick3d-%u\n",
                 static_cast<unsigned>(getuid()));
  // SIGTERM, SIGINT and SIGHUP are ours from here on: SDL must not turn them into an SDL_QUIT
  // event of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A display that was asked for is used or the start fails; SDL must not fall back to drawing
  // into nothing.
  if (!parsed.options.videoDrivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, parsed.options.videoDrivers.c_str());
  installSignalHandlers();
  if (std::string error = applyFileOptions(parsed.options); !error.empty()) {
    std::fprintf(stderr, "tarnwick3d: %s\n", error.c_str());
    return 2;
  }
  // A copy whose host passes it settings lives no longer than the host: its end (even by
  // SIGKILL) ends the run in order. The host closing stdin or destroying the window does too.
  // Such a copy is part of the host's window: it never shows boxes of its own (its errors go to
  // stderr), and a copy that cannot run just ends.
  if (parsed.options.liveSettings) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    parsed.options.messageBoxes = false;
  }
  if (parsed.options.messageBoxes) parsed.options.boxProgram = "/proc/self/exe";
  setRuntimeOptions(parsed.options);
  setCommandLine(parsed.commandLine);
  reserveHugePageHeap();
  return WinMain(GetModuleHandleA(nullptr), nullptr, parsed.afterProgram.data(), SW_SHOWNORMAL);
}
