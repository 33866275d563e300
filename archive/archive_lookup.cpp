// archive_lookup.cpp — fetchEntry: the scan for a named entry, stored and compressed entries,
// solid archives, the CRC-32 check and the ownership of the returned buffer.
#include "archive/archive_lookup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "archive/archive_blocks.h"
#include "archive/crc32.h"
#include "archive/rar20_decoder.h"

using namespace rar20;

namespace {

constexpr uint32_t kMaxPassword = 255;

// The longest output a compressed entry can give: at most 260 bytes per bit of packed data.
constexpr uint64_t kMaxBytesPerPackedByte = 8 * 260;

struct Lookup {
  char wanted[kMaxNameLength + 1] = {};
  char password[kMaxPassword + 1] = {};
  MemoryFile* archive = nullptr;
  uint8_t* output = nullptr;
  uint32_t* delivered = nullptr;
  std::unique_ptr<Rar20Decoder> decoder;  // allocated with the first compressed entry
  std::string fault;                       // what stopped the lookup, empty when nothing did
  bool chainFault = false;                 // ... and it stops every lookup after it too
  uint32_t faultAt = 0;                    // where in the archive (for a chain fault)

  ~Lookup() { std::memset(password, 0, sizeof(password)); }

  bool extract();
  bool unpack(const FileBlockHeader& h, bool wanted);
  bool failed(std::string why) {
    fault = std::move(why);
    return false;
  }
  bool chainFailed(uint32_t at, std::string why) {
    chainFault = true;
    faultAt = at;
    return failed(std::move(why));
  }
  // Why the scan found no further file block: a clean end (no fault), or damage.
  bool scanEnded(BlockScanResult result);
};

std::string hex32(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

bool Lookup::scanEnded(BlockScanResult result) {
  const uint32_t at = archive->cursor;
  if (result == BlockScanResult::subBlock)
    return chainFailed(at, "not reached: a sub-block at byte " + std::to_string(at) + " stops the archive");
  if (at > archive->length)
    return chainFailed(at, "not reached: the archive is cut short before byte " + std::to_string(at));
  // As the listing tells them: fewer bytes left than a file header is a clean end.
  if (archive->length - at < kFileHeaderFixedSize) return false;
  return chainFailed(at, "not reached: the archive's block header at byte " + std::to_string(at) +
                             " is damaged");
}

bool Lookup::unpack(const FileBlockHeader& h, bool wanted) {
  // A solid archive's earlier entries are unpacked on the way: their faults stop this one too.
  auto which = [&] { return wanted ? std::string() : std::string("the earlier solid entry ") + h.name + " "; };
  if (h.versionNeeded < kVersionMin || h.versionNeeded > kVersionMax)
    return failed(which() + "needs RAR version " + std::to_string(h.versionNeeded / 10) + "." +
                  std::to_string(h.versionNeeded % 10) + ", not 1.3 to 2.0");
  // We do not carry the cipher: an entry that would be deciphered cannot be delivered.
  if ((h.flags & kFileEnciphered) && password[0] != '\0' && h.versionNeeded >= 20)
    return failed(which() + "is enciphered");

  // Packed data start after the whole header (the name may have been cut, or fields may follow).
  archive->cursor = h.blockStart + h.headerSize;
  if (h.method == kMethodStored) {
    // A stored entry before the wanted one of a solid archive is not written anywhere.
    if (wanted) {
      uint32_t n = h.unpackedSize < h.packedSize ? h.unpackedSize : h.packedSize;
      *delivered = archive->read(output, n);
    }
  } else {
    if (!decoder) {
      decoder = std::make_unique<Rar20Decoder>();
      if (!decoder->allocate()) return failed("no memory for the decoder's window");
    }
    decoder->decodeEntry(*archive, h.packedSize, h.unpackedSize, (h.flags & kFileContinuesSolid) != 0,
                         wanted ? output : nullptr, delivered);
  }
  if (!wanted) return true;
  // Every byte must have arrived, or the CRC would be computed over bytes never written.
  if (*delivered != h.unpackedSize)
    return failed("the data end after " + std::to_string(*delivered) + " of " +
                  std::to_string(h.unpackedSize) + " bytes");
  const uint32_t crc = crc32(output, h.unpackedSize);
  if (crc != h.fileCrc) return failed("CRC-32 mismatch (stored " + hex32(h.fileCrc) + ", unpacked " + hex32(crc) + ")");
  return true;
}

bool Lookup::extract() {
  ArchiveStart start;
  if (!readArchiveStart(*archive, start)) {
    // No bytes at all is an archive that is not there, not a damaged one.
    if (archive->bytes == nullptr || archive->length == 0) return false;
    return chainFailed(0, "not reached: the archive has no RAR marker or main header");
  }

  FileBlockHeader h;
  for (;;) {
    const BlockScanResult scanned = scanToFileBlock(*archive, h);
    if (scanned != BlockScanResult::fileBlock) return scanEnded(scanned);
    bool wanted = entryNamesMatch(h.name, this->wanted);
    if (wanted) {
      // Sizes no entry of this archive could deliver are refused before allocating.
      uint64_t limit = h.method == kMethodStored ? h.packedSize
                                                 : uint64_t(h.packedSize) * kMaxBytesPerPackedByte + 260;
      if (h.unpackedSize > 0x7FFFFFFFu || h.unpackedSize > limit)
        return failed("its header gives " + std::to_string(h.unpackedSize) + " bytes, more than its " +
                      std::to_string(h.packedSize) + " packed bytes can hold");
      output = static_cast<uint8_t*>(std::malloc(h.unpackedSize ? h.unpackedSize : 1));
      if (output == nullptr) return failed("no memory for " + std::to_string(h.unpackedSize) + " bytes");
      *delivered = 0;
    }
    if (start.solid() || wanted) {
      if (!unpack(h, wanted)) return false;
    }
    archive->cursor = h.nextBlock;
    if (wanted) return true;
  }
}

thread_local ArchiveFaultReport* tFaultReport = nullptr;

void reportFault(const Lookup& lookup, const MemoryFile& archive) {
  ArchiveFaultReport* report = ArchiveFaultReport::current();
  if (lookup.fault.empty() || !report) return;
  report->fault(std::string(lookup.wanted) + ": " + lookup.fault, archive.bytes, lookup.faultAt, lookup.chainFault);
}

}  // namespace

int fetchEntry(ArchiveEntry* out, const char* name, MemoryFile& archive, const char* password) {
  Lookup lookup;
  lookup.archive = &archive;
  if (name != nullptr) {
    std::strncpy(lookup.wanted, name, kMaxNameLength);
  }
  if (password != nullptr) std::strncpy(lookup.password, password, kMaxPassword);
  uint32_t delivered = 0;
  lookup.delivered = &delivered;

  bool ok = name != nullptr && lookup.extract();
  if (!ok) {
    std::free(lookup.output);
    lookup.output = nullptr;
    delivered = 0;
    reportFault(lookup, archive);
  }
  out->bytes.reset(lookup.output);
  out->size = delivered;
  return ok ? 1 : 0;
}

int fetchEntry(ArchiveEntry* out, const char* folder, const char* name, MemoryFile& archive, const char* password) {
  if (folder == nullptr || name == nullptr) return fetchEntry(out, nullptr, archive, password);
  const std::string path = std::string(folder) + name;
  return fetchEntry(out, path.c_str(), archive, password);
}

ArchiveFaultReport::ArchiveFaultReport(std::function<void(const char*)> line)
    : line_(std::move(line)), outer_(tFaultReport) {
  tFaultReport = this;
}

ArchiveFaultReport::~ArchiveFaultReport() { tFaultReport = outer_; }

ArchiveFaultReport* ArchiveFaultReport::current() { return tFaultReport; }

void ArchiveFaultReport::fault(const std::string& line, const uint8_t* archive, uint32_t at, bool stopsArchive) {
  if (stopsArchive) {
    const std::pair<const uint8_t*, uint32_t> place{archive, at};
    for (const auto& seen : stopsReported_)
      if (seen == place) return;
    stopsReported_.push_back(place);
  }
  if (line_) line_(line.c_str());
}
