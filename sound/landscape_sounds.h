// landscape_sounds.h — the saver's sounds: the music stream, three ambient loops and five
// random effects, started and stopped by the user's settings; the scene's frame update picks the
// random effects.
#pragma once

#include <cstdint>
#include <functional>

#include "sound/sound_system.h"

// What the settings say about sound.
struct SoundSettings {
  bool music = true;
  bool effects = true;
  int volume = 100;   // output volume 1…100
};

constexpr int randomEffectCount = 5;
constexpr int ambientLoopCount = 3;

class LandscapeSounds {
 public:
  explicit LandscapeSounds(AudioLibraryLoader& library = theAudioLibrary) : soundSystem(library) {}

  // Starts output when music or effects is on, loads and starts the music and the ambient loops
  // from the executable's resources, and logs "SoundSys Init Comlete."; when the output could
  // not start, logs "SoundSys: no sound: " and why instead.
  void startSound(const SoundSettings& settings, HWND window, const std::function<void(const char*)>& log);
  // Shuts the sound system down when startSound started it.
  void stopSound();

  // Random effect `effect` (0 … 4) as the frame update plays it: from its start, looping or
  // once; nothing while its last playback still sounds, or for a number outside 0 … 4. True when
  // a playback started.
  bool playEffect(int effect, bool loop);
  // Rate (−1: unchanged), volume 0 … 100 and pan −100 … 100 of effect `effect`'s playback.
  void setEffectAttributes(int effect, int frequency, int volume, int pan);

  SoundSystem soundSystem;
  int musicIndex = -1;
  int randomEffects[randomEffectCount] = {-1, -1, -1, -1, -1};
  int ambientLoops[ambientLoopCount] = {-1, -1, -1};

 private:
  bool started_ = false;   // startSound ran with music or effects on
};
