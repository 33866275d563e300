// modules.cpp — LoadLibraryA, GetProcAddress and FreeLibrary over dlopen, and a module loaded
// from memory through an anonymous in-memory file (memfd_create).
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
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

thread_local std::string tLastError;

// The reason of a failed dlopen, one line.
void noteDlopenFailure() {
  const char* text = dlerror();
  tLastError = text ? text : "dlopen failed";
  for (char& c : tLastError)
    if (c == '\n') c = ' ';
}

}  // namespace

LPCSTR LastLoadLibraryError() { return tLastError.c_str(); }

HMODULE LoadLibraryFromMemory(const void* bytes, DWORD size, LPCSTR name) {
  tLastError.clear();
  if (!bytes || size == 0) {
    tLastError = "no bytes to load";
    return nullptr;
  }
  // Where the system refuses to run code from such files unless asked, ask (MFD_EXEC; older
  // kernels know no such flag and run them anyway).
#ifndef MFD_EXEC
  constexpr unsigned MFD_EXEC = 0x0010U;
#endif
  int fd = memfd_create(name && *name ? name : "module", MFD_CLOEXEC | MFD_EXEC);
  if (fd < 0 && errno == EINVAL) fd = memfd_create(name && *name ? name : "module", MFD_CLOEXEC);
  if (fd < 0) {
    tLastError = std::string("memfd_create: ") + std::strerror(errno);
    return nullptr;
  }
  const char* data = static_cast<const char*>(bytes);
  for (DWORD done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      tLastError = std::string("writing the in-memory file: ") + (n < 0 ? std::strerror(errno) : "no progress");
      close(fd);
      return nullptr;
    }
    done += static_cast<DWORD>(n);
  }
  // The dynamic linker opens the file again by its /proc name; the mapping outlives the file.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) noteDlopenFailure();
  close(fd);
  return static_cast<HMODULE>(handle);
}

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
  tLastError.clear();
  if (!fileName || !fileName[0]) return nullptr;
  const std::string name = fileName;
  void* handle = nullptr;
  if (name.find('/') == std::string::npos) {
    const std::string folder = programFolder();
    if (!folder.empty()) handle = dlopen((folder + name).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!handle) handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) noteDlopenFailure();
  return static_cast<HMODULE>(handle);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name || IS_INTRESOURCE(name)) return nullptr;   // ordinals: none here
  return reinterpret_cast<FARPROC>(dlsym(static_cast<void*>(module), name));
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  return module && dlclose(static_cast<void*>(module)) == 0;
}
