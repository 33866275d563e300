// resources.cpp — FindResourceA and friends over the table of blobs linked into the executable.
//
// Names and types are integers (MAKEINTRESOURCEA, or a string "#452") or strings; type strings
// compare case-insensitively. Resource data is read-only and lives as long as the process, so
// LoadResource and LockResource just hand out the bytes and FreeResource does nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/win32/resource_table.h"
#include "platform/win32/windows.h"

namespace {

const EmbeddedResource* gTable = nullptr;
size_t gCount = 0;
// A copy of the table with replaced entries, and the replacing bytes (kept for the process).
std::vector<EmbeddedResource> gReplacedTable;
std::vector<std::vector<unsigned char>> gReplacements;

// A resource name or type: an integer id, or a string when `isInteger` is false.
struct ResourceKey {
  bool isInteger = false;
  unsigned id = 0;
  std::string_view text;
};

// "#452" is the integer 452, as on Windows; anything else after '#' stays a string.
ResourceKey keyFromString(std::string_view s) {
  ResourceKey key{false, 0, s};
  if (s.size() < 2 || s.size() > 6 || s[0] != '#') return key;
  unsigned v = 0;
  for (char c : s.substr(1)) {
    if (c < '0' || c > '9') return key;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 0xFFFF) return key;
  return ResourceKey{true, v, {}};
}

ResourceKey keyFromArgument(LPCSTR p) {
  if (IS_INTRESOURCE(p)) return ResourceKey{true, LOWORD(p), {}};
  return keyFromString(p);
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool sameKey(const ResourceKey& a, const ResourceKey& b) {
  if (a.isInteger != b.isInteger) return false;
  return a.isInteger ? a.id == b.id : equalsIgnoreCase(a.text, b.text);
}

const EmbeddedResource* entryFor(HRSRC resource) {
  // Only handles that FindResourceA gave out for the installed table are accepted.
  auto address = reinterpret_cast<uintptr_t>(resource);
  auto base = reinterpret_cast<uintptr_t>(gTable);
  if (!gTable || address < base) return nullptr;
  uintptr_t offset = address - base;
  if (offset % sizeof(EmbeddedResource) != 0 || offset / sizeof(EmbeddedResource) >= gCount)
    return nullptr;
  return &gTable[offset / sizeof(EmbeddedResource)];
}

}  // namespace

void installResourceTable(const EmbeddedResource* table, size_t count) {
  gTable = count ? table : nullptr;
  gCount = table ? count : 0;
}

namespace {

constexpr size_t kMaxReplacementBytes = size_t(1) << 30;

// Reads a whole regular file; an error text when it cannot.
std::string readRegularFile(const std::string& path, std::vector<unsigned char>* out) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return path + ": " + std::strerror(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return path + ": not a regular file";
  }
  if (static_cast<unsigned long long>(st.st_size) > kMaxReplacementBytes) {
    close(fd);
    return path + ": larger than 1 GiB";
  }
  out->clear();
  unsigned char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string error = path + ": " + std::strerror(errno);
      close(fd);
      return error;
    }
    if (n == 0) break;
    if (out->size() + static_cast<size_t>(n) > kMaxReplacementBytes) {
      close(fd);
      return path + ": larger than 1 GiB";
    }
    out->insert(out->end(), buffer, buffer + n);
  }
  close(fd);
  return {};
}

}  // namespace

std::string replaceResourceWithFile(const char* type, unsigned id, const std::string& path) {
  std::vector<unsigned char> bytes;
  if (std::string error = readRegularFile(path, &bytes); !error.empty()) return error;
  if (gTable != gReplacedTable.data() || gReplacedTable.empty())
    gReplacedTable.assign(gTable, gTable + gCount);
  gReplacements.push_back(std::move(bytes));
  const std::vector<unsigned char>& data = gReplacements.back();
  // LockResource hands out a non-null pointer even for an empty file.
  static const unsigned char kEmpty = 0;
  const unsigned char* start = data.empty() ? &kEmpty : data.data();
  const ResourceKey wantedType = keyFromString(type);
  bool replaced = false;
  for (EmbeddedResource& r : gReplacedTable) {
    if (r.id == id && r.type && sameKey(keyFromString(r.type), wantedType)) {
      r.data = start;
      r.size = data.size();
      replaced = true;
    }
  }
  if (!replaced) gReplacedTable.push_back({type, id, start, data.size()});
  gTable = gReplacedTable.data();
  gCount = gReplacedTable.size();
  return {};
}

HRSRC WINAPI FindResourceA(HMODULE, LPCSTR name, LPCSTR type) {
  if (!name || !type) return nullptr;
  ResourceKey wantedName = keyFromArgument(name);
  ResourceKey wantedType = keyFromArgument(type);
  // Our resources all have integer ids; a string name never matches.
  if (!wantedName.isInteger) return nullptr;
  for (size_t i = 0; i < gCount; ++i) {
    const EmbeddedResource& r = gTable[i];
    if (r.id != wantedName.id || !r.type) continue;
    if (sameKey(keyFromString(r.type), wantedType))
      return reinterpret_cast<HRSRC>(const_cast<EmbeddedResource*>(&r));
  }
  return nullptr;
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) {
  const EmbeddedResource* entry = entryFor(resource);
  return entry ? const_cast<unsigned char*>(entry->data) : nullptr;
}

LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) {
  const EmbeddedResource* entry = entryFor(resource);
  return entry ? static_cast<DWORD>(entry->size) : 0;
}

BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }
