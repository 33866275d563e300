// archive_tool.cpp — tarnwick3d-archive: list, print, extract and pack RAR 2.0 media archives.
//
// Reading goes through the program's own path (a MemoryFile over the file's bytes, fetchEntry),
// so what this tool extracts is exactly what the screensaver would see.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/archive_blocks.h"
#include "archive/archive_listing.h"
#include "archive/archive_lookup.h"
#include "tools/archive_command_line.h"
#include "tools/rar_archive_writer.h"

namespace fs = std::filesystem;

namespace {

// Printed for help. The exit codes it lists are the ones the command functions and usageError
// return.
const char* const kUsage =
    "usage: tarnwick3d-archive COMMAND ...\n"
    "\n"
    "Reads and writes the RAR 2.0 archives the screensaver carries (stored or compressed entries,\n"
    "1 MiB dictionary). Entry names match regardless of letter case and of '\\' versus '/'.\n"
    "\n"
    "commands:\n"
    "  list ARCHIVE             name, unpacked and packed size, method and CRC-32 of every entry\n"
    "  cat ARCHIVE NAME         write the entry's bytes to standard output; exit 1 when the entry\n"
    "                           is missing or fails its CRC-32 check\n"
    "  extract ARCHIVE DIR      write every entry under DIR ('\\' in names becomes '/'); exit 1\n"
    "                           and name the entries that failed. Links are never followed\n"
    "                           below DIR: an entry whose path meets one is refused\n"
    "  pack [OPTIONS] ARCHIVE FILE...\n"
    "                           write a new archive with one entry per FILE, in the order given.\n"
    "                           The entry name is the path as given, '/' stored as '\\'. An\n"
    "                           argument NAME=PATH stores the file at PATH under the entry NAME\n"
    "                           (split at the first '='; use this form for paths holding '=').\n"
    "    --stored               store the entries (method 0x30) instead of compressing (0x33)\n"
    "    --solid                compress all entries as one solid stream\n"
    "    --names-from LIST      also take entries from LIST, one FILE or NAME=PATH per line\n"
    "                           (empty lines and lines starting with '#' are skipped)\n"
    "    --verbose              print each entry's sizes and coding\n"
    "  --help                   this text\n"
    "\n"
    "exit status: 0 success, 1 an entry or archive failed, 2 bad command line\n";

// Exit status 2 marks a bad command line, as opposed to 1 for a failed archive or entry.
int usageError(const std::string& message) {
  std::fprintf(stderr, "tarnwick3d-archive: %s\n(run 'tarnwick3d-archive --help' for usage)\n", message.c_str());
  return 2;
}

// Reads the whole file into memory. On failure it fills error with the path and the reason and
// returns nothing.
std::optional<std::vector<uint8_t>> readFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open: " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": read error";
    return std::nullopt;
  }
  return bytes;
}

// Truncates any existing file. close is inside the check, so a failure while flushing on close is
// reported too.
bool writeFile(const fs::path& path, const uint8_t* data, size_t size, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  if (out) out.close();
  if (!out) {
    error = path.string() + ": cannot write: " + std::strerror(errno);
    return false;
  }
  return true;
}

// file.bytes points into the buffer of bytes, so bytes must not be changed while file is in use.
struct LoadedArchive {
  std::vector<uint8_t> bytes;
  MemoryFile file;
};

bool loadArchive(const std::string& path, LoadedArchive& archive) {
  std::string error;
  auto bytes = readFile(path, error);
  if (!bytes) {
    std::fprintf(stderr, "tarnwick3d-archive: %s\n", error.c_str());
    return false;
  }
  // MemoryFile's length is 32-bit, so a larger file could not be addressed.
  if (bytes->size() > 0xFFFFFFFFu) {
    std::fprintf(stderr, "tarnwick3d-archive: %s: larger than 4 GiB\n", path.c_str());
    return false;
  }
  archive.bytes = std::move(*bytes);
  archive.file.bytes = archive.bytes.data();
  archive.file.length = uint32_t(archive.bytes.size());
  archive.file.cursor = 0;
  return true;
}

// Lists the entries; reports a walk that ended early. False when it is no archive at all.
bool listEntries(const std::string& path, LoadedArchive& archive, std::vector<ArchiveEntryInfo>& entries,
                 bool& complete) {
  bool solid = false;
  ListingEnd end = listArchiveEntries(archive.file, entries, solid);
  complete = end == ListingEnd::complete;
  // Only notArchive stops here. The other early ends print a note and still hand the entries read
  // so far to the caller, with complete false.
  switch (end) {
    case ListingEnd::complete: break;
    case ListingEnd::notArchive:
      std::fprintf(stderr, "tarnwick3d-archive: %s: not a RAR archive\n", path.c_str());
      return false;
    case ListingEnd::subBlock:
      std::fprintf(stderr, "tarnwick3d-archive: %s: a sub-block stops the archive here\n", path.c_str());
      break;
    case ListingEnd::badBlock:
      std::fprintf(stderr, "tarnwick3d-archive: %s: damaged block header after %zu entries\n", path.c_str(),
                   entries.size());
      break;
    case ListingEnd::truncated:
      std::fprintf(stderr, "tarnwick3d-archive: %s: archive is cut short\n", path.c_str());
      break;
  }
  return true;
}

int commandList(const std::string& path) {
  LoadedArchive archive;
  if (!loadArchive(path, archive)) return 1;
  std::vector<ArchiveEntryInfo> entries;
  bool complete = false;
  if (!listEntries(path, archive, entries, complete)) return 1;
  std::printf("%10s %10s %-6s %-8s %s\n", "size", "packed", "method", "crc32", "name");
  for (const ArchiveEntryInfo& e : entries) {
    // Two spaces when flag 0x10 is clear keep the columns aligned with the "+s" form.
    std::printf("%10u %10u 0x%02X%s %08X %s%s\n", e.unpackedSize, e.packedSize, e.method,
                (e.flags & 0x10) ? "+s" : "  ", e.fileCrc, e.name.c_str(), e.directory() ? "  (directory)" : "");
  }
  // A listing that ended early still prints what was read, but exits 1.
  return complete ? 0 : 1;
}

// What the lookups say about damage to the archive (one line naming the entry and the fault).
struct FaultCatcher {
  std::string line;
  // The report gets a callback that copies each text it receives into line. After a lookup, line
  // holds the latest fault or stays empty.
  ArchiveFaultReport report{[this](const char* text) { line = text; }};
};

int commandCat(const std::string& path, const std::string& name) {
  LoadedArchive archive;
  if (!loadArchive(path, archive)) return 1;
  FaultCatcher fault;
  ArchiveEntry entry;
  // Any result other than 1 is a failure. A reported fault text is printed in place of the generic
  // "no such entry".
  if (fetchEntry(&entry, name.c_str(), archive.file, nullptr) != 1) {
    std::fprintf(stderr, "tarnwick3d-archive: %s\n", fault.line.empty() ? (name + ": no such entry").c_str()
                                                                        : fault.line.c_str());
    return 1;
  }
  // An empty entry skips fwrite, leaving written at 0, which equals its size.
  size_t written = entry.size ? std::fwrite(entry.data(), 1, entry.size, stdout) : 0;
  if (written != entry.size || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "tarnwick3d-archive: writing to standard output failed\n");
    return 1;
  }
  return 0;
}

// The entry name's folders and file name under the extraction directory, or nothing when it
// would leave that directory.
std::optional<std::vector<std::string>> safeRelativePath(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  // The appended separator sends the last part through the same branch as the others.
  for (char c : name + "\\") {
    if (c == '\\' || c == '/') {
      // Any ".." part refuses the whole name wherever it stands. Empty and "." parts are dropped,
      // so "a//./b" gives {"a", "b"}.
      if (part == "..") return std::nullopt;
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else if (c == '\0') {
      return std::nullopt;
    } else {
      part += c;
    }
  }
  // A name with no parts, such as "" or "/", is refused, as is one that starts with a separator.
  if (parts.empty() || (!name.empty() && (name[0] == '/' || name[0] == '\\'))) return std::nullopt;
  return parts;
}

// A descriptor kept open while it is used, closed when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
  // Swapping hands the old descriptor to the moved-from object, which closes it when destroyed.
  // This is how current = Fd(next) below closes the previous folder.
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd, other.fd);
    return *this;
  }
};

// Opens (making it when missing) the folder `parts[0..count)` below `root`, one step at a time
// and never through a link. Returns the descriptor, or -1 with `error` naming what was met.
Fd openFolderBelow(int root, const std::vector<std::string>& parts, size_t count, std::string& error) {
  // A duplicate, so the walk can replace and close current without closing the caller's root. With
  // count 0 the result is just this duplicate.
  Fd current(dup(root));
  std::string walked;
  for (size_t i = 0; i < count && current.fd >= 0; ++i) {
    walked += (walked.empty() ? "" : "/") + parts[i];
    // O_NOFOLLOW with O_DIRECTORY makes a link or a non-folder fail instead of being entered.
    int next = openat(current.fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT) {
      // EEXIST is accepted because the folder may have appeared between the failed open and
      // mkdirat. The open is then tried again.
      if (mkdirat(current.fd, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
        error = walked + ": " + std::strerror(errno);
        return Fd(-1);
      }
      next = openat(current.fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) {
      // ELOOP or ENOTDIR means this step is a link or not a folder.
      error = (errno == ELOOP || errno == ENOTDIR) ? walked + " is a link or not a folder; not followed"
                                                   : walked + ": " + std::strerror(errno);
      return Fd(-1);
    }
    current = Fd(next);
  }
  return current;
}

// Writes `data` as the file `parts` below `root`: under a new hidden name first, then renamed
// into place, so nothing already under the name (a link, a hard link) is written through. A link
// under the name is refused, as is anything else that is not a regular file.
bool writeBelow(int root, const std::vector<std::string>& parts, const uint8_t* data, size_t size,
                std::string& error) {
  // safeRelativePath never returns an empty list, so parts.size() - 1 parts are folders and the
  // last part is the file name.
  Fd folder = openFolderBelow(root, parts, parts.size() - 1, error);
  if (folder.fd < 0) return false;
  const std::string& name = parts.back();
  struct stat st;
  // A missing name is fine, and an existing regular file is replaced by the rename. Anything else
  // under the name is refused.
  if (fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
    error = name + (S_ISLNK(st.st_mode) ? " is a link; not followed" : " is there and is not a file");
    return false;
  }
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    // "." + name + a fixed suffix + a random number. O_EXCL fails when that name is taken, and a
    // new number is tried, up to 16 times.
    const std::string temp = "." + name + ".tarnwick-" + std::to_string(random());
    Fd out(openat(folder.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.fd < 0) {
      if (errno == EEXIST) continue;
      error = name + ": " + std::strerror(errno);
      return false;
    }
    size_t done = 0;
    // write may do less than asked or be interrupted. EINTR is retried; any other failure ends the
    // loop with done short of size.
    while (done < size) {
      const ssize_t n = write(out.fd, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // The descriptor is taken out of out before close so ~Fd does not close it again. A failed
    // close counts as a failed write.
    const bool written = done == size && close(std::exchange(out.fd, -1)) == 0;
    // renameat replaces the name in one step, so an old file or hard link under it is never
    // written into.
    if (!written || renameat(folder.fd, temp.c_str(), folder.fd, name.c_str()) != 0) {
      error = name + ": cannot write: " + std::strerror(errno);
      // The partly written temporary is removed on any failure.
      unlinkat(folder.fd, temp.c_str(), 0);
      return false;
    }
    return true;
  }
  error = name + ": no free temporary name";
  return false;
}

int commandExtract(const std::string& path, const std::string& dir) {
  LoadedArchive archive;
  if (!loadArchive(path, archive)) return 1;
  std::vector<ArchiveEntryInfo> entries;
  bool complete = false;
  if (!listEntries(path, archive, entries, complete)) return 1;
  // The destination itself is the user's to choose (it may be a link); below it nothing is
  // followed.
  std::error_code made;
  fs::create_directories(dir, made);
  // No O_NOFOLLOW here: the destination may itself be a link, and only what lies below it is
  // guarded.
  Fd root(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.fd < 0) {
    std::fprintf(stderr, "tarnwick3d-archive: %s: %s\n", dir.c_str(),
                 made ? made.message().c_str() : std::strerror(errno));
    return 1;
  }
  FaultCatcher fault;
  std::vector<std::string> failed;
  // Each entry is handled on its own. A failure is printed and recorded, and the loop goes on.
  for (const ArchiveEntryInfo& e : entries) {
    auto parts = safeRelativePath(e.name);
    if (!parts) {
      std::fprintf(stderr, "tarnwick3d-archive: %s: unsafe name, skipped\n", e.name.c_str());
      failed.push_back(e.name);
      continue;
    }
    std::string error;
    if (e.directory()) {
      // A folder entry only creates its folders; no data is fetched for it.
      if (openFolderBelow(root.fd, *parts, parts->size(), error).fd < 0) {
        std::fprintf(stderr, "tarnwick3d-archive: %s: refused: %s\n", e.name.c_str(), error.c_str());
        failed.push_back(e.name);
      }
      continue;
    }
    ArchiveEntry entry;
    // Cleared so a fault from an earlier entry is not reported for this one.
    fault.line.clear();
    if (fetchEntry(&entry, e.name.c_str(), archive.file, nullptr) != 1) {
      std::fprintf(stderr, "tarnwick3d-archive: %s\n",
                   fault.line.empty() ? (e.name + ": cannot be unpacked").c_str() : fault.line.c_str());
      failed.push_back(e.name);
      continue;
    }
    if (!writeBelow(root.fd, *parts, entry.data(), entry.size, error)) {
      std::fprintf(stderr, "tarnwick3d-archive: %s: refused: %s\n", e.name.c_str(), error.c_str());
      failed.push_back(e.name);
    }
  }
  if (!failed.empty()) {
    std::fprintf(stderr, "tarnwick3d-archive: %zu of %zu entries failed:\n", failed.size(), entries.size());
    for (const std::string& n : failed) std::fprintf(stderr, "  %s\n", n.c_str());
  }
  // Exits 1 when any entry failed or the listing ended early.
  return failed.empty() && complete ? 0 : 1;
}

int commandPack(const ArchiveCommand& command) {
  std::vector<PackItem> items;
  for (const PackSource& source : command.sources) {
    if (!source.isList) {
      items.push_back(source.item);
      continue;
    }
    std::string error;
    auto text = readFile(source.list, error);
    // A list that cannot be read counts as a command-line error, exit 2.
    if (!text) return usageError(source.list + ": cannot open");
    for (PackItem& item : parseNameList(std::string_view(reinterpret_cast<const char*>(text->data()), text->size())))
      items.push_back(std::move(item));
  }
  // Parsing already required a source, but lists may be empty or hold only comments.
  if (items.empty()) return usageError("pack needs at least one file");

  const std::string& archivePath = command.archive;
  RarArchiveWriter writer(command.options);
  // Items are packed in order. The first unreadable file or refused entry stops the run before
  // anything is written to disk.
  for (const PackItem& item : items) {
    std::string error;
    auto data = readFile(item.path, error);
    if (!data) {
      std::fprintf(stderr, "tarnwick3d-archive: %s\n", error.c_str());
      return 1;
    }
    if (!writer.addEntry(item.name, data->data(), data->size())) {
      std::fprintf(stderr, "tarnwick3d-archive: %s: entry name must be 1 to 259 characters, data below 4 GiB\n",
                   item.name.c_str());
      return 1;
    }
    if (command.verbose) {
      // The entry just added is the last one.
      const PackedEntryInfo& e = writer.entries().back();
      std::printf("%10u -> %10u  %s  %s\n", e.unpackedSize, e.packedSize,
                  command.options.stored ? "stored" : e.audioChannels ? "audio" : "lz", e.name.c_str());
    }
  }
  // Write beside the target and rename, so a failed run never leaves half an archive.
  std::string temp = archivePath + ".tmp";
  std::string error;
  if (!writeFile(temp, writer.bytes().data(), writer.bytes().size(), error)) {
    std::fprintf(stderr, "tarnwick3d-archive: %s\n", error.c_str());
    // The partly written temporary is removed, and any archive already at the target is left as it
    // was.
    std::remove(temp.c_str());
    return 1;
  }
  std::error_code ec;
  // The rename puts the finished archive in place in one step.
  fs::rename(temp, archivePath, ec);
  if (ec) {
    std::fprintf(stderr, "tarnwick3d-archive: %s: %s\n", archivePath.c_str(), ec.message().c_str());
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ArchiveCommand command = parseArchiveCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (command.kind) {
    case ArchiveCommand::Kind::help:
      std::fputs(kUsage, stdout);
      return 0;
    case ArchiveCommand::Kind::list: return commandList(command.archive);
    case ArchiveCommand::Kind::cat: return commandCat(command.archive, command.entry);
    case ArchiveCommand::Kind::extract: return commandExtract(command.archive, command.folder);
    case ArchiveCommand::Kind::pack: return commandPack(command);
    // An error falls out of the switch into usageError, giving exit status 2.
    case ArchiveCommand::Kind::error: break;
  }
  return usageError(command.error);
}
