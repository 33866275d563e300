// startup_checks.h — the run options that name files, checked once before the program starts,
// so a run that cannot do what was asked ends at once with a clear message.
#pragma once

#include <string>

#include "platform/runtime.h"

// Makes the capture folder when missing and proves a file can be made in it (made and removed
// again). Returns an error text for the user, empty when captures can be written.
std::string checkCaptureFolder(const std::string& dir);

// Applies the options that name files: the capture folder is checked, the media file replaces
// the scene archive the executable carries. Returns an error text, empty when all is well.
std::string applyFileOptions(const RuntimeOptions& options);
