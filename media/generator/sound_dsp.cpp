// sound_dsp.cpp — reverb, DC removal, levels, the FFT, true peak and the Ogg Vorbis writer.
#include "media/generator/sound_dsp.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace content {

namespace {

// Feedback comb with a one-pole low-pass inside the loop: store blends the sample leaving the line
// with its own last value, weighted by damping, and that filtered value times feedback is added to
// the new input. The returned value is the input from one line length earlier plus its
// recirculated echoes.
struct Comb {
  std::vector<float> line;
  size_t at = 0;
  float store = 0;
  float run(float x, float feedback, float damping) {
    const float out = line[at];
    store = out * (1 - damping) + store * damping;
    line[at] = x + store * feedback;
    if (++at == line.size()) at = 0;
    return out;
  }
};

// All-pass with a fixed 0.5 feedback: the output is the delayed value minus the current input, and
// the line stores the input plus half the delayed value.
struct AllPass {
  std::vector<float> line;
  size_t at = 0;
  float run(float x) {
    const float delayed = line[at];
    const float out = delayed - x;
    line[at] = x + delayed * 0.5f;
    if (++at == line.size()) at = 0;
    return out;
  }
};

// Builds fresh delay lines for each call, every one lengthened by spread samples. For loops the
// input is run through twice and only the second pass's writes remain in output, so at the wrap
// the lines hold the tail of the loop's end. output must be at least as long as input.
void reverbSide(const std::vector<float>& input, std::vector<float>& output, bool loop, int spread,
                float feedback, float damping) {
  // Delay lengths in samples; the all-passes run in this order after the comb sum.
  static const int kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static const int kAllPasses[] = {556, 441, 341, 225};
  std::vector<Comb> combs;
  for (int d : kCombs) combs.push_back(Comb{std::vector<float>(static_cast<size_t>(d + spread))});
  std::vector<AllPass> passes;
  for (int d : kAllPasses) passes.push_back(AllPass{std::vector<float>(static_cast<size_t>(d + spread))});
  const int passesToRun = loop ? 2 : 1;
  for (int pass = 0; pass < passesToRun; ++pass) {
    for (size_t i = 0; i < input.size(); ++i) {
      // Input is scaled down before the eight combs are summed.
      const float x = input[i] * 0.015f;
      float sum = 0;
      for (Comb& c : combs) sum += c.run(x, feedback, damping);
      for (AllPass& a : passes) sum = a.run(sum);
      output[i] = sum;
    }
  }
}

// Windowed-sinc taps for the points 1/4, 2/4 and 3/4 between samples.
constexpr int kHalfTaps = 8;
// For phase p the point lies at offset (p+1)/4 past sample i, and tap k weights sample i-7+k, so x
// is that sample's distance from the point. The Hann window reaches zero at ±8. Example: for
// offset 0.5 and k = 7, x = -0.5, so sinc is about 0.637 and the window about 0.990, giving a tap
// of about 0.630.
struct Interpolator {
  float taps[3][2 * kHalfTaps];
  Interpolator() {
    for (int phase = 0; phase < 3; ++phase) {
      const double offset = (phase + 1) / 4.0;
      for (int k = 0; k < 2 * kHalfTaps; ++k) {
        const double x = k - (kHalfTaps - 1) - offset;   // distance from the point
        const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
        const double window = 0.5 + 0.5 * std::cos(M_PI * x / kHalfTaps);
        taps[phase][k] = static_cast<float>(sinc * window);
      }
    }
  }
};

// Starts from the largest sample, then interpolates the three points between each pair of
// neighbours. Samples before the start or past the end count as zero. An empty channel returns 0.
float channelTruePeak(const std::vector<float>& s) {
  // Built once, on the first call.
  static const Interpolator interpolator;
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  const long n = static_cast<long>(s.size());
  // Between samples the signal can exceed them only near large ones.
  for (long i = 0; i + 1 < n; ++i) {
    // The threshold follows the running peak, so pairs skipped early are judged against a smaller
    // peak than pairs later on.
    if (std::max(std::fabs(s[static_cast<size_t>(i)]), std::fabs(s[static_cast<size_t>(i + 1)])) < peak * 0.5f) continue;
    for (int phase = 0; phase < 3; ++phase) {
      float sum = 0;
      for (int k = 0; k < 2 * kHalfTaps; ++k) {
        const long j = i - (kHalfTaps - 1) + k;
        if (j >= 0 && j < n) sum += s[static_cast<size_t>(j)] * interpolator.taps[phase][k];
      }
      peak = std::max(peak, std::fabs(sum));
    }
  }
  return peak;
}

// ---- Ogg Vorbis in memory ----

bool encode(const StereoBuffer& sound, float quality, float taggedPeak, uint32_t serial, std::string& out) {
  // On a failed VBR setup, out is left empty.
  out.clear();
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 2, kSoundRate, quality) != 0) {
    vorbis_info_clear(&info);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "tarnwick3d-content");
  char peak[32];
  std::snprintf(peak, sizeof peak, "%.6f", static_cast<double>(taggedPeak));
  vorbis_comment_add_tag(&comment, "REPLAYGAIN_TRACK_PEAK", peak);

  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, static_cast<int>(serial));
  ogg_packet header, commentHeader, codeHeader;
  // The three Vorbis header packets go in first. The flush puts them on their own pages, so audio
  // begins on a fresh page.
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  auto append = [&out](const ogg_page& p) {
    out.append(reinterpret_cast<const char*>(p.header), static_cast<size_t>(p.header_len));
    out.append(reinterpret_cast<const char*>(p.body), static_cast<size_t>(p.body_len));
  };
  while (ogg_stream_flush(&stream, &page)) append(page);

  // Feeds at most 4096 frames per round. Once every frame is in, chunk becomes 0 and
  // vorbis_analysis_wrote(0) marks the end of the stream. Example: 10,000 frames go in as 4096,
  // 4096 and 1808, and the fourth round has chunk 0.
  const size_t frames = sound.frames();
  size_t at = 0;
  bool ended = false;
  while (!ended) {
    const size_t chunk = std::min<size_t>(4096, frames - at);
    if (chunk == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
      std::memcpy(buffer[0], sound.left.data() + at, chunk * sizeof(float));
      std::memcpy(buffer[1], sound.right.data() + at, chunk * sizeof(float));
      vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
      at += chunk;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) {
          append(page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
    // If draining produced no end-of-stream page, whatever is left is flushed and the loop stops.
    if (chunk == 0 && !ended) {
      while (ogg_stream_flush(&stream, &page)) append(page);
      ended = true;
    }
  }
  // Teardown runs in the reverse order of setup, with the block cleared before the dsp state and
  // the info last.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return true;
}

// Read position over the encoded bytes; the string must outlive the decoding.
struct Cursor {
  const std::string* bytes;
  size_t at;
};

// fread-style callback: copies at most the bytes that remain and returns whole elements, so 0 at
// the end means end of file. A size of 0 returns 0.
size_t cursorRead(void* to, size_t size, size_t count, void* source) {
  auto* c = static_cast<Cursor*>(source);
  const size_t n = std::min(count * size, c->bytes->size() - c->at);
  std::memcpy(to, c->bytes->data() + c->at, n);
  c->at += n;
  return size ? n / size : 0;
}

// Leaves out untouched when opening fails; otherwise resets it and appends each block of floats.
// It reads channels 0 and 1. A negative read result ends the loop like the end of the stream, and
// the call still returns true.
bool decode(const std::string& bytes, StereoBuffer& out) {
  Cursor cursor{&bytes, 0};
  OggVorbis_File file;
  // Only a read callback is given, so the stream is opened as unseekable.
  if (ov_open_callbacks(&cursor, &file, nullptr, 0, ov_callbacks{cursorRead, nullptr, nullptr, nullptr}) != 0)
    return false;
  out = StereoBuffer();
  for (;;) {
    float** pcm = nullptr;
    int link = 0;
    const long got = ov_read_float(&file, &pcm, 4096, &link);
    if (got <= 0) break;
    out.left.insert(out.left.end(), pcm[0], pcm[0] + got);
    out.right.insert(out.right.end(), pcm[1], pcm[1] + got);
  }
  ov_clear(&file);
  return true;
}

float samplePeak(const StereoBuffer& sound) {
  float peak = 0;
  for (size_t i = 0; i < sound.frames(); ++i)
    peak = std::max({peak, std::fabs(sound.left[i]), std::fabs(sound.right[i])});
  return peak;
}

}  // namespace

// feedback maps roomSize 0…1 onto 0.7…0.98; for example, 0.85 gives 0.938. Both sides hear the
// same mono mix, and only the right side's longer delays set them apart. The reverb is added to
// the dry signal scaled by wet.
void addReverb(StereoBuffer& sound, bool loop, float roomSize, float damping, float wet) {
  const float feedback = roomSize * 0.28f + 0.7f;
  std::vector<float> mono(sound.frames());
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (sound.left[i] + sound.right[i]);
  std::vector<float> left(mono.size()), right(mono.size());
  reverbSide(mono, left, loop, 0, feedback, damping);
  reverbSide(mono, right, loop, 23, feedback, damping);
  for (size_t i = 0; i < mono.size(); ++i) {
    sound.left[i] += wet * left[i];
    sound.right[i] += wet * right[i];
  }
}

// Each side gets its own Biquad, so the left side's filter state never carries into the right.
void removeDc(StereoBuffer& sound, bool loop) {
  for (std::vector<float>* side : {&sound.left, &sound.right}) {
    Biquad highPass;
    highPass.set(Biquad::highPass, 20.0, 0.7071);
    filterInPlace(*side, loop, [&](float x, size_t) { return highPass.run(x); });
  }
}

// The gain comes from the sample peak and can raise as well as lower the level. A silent buffer is
// left as it is.
void normalise(StereoBuffer& sound, float peak) {
  const float found = samplePeak(sound);
  if (found <= 0) return;
  const float gain = peak / found;
  for (size_t i = 0; i < sound.frames(); ++i) {
    sound.left[i] *= gain;
    sound.right[i] *= gain;
  }
}

void fadeEdges(StereoBuffer& sound, double seconds) {
  // Capped at half the frames, so the fade-in and fade-out never overlap.
  const size_t n = std::min(sound.frames() / 2, static_cast<size_t>(seconds * kSoundRate));
  for (size_t i = 0; i < n; ++i) {
    const float g = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * static_cast<double>(i) / n));
    // Frame i and its mirror from the end get the same gain, which rises from 0 at the edges.
    const size_t j = sound.frames() - 1 - i;
    sound.left[i] *= g; sound.right[i] *= g;
    sound.left[j] *= g; sound.right[j] *= g;
  }
}

// Bit-reversal permutation followed by iterative butterflies. The size must be a power of two.
void fft(std::vector<std::complex<double>>& a, bool inverse) {
  const size_t n = a.size();
  // j keeps the bit-reversed value of i: set bits are cleared from the top down, then the first
  // clear bit is set.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    // Twiddle factor step for this stage; the sign of the angle picks the forward or inverse
    // transform.
    const double angle = (inverse ? kTwoPi : -kTwoPi) / static_cast<double>(length);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += length) {
      std::complex<double> w(1, 0);
      for (size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
        a[i + k] = u + v;
        a[i + k + length / 2] = u - v;
        w *= step;
      }
    }
  }
}

float truePeak(const StereoBuffer& sound) {
  return std::max(channelTruePeak(sound.left), channelTruePeak(sound.right));
}

// sound is a copy, so rescaling never reaches the caller. It tries up to six encode/decode rounds.
// If the decoded true peak is above maxPeak, the input and the tag are both scaled by the ratio
// times 0.97. Example: a true peak of 0.95 against 0.891 gives a gain of about 0.910.
bool writeOggVorbis(const std::string& path, StereoBuffer sound, float quality, float maxPeak, uint32_t serial) {
  // 1.122 is about +1 dB.
  float tag = truePeak(sound) * 1.122f;   // +1 dB for what lossy coding adds
  std::string bytes;
  for (int attempt = 0; attempt < 6; ++attempt) {
    StereoBuffer decoded;
    if (!encode(sound, quality, tag, serial, bytes) || !decode(bytes, decoded)) {
      std::fprintf(stderr, "tarnwick3d-content: Vorbis encoding failed for %s\n", path.c_str());
      return false;
    }
    // The decoded length must match the input frame for frame.
    if (decoded.frames() != sound.frames()) {
      std::fprintf(stderr, "tarnwick3d-content: %s decodes to %zu frames, not %zu\n", path.c_str(),
                   decoded.frames(), sound.frames());
      return false;
    }
    const float decodedTrue = truePeak(decoded), decodedSample = samplePeak(decoded);
    if (decodedTrue > maxPeak) {
      const float gain = maxPeak / decodedTrue * 0.97f;
      for (size_t i = 0; i < sound.frames(); ++i) {
        sound.left[i] *= gain;
        sound.right[i] *= gain;
      }
      tag *= gain;
      continue;
    }
    // The tag must never understate the samples a player mixes.
    if (decodedSample > tag) {
      // The tag is raised to 1 % above the decoded sample peak, and the sound is encoded again.
      tag = decodedSample * 1.01f;
      continue;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // A failed close returns false without a message.
    if (file && std::fclose(file) != 0) return false;
    if (!ok) std::fprintf(stderr, "tarnwick3d-content: cannot write %s\n", path.c_str());
    return ok;
  }
  std::fprintf(stderr, "tarnwick3d-content: %s keeps peaking above its limit\n", path.c_str());
  return false;
}

}  // namespace content
