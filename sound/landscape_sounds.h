// landscape_sounds.h — the saver's sounds: the music stream, three ambient loops and five
// random effects, started and stopped by the user's settings, and the frame update's ambient
// effect timer that plays one of the five every three to four seconds.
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

// A draw of the scene's random generator: 0…32767.
using RandomDraw = std::function<int()>;

constexpr int randomEffectCount = 5;
constexpr int ambientLoopCount = 3;

class LandscapeSounds {
 public:
  explicit LandscapeSounds(AudioLibraryLoader& library = theAudioLibrary) : soundSystem(library) {}

  // Starts output when music or effects is on, loads and starts the music and the ambient loops
  // from the executable's resources, and logs "SoundSys Init Comlete.".
  void startSound(const SoundSettings& settings, HWND window, const std::function<void(const char*)>& log);
  // Shuts the sound system down when startSound started it.
  void stopSound();

  // The frame update's ambient effects; dt in units of 0.1 s. When the timer passes the
  // interval it draws, in this order, the next interval (3 to 4 s), the effect, its pan and its
  // volume, and plays the effect; pan and volume go to the playback only when it started.
  void updateAmbientEffects(float dt, const RandomDraw& nextRandom);

  SoundSystem soundSystem;
  int musicIndex = -1;
  int randomEffects[randomEffectCount] = {-1, -1, -1, -1, -1};
  int ambientLoops[ambientLoopCount] = {-1, -1, -1};
  float soundTimer = 0.0f;      // time units since the last ambient effect
  float soundInterval = 2.0f;   // time units until the next one

 private:
  bool started_ = false;   // startSound ran with music or effects on
};
