// mixer.h — the audio library's sounds and their mix: samples, their one playback, streams,
// volumes and pan, rendered in float stereo for the output thread.
//
// Knows nothing of the output device: `render` is called by whoever plays the result (the SDL
// audio thread, or a test). Every operation locks one mutex, so calls from the program's thread
// and the mix never overlap. Operations return a BASS error code (BASS_OK on success).
//
// Levels: a voice's gain is volume × pan gain × its group's global volume, so every sound plays at
// the level it was made at. The master bus scales the sum by the output volume and then limits it
// (limiter.h): the level stays where the sounds put it, and the rare moment when several peaks
// meet is brought under the ceiling smoothly instead of clipping. Everything comes out
// `latencyFrames()` after it was mixed. Gain changes ramp over kRampFrames, so changing volume or
// pan never clicks; a playback that has not yet sounded takes its gains at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/bass/bass.h"
#include "platform/bass/limiter.h"
#include "platform/bass/ogg_memory.h"

namespace bass {

constexpr size_t kRampFrames = 256;
constexpr double kMaxSampleSeconds = 600.0;   // a sample decoding longer than this is refused

// Constant-power pan: pan -100…100 → left and right gains with left² + right² = 1.
void panGains(int pan, float& left, float& right);

class Mixer {
 public:
  explicit Mixer(uint32_t outputRate);
  ~Mixer();

  uint32_t outputRate() const { return outputRate_; }

  // Sounds. `bytes` of a sample are decoded at once; a stream's must outlive it (pass `owned` to
  // hand it bytes it keeps itself).
  DWORD loadSample(const void* bytes, size_t size, DWORD maxPlaybacks, DWORD flags, HSAMPLE& out);
  DWORD freeSample(HSAMPLE sample);
  DWORD stopSample(HSAMPLE sample);
  // The sample's one playback under a new handle; a playback still sounding is taken over
  // (stopped) unless `onlyNew`, which then fails with BASS_ERROR_NOCHAN.
  DWORD sampleChannel(HSAMPLE sample, bool onlyNew, HCHANNEL& out);
  DWORD createStream(const void* bytes, size_t size, std::vector<unsigned char> owned, DWORD flags,
                     HSTREAM& out);
  DWORD freeStream(HSTREAM stream);

  // Channels: a sample playback or a stream. Flags on a sample handle become the defaults of its
  // next playback and apply to the current one as well.
  DWORD play(DWORD handle, bool restart);
  DWORD stop(DWORD handle);
  DWORD pause(DWORD handle);
  DWORD isActive(DWORD handle, DWORD& state);
  DWORD setFlags(DWORD handle, DWORD flags);
  DWORD setAttributes(DWORD handle, int freq, int volume, int pan);
  DWORD getAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan);

  // Volumes 0…100.
  void setOutputVolume(DWORD volume);
  DWORD outputVolume();
  void setGroupVolume(bool streams, DWORD volume);
  DWORD groupVolume(bool streams);

  // Mixes `frames` stereo frames into `out` (overwritten). Called by the output thread; allocates
  // nothing.
  void render(float* out, size_t frames);
  // How many frames the master bus delays the mix by.
  size_t latencyFrames();
  // What the master bus's limiter has done so far.
  Limiter::Meter limiterMeter();

  class Source;   // where a playback's frames come from

 private:
  struct Voice;
  struct SampleEntry;
  struct StreamEntry;

  DWORD newHandle(unsigned kind);
  Voice* voiceFor(DWORD handle, SampleEntry** sample = nullptr, StreamEntry** stream = nullptr);
  void startVoice(Voice& voice, Source& source);
  void mixVoice(Voice& voice, Source& source, float groupGain, float* out, size_t frames);

  std::mutex mutex_;
  const uint32_t outputRate_;
  uint32_t serial_ = 0;
  std::map<DWORD, std::unique_ptr<SampleEntry>> samples_;
  std::map<DWORD, std::unique_ptr<StreamEntry>> streams_;
  std::unordered_map<DWORD, DWORD> channelOwner_;   // playback handle → its sample
  float outputVolume_ = 1.0f;
  float sampleVolume_ = 1.0f;
  float streamVolume_ = 1.0f;
  float appliedVolume_ = 1.0f;    // output volume as last rendered
  Limiter limiter_;
};

}  // namespace bass
