// sound_music.cpp — the music loop: soft PADsynth pads under a pentatonic melody, light reverb,
// 160 beats at 63 BPM (about 2 min 32 s), seamless at the wrap.
#include <algorithm>
#include <cmath>
#include <complex>

#include "media/generator/content.h"
#include "media/generator/noise.h"
#include "media/generator/sound_dsp.h"

namespace content {

namespace {

constexpr long kBeat = 42000;   // frames: 63 beats a minute at 44,100 Hz, exactly
constexpr int kBeats = 160;
constexpr long kLength = kBeat * kBeats;
constexpr int kChordBeats = 8;
constexpr size_t kTableSize = size_t{1} << 18;   // about 5.9 s, perfectly periodic

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A PADsynth table: every note's harmonics as Gaussian bands about 50 cents wide (wider higher
// up), random phases, one inverse FFT. The result repeats seamlessly every kTableSize frames.
std::vector<float> padTable(const std::vector<int>& notes, Random& random) {
  std::vector<double> magnitude(kTableSize / 2, 0.0);
  const double binHz = static_cast<double>(kSoundRate) / kTableSize;
  for (int note : notes) {
    const double f = midiHz(note);
    for (int h = 1; h <= 24 && f * h < 7000.0; ++h) {
      const double amplitude = 1.0 / std::pow(h, 1.4) * (h % 2 == 0 ? 0.7 : 1.0);
      const double width = (std::pow(2.0, 50.0 / 1200.0) - 1.0) * f * std::pow(h, 0.7) / binHz;
      const double sigma = std::max(width / 2.0, 0.5);
      const double centre = f * h / binHz;
      const long from = std::max(1L, static_cast<long>(centre - 4 * sigma));
      const long to = std::min(static_cast<long>(kTableSize / 2) - 1, static_cast<long>(centre + 4 * sigma));
      for (long k = from; k <= to; ++k) {
        const double x = (k - centre) / sigma;
        magnitude[static_cast<size_t>(k)] += amplitude * std::exp(-0.5 * x * x) / sigma;
      }
    }
  }
  std::vector<std::complex<double>> spectrum(kTableSize);
  for (size_t k = 1; k < kTableSize / 2; ++k) {
    const double phase = random.unit() * kTwoPi;
    spectrum[k] = std::polar(magnitude[k], phase);
    spectrum[kTableSize - k] = std::conj(spectrum[k]);
  }
  fft(spectrum, true);
  std::vector<float> table(kTableSize);
  double peak = 0;
  for (const auto& v : spectrum) peak = std::max(peak, std::fabs(v.real()));
  for (size_t i = 0; i < kTableSize; ++i) table[i] = static_cast<float>(spectrum[i].real() / peak);
  return table;
}

// Raised-cosine rise over `length` frames.
float rise(double t, double length) { return t >= length ? 1.0f : static_cast<float>(0.5 - 0.5 * std::cos(M_PI * t / length)); }

void addPads(StereoBuffer& music, Random& random) {
  // D major colours, one chord every eight beats: D add9, B minor 7, G major 7, A sus2.
  const std::vector<std::vector<int>> chords = {
      {50, 57, 64, 66}, {47, 54, 57, 62}, {43, 50, 54, 59}, {45, 52, 57, 59}};
  std::vector<std::vector<float>> left, right;
  for (const auto& chord : chords) {
    left.push_back(padTable(chord, random));
    right.push_back(padTable(chord, random));
  }
  const double attack = 2.5 * kSoundRate, release = 3.5 * kSoundRate;
  const long hold = kBeat * kChordBeats;
  for (int k = 0; k < kBeats / kChordBeats; ++k) {
    const size_t chord = static_cast<size_t>(k) % chords.size();
    const long start = k * hold;
    const size_t offset = static_cast<size_t>(random.unit() * kTableSize);
    for (long t = 0; t < hold + static_cast<long>(release); ++t) {
      float envelope = rise(static_cast<double>(t), attack);
      if (t > hold) envelope *= 1.0f - rise(static_cast<double>(t - hold), release);
      const long at = start + t;
      // A slow swell, four chords long, so the pads breathe.
      const float swell = 0.85f + 0.15f * static_cast<float>(std::sin(kTwoPi * at / (4.0 * hold)));
      const size_t index = (static_cast<size_t>(t) + offset) % kTableSize;
      const float gain = 0.30f * envelope * swell;
      music.add(at, left[chord][index] * gain, right[chord][index] * gain, true);
    }
  }
}

// One soft, flute-like note: a few partials, gentle attack, slow vibrato, a long release.
void addNote(StereoBuffer& music, long start, double frequency, long holdFrames, float gain, float pan) {
  const double releaseTau = 0.35 * kSoundRate;
  const long length = holdFrames + static_cast<long>(6 * releaseTau);
  double phase = 0;
  double decay = 1.0;   // exp(-t / 0.5 s), kept by multiplication
  const double decayStep = std::exp(-1.0 / (0.5 * kSoundRate));
  double fall = 1.0;    // exp(-(t - hold) / releaseTau)
  const double fallStep = std::exp(-1.0 / releaseTau);
  for (long t = 0; t < length; ++t) {
    const double seconds = static_cast<double>(t) / kSoundRate;
    const double vibrato = 1.0 + 0.004 * rise(seconds, 0.6) * std::sin(kTwoPi * 5.0 * seconds);
    phase += kTwoPi * frequency * vibrato / kSoundRate;
    // Partials 1 to 4 from one sine and cosine.
    const double s1 = std::sin(phase), c1 = std::cos(phase);
    const double s2 = 2 * s1 * c1, c2 = c1 * c1 - s1 * s1;
    const double s3 = s2 * c1 + c2 * s1, s4 = 2 * s2 * c2;
    const float value = static_cast<float>(s1 + 0.30 * s2 + 0.12 * s3 + 0.05 * s4);
    float envelope = rise(seconds, 0.06) * static_cast<float>(0.6 + 0.4 * decay);
    decay *= decayStep;
    if (t > holdFrames) {
      envelope *= static_cast<float>(fall);
      fall *= fallStep;
    }
    const float v = value * envelope * gain;
    music.add(start + t, v * (1.0f - pan), v * (1.0f + pan) * 0.9f, true);
  }
}

void addMelody(StereoBuffer& music, Random& random) {
  // D major pentatonic, D4 to A5.
  const int scale[] = {62, 64, 66, 69, 71, 74, 76, 78, 81};
  const int top = static_cast<int>(std::size(scale)) - 1;
  int degree = 3;
  // Ten phrases of twelve beats, each followed by four beats of rest.
  for (int phrase = 0; phrase < kBeats / 16; ++phrase) {
    int beat = phrase * 16;
    const int end = beat + 12;
    while (beat < end) {
      const float r = random.unit();
      int length = r < 0.35f ? 1 : (r < 0.8f ? 2 : 3);
      length = std::min(length, end - beat);
      if (random.unit() < 0.12f) {   // a breath
        beat += 1;
        continue;
      }
      const float s = random.unit();
      const int step = s < 0.15f ? -2 : s < 0.45f ? -1 : s < 0.55f ? 0 : s < 0.85f ? 1 : 2;
      degree = std::clamp(degree + step, 0, top);
      if (degree == 0 || degree == top) degree = std::clamp(degree - step, 0, top);   // turn back at the edges
      const float gain = 0.16f + 0.04f * random.unit();
      addNote(music, beat * kBeat, midiHz(scale[degree]), static_cast<long>(length * kBeat * 0.85), gain, 0.1f);
      beat += length;
    }
  }
}

}  // namespace

bool writeMusic(const StepContext& context) {
  Random random(kContentSeed ^ 0x6D757369u);
  StereoBuffer music(static_cast<size_t>(kLength));
  addPads(music, random);
  addMelody(music, random);
  addReverb(music, true, 0.85f, 0.35f, 0.3f);
  removeDc(music, true);
  normalise(music, 0.708f * kMixLevel);   // -3 dBFS in the balance
  return writeOggVorbis(context.outputDir + "/music.ogg", music, 0.1f, 0.891f, 468);
}

}  // namespace content
