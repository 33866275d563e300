// archive_lookup.h — the embedded media archives: opening one from the executable's resources and
// fetching a named entry as a newly allocated buffer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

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
// entry's bytes. Returns 0 otherwise, with `*out` empty; nothing is reported. `password` may be
// null; no entry of our archives is enciphered, so it never changes the result.
int fetchEntry(ArchiveEntry* out, const char* name, MemoryFile& archive, const char* password);
// The same for the entry `name` in `folder` (a folder name ending in its separator).
int fetchEntry(ArchiveEntry* out, const char* folder, const char* name, MemoryFile& archive, const char* password);
