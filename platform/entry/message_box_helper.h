// message_box_helper.h — the executable's second role: showing one message box for the saver.
//
// The saver shows a box through a process of its own (a fresh start of the same executable with
// the switch below), so it can end a run on SIGTERM while a box waits for its answer: the box's
// process group is ended with it.
#pragma once

// The switch that starts the helper: "--show-message-box TYPE CAPTION TEXT".
inline constexpr const char* kMessageBoxHelperSwitch = "--show-message-box";

// True when argv asks for the helper.
bool isMessageBoxHelper(int argc, char** argv);

// Shows the box and returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO) as the exit code.
int runMessageBoxHelper(int argc, char** argv);
