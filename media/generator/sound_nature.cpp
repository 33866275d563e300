// sound_nature.cpp — the valley's ambient loops (flowing water, wind in the leaves, evening
// crickets; 30 s each, seamless) and its five short effects (two bird calls, a frog, a distant
// cuckoo, a rustle in the leaves).
#include <algorithm>
#include <cmath>

#include "media/generator/content.h"
#include "media/generator/noise.h"
#include "media/generator/sound_dsp.h"

namespace content {

namespace {

constexpr long kLoopFrames = 30L * kSoundRate;
constexpr double kLoopSeconds = 30.0;

float whiteNoise(Random& random) { return random.unit() * 2.0f - 1.0f; }

// Pink noise (Kellet's three-pole filter over white noise), periodic over the buffer.
std::vector<float> pinkNoise(Random& random, size_t frames) {
  std::vector<float> white(frames);
  for (float& w : white) w = whiteNoise(random);
  double b0 = 0, b1 = 0, b2 = 0;
  filterInPlace(white, true, [&](float x, size_t) {
    b0 = 0.99765 * b0 + x * 0.0990460;
    b1 = 0.96300 * b1 + x * 0.2965164;
    b2 = 0.57000 * b2 + x * 1.0526913;
    return static_cast<float>(b0 + b1 + b2 + x * 0.1848);
  });
  return white;
}

std::vector<float> whiteNoiseBuffer(Random& random, size_t frames) {
  std::vector<float> noise(frames);
  for (float& w : noise) w = whiteNoise(random);
  return noise;
}

// A band-pass whose centre drifts as centre · (1 + depth · sin(2π cycles t / T + phase)); the
// drift repeats a whole number of times per loop.
void driftingBandPass(std::vector<float>& samples, double centre, double q, double depth, int cycles,
                      double phase) {
  Biquad filter;
  const double period = static_cast<double>(samples.size());
  filterInPlace(samples, true, [&](float x, size_t i) {
    if (i % 64 == 0)
      filter.set(Biquad::bandPass, centre * (1 + depth * std::sin(kTwoPi * cycles * i / period + phase)), q);
    return filter.run(x);
  });
}

void runFilter(std::vector<float>& samples, bool loop, Biquad::Kind kind, double frequency, double q) {
  Biquad filter;
  filter.set(kind, frequency, q);
  filterInPlace(samples, loop, [&](float x, size_t) { return filter.run(x); });
}

// Left and right gains of a position -1…1 (constant power).
void placeAt(float position, float& left, float& right) {
  const double angle = (position + 1.0) * M_PI / 4.0;
  left = static_cast<float>(std::cos(angle));
  right = static_cast<float>(std::sin(angle));
}

// ---- loops ----

StereoBuffer flowingWater(Random& random) {
  StereoBuffer water(kLoopFrames);
  // The body of the stream: pink noise through two slowly drifting bands, each side its own.
  for (std::vector<float>* side : {&water.left, &water.right}) {
    std::vector<float> low = pinkNoise(random, kLoopFrames);
    std::vector<float> high = low;
    driftingBandPass(low, 400.0, 1.2, 0.2, 2, random.unit() * kTwoPi);
    driftingBandPass(high, 1200.0, 1.5, 0.25, 3, random.unit() * kTwoPi);
    for (size_t i = 0; i < side->size(); ++i) (*side)[i] = 0.55f * low[i] + 0.35f * high[i];
  }
  // Bubbles: f = 3 / r Hz for radius r in metres; smaller ones are higher, quieter and shorter;
  // the pitch rises a little as each one rings.
  StereoBuffer bubbles(kLoopFrames);
  const int count = static_cast<int>(45 * kLoopSeconds);
  for (int b = 0; b < count; ++b) {
    const long start = static_cast<long>(random.unit() * kLoopFrames);
    const double radius = 0.001 * std::pow(8.0, random.unit());   // 1 to 8 mm
    const double frequency = 3.0 / radius;
    const double tau = 0.004 + radius * 2.5;                      // seconds
    const double rising = 0.1 + 0.25 * random.unit();
    const float amplitude = static_cast<float>(std::sqrt(radius / 0.008)) * (0.3f + 0.7f * random.unit());
    float left, right;
    placeAt(random.range(-0.8f, 0.8f), left, right);
    const long length = static_cast<long>(tau * 6 * kSoundRate);
    double phase = 0;
    for (long t = 0; t < length; ++t) {
      const double seconds = static_cast<double>(t) / kSoundRate;
      phase += kTwoPi * frequency * (1.0 + rising * seconds / tau) / kSoundRate;
      const double onset = std::min(1.0, seconds / 0.0008);
      const float v = amplitude * static_cast<float>(std::sin(phase) * std::exp(-seconds / tau) * onset);
      bubbles.add(start + t, v * left, v * right, true);
    }
  }
  water.mix(bubbles, 0.25f);
  for (std::vector<float>* side : {&water.left, &water.right}) runFilter(*side, true, Biquad::lowPass, 6000.0, 0.7071);
  return water;
}

StereoBuffer windInLeaves(Random& random) {
  StereoBuffer wind(kLoopFrames);
  // Gusts: a few slow waves between 0.07 and 0.3 Hz, each a whole number of times per loop.
  const int cycles[] = {2, 4, 7, 9};
  double phases[4];
  for (double& p : phases) p = random.unit() * kTwoPi;
  std::vector<float> gust(kLoopFrames);
  for (long i = 0; i < kLoopFrames; ++i) {
    double g = 0.55;
    for (int k = 0; k < 4; ++k) g += 0.18 / (k + 1) * 2 * std::sin(kTwoPi * cycles[k] * i / kLoopFrames + phases[k]);
    gust[static_cast<size_t>(i)] = static_cast<float>(std::clamp(g, 0.12, 1.2));
  }
  for (std::vector<float>* side : {&wind.left, &wind.right}) {
    std::vector<float> body = pinkNoise(random, kLoopFrames);
    driftingBandPass(body, 700.0, 0.8, 0.3, 3, random.unit() * kTwoPi);
    for (size_t i = 0; i < side->size(); ++i) (*side)[i] = body[i] * gust[i];
  }
  // The rustle: dense short grains of high-passed noise, more of them in the gusts.
  StereoBuffer grains(kLoopFrames);
  const int count = static_cast<int>(260 * kLoopSeconds);
  for (int n = 0; n < count; ++n) {
    const long start = static_cast<long>(random.unit() * kLoopFrames);
    const float strength = gust[static_cast<size_t>(start)];
    if (random.unit() > strength * strength) continue;
    const long length = static_cast<long>((0.004 + 0.02 * random.unit()) * kSoundRate);
    float left, right;
    placeAt(random.range(-0.9f, 0.9f), left, right);
    const float amplitude = 0.3f + 0.7f * random.unit();
    for (long t = 0; t < length; ++t) {
      const float window = static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * t / length));
      const float v = whiteNoise(random) * window * amplitude;
      grains.add(start + t, v * left, v * right, true);
    }
  }
  for (std::vector<float>* side : {&grains.left, &grains.right}) runFilter(*side, true, Biquad::highPass, 3000.0, 0.7071);
  wind.mix(grains, 0.35f);
  return wind;
}

// One chirp of a cricket: `pulses` pulses of a carrier (with its octave), 17 ms apart.
void addChirp(StereoBuffer& sound, long start, double carrier, int pulses, float gain, float left,
              float right, bool wrap) {
  const long spacing = static_cast<long>(0.017 * kSoundRate);   // ~59 pulses a second
  const long pulse = static_cast<long>(0.011 * kSoundRate);
  for (int p = 0; p < pulses; ++p) {
    const float accent = p == 0 ? 0.7f : (p == pulses - 1 ? 0.8f : 1.0f);
    for (long t = 0; t < pulse; ++t) {
      const double seconds = static_cast<double>(t) / kSoundRate;
      const float window = static_cast<float>(std::sin(M_PI * t / pulse));
      const double w = kTwoPi * carrier * seconds;
      const float v = gain * accent * window * window * static_cast<float>(std::sin(w) + 0.25 * std::sin(2 * w));
      sound.add(start + p * spacing + t, v * left, v * right, wrap);
    }
  }
}

StereoBuffer eveningCrickets(Random& random) {
  StereoBuffer crickets(kLoopFrames);
  // Five crickets, each chirping a whole number of times per loop (periods 0.67 to 0.79 s).
  const int chirpsPerLoop[] = {40, 43, 38, 45, 41};
  for (int c = 0; c < 5; ++c) {
    const double carrier = 4300.0 + 500.0 * random.unit();
    float left, right;
    placeAt(random.range(-0.85f, 0.85f), left, right);
    const float gain = 0.25f + 0.35f * random.unit();
    const long period = kLoopFrames / chirpsPerLoop[c];
    const long offset = static_cast<long>(random.unit() * period);
    for (int k = 0; k < chirpsPerLoop[c]; ++k) {
      const long jitter = static_cast<long>(random.range(-0.01f, 0.01f) * kSoundRate);
      addChirp(crickets, offset + k * period + jitter, carrier, 7, gain, left, right, true);
    }
  }
  // A far chorus under them: noise in the 4.5 kHz band, trembling at the pulse rate.
  for (std::vector<float>* side : {&crickets.left, &crickets.right}) {
    std::vector<float> chorus = whiteNoiseBuffer(random, kLoopFrames);
    runFilter(chorus, true, Biquad::bandPass, 4500.0, 6.0);
    // 59 Hz, a whole number of cycles per loop.
    const double cycles = std::round(59.0 * kLoopSeconds);
    for (size_t i = 0; i < side->size(); ++i) {
      const float tremble = static_cast<float>(0.6 + 0.4 * std::sin(kTwoPi * cycles * i / kLoopFrames));
      (*side)[i] += 0.08f * chorus[i] * tremble;
    }
  }
  // Band-pass around the carriers and their octave.
  for (std::vector<float>* side : {&crickets.left, &crickets.right}) {
    std::vector<float> octave = *side;
    runFilter(*side, true, Biquad::bandPass, 4500.0, 1.2);
    runFilter(octave, true, Biquad::bandPass, 9000.0, 1.5);
    for (size_t i = 0; i < side->size(); ++i) (*side)[i] += 0.5f * octave[i];
  }
  return crickets;
}

bool writeLoop(const StepContext& context, const char* name, StereoBuffer sound, float peak, float quality,
               uint32_t serial) {
  removeDc(sound, true);
  normalise(sound, peak * kMixLevel);
  return writeOggVorbis(context.outputDir + "/" + name, std::move(sound), quality, 0.891f, serial);
}

// ---- effects ----

// A bird's chirp: an FM sweep from `from` to `to` Hz with a sine-squared swell and a little
// warble.
void addSweep(StereoBuffer& sound, double startSeconds, double seconds, double from, double to, float gain,
              Random& random) {
  const long start = static_cast<long>(startSeconds * kSoundRate);
  const long length = static_cast<long>(seconds * kSoundRate);
  const double warble = 30.0 + 40.0 * random.unit();
  double phase = 0;
  for (long t = 0; t < length; ++t) {
    const double x = static_cast<double>(t) / length;
    const double f = from * std::pow(to / from, x) * (1.0 + 0.02 * std::sin(kTwoPi * warble * t / kSoundRate));
    phase += kTwoPi * f / kSoundRate;
    const double swell = std::sin(M_PI * x);
    const float v = gain * static_cast<float>(swell * swell * (std::sin(phase) + 0.15 * std::sin(2 * phase)));
    sound.add(start + t, v, v, false);
  }
}

// Distance: a gentle low-pass, a little of the valley's reverb, begins and ends in silence.
StereoBuffer distant(StereoBuffer sound, double lowPass, float reverb) {
  for (std::vector<float>* side : {&sound.left, &sound.right}) runFilter(*side, false, Biquad::lowPass, lowPass, 0.7071);
  addReverb(sound, false, 0.6f, 0.5f, reverb);
  removeDc(sound, false);
  fadeEdges(sound, 0.01);
  return sound;
}

StereoBuffer songbird(Random& random) {
  StereoBuffer bird(static_cast<size_t>(1.7 * kSoundRate));
  double t = 0.05;
  for (int n = 0; n < 6; ++n) {
    const bool down = n % 2 == 0;
    const double high = 5500.0 + 1500.0 * random.unit(), low = 2200.0 + 800.0 * random.unit();
    addSweep(bird, t, 0.13 * random.range(0.85f, 1.15f), down ? high : low, down ? low : high, 0.8f, random);
    t += 0.19 + 0.06 * random.unit();
  }
  return distant(std::move(bird), 5000.0, 0.25f);
}

StereoBuffer trillingBird(Random& random) {
  StereoBuffer bird(static_cast<size_t>(1.6 * kSoundRate));
  double t = 0.05;
  for (int n = 0; n < 12; ++n) {   // a quick trill between two notes
    const double f = n % 2 ? 3600.0 : 4300.0;
    addSweep(bird, t, 0.045, f * 1.05, f * 0.95, 0.6f, random);
    t += 0.055;
  }
  addSweep(bird, t + 0.08, 0.35, 6500.0, 2600.0, 0.9f, random);   // and a falling whistle
  return distant(std::move(bird), 5500.0, 0.25f);
}

StereoBuffer frog(Random& random) {
  StereoBuffer sound(static_cast<size_t>(1.5 * kSoundRate));
  // Three croaks, each a pulse train of 31 to 35 pulses a second.
  for (int call = 0; call < 3; ++call) {
    const double start = 0.05 + call * 0.45;
    const double rate = 31.0 + 4.0 * random.unit();
    const int pulses = 9 + static_cast<int>(random.unit() * 3);
    for (int p = 0; p < pulses; ++p) {
      const long at = static_cast<long>((start + p / rate) * kSoundRate);
      const float shape = static_cast<float>(std::sin(M_PI * (p + 0.5) / pulses));
      for (long t = 0; t < static_cast<long>(0.006 * kSoundRate); ++t) {
        const float v = shape * whiteNoise(random) * static_cast<float>(std::exp(-t / (0.0015 * kSoundRate)));
        sound.add(at + t, v, v, false);
      }
    }
  }
  // The throat: a resonant band near 400 Hz and a weaker one above.
  for (std::vector<float>* side : {&sound.left, &sound.right}) {
    std::vector<float> upper = *side;
    runFilter(*side, false, Biquad::bandPass, 400.0, 9.0);
    runFilter(upper, false, Biquad::bandPass, 1100.0, 6.0);
    for (size_t i = 0; i < side->size(); ++i) (*side)[i] += 0.35f * upper[i];
  }
  return distant(std::move(sound), 3000.0, 0.2f);
}

StereoBuffer cuckoo(Random& random) {
  StereoBuffer sound(static_cast<size_t>(2.8 * kSoundRate));
  const double first = 660.0 + 40.0 * random.unit();
  const double second = first / std::pow(2.0, 3.0 / 12.0);   // a minor third lower
  for (int call = 0; call < 2; ++call) {
    const double at = 0.05 + call * 1.0;
    for (int note = 0; note < 2; ++note) {
      const double f = note == 0 ? first : second;
      const double seconds = note == 0 ? 0.22 : 0.42;
      const long start = static_cast<long>((at + note * 0.32) * kSoundRate);
      const long length = static_cast<long>(seconds * kSoundRate);
      for (long t = 0; t < length; ++t) {
        const double x = static_cast<double>(t) / length;
        const double envelope = std::min(1.0, x * 12.0) * std::pow(1.0 - x, 1.5);
        const double w = kTwoPi * f * (1.0 - 0.015 * x) * t / kSoundRate;
        const float v = static_cast<float>(envelope * (std::sin(w) + 0.12 * std::sin(2 * w)));
        sound.add(start + t, v, v, false);
      }
    }
  }
  return distant(std::move(sound), 2200.0, 0.45f);
}

StereoBuffer rustle(Random& random) {
  StereoBuffer sound(static_cast<size_t>(1.3 * kSoundRate));
  // Grains swelling and fading: something moving through the undergrowth.
  for (int n = 0; n < 700; ++n) {
    const double x = random.unit();
    if (random.unit() > std::sin(M_PI * x)) continue;
    const long start = static_cast<long>((0.03 + x * 1.2) * kSoundRate);
    const long length = static_cast<long>((0.003 + 0.015 * random.unit()) * kSoundRate);
    const float amplitude = 0.4f + 0.6f * random.unit();
    const float side = random.range(0.7f, 1.0f);
    for (long t = 0; t < length; ++t) {
      const float window = static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * t / length));
      const float v = whiteNoise(random) * window * amplitude;
      sound.add(start + t, v * side, v * (1.7f - side), false);
    }
  }
  for (std::vector<float>* s : {&sound.left, &sound.right}) runFilter(*s, false, Biquad::highPass, 1800.0, 0.7071);
  return distant(std::move(sound), 9000.0, 0.15f);
}

bool writeEffect(const StepContext& context, const char* name, StereoBuffer sound, float peak, uint32_t serial) {
  normalise(sound, peak * kMixLevel);
  return writeOggVorbis(context.outputDir + "/" + name, std::move(sound), 0.4f, 0.891f, serial);
}

}  // namespace

bool writeAmbience(const StepContext& context) {
  Random random(kContentSeed ^ 0x616D6269u);
  return writeLoop(context, "water.ogg", flowingWater(random), 0.30f, 0.0f, 485) &&
         writeLoop(context, "wind.ogg", windInLeaves(random), 0.25f, 0.0f, 483) &&
         writeLoop(context, "crickets.ogg", eveningCrickets(random), 0.18f, 0.0f, 482);
}

bool writeEffects(const StepContext& context) {
  Random random(kContentSeed ^ 0x65666665u);
  return writeEffect(context, "songbird.ogg", songbird(random), 0.35f, 475) &&
         writeEffect(context, "trill.ogg", trillingBird(random), 0.35f, 476) &&
         writeEffect(context, "frog.ogg", frog(random), 0.30f, 477) &&
         writeEffect(context, "cuckoo.ogg", cuckoo(random), 0.30f, 478) &&
         writeEffect(context, "rustle.ogg", rustle(random), 0.30f, 479);
}

}  // namespace content
