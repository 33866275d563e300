// archive_command_line_fuzz.cpp — libFuzzer target for tarnwick3d-archive's command line and its
// --names-from lists.
//
// The input is split at NUL bytes into the arguments; the whole input is also read as a names
// list. Any input must give a command that can be carried out (or one error line), and list
// items that are neither empty lines nor comments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/archive_command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  if (size) args.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  using Kind = ArchiveCommand::Kind;
  const ArchiveCommand c = parseArchiveCommandLine(args);
  switch (c.kind) {
    case Kind::error:
      if (c.error.empty()) std::abort();
      break;
    case Kind::help:
      break;
    case Kind::list:
    case Kind::extract:
    case Kind::cat:
      if (c.archive != args[1]) std::abort();
      if (c.kind == Kind::cat && c.entry != args[2]) std::abort();
      if (c.kind == Kind::extract && c.folder != args[2]) std::abort();
      break;
    case Kind::pack:
      if (c.archive.empty() || c.sources.empty() || (c.options.stored && c.options.solid)) std::abort();
      // A file argument is NAME=PATH split at its first '=', or a path that is its own name.
      for (const PackSource& s : c.sources) {
        if (s.isList) continue;
        if (s.item.name.find('=') != std::string::npos && s.item.name != s.item.path) std::abort();
      }
      break;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const PackItem& item : parseNameList(text)) {
    if (item.name.empty() || item.name[0] == '#') std::abort();   // empty lines and comments are skipped
    if (item.name.find('\n') != std::string::npos || item.path.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
