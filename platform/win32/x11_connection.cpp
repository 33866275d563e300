// x11_connection.cpp — X errors and a lost X server end the run through the program's orderly
// shutdown instead of Xlib's exit, on SDL's connection and on ours; and a failed XGetGeometry
// never hands the GL driver sizes that were never set.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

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

// Mesa's software rasteriser (22.x) asks XGetGeometry for a window's size before it draws into
// the window, and uses the answer even when the call failed (another client destroyed the
// window, the server went away): the sizes are then whatever its stack held, and it clears a
// buffer of that size — seconds of work and gigabytes, which held the orderly end of a run up
// past its bound. This definition, exported from the executable, is the one the driver finds
// first: it calls the library's own and leaves every answer at zero when that fails.
extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y,
                               unsigned* width, unsigned* height, unsigned* border, unsigned* depth) {
  using Call = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
  static const Call library = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "XGetGeometry"));
  if (root) *root = 0;
  if (x) *x = 0;
  if (y) *y = 0;
  if (width) *width = 0;
  if (height) *height = 0;
  if (border) *border = 0;
  if (depth) *depth = 0;
  return library ? library(display, drawable, root, x, y, width, height, border, depth) : 0;
}
