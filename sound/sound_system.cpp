// sound_system.cpp — samples and streams through the audio library's function table.
#include "sound/sound_system.h"

#include <algorithm>
#include <string>

namespace {

// Clamps before narrowing, so 300 becomes 100 instead of wrapping to 44.
uint8_t clampVolume(int volume) { return static_cast<uint8_t>(std::clamp(volume, 0, 100)); }

}  // namespace

// Only this check guards the unchecked calls in start, playSample, setSampleAttributes, playStream
// and shutdown: they run only while available is true, which start leaves set only after this
// passes.
bool SoundSystem::hasNeededFunctions() const {
  const BassFunctions& f = bass();
  return f.BASS_Init && f.BASS_Start && f.BASS_Stop && f.BASS_Free && f.BASS_ErrorGetCode &&
         f.BASS_GetVolume && f.BASS_SetVolume && f.BASS_SetConfig && f.BASS_Set3DFactors &&
         f.BASS_Apply3D && f.BASS_SampleLoad && f.BASS_SampleGetChannel && f.BASS_SampleStop &&
         f.BASS_SampleFree && f.BASS_StreamCreateFile && f.BASS_StreamFree &&
         f.BASS_ChannelIsActive && f.BASS_ChannelPlay && f.BASS_ChannelSetFlags &&
         f.BASS_ChannelSetAttributes;
}

void SoundSystem::start(HWND window) {
  // Cleared first, so after a successful start the field is empty.
  startProblem.clear();
  library_.loadAudioLibrary();
  if (!hasNeededFunctions()) {
    const std::string why = library_.loadProblem();
    startProblem = why.empty() ? "the audio library lacks a function the sound needs" : why;
    available = false;
    library_.unloadAudioLibrary();
    return;
  }
  const BassFunctions& f = bass();
  bool initialised = f.BASS_Init(1, 44100, BASS_DEVICE_3D, window, nullptr);
  // Only a refused 3-D request is retried, at the same 44100 Hz without the 3-D flag;
  // threeDAvailable records that.
  if (!initialised && f.BASS_ErrorGetCode() == BASS_ERROR_NO3D) {
    threeDAvailable = false;
    initialised = f.BASS_Init(1, 44100, 0, window, nullptr);
  }
  if (!initialised) {
    // Read after the last attempt, so the message names the error of the retry when there was one.
    const DWORD code = f.BASS_ErrorGetCode();
    startProblem = "no sound output could be opened (BASS_Init error " + std::to_string(code) +
                   (code == BASS_ERROR_DEVICE || code == BASS_ERROR_DRIVER ? ": no sound card or sound server)" : ")");
    available = false;
    library_.unloadAudioLibrary();   // shutdown will not run for an unavailable system
    return;
  }
  f.BASS_Start();
  const DWORD found = f.BASS_GetVolume();
  // A reported value above 100 is not taken as a volume, and shutdown then leaves the output
  // volume as it is.
  if (found <= 100) {
    savedOutputVolume = static_cast<uint8_t>(found);
    savedOutputVolumeRead = true;
  }
  // Applies the outputVolume the caller set before start.
  setVolume(outputVolume);
  f.BASS_Set3DFactors(-1.0f, 1.0f, -1.0f);
  f.BASS_Apply3D();
}

void SoundSystem::setVolume(int volume) {
  // Unlike the stream and sample volumes, nothing is stored while unavailable.
  if (!available) return;
  outputVolume = clampVolume(volume);
  if (bass().BASS_SetVolume) bass().BASS_SetVolume(outputVolume);
}

void SoundSystem::setStreamVolume(int volume) {
  streamVolume = clampVolume(volume);
  if (available && bass().BASS_SetConfig) bass().BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, streamVolume);
}

void SoundSystem::setSampleVolume(int volume) {
  sampleVolume = clampVolume(volume);
  if (available && bass().BASS_SetConfig) bass().BASS_SetConfig(BASS_CONFIG_GVOL_SAMPLE, sampleVolume);
}

int SoundSystem::loadSampleFromMemory(const void* bytes, DWORD size, DWORD flags) {
  SoundSample sample;
  // A failed load leaves handle 0, so loaded is false, but the record is still appended. Three
  // loads with the second failing give indexes 0, 1 and 2, with 1 unloaded.
  if (available && bass().BASS_SampleLoad) sample.handle = bass().BASS_SampleLoad(TRUE, bytes, 0, size, 1, flags);
  sample.loaded = sample.handle != 0;
  samples.push_back(sample);
  return static_cast<int>(samples.size()) - 1;
}

int SoundSystem::loadStreamFromMemory(const void* bytes, DWORD size, DWORD flags) {
  SoundStream stream;
  if (available && bass().BASS_StreamCreateFile) stream.handle = bass().BASS_StreamCreateFile(TRUE, bytes, 0, size, flags);
  stream.loaded = stream.handle != 0;
  streams.push_back(stream);
  return static_cast<int>(streams.size()) - 1;
}

SoundSample* SoundSystem::sampleAt(int index) {
  // Every index operation goes through this, so before a successful start or after shutdown they
  // all do nothing.
  if (!available || index < 0 || index >= static_cast<int>(samples.size())) return nullptr;
  return samples[static_cast<size_t>(index)].loaded ? &samples[static_cast<size_t>(index)] : nullptr;
}

SoundStream* SoundSystem::streamAt(int index) {
  if (!available || index < 0 || index >= static_cast<int>(streams.size())) return nullptr;
  return streams[static_cast<size_t>(index)].loaded ? &streams[static_cast<size_t>(index)] : nullptr;
}

bool SoundSystem::playSample(int index, bool loop) {
  SoundSample* sample = sampleAt(index);
  if (!sample) return false;
  const BassFunctions& f = bass();
  // Any state but stopped, paused included, refuses a new playback. A first play has channel 0 and
  // skips the query.
  if (sample->channel != 0 && f.BASS_ChannelIsActive(sample->channel) != BASS_ACTIVE_STOPPED) return false;
  // The loop flag goes on before the playback starts, so a loop never ends after one pass.
  f.BASS_ChannelSetFlags(sample->handle, loop ? BASS_SAMPLE_LOOP : 0);
  const HCHANNEL channel = f.BASS_SampleGetChannel(sample->handle, FALSE);
  // Stored even when 0, so setSampleAttributes then ignores this sample.
  sample->channel = channel;
  if (channel == 0) return false;
  // TRUE restarts the channel from its beginning.
  return f.BASS_ChannelPlay(channel, TRUE) != FALSE;
}

void SoundSystem::setSampleAttributes(int index, int frequency, int volume, int pan) {
  SoundSample* sample = sampleAt(index);
  if (!sample || sample->channel == 0) return;
  bass().BASS_ChannelSetAttributes(sample->channel, frequency, volume, pan);
}

void SoundSystem::playStream(int index, bool loop) {
  SoundStream* stream = streamAt(index);
  if (!stream) return;
  // The stream handle itself is the playback channel.
  bass().BASS_ChannelSetFlags(stream->handle, loop ? BASS_SAMPLE_LOOP : 0);
  bass().BASS_ChannelPlay(stream->handle, TRUE);
}

void SoundSystem::shutdown() {
  // Never started (or its library is gone): there is nothing to free and nothing to call.
  if (!available || !hasNeededFunctions()) return;
  const BassFunctions& f = bass();
  // Must come before available is cleared, since setVolume returns early on an unavailable system.
  if (savedOutputVolumeRead) setVolume(savedOutputVolume);
  // The records stay; their handles are dead from here on (and unavailable guards them).
  for (const SoundSample& sample : samples) {
    if (!sample.loaded) continue;
    f.BASS_SampleStop(sample.handle);
    f.BASS_SampleFree(sample.handle);
  }
  for (const SoundStream& stream : streams)
    if (stream.loaded) f.BASS_StreamFree(stream.handle);
  f.BASS_Stop();
  // BASS_Free comes after every sample and stream is freed, and the library is unloaded only after
  // its last call.
  f.BASS_Free();
  library_.unloadAudioLibrary();
  // From here every index operation does nothing, and a second shutdown returns at once.
  available = false;
}
