// message_box.cpp — MessageBoxA (stderr always, a real box when a display exists) and
// InitCommonControls.
//
// When the entry names a box program (the executable itself), the box is shown by a process of
// its own in its own process group, and this thread waits for it while watching the termination
// request: a SIGTERM during the box ends the box's processes and the run goes on to its end. A
// box shown in this process (SDL's X11 box waits for a forked child of its own) could not be
// ended that way.
#include <SDL.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/runtime.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/window_access.h"

namespace {

constexpr UINT kButtonMask = 0x0000000F;
constexpr UINT kIconMask = 0x000000F0;

// A box is shown only when the run options allow it (a desktop is there, not under CI) and never
// on the offscreen or dummy driver.
bool canShowBox() {
  if (!runtimeOptions().messageBoxes) return false;
  return tw32::ensureVideo() && !tw32::headlessVideo();
}

Uint32 iconFlag(UINT type) {
  switch (type & kIconMask) {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
  }
}

// The answer when nobody could be asked: the box was never seen, so nothing was agreed to —
// OK for a plain notice, the refusing button (Cancel, No) for a question.
int unansweredResult(UINT type) {
  switch (type & kButtonMask) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

bool knownAnswer(int code) { return code == IDOK || code == IDCANCEL || code == IDYES || code == IDNO; }

// Shows the box through the box program; the button pressed, or the unanswered result when the
// box could not be shown or the run is being ended.
int boxInOwnProcess(const std::string& program, const char* title, const char* body, UINT type) {
  const std::string typeText = std::to_string(type);
  const char* argv[] = {"tarnwick3d", "--show-message-box", typeText.c_str(), title, body, nullptr};
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return unansweredResult(type);
  if (pid == 0) {
    // Only async-signal-safe calls until exec. Its own group, so ending it ends SDL's child too;
    // and it goes when this process dies.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    execv(program.c_str(), const_cast<char* const*>(argv));
    _exit(0);
  }
  setpgid(pid, pid);   // also here, so the group exists before we might signal it
  using Clock = std::chrono::steady_clock;
  Clock::time_point killedAt{};
  bool killed = false;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (killed || !WIFEXITED(status) || !knownAnswer(WEXITSTATUS(status))) return unansweredResult(type);
      return WEXITSTATUS(status);
    }
    if (done < 0 && errno != EINTR) return unansweredResult(type);
    if (terminationRequested() && !killed) {
      kill(-pid, SIGTERM);
      killed = true;
      killedAt = Clock::now();
    } else if (killed && Clock::now() - killedAt > std::chrono::seconds(1)) {
      kill(-pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

// Writes "<caption>: <text>" to stderr; shows a box with the right buttons and icon when it can.
// Returns the button pressed, or (no box) the answer above.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  tw32::releaseInstanceLock();   // a box may stay for long; other starts must not wait on it
  const char* title = caption ? caption : "Error";
  const char* body = text ? text : "";
  std::fprintf(stderr, "%s: %s\n", title, body);
  std::fflush(stderr);
  if (!canShowBox() || terminationRequested()) return unansweredResult(type);
  if (const std::string& program = runtimeOptions().boxProgram; !program.empty())
    return boxInOwnProcess(program, title, body, type);

  SDL_MessageBoxButtonData buttons[2];
  int count = 0;
  switch (type & kButtonMask) {
    case MB_OKCANCEL:
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
      break;
    case MB_YESNO:
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
      break;
    default:
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                          IDOK, "OK"};
      break;
  }
  SDL_MessageBoxData data{};
  data.flags = iconFlag(type);
  // A topmost full-screen owner would hide a box made for it; such boxes stand alone.
  tw32::Window* w = tw32::findWindow(owner);
  data.window = (w && !(w->exStyle & WS_EX_TOPMOST)) ? sdlWindowForHandle(owner) : nullptr;
  data.title = title;
  data.message = body;
  data.numbuttons = count;
  data.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) return unansweredResult(type);
  return pressed;
}

// Nothing to set up on Linux: the dialog's controls are GTK widgets, ready without registration.
void WINAPI InitCommonControls() {}
