// sound_test_support.h — small Ogg Vorbis fixtures made in the test itself.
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
