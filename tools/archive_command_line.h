// archive_command_line.h — tarnwick3d-archive's command line and its --names-from lists, read
// into what to do. Pure: no files are opened here, so a fuzzer and tests can drive it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/rar_archive_writer.h"

// One file to pack: the entry name it is stored under and the file it is read from.
struct PackItem {
  std::string name;
  std::string path;
};

// A pack argument in command-line order: a file (NAME=PATH or PATH), or a --names-from list
// whose entries go in its place.
struct PackSource {
  bool isList = false;
  PackItem item;        // a file
  std::string list;     // a list's path
};

struct ArchiveCommand {
  enum class Kind { help, list, cat, extract, pack, error };
  Kind kind = Kind::error;
  std::string archive;                 // list, cat, extract, pack
  std::string entry;                   // cat
  std::string folder;                  // extract
  ArchiveWriterOptions options;        // pack: --stored, --solid
  bool verbose = false;                // pack: --verbose
  std::vector<PackSource> sources;     // pack
  std::string error;                   // error: one line saying what is wrong
};

// Reads the arguments after the program name.
ArchiveCommand parseArchiveCommandLine(const std::vector<std::string>& args);

// "NAME=PATH" (split at the first '=') or a plain path, which is also the entry name.
PackItem parsePackItem(const std::string& argument);

// The items of a --names-from list: one per line, "\r\n" or "\n" line ends; empty lines and lines
// starting with '#' are skipped.
std::vector<PackItem> parseNameList(std::string_view text);
