// win32_x11_lost_server_test.cpp — an X server that goes away under a call into SDL's X11 code:
// the call is left where the loss shows instead of carrying on with replies that never came.
// gtest and the test helpers before Xlib, whose None and Bool macros clash with them.
#include <gtest/gtest.h>

#include "tests/saver_process.h"

#include <X11/Xlib.h>

#include "platform/runtime.h"
#include "platform/win32/win32_internal.h"

namespace {

TEST(LostXServer, AGuardedCallIsLeftAtTheRequestThatFoundTheServerGone) {
  saver_process::Xvfb server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
  XInitThreads();   // as SDL does: Xlib then locks the display around each request
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  tw32::watchX11Display(d);

  bool ranWhole = false;
  EXPECT_TRUE(tw32::unlessX11ConnectionLost([&] {
    XSync(d, False);
    ranWhole = true;
  }));
  EXPECT_TRUE(ranWhole);
  EXPECT_FALSE(tw32::x11ConnectionLost());

  server.stopServer();
  bool usedTheReply = false;
  EXPECT_FALSE(tw32::unlessX11ConnectionLost([&] {
    XModifierKeymap* map = XGetModifierMapping(d);   // waits for a reply
    usedTheReply = true;
    if (map) XFreeModifiermap(map);
  }));
  EXPECT_FALSE(usedTheReply);
  EXPECT_TRUE(tw32::x11ConnectionLost());
  EXPECT_TRUE(terminationRequested());

  bool ranAfterTheLoss = false;
  EXPECT_FALSE(tw32::unlessX11ConnectionLost([&] { ranAfterTheLoss = true; }));
  EXPECT_FALSE(ranAfterTheLoss);

  // What is left of the connection still answers (emptily) and closes, as a teardown needs.
  XSync(d, False);
  EXPECT_EQ(XPending(d), 0);
  XCloseDisplay(d);
}

}  // namespace
