// ogg_memory.h — Ogg Vorbis decoding from bytes held in memory (libvorbisfile).
//
// The decoder reads the caller's bytes in place and never copies them; they must outlive it.
// Output is float stereo (mono is doubled, channels past the second are dropped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bass {

class OggMemoryDecoder {
 public:
  OggMemoryDecoder();
  ~OggMemoryDecoder();
  OggMemoryDecoder(const OggMemoryDecoder&) = delete;
  OggMemoryDecoder& operator=(const OggMemoryDecoder&) = delete;

  // Opens the bytes; false when they are not an Ogg Vorbis stream with a usable rate.
  bool open(const void* bytes, size_t size);
  uint32_t rate() const { return rate_; }
  int channels() const { return channels_; }   // as stored (read() always gives stereo)
  // The stream's peak from its REPLAYGAIN_TRACK_PEAK comment (linear, > 0), or 0 when absent.
  float taggedPeak() const { return taggedPeak_; }
  // Decodes up to `frames` stereo frames into `out` (2 floats each); returns how many were
  // written, 0 at the end of the stream or on a decoding error that cannot be skipped.
  size_t read(float* out, size_t frames);
  // Back to the first sample; false when the stream cannot seek.
  bool rewind();

 private:
  struct State;
  std::unique_ptr<State> state_;
  uint32_t rate_ = 0;
  int channels_ = 0;
  float taggedPeak_ = 0.0f;
};

// Fully decoded sound: stereo frames interleaved, their rate and the largest absolute value.
struct DecodedPcm {
  std::vector<float> samples;   // 2 per frame
  uint32_t rate = 0;
  float peak = 0.0f;
  size_t frames() const { return samples.size() / 2; }
};

enum class DecodeResult { ok, notVorbis, tooLong };

// What a whole decode finds, without keeping the frames.
struct OggScan {
  uint32_t rate = 0;
  size_t frames = 0;
  float peak = 0.0f;
};

// Decodes a whole stream and keeps only its rate, length and peak; refuses as decodeOggVorbis does.
DecodeResult scanOggVorbis(const void* bytes, size_t size, size_t maxFrames, OggScan& out);

// Decodes a whole stream; refuses one longer than `maxFrames` (the bytes may claim anything).
DecodeResult decodeOggVorbis(const void* bytes, size_t size, size_t maxFrames, DecodedPcm& out);

}  // namespace bass
