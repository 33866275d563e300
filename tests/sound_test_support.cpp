// sound_test_support.cpp — Ogg Vorbis fixtures through libvorbisenc, loudness through libebur128.
#include "sound_test_support.h"

#include <ebur128.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

std::string encodeOgg(const std::vector<float>& stereo, int rate, float peakTag) {
  std::string out;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 2, rate, 0.5f) != 0) return out;
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  if (peakTag > 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(peakTag));
    vorbis_comment_add_tag(&comment, "REPLAYGAIN_TRACK_PEAK", text);
  }
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  ogg_packet a, b, c;
  vorbis_analysis_headerout(&dsp, &comment, &a, &b, &c);
  ogg_stream_packetin(&stream, &a);
  ogg_stream_packetin(&stream, &b);
  ogg_stream_packetin(&stream, &c);
  ogg_page page;
  auto append = [&](const ogg_page& p) {
    out.append(reinterpret_cast<const char*>(p.header), static_cast<size_t>(p.header_len));
    out.append(reinterpret_cast<const char*>(p.body), static_cast<size_t>(p.body_len));
  };
  while (ogg_stream_flush(&stream, &page)) append(page);
  // Frames are pairs of samples, so a trailing odd sample is dropped.
  const size_t frames = stereo.size() / 2;
  // The loop runs while at equals frames too, so after the last chunk one more pass has n of 0 and
  // calls vorbis_analysis_wrote(dsp, 0), which ends the stream; for example, 2500 frames are fed
  // as 1024, 1024 and 452, then 0.
  for (size_t at = 0; at <= frames;) {
    const size_t n = std::min<size_t>(1024, frames - at);
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      // The encoder's buffer is planar, one array per channel, so the interleaved pairs are split
      // into left and right here.
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) {
        buffer[0][i] = stereo[2 * (at + i)];
        buffer[1][i] = stereo[2 * (at + i) + 1];
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    }
    // After each write, every block the encoder has ready is analysed and its packets are paged
    // out, so output grows as input arrives.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) append(page);
      }
    }
    // Only the end-of-stream pass leaves here; otherwise the loop would never end.
    if (n == 0) break;
    at += n;
  }
  while (ogg_stream_flush(&stream, &page)) append(page);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<float> sineFrames(size_t frames, double hz, float amplitude, float rightGain, int rate) {
  std::vector<float> out(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    // The phase is 2π·hz·i/rate; at 441 Hz and 44100 Hz one period spans 100 frames.
    const float v = amplitude * static_cast<float>(std::sin(6.283185307179586 * hz * i / rate));
    out[2 * i] = v;
    out[2 * i + 1] = v * rightGain;
  }
  return out;
}

Loudness measureLoudness(const std::vector<float>& stereo, unsigned rate) {
  Loudness result;
  ebur128_state* state =
      ebur128_init(2, rate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK);
  // If the meter cannot be made, every field keeps its default of 0.
  if (!state) return result;
  ebur128_add_frames_float(state, stereo.data(), stereo.size() / 2);
  ebur128_loudness_global(state, &result.integrated);
  ebur128_loudness_range(state, &result.range);
  double truePeak = 0, samplePeak = 0;
  // The reported peaks are the larger of the two channels.
  for (unsigned side = 0; side < 2; ++side) {
    double value = 0;
    ebur128_true_peak(state, side, &value);
    truePeak = std::max(truePeak, value);
    ebur128_sample_peak(state, side, &value);
    samplePeak = std::max(samplePeak, value);
  }
  // A linear peak becomes dB of full scale; the 1e-12 floor turns silence into -240 dB instead of
  // -inf, and a peak of 0.5 gives about -6.02 dB.
  result.truePeak = 20 * std::log10(std::max(truePeak, 1e-12));
  result.samplePeak = 20 * std::log10(std::max(samplePeak, 1e-12));
  ebur128_destroy(&state);
  return result;
}
