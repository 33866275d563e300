// archive_lookup.h — the embedded media archives: opening one from the executable's resources and
// fetching a named entry as a newly allocated buffer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/memory_file.h"
#include "media/media_catalog.h"   // the archives' resource ids (type "MediaData")

// Points `archive` at resource "MediaData" `archiveId` of the running executable. A missing
// resource leaves an empty MemoryFile (null bytes, length 0), in which every lookup fails.
void openMediaArchive(MemoryFile& archive, unsigned archiveId);

// An unpacked entry: exactly `size` bytes, released when the object goes. Empty (null bytes,
// size 0) when nothing was delivered.
struct ArchiveEntry {
  struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t[], FreeBytes> bytes;
  uint32_t size = 0;

  const uint8_t* data() const { return bytes.get(); }
  const uint8_t* end() const { return bytes.get() + size; }
};

// Looks up `name` (letter case and '\' versus '/' do not matter) and unpacks it.
// Returns 1 when the entry was found, unpacked and its CRC-32 matched: `*out` then holds the
// entry's bytes. Returns 0 otherwise, with `*out` empty. `password` may be null; no entry of our
// archives is enciphered, so it never changes the result.
//
// Damage to the archive itself goes to the innermost ArchiveFaultReport of this thread as one
// line naming the entry asked for and the fault, like every parser's problems: "Data/Land.eld:
// CRC-32 mismatch (stored 1A2B3C4D, unpacked 5E6F7081)". An entry that is simply not there is not
// damage and is not reported, nor is an archive that is missing altogether (no bytes).
int fetchEntry(ArchiveEntry* out, const char* name, MemoryFile& archive, const char* password);
// The same for the entry `name` in `folder` (a folder name ending in its separator).
int fetchEntry(ArchiveEntry* out, const char* folder, const char* name, MemoryFile& archive, const char* password);

// While one lives, the lookups of its thread report damage to `line` (the run log, a tool's
// stderr); they nest, and the innermost one hears. A fault that stops every later lookup of an
// archive (no RAR marker, a broken block header) is reported once, by the first lookup it stops.
class ArchiveFaultReport {
 public:
  explicit ArchiveFaultReport(std::function<void(const char*)> line);
  ~ArchiveFaultReport();
  ArchiveFaultReport(const ArchiveFaultReport&) = delete;
  ArchiveFaultReport& operator=(const ArchiveFaultReport&) = delete;

  // Reports one fault; `stopsArchive` faults at the same place of the same archive only once.
  void fault(const std::string& line, const uint8_t* archive, uint32_t at, bool stopsArchive);
  static ArchiveFaultReport* current();

 private:
  std::function<void(const char*)> line_;
  std::vector<std::pair<const uint8_t*, uint32_t>> stopsReported_;
  ArchiveFaultReport* outer_;
};
