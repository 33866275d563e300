// libraries.cpp — LoadLibraryA, GetProcAddress and FreeLibrary over dlopen, dlsym and dlclose.
#include <dlfcn.h>

#include "platform/win32/windows.h"

HMODULE WINAPI LoadLibraryA(LPCSTR name) {
  if (!name || !*name) return nullptr;
  // Symbols stay local: a library's names never satisfy another library's lookups.
  return static_cast<HMODULE>(dlopen(name, RTLD_NOW | RTLD_LOCAL));
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(module, name));
}

BOOL WINAPI FreeLibrary(HMODULE module) { return module && dlclose(module) == 0 ? TRUE : FALSE; }
