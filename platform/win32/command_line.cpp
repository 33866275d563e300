// command_line.cpp — GetCommandLineA: the command line the process entry rebuilt from argv.
#include "platform/runtime.h"
#include "platform/win32/windows.h"

namespace {
std::string gCommandLine = "\"tarnwick3d\"";
}

void setCommandLine(const std::string& commandLine) { gCommandLine = commandLine; }

LPSTR WINAPI GetCommandLineA() { return gCommandLine.data(); }
