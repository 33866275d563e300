// archive_command_line.cpp — tarnwick3d-archive's command line and --names-from lists.
#include "tools/archive_command_line.h"

namespace {

// Builds the error result that main turns into a usage message and exit status 2.
ArchiveCommand commandError(const std::string& message) {
  ArchiveCommand command;
  command.kind = ArchiveCommand::Kind::error;
  command.error = message;
  return command;
}

// Reads from index 1, after the word "pack". The first plain argument is the archive and each
// later one is a file, all kept in command-line order.
ArchiveCommand parsePack(const std::vector<std::string>& args) {
  ArchiveCommand command;
  command.kind = ArchiveCommand::Kind::pack;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--stored") {
      command.options.stored = true;
    } else if (a == "--solid") {
      command.options.solid = true;
    } else if (a == "--verbose") {
      command.verbose = true;
    } else if (a == "--names-from") {
      // The list's path is the next argument whatever it looks like, even one starting with "--".
      if (i + 1 >= args.size()) return commandError("--names-from needs a file");
      PackSource list;
      list.isList = true;
      list.list = args[++i];
      command.sources.push_back(list);
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return commandError("unknown option " + a);
    } else if (command.archive.empty()) {
      command.archive = a;
    } else {
      PackSource file;
      file.item = parsePackItem(a);
      command.sources.push_back(file);
    }
  }
  if (command.archive.empty()) return commandError("pack needs an archive name");
  if (command.sources.empty()) return commandError("pack needs at least one file");
  // Checked after the loop, so the order of the two options does not matter.
  if (command.options.stored && command.options.solid) return commandError("--stored and --solid exclude each other");
  return command;
}

}  // namespace

PackItem parsePackItem(const std::string& argument) {
  const size_t eq = argument.find('=');
  // With no '=' or a leading one, the whole argument is both name and path, so "=x" stays "=x".
  // "a=b=c" splits into name "a" and path "b=c".
  if (eq == std::string::npos || eq == 0) return {argument, argument};
  return {argument.substr(0, eq), argument.substr(eq + 1)};
}

std::vector<PackItem> parseNameList(std::string_view text) {
  std::vector<PackItem> items;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    // Drops the line and its '\n', or the rest of the text when no newline is left, so the last
    // line needs no terminator.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // For "a\r\n#note\n\nb" this yields the items "a" and "b".
    if (line.empty() || line[0] == '#') continue;
    items.push_back(parsePackItem(line));
  }
  return items;
}

ArchiveCommand parseArchiveCommandLine(const std::vector<std::string>& args) {
  using Kind = ArchiveCommand::Kind;
  if (args.empty()) return commandError("no command");
  const std::string& name = args[0];
  ArchiveCommand command;
  // Help is recognised only as the first argument.
  if (name == "--help" || name == "-h" || name == "help") {
    command.kind = Kind::help;
    return command;
  }
  if (name == "list") {
    if (args.size() != 2) return commandError("list takes one archive");
    command.kind = Kind::list;
    command.archive = args[1];
    return command;
  }
  if (name == "cat") {
    if (args.size() != 3) return commandError("cat takes an archive and an entry name");
    command.kind = Kind::cat;
    command.archive = args[1];
    command.entry = args[2];
    return command;
  }
  if (name == "extract") {
    if (args.size() != 3) return commandError("extract takes an archive and a directory");
    command.kind = Kind::extract;
    command.archive = args[1];
    command.folder = args[2];
    return command;
  }
  if (name == "pack") return parsePack(args);
  return commandError("unknown command '" + name + "'");
}
