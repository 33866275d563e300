// x11_connection.cpp — X errors and a lost X server end the run through the program's orderly
// shutdown instead of Xlib's exit, on SDL's connection and on ours.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>

#include "platform/runtime.h"
#include "platform/win32/win32_internal.h"

namespace tw32 {
namespace {

// Any X error not handled closer to its request ends the run: another client may destroy our
// window (the next request on it fails with BadDrawable), or the server may refuse a request.
int endRunOnXError(Display* d, XErrorEvent* error) {
  if (!terminationRequested()) {
    char text[160] = "";
    XGetErrorText(d, error->error_code, text, sizeof text);
    std::fprintf(stderr, "tarnwick3d: X error %s (request %d.%d); ending the run\n", text,
                 error->request_code, error->minor_code);
  }
  requestTermination();
  return 0;
}

std::atomic<bool> gConnectionLost{false};

// The call on this thread that asked to be left when the connection is lost (see
// runUnlessX11ConnectionLost); null outside such a call.
thread_local std::jmp_buf* tLeaveOnLoss = nullptr;

int reportLostDisplay(Display*) {
  gConnectionLost.store(true);
  if (!terminationRequested()) std::fprintf(stderr, "tarnwick3d: the X server connection was lost; ending the run\n");
  requestTermination();
  return 0;
}

// Xlib calls this instead of exit(), with the display already unlocked. Returning lets the
// request that failed return empty-handed; inside a guarded call the call is left instead, as
// its caller cannot cope with that.
void keepRunningWithoutDisplay(Display*, void*) {
  gConnectionLost.store(true);
  requestTermination();
  if (std::jmp_buf* leave = tLeaveOnLoss) {
    tLeaveOnLoss = nullptr;
    std::longjmp(*leave, 1);
  }
}

}  // namespace

bool x11ConnectionLost() { return gConnectionLost.load(); }

void installXErrorHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  XSetErrorHandler(endRunOnXError);
  XSetIOErrorHandler(reportLostDisplay);
}

void watchX11Display(Display* connection) {
  installXErrorHandlers();
  XSetIOErrorExitHandler(connection, keepRunningWithoutDisplay, nullptr);
}

void watchX11Connection(SDL_Window* window) {
  static Display* watched = nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* connection = info.info.x11.display;
  if (!connection || connection == watched) return;
  watched = connection;
  watchX11Display(connection);
}

bool runUnlessX11ConnectionLost(void (*call)(void*), void* context) {
  if (gConnectionLost.load()) return false;
  std::jmp_buf here;
  std::jmp_buf* const outer = tLeaveOnLoss;
  if (setjmp(here) != 0) {
    tLeaveOnLoss = outer;
    return false;
  }
  tLeaveOnLoss = &here;
  call(context);
  tLeaveOnLoss = outer;
  return !gConnectionLost.load();
}

}  // namespace tw32
