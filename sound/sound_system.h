// sound_system.h — the music and effect channels: a thin manager over the audio library that
// keeps the loaded samples and streams in lists whose indexes are the program's sound handles.
//
// Every operation taking an index does nothing for an index outside its list or for a sound
// that did not load. No call goes through a function the library does not export: missing
// functions the manager needs make it unavailable, as a failed BASS_Init does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/audio_library.h"

struct SoundSample {
  HSAMPLE handle = 0;
  char name[128] = "Sample";
  bool loaded = false;     // the handle is not 0
  HCHANNEL channel = 0;    // the current playback, 0 until first played
};

struct SoundStream {
  HSTREAM handle = 0;
  char name[128] = "Stream";
  bool loaded = false;
};

class SoundSystem {
 public:
  explicit SoundSystem(AudioLibraryLoader& library = theAudioLibrary) : library_(library) {}

  // Loads the library and starts output. A refused 3-D request is retried without 3-D; any other
  // failure (no library, a missing function, no device) leaves the system unavailable and the
  // library unloaded again.
  void start(HWND window);
  void setVolume(int volume);          // output volume 0…100
  void setStreamVolume(int volume);    // global stream volume 0…100
  void setSampleVolume(int volume);    // global sample volume 0…100

  // Always append a record and return its index, also when loading failed.
  int loadSampleFromMemory(const void* bytes, DWORD size, DWORD flags);
  int loadStreamFromMemory(const void* bytes, DWORD size, DWORD flags);

  // Plays the sample from its start, looping or once; does nothing while its last playback
  // still sounds. Returns true when a playback started.
  bool playSample(int index, bool loop);
  // Rate (-1: unchanged), volume 0…100 and pan -100…100 of the sample's current playback.
  void setSampleAttributes(int index, int frequency, int volume, int pan);
  void playStream(int index, bool loop);

  // Puts back the output volume found at start, frees every sound, stops and frees the library.
  void shutdown();

  bool available = true;
  bool threeDAvailable = true;
  std::string startProblem;   // why start left the system unavailable, in one line (empty: it started)
  uint8_t outputVolume = 100;
  uint8_t savedOutputVolume = 0;
  bool savedOutputVolumeRead = false;   // restore only a volume the library reported
  uint8_t streamVolume = 100;
  uint8_t sampleVolume = 100;
  std::vector<SoundSample> samples;
  std::vector<SoundStream> streams;

 private:
  const BassFunctions& bass() const { return library_.functions(); }
  bool hasNeededFunctions() const;
  SoundSample* sampleAt(int index);
  SoundStream* streamAt(int index);

  AudioLibraryLoader& library_;
};
