// modules.cpp — LoadLibraryA, GetProcAddress and FreeLibrary over dlopen.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/win32/windows.h"

namespace {

// The folder of the running executable, with a trailing slash; empty when unknown.
std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string s(path, static_cast<size_t>(n));
  const size_t slash = s.rfind('/');
  return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

}  // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
  if (!fileName || !fileName[0]) return nullptr;
  const std::string name = fileName;
  void* handle = nullptr;
  if (name.find('/') == std::string::npos) {
    const std::string folder = programFolder();
    if (!folder.empty()) handle = dlopen((folder + name).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!handle) handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  return static_cast<HMODULE>(handle);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name || IS_INTRESOURCE(name)) return nullptr;   // ordinals: none here
  return reinterpret_cast<FARPROC>(dlsym(static_cast<void*>(module), name));
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  return module && dlclose(static_cast<void*>(module)) == 0;
}
