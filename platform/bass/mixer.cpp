// mixer.cpp — samples, playbacks and streams, and their float mix with ramped gains.
#include "platform/bass/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bass {

namespace {

// Handle kinds sit in a handle's top byte, so a handle alone tells which map holds it. A zero
// handle has kind 0, which matches none of these, so it is never found.
constexpr unsigned kSampleKind = 1;
constexpr unsigned kStreamKind = 2;
constexpr unsigned kChannelKind = 3;
// Frames per decoder read for every source. The buffer holds this many interleaved stereo frames,
// which is 4096 floats.
constexpr size_t kStreamBufferFrames = 2048;

// The top eight bits of the handle. For example, a playback handle with serial 5 is 3 << 24 | 5,
// and kindOf gives 3.
unsigned kindOf(DWORD handle) { return handle >> 24; }

// Values above 100 are clamped before scaling, so 150 gives 1.0 and 40 gives 0.4.
float percent(DWORD value) { return static_cast<float>(std::min<DWORD>(value, 100)) / 100.0f; }

}  // namespace

// Pan maps linearly onto a quarter turn: -100 gives an angle of 0 (left 1, right 0), 0 gives π/4
// (both about 0.7071), and 100 gives π/2. The two explicit zeros keep a hard pan silent on the far
// side, where cos(π/2) in floating point is not exactly 0.
void panGains(int pan, float& left, float& right) {
  pan = std::clamp(pan, -100, 100);
  const double angle = (pan + 100) / 200.0 * (M_PI / 2);
  left = static_cast<float>(std::cos(angle));
  right = static_cast<float>(std::sin(angle));
  if (pan == -100) right = 0.0f;
  if (pan == 100) left = 0.0f;
}

// Where a voice's frames come from: a sample's or a stream's bytes, decoded as they play.
class Mixer::Source {
 public:
  virtual ~Source() = default;
  // The rate of the source's frames; mixVoice divides it (or the voice's freq) by the output rate
  // to get its step.
  virtual uint32_t rate() const = 0;
  virtual void rewind() = 0;
  // The next stereo frame; false at the end (after wrapping to the start when looping).
  virtual bool pull(float frame[2], bool loop) = 0;
};

// Per-playback state that mixVoice reads and advances on each render. Output is interpolated
// linearly between cur and next at frac, so a voice can play at any rate relative to the output.
struct Mixer::Voice {
  bool playing = false;
  bool paused = false;
  bool loop = false;
  bool endPending = false;   // `next` is past the end: the voice stops after `cur`
  bool fresh = true;         // has not sounded yet: gains apply without a ramp
  bool finished = false;     // played to its end (a later play starts from the beginning)
  float volume = 1.0f;
  int pan = 0;
  uint32_t freq = 0;         // 0: the source's own rate
  float cur[2] = {0, 0};
  float next[2] = {0, 0};
  double frac = 0.0;         // position between cur and next
  float gainLeft = 0.0f;     // gains as last rendered
  float gainRight = 0.0f;
};

// Decodes blocks of kStreamBufferFrames into buffer and hands out one frame per pull. have is the
// frame count of the current block and position is the next frame, so position == have means the
// block is spent.
class StreamSource final : public Mixer::Source {
 public:
  std::vector<unsigned char> owned;   // the bytes, when the stream keeps its own copy
  OggMemoryDecoder decoder;
  std::vector<float> buffer = std::vector<float>(kStreamBufferFrames * 2);
  size_t have = 0;
  size_t position = 0;
  // Only meaningful once decoder.open has succeeded; loadSample and createStream both return
  // before making a handle if it fails.
  uint32_t rate() const override { return decoder.rate(); }
  void rewind() override {
    decoder.rewind();
    // Dropping the buffered block makes the next pull refill from the decoder's new position.
    have = position = 0;
  }
  bool pull(float frame[2], bool loop) override {
    // Refills only when the block is spent. A failed refill (the end without looping, or an empty
    // read after rewinding) ends the voice.
    if (position == have && !refill(loop)) return false;
    frame[0] = buffer[2 * position];
    frame[1] = buffer[2 * position + 1];
    ++position;
    return true;
  }

 private:
  // The decoder's next block; at the end of a looping stream the first block follows at once,
  // so the wrap is sample-exact.
  bool refill(bool loop) {
    position = 0;
    have = decoder.read(buffer.data(), kStreamBufferFrames);
    // If the read after a rewind is also empty, have stays 0 and the pull fails, so a looping
    // source that yields nothing cannot spin.
    if (have == 0 && loop && decoder.rewind()) have = decoder.read(buffer.data(), kStreamBufferFrames);
    return have > 0;
  }
};

// A sample plays from its own copy of the file's bytes, decoded as it plays like a stream: held
// decoded, the scene's looping ambiences alone took over 50 MB of floats. Its frames are the same.
struct Mixer::SampleEntry {
  // A sample has a single voice, reused by every playback handle that sampleChannel hands out.
  // channel records the live handle, so voiceFor refuses older ones.
  StreamSource source;
  DWORD flags = 0;
  HCHANNEL channel = 0;   // the current playback's handle, 0 before the first
  Voice voice;
};

struct Mixer::StreamEntry {
  StreamSource source;
  Voice voice;
};

// A rate of 0 falls back to 44100. limiter_ is declared after outputRate_, so it is built with the
// corrected rate.
Mixer::Mixer(uint32_t outputRate) : outputRate_(outputRate ? outputRate : 44100), limiter_(outputRate_) {}
Mixer::~Mixer() = default;

// Serials are 24 bits and skip 0 on wrapping: after 0xFFFFFF the next one is 1. So a handle is
// never just its kind. All shown callers hold mutex_.
DWORD Mixer::newHandle(unsigned kind) {
  serial_ = (serial_ + 1) & 0xFFFFFF;
  if (serial_ == 0) serial_ = 1;
  return (static_cast<DWORD>(kind) << 24) | serial_;
}

// Resolves a stream or playback handle to its voice and fills whichever entry pointer was asked
// for. A sample handle itself gives nullptr, because a sample sounds only through a playback
// handle.
Mixer::Voice* Mixer::voiceFor(DWORD handle, SampleEntry** sample, StreamEntry** stream) {
  if (kindOf(handle) == kStreamKind) {
    auto it = streams_.find(handle);
    if (it == streams_.end()) return nullptr;
    if (stream) *stream = it->second.get();
    return &it->second->voice;
  }
  if (kindOf(handle) == kChannelKind) {
    auto owner = channelOwner_.find(handle);
    if (owner == channelOwner_.end()) return nullptr;
    auto it = samples_.find(owner->second);
    if (it == samples_.end() || it->second->channel != handle) return nullptr;
    if (sample) *sample = it->second.get();
    return &it->second->voice;
  }
  return nullptr;
}

// Scans the whole file before taking the lock, so this decode never stalls render. The entry keeps
// its own copy of the bytes, so the caller's buffer may go as soon as this returns.
DWORD Mixer::loadSample(const void* bytes, size_t size, DWORD maxPlaybacks, DWORD flags, HSAMPLE& out) {
  out = 0;
  if (maxPlaybacks < 1) return BASS_ERROR_ILLPARAM;
  auto entry = std::make_unique<SampleEntry>();
  // Decoded through once here: it must be Vorbis, not empty and within the length limit (rates
  // above 48 kHz are allowed; the limit is in seconds of the source).
  OggScan scan;
  // The scan's frame cap is the seconds limit at the highest accepted rate. The exact check
  // against the file's own rate comes after: 600 s at 44100 Hz allows 26,460,000 frames, while the
  // scan cap is 115,200,000.
  switch (scanOggVorbis(bytes, size, static_cast<size_t>(kMaxSampleSeconds * 192000), scan)) {
    case DecodeResult::notVorbis: return BASS_ERROR_FILEFORM;
    case DecodeResult::tooLong: return BASS_ERROR_MEM;
    case DecodeResult::ok: break;
  }
  if (static_cast<double>(scan.frames) > kMaxSampleSeconds * scan.rate) return BASS_ERROR_MEM;
  // A valid Vorbis file that decodes to no frames is refused as a format error rather than loaded
  // silent.
  if (scan.frames == 0) return BASS_ERROR_FILEFORM;
  const auto* first = static_cast<const unsigned char*>(bytes);
  entry->source.owned.assign(first, first + size);
  // The decoder reads straight from owned. The entry is held by unique_ptr, so moving it into
  // samples_ leaves that storage where it is.
  if (!entry->source.decoder.open(entry->source.owned.data(), size)) return BASS_ERROR_FILEFORM;
  entry->flags = flags;
  std::lock_guard lock(mutex_);
  out = newHandle(kSampleKind);
  samples_[out] = std::move(entry);
  return BASS_OK;
}

DWORD Mixer::freeSample(HSAMPLE sample) {
  std::lock_guard lock(mutex_);
  auto it = samples_.find(sample);
  if (it == samples_.end()) return BASS_ERROR_HANDLE;
  // With the mapping gone, isActive reports the old playback handle as stopped, and other calls
  // return BASS_ERROR_HANDLE.
  channelOwner_.erase(it->second->channel);
  samples_.erase(it);
  return BASS_OK;
}

DWORD Mixer::stopSample(HSAMPLE sample) {
  std::lock_guard lock(mutex_);
  auto it = samples_.find(sample);
  if (it == samples_.end()) return BASS_ERROR_HANDLE;
  it->second->voice.playing = false;
  return BASS_OK;
}

DWORD Mixer::sampleChannel(HSAMPLE sample, bool onlyNew, HCHANNEL& out) {
  out = 0;
  std::lock_guard lock(mutex_);
  auto it = samples_.find(sample);
  if (it == samples_.end()) return BASS_ERROR_HANDLE;
  SampleEntry& entry = *it->second;
  // A paused voice still has playing set, so with onlyNew it also blocks a new playback.
  if (onlyNew && entry.voice.playing) return BASS_ERROR_NOCHAN;
  channelOwner_.erase(entry.channel);
  // Each new playback starts stopped and fresh at the file's start, with loop taken from the
  // sample's flags at this moment.
  entry.voice = Voice{};
  entry.voice.loop = (entry.flags & BASS_SAMPLE_LOOP) != 0;
  entry.source.rewind();
  entry.channel = out = newHandle(kChannelKind);
  channelOwner_[out] = sample;
  return BASS_OK;
}

// When owned is not empty, the stream reads from it and the given bytes and size are ignored.
// Otherwise it reads the caller's bytes in place.
DWORD Mixer::createStream(const void* bytes, size_t size, std::vector<unsigned char> owned, DWORD flags,
                          HSTREAM& out) {
  out = 0;
  auto entry = std::make_unique<StreamEntry>();
  entry->source.owned = std::move(owned);
  if (!entry->source.owned.empty()) {
    bytes = entry->source.owned.data();
    size = entry->source.owned.size();
  }
  if (!entry->source.decoder.open(bytes, size)) return BASS_ERROR_FILEFORM;
  entry->voice.loop = (flags & BASS_SAMPLE_LOOP) != 0;
  std::lock_guard lock(mutex_);
  out = newHandle(kStreamKind);
  streams_[out] = std::move(entry);
  return BASS_OK;
}

DWORD Mixer::freeStream(HSTREAM stream) {
  std::lock_guard lock(mutex_);
  if (streams_.erase(stream) == 0) return BASS_ERROR_HANDLE;
  return BASS_OK;
}

// Primes cur and next with the first two frames, so interpolation can start on the first output
// frame. A one-frame source gets a silent next with endPending set. A source with no frames leaves
// the voice stopped, which play reports as BASS_ERROR_FILEFORM.
void Mixer::startVoice(Voice& voice, Source& source) {
  voice.endPending = false;
  voice.frac = 0.0;
  voice.fresh = true;
  if (!source.pull(voice.cur, voice.loop)) {
    voice.playing = false;
    return;
  }
  if (!source.pull(voice.next, voice.loop)) {
    voice.next[0] = voice.next[1] = 0.0f;
    voice.endPending = true;
  }
  voice.playing = true;
  voice.paused = false;
}

DWORD Mixer::play(DWORD handle, bool restart) {
  std::lock_guard lock(mutex_);
  SampleEntry* sample = nullptr;
  StreamEntry* stream = nullptr;
  Voice* voice = voiceFor(handle, &sample, &stream);
  if (!voice) return BASS_ERROR_HANDLE;
  // voiceFor set exactly one of sample and stream for a found voice.
  Source& source = sample ? static_cast<Source&>(sample->source) : stream->source;
  if (voice->playing && !restart) {
    voice->paused = false;
    return BASS_OK;
  }
  // A stopped playback continues where it was unless it had played to its end or a restart is
  // asked for.
  if (restart || voice->finished) source.rewind();
  voice->finished = false;
  // startVoice pulls cur and next afresh from wherever the source now stands.
  startVoice(*voice, source);
  return voice->playing ? BASS_OK : BASS_ERROR_FILEFORM;
}

DWORD Mixer::stop(DWORD handle) {
  std::lock_guard lock(mutex_);
  Voice* voice = voiceFor(handle);
  if (!voice) return BASS_ERROR_HANDLE;
  // The source keeps its position, so a later play without restart continues from there.
  voice->playing = false;
  voice->paused = false;
  return BASS_OK;
}

DWORD Mixer::pause(DWORD handle) {
  std::lock_guard lock(mutex_);
  Voice* voice = voiceFor(handle);
  if (!voice) return BASS_ERROR_HANDLE;
  if (!voice->playing) return BASS_ERROR_NOPLAY;
  // render skips paused voices and leaves frac, cur and next as they are, so play resumes at the
  // exact point.
  voice->paused = true;
  return BASS_OK;
}

DWORD Mixer::isActive(DWORD handle, DWORD& state) {
  std::lock_guard lock(mutex_);
  state = BASS_ACTIVE_STOPPED;
  // A playback handle that has been replaced by a newer one of its sample is simply stopped.
  if (kindOf(handle) == kChannelKind && channelOwner_.count(handle) == 0) return BASS_OK;
  Voice* voice = voiceFor(handle);
  if (!voice) return BASS_ERROR_HANDLE;
  // A voice that played to its end has playing false, so it reads as stopped too.
  if (voice->playing) state = voice->paused ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_PLAYING;
  return BASS_OK;
}

DWORD Mixer::setFlags(DWORD handle, DWORD flags) {
  std::lock_guard lock(mutex_);
  const bool loop = (flags & BASS_SAMPLE_LOOP) != 0;
  if (kindOf(handle) == kSampleKind) {
    auto it = samples_.find(handle);
    if (it == samples_.end()) return BASS_ERROR_HANDLE;
    // sampleChannel reads these flags for the next playback; the mix uses only the loop bit.
    it->second->flags = flags;
    it->second->voice.loop = loop;
    return BASS_OK;
  }
  Voice* voice = voiceFor(handle);
  if (!voice) return BASS_ERROR_HANDLE;
  voice->loop = loop;
  return BASS_OK;
}

DWORD Mixer::setAttributes(DWORD handle, int freq, int volume, int pan) {
  std::lock_guard lock(mutex_);
  Voice* voice = voiceFor(handle);
  if (!voice) return BASS_ERROR_HANDLE;
  // All three values are checked before any is stored, so one invalid value changes nothing. -1
  // (or -101 for pan) leaves a value as it is, and freq 0 returns to the source's own rate.
  if (freq != -1 && freq != 0 && (freq < 100 || freq > 100000)) return BASS_ERROR_FREQ;
  if (volume != -1 && (volume < 0 || volume > 100)) return BASS_ERROR_ILLPARAM;
  if (pan != -101 && (pan < -100 || pan > 100)) return BASS_ERROR_ILLPARAM;
  if (freq != -1) voice->freq = static_cast<uint32_t>(freq);
  // The new gain is not applied at once; mixVoice ramps to it on the next render.
  if (volume != -1) voice->volume = static_cast<float>(volume) / 100.0f;
  if (pan != -101) voice->pan = pan;
  return BASS_OK;
}

DWORD Mixer::getAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan) {
  std::lock_guard lock(mutex_);
  SampleEntry* sample = nullptr;
  StreamEntry* stream = nullptr;
  Voice* voice = voiceFor(handle, &sample, &stream);
  if (!voice) return BASS_ERROR_HANDLE;
  const uint32_t own = sample ? sample->source.rate() : stream->source.rate();
  // A freq of 0 is reported as the source's rate, never as 0.
  if (freq) *freq = voice->freq ? voice->freq : own;
  if (volume) *volume = static_cast<DWORD>(std::lround(voice->volume * 100.0f));
  if (pan) *pan = voice->pan;
  return BASS_OK;
}

void Mixer::setOutputVolume(DWORD volume) {
  std::lock_guard lock(mutex_);
  outputVolume_ = percent(volume);
}

DWORD Mixer::outputVolume() {
  std::lock_guard lock(mutex_);
  return static_cast<DWORD>(std::lround(outputVolume_ * 100.0f));
}

void Mixer::setGroupVolume(bool streams, DWORD volume) {
  std::lock_guard lock(mutex_);
  (streams ? streamVolume_ : sampleVolume_) = percent(volume);
}

DWORD Mixer::groupVolume(bool streams) {
  std::lock_guard lock(mutex_);
  return static_cast<DWORD>(std::lround((streams ? streamVolume_ : sampleVolume_) * 100.0f));
}

size_t Mixer::latencyFrames() {
  std::lock_guard lock(mutex_);
  return limiter_.latency();
}

Limiter::Meter Mixer::limiterMeter() {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so its fields agree with each other even while render
  // runs.
  return limiter_.meter();
}

// Adds the voice into out. frac advances by source rate / output rate each output frame, and each
// time it passes 1 the next source frame is pulled. For example, 22050 Hz at 44100 steps by 0.5,
// so each source frame spans two output frames.
void Mixer::mixVoice(Voice& voice, Source& source, float groupGain, float* out, size_t frames) {
  float panLeft = 0.0f, panRight = 0.0f;
  panGains(voice.pan, panLeft, panRight);
  const float targetLeft = voice.volume * panLeft * groupGain;
  const float targetRight = voice.volume * panRight * groupGain;
  // A fresh voice starts at its target, so a new playback does not fade in.
  if (voice.fresh) {
    voice.gainLeft = targetLeft;
    voice.gainRight = targetRight;
    voice.fresh = false;
  }
  // For example, a ramp from 0 to 1 over 256 frames gives 1/256 on frame 0 and reaches 1 (up to
  // rounding) on frame 255. With zero frames the divisor is 1 and the loop does not run.
  const size_t ramp = std::min(frames, kRampFrames);
  const float stepLeft = (targetLeft - voice.gainLeft) / static_cast<float>(ramp ? ramp : 1);
  const float stepRight = (targetRight - voice.gainRight) / static_cast<float>(ramp ? ramp : 1);
  const double step = static_cast<double>(voice.freq ? voice.freq : source.rate()) / outputRate_;

  float gainLeft = voice.gainLeft, gainRight = voice.gainRight;
  for (size_t i = 0; i < frames; ++i) {
    if (i < ramp) {
      gainLeft += stepLeft;
      gainRight += stepRight;
    } else {
      gainLeft = targetLeft;
      gainRight = targetRight;
    }
    const float t = static_cast<float>(voice.frac);
    out[2 * i] += (voice.cur[0] + (voice.next[0] - voice.cur[0]) * t) * gainLeft;
    out[2 * i + 1] += (voice.cur[1] + (voice.next[1] - voice.cur[1]) * t) * gainRight;
    voice.frac += step;
    // A loop and not an if: when the step is above 1, several source frames are used up in one
    // output frame.
    while (voice.frac >= 1.0) {
      voice.frac -= 1.0;
      if (voice.endPending) {
        voice.playing = false;
        voice.finished = true;
        voice.gainLeft = targetLeft;
        voice.gainRight = targetRight;
        // The voice stops partway through the buffer, and the rest of out keeps what other voices
        // put there.
        return;
      }
      voice.cur[0] = voice.next[0];
      voice.cur[1] = voice.next[1];
      if (!source.pull(voice.next, voice.loop)) {
        // The silent next makes the last frame fade toward zero across its span instead of cutting
        // off.
        voice.next[0] = voice.next[1] = 0.0f;
        voice.endPending = true;
      }
    }
  }
  // The gains are stored as the target, so the next render ramps from where this one ended.
  voice.gainLeft = targetLeft;
  voice.gainRight = targetRight;
}

void Mixer::render(float* out, size_t frames) {
  // out is cleared first so every voice can add into it. All mixing and limiting run under mutex_,
  // so no call changes a voice partway through a buffer.
  std::memset(out, 0, frames * 2 * sizeof(float));
  std::lock_guard lock(mutex_);
  for (auto& [handle, sample] : samples_) {
    Voice& voice = sample->voice;
    if (voice.playing && !voice.paused) mixVoice(voice, sample->source, sampleVolume_, out, frames);
  }
  for (auto& [handle, stream] : streams_) {
    Voice& voice = stream->voice;
    if (voice.playing && !voice.paused) mixVoice(voice, stream->source, streamVolume_, out, frames);
  }
  // The master bus: the output volume (ramped when it changes), then the limiter, so a lower
  // volume lowers the level and the limiter only ever guards the peaks.
  const float startGain = appliedVolume_;
  const float endGain = outputVolume_;
  // Skipped when both ends are 1, where the multiply would change nothing.
  if (startGain != 1.0f || endGain != 1.0f) {
    const size_t ramp = std::min(frames, kRampFrames);
    for (size_t i = 0; i < frames; ++i) {
      // Reaches endGain on the ramp's last frame. For example, going from 1 to 0.5 over 256 frames
      // gives 1 - 0.5/256 on frame 0 and 0.5 on frame 255.
      const float gain = i < ramp ? startGain + (endGain - startGain) * static_cast<float>(i + 1) / ramp : endGain;
      out[2 * i] *= gain;
      out[2 * i + 1] *= gain;
    }
  }
  appliedVolume_ = outputVolume_;
  // The limiter delays the whole mix by latencyFrames.
  limiter_.process(out, frames);
}

}  // namespace bass
