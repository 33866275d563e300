// temp_files.cpp — GetTempPathA, GetTempFileNameA, CreateFileA for writing, WriteFile,
// CloseHandle and DeleteFileA on POSIX files.
//
// A file handle is the descriptor + 1 (so descriptor 0 is not the null handle). Names are made
// and opened so that nothing planted in a shared /tmp can be followed: O_EXCL for new names,
// O_NOFOLLOW and a regular-file check for existing ones.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/windows.h"

namespace {

HANDLE handleFor(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd) + 1); }
int descriptorOf(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return -1;
  return static_cast<int>(reinterpret_cast<intptr_t>(handle) - 1);
}

bool isDirectory(const char* path) {
  struct stat info{};
  return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string tempFileName(LPCSTR path, LPCSTR prefix, unsigned number) {
  std::string name = path;
  if (!name.empty() && name.back() != '/') name += '/';
  name.append(prefix ? prefix : "", prefix ? strnlen(prefix, 3) : 0);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%X", number & 0xFFFF);
  return name + digits + ".tmp";
}

}  // namespace

DWORD WINAPI GetTempPathA(DWORD bufferLength, LPSTR buffer) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = isDirectory(dir) ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  if (path.size() + 1 > bufferLength || !buffer) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

UINT WINAPI GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
  if (!path || !tempFileName) return 0;
  auto store = [&](const std::string& name) {
    if (name.size() >= MAX_PATH) return false;
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return true;
  };
  if (unique != 0) return store(::tempFileName(path, prefix, unique)) ? (unique & 0xFFFF) : 0;

  // Start at a random number and walk on; every name is created exclusively.
  uint16_t start = 0;
  if (getrandom(&start, sizeof start, 0) != sizeof start) start = static_cast<uint16_t>(getpid());
  for (unsigned i = 0; i < 0xFFFF; ++i) {
    const unsigned number = 1 + (start + i) % 0xFFFF;   // 1…FFFF: 0 means failure
    const std::string name = ::tempFileName(path, prefix, number);
    if (name.size() >= MAX_PATH) return 0;
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return 0;
    }
    close(fd);
    store(name);
    return number;
  }
  return 0;
}

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD creation, DWORD,
                          HANDLE) {
  if (!name || access != GENERIC_WRITE) return INVALID_HANDLE_VALUE;
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  if (creation == CREATE_ALWAYS) flags |= O_TRUNC;
  else if (creation == CREATE_NEW) flags |= O_EXCL;
  else return INVALID_HANDLE_VALUE;
  // O_NONBLOCK: a planted FIFO must not hang the open; the check below refuses it anyway.
  const int fd = open(name, flags | O_NONBLOCK, 0600);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  struct stat info{};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return handleFor(fd);
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, void*) {
  if (written) *written = 0;
  const int fd = descriptorOf(file);
  if (fd < 0 || (!data && size)) return FALSE;
  const char* bytes = static_cast<const char*>(data);
  DWORD done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return done == size ? TRUE : FALSE;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
  const int fd = descriptorOf(handle);
  return fd >= 0 && close(fd) == 0 ? TRUE : FALSE;
}

BOOL WINAPI DeleteFileA(LPCSTR name) { return name && unlink(name) == 0 ? TRUE : FALSE; }
