// resource_table.h — the table of blobs linked into the executable, behind FindResourceA.
// The build generates one table for the executable and installs it before WinMain runs;
// tests install tables of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct EmbeddedResource {
  const char* type;            // "MediaData", "SOUND", ... or "#2" for an integer type (RT_BITMAP)
  unsigned id;                 // integer resource id
  const unsigned char* data;
  size_t size;
};

// Makes `table` (count entries, kept by the caller for the life of the process) the resources
// that FindResourceA searches. A null table (or count 0) leaves no resources.
void installResourceTable(const EmbeddedResource* table, size_t count);

// Makes the contents of the file at `path` the data of resource (`type`, `id`) for the rest of
// the process, in place of the linked-in blob (or as a new resource). Only a regular file is
// read, without blocking. Returns an error text for the user, empty on success.
std::string replaceResourceWithFile(const char* type, unsigned id, const std::string& path);
