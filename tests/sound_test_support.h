// sound_test_support.h — small Ogg Vorbis fixtures made in the test itself, and a loudness meter.
#pragma once

#include <string>
#include <vector>

// Encodes interleaved stereo float frames as Ogg Vorbis (VBR quality 0.5) at `rate`; a
// `peakTag` above 0 is written as REPLAYGAIN_TRACK_PEAK.
std::string encodeOgg(const std::vector<float>& stereo, int rate = 44100, float peakTag = 0.0f);

// `frames` stereo frames of a sine at `hz` with `amplitude`, the right side `rightGain` times
// the left.
std::vector<float> sineFrames(size_t frames, double hz, float amplitude, float rightGain = 1.0f,
                              int rate = 44100);

// EBU R128 measures of interleaved stereo float frames (libebur128): integrated loudness in LUFS
// (-inf for silence), loudness range in LU, true and sample peak in dB of full scale.
struct Loudness {
  double integrated = 0, range = 0, truePeak = 0, samplePeak = 0;
};
Loudness measureLoudness(const std::vector<float>& stereo, unsigned rate = 44100);
