// ogg_memory.cpp — libvorbisfile over a read cursor in memory; whole-stream decoding for samples.
#include "platform/bass/ogg_memory.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace bass {

namespace {

// The read position in an in-memory file; libvorbisfile moves it only through the callbacks below,
// which keep position within 0…size.
struct MemoryCursor {
  const unsigned char* bytes = nullptr;
  size_t size = 0;
  size_t position = 0;
};

// Works like fread: returns only the whole items of size bytes that fit in what is left. A request
// past the end gets a short count, and 0 at the end.
size_t readBytes(void* to, size_t size, size_t count, void* source) {
  auto* cursor = static_cast<MemoryCursor*>(source);
  if (size == 0) return 0;
  size_t wanted = count;
  size_t left = (cursor->size - cursor->position) / size;
  if (wanted > left) wanted = left;
  std::memcpy(to, cursor->bytes + cursor->position, wanted * size);
  cursor->position += wanted * size;
  return wanted;
}

// Works like fseek. A target outside 0…size returns -1 and leaves the position unchanged.
int seekBytes(void* source, ogg_int64_t offset, int whence) {
  auto* cursor = static_cast<MemoryCursor*>(source);
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(cursor->position);
  else if (whence == SEEK_END) base = static_cast<ogg_int64_t>(cursor->size);
  else if (whence != SEEK_SET) return -1;
  const ogg_int64_t target = base + offset;
  if (target < 0 || target > static_cast<ogg_int64_t>(cursor->size)) return -1;
  cursor->position = static_cast<size_t>(target);
  return 0;
}

long tellBytes(void* source) { return static_cast<long>(static_cast<MemoryCursor*>(source)->position); }

constexpr uint32_t kMaxRate = 192000;
// Holes (lost pages) are skipped; a stream made of nothing else ends after this many.
constexpr int kMaxHolesInARow = 64;

// REPLAYGAIN_TRACK_PEAK=0.891 → 0.891; anything unreadable or out of (0, 16] → 0.
float peakFromComments(OggVorbis_File* file) {
  vorbis_comment* comments = ov_comment(file, -1);
  if (!comments) return 0.0f;
  static const char kTag[] = "REPLAYGAIN_TRACK_PEAK=";
  for (int i = 0; i < comments->comments; ++i) {
    const char* text = comments->user_comments[i];
    const int length = comments->comment_lengths[i];
    const int tagLength = static_cast<int>(sizeof kTag) - 1;
    // Values over 64 bytes are skipped so they fit value with its terminator. The 22-character tag
    // followed by 0.891 is 27 bytes.
    if (!text || length <= tagLength || length > 64) continue;
    if (strncasecmp(text, kTag, static_cast<size_t>(tagLength)) != 0) continue;
    char value[65];
    std::memcpy(value, text + tagLength, static_cast<size_t>(length - tagLength));
    value[length - tagLength] = '\0';
    char* end = nullptr;
    const float peak = std::strtof(value, &end);
    // end == value means strtof parsed no number.
    if (end != value && std::isfinite(peak) && peak > 0.0f && peak <= 16.0f) return peak;
  }
  return 0.0f;
}

// A damaged packet must not poison the mix: non-finite values become silence, and nothing goes
// past twice full scale.
inline float sane(float v) {
  // v == v is false only for NaN.
  if (!(v == v)) return 0.0f;
  return v > 2.0f ? 2.0f : (v < -2.0f ? -2.0f : v);
}

}  // namespace

// file keeps a pointer to cursor, so cursor must not move. State sits behind unique_ptr, so it
// does not.
struct OggMemoryDecoder::State {
  MemoryCursor cursor;
  OggVorbis_File file{};
  bool isOpen = false;
  int channels = 0;
};

OggMemoryDecoder::OggMemoryDecoder() : state_(std::make_unique<State>()) {}

OggMemoryDecoder::~OggMemoryDecoder() {
  if (state_->isOpen) ov_clear(&state_->file);
}

bool OggMemoryDecoder::open(const void* bytes, size_t size) {
  // A decoder opens only once, and empty input fails.
  if (state_->isOpen || !bytes || size == 0) return false;
  state_->cursor = MemoryCursor{static_cast<const unsigned char*>(bytes), size, 0};
  // There is no close callback, so the bytes stay with their owner.
  const ov_callbacks callbacks{readBytes, seekBytes, nullptr, tellBytes};
  if (ov_open_callbacks(&state_->cursor, &state_->file, nullptr, 0, callbacks) != 0) return false;
  state_->isOpen = true;
  const vorbis_info* info = ov_info(&state_->file, -1);
  // Only rates of 1…192000 Hz and at least one channel are accepted; otherwise the file is cleared
  // and the decoder stays closed.
  if (!info || info->channels < 1 || info->rate < 1 || info->rate > static_cast<long>(kMaxRate)) {
    ov_clear(&state_->file);
    state_->isOpen = false;
    return false;
  }
  rate_ = static_cast<uint32_t>(info->rate);
  state_->channels = channels_ = info->channels;
  taggedPeak_ = peakFromComments(&state_->file);
  return true;
}

// Writes up to frames interleaved stereo frames. A mono file is copied to both sides, and channels
// past the second are dropped. A short count means the end, an error, too many holes in a row, or
// a link with another rate.
size_t OggMemoryDecoder::read(float* out, size_t frames) {
  if (!state_->isOpen) return 0;
  size_t written = 0;
  int holes = 0;
  while (written < frames) {
    float** pcm = nullptr;
    int link = 0;
    const size_t wanted = frames - written;
    const long got = ov_read_float(&state_->file, &pcm, static_cast<int>(wanted > 4096 ? 4096 : wanted), &link);
    // Holes 1 to 63 in a row are skipped; the 64th fails the check and ends the read.
    if (got == OV_HOLE && ++holes < kMaxHolesInARow) continue;
    if (got <= 0) break;
    holes = 0;
    // A chained stream whose later link changes the rate or shape ends here.
    const vorbis_info* info = ov_info(&state_->file, link);
    if (!info || info->rate != static_cast<long>(rate_) || info->channels < 1) break;
    const float* left = pcm[0];
    const float* right = info->channels > 1 ? pcm[1] : pcm[0];
    for (long i = 0; i < got; ++i) {
      out[2 * written] = sane(left[i]);
      out[2 * written + 1] = sane(right[i]);
      ++written;
    }
  }
  return written;
}

bool OggMemoryDecoder::rewind() {
  if (!state_->isOpen) return false;
  // Tries a sample-exact seek first and falls back to a byte seek to the start.
  if (ov_pcm_seek(&state_->file, 0) == 0) return true;
  return ov_raw_seek(&state_->file, 0) == 0;
}

DecodeResult decodeOggVorbis(const void* bytes, size_t size, size_t maxFrames, DecodedPcm& out) {
  out = DecodedPcm{};
  OggMemoryDecoder decoder;
  if (!decoder.open(bytes, size)) return DecodeResult::notVorbis;
  out.rate = decoder.rate();
  // The stated length helps reserve; the loop below never trusts it.
  constexpr size_t kChunk = 4096;
  float peak = 0.0f;
  for (;;) {
    const size_t have = out.frames();
    // Holding one frame more than maxFrames is enough to report tooLong, so decoding stops there.
    if (have >= maxFrames + 1) break;
    out.samples.resize((have + kChunk) * 2);
    const size_t got = decoder.read(out.samples.data() + have * 2, kChunk);
    out.samples.resize((have + got) * 2);
    if (got == 0) break;
    for (size_t i = have * 2; i < out.samples.size(); ++i) peak = std::fmax(peak, std::fabs(out.samples[i]));
  }
  if (out.frames() > maxFrames) {
    out = DecodedPcm{};
    return DecodeResult::tooLong;
  }
  out.peak = peak;
  return DecodeResult::ok;
}

// Does the same checks as decodeOggVorbis but reuses one 4096-frame block, so its memory stays the
// same whatever the file's length.
DecodeResult scanOggVorbis(const void* bytes, size_t size, size_t maxFrames, OggScan& out) {
  out = OggScan{};
  OggMemoryDecoder decoder;
  if (!decoder.open(bytes, size)) return DecodeResult::notVorbis;
  constexpr size_t kChunk = 4096;
  std::vector<float> block(kChunk * 2);
  size_t frames = 0;
  float peak = 0.0f;
  // Stops only once frames passes maxFrames, so a file of exactly maxFrames is still ok.
  while (frames <= maxFrames) {
    const size_t got = decoder.read(block.data(), kChunk);
    if (got == 0) break;
    frames += got;
    for (size_t i = 0; i < got * 2; ++i) peak = std::fmax(peak, std::fabs(block[i]));
  }
  if (frames > maxFrames) return DecodeResult::tooLong;
  out = OggScan{decoder.rate(), frames, peak};
  return DecodeResult::ok;
}

}  // namespace bass
