// message_box_helper.cpp — the helper process that shows one message box for the saver.
#include "platform/entry/message_box_helper.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/runtime.h"
#include "platform/win32/windows.h"

bool isMessageBoxHelper(int argc, char** argv) {
  return argc >= 2 && std::strcmp(argv[1], kMessageBoxHelperSwitch) == 0;
}

int runMessageBoxHelper(int argc, char** argv) {
  if (argc != 5) return 0;
  char* end = nullptr;
  const unsigned long type = std::strtoul(argv[2], &end, 10);
  if (*end != '\0') return 0;
  // The saver has already written the box's text to its own stderr.
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDERR_FILENO);
    close(null);
  }
  RuntimeOptions options;
  options.messageBoxes = true;   // the saver decided a box can be seen
  setRuntimeOptions(options);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const int pressed = MessageBoxA(nullptr, argv[4], argv[3], static_cast<UINT>(type));
  SDL_Quit();
  return pressed;
}
