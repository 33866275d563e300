// ogg_decode_fuzz.cpp — any bytes as an Ogg Vorbis sound held in memory, as the audio library
// reads the program's resources: the whole-stream decode and the scan of a sample (which must
// agree), and a stream read in blocks, rewound, and read again as a looping stream is. Whatever
// decodes is finite, at most twice full scale, and no longer than its limit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/bass/ogg_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kMaxFrames = 1 << 18;
  bass::DecodedPcm pcm;
  const bass::DecodeResult result = bass::decodeOggVorbis(data, size, kMaxFrames, pcm);
  if (result == bass::DecodeResult::ok) {
    if (pcm.frames() > kMaxFrames || pcm.rate == 0) std::abort();
    for (float v : pcm.samples)
      if (!std::isfinite(v) || std::fabs(v) > 2.0f) std::abort();
  } else if (!pcm.samples.empty()) {
    std::abort();   // a refusal leaves nothing behind
  }
  // A sample's load scans the stream without keeping it, and must find what the whole decode did.
  bass::OggScan scan;
  if (bass::scanOggVorbis(data, size, kMaxFrames, scan) != result) std::abort();
  if (result == bass::DecodeResult::ok &&
      (scan.frames != pcm.frames() || scan.rate != pcm.rate || scan.peak != pcm.peak))
    std::abort();

  bass::OggMemoryDecoder stream;
  if (!stream.open(data, size)) return 0;
  std::vector<float> block(2 * 1024);
  size_t total = 0;
  for (int pass = 0; pass < 2; ++pass) {
    size_t got = 0;
    while (total < 4 * kMaxFrames && (got = stream.read(block.data(), 1024)) > 0) {
      if (got > 1024) std::abort();
      total += got;
    }
    stream.rewind();
  }
  return 0;
}
