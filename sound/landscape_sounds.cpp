// landscape_sounds.cpp — the saver's sound resources, their start and stop, the random effects.
#include "sound/landscape_sounds.h"

#include <algorithm>
#include <string>

namespace {

struct SoundResource {
  const char* type;
  int id;
};

const SoundResource kMusic = {"SOUND", 468};
// The five random effects, then the three ambient loops.
const SoundResource kSamples[randomEffectCount + ambientLoopCount] = {
    {"WAVE", 475}, {"WAVE", 476}, {"WAVE", 477}, {"WAVE", 478}, {"WAVE", 479},
    {"SOUND", 485}, {"WAVE", 483}, {"WAVE", 482},
};

// The resource's bytes and size; null when it is missing or empty.
const void* findSound(const SoundResource& which, DWORD& size) {
  size = 0;
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(which.id), which.type);
  if (!resource) return nullptr;
  size = SizeofResource(nullptr, resource);
  const void* bytes = LockResource(LoadResource(nullptr, resource));
  return size && bytes ? bytes : nullptr;
}

}  // namespace

void LandscapeSounds::startSound(const SoundSettings& settings, HWND window,
                                 const std::function<void(const char*)>& log) {
  if (settings.music || settings.effects) {
    soundSystem.outputVolume = static_cast<uint8_t>(std::clamp(settings.volume, 1, 100));
    soundSystem.start(window);
    soundSystem.setStreamVolume(100);
    soundSystem.setSampleVolume(100);
    started_ = true;
  }
  if (settings.music) {
    DWORD size = 0;
    if (const void* bytes = findSound(kMusic, size)) musicIndex = soundSystem.loadStreamFromMemory(bytes, size, 0);
    soundSystem.playStream(musicIndex, true);
  }
  if (settings.effects) {
    for (int i = 0; i < randomEffectCount + ambientLoopCount; ++i) {
      DWORD size = 0;
      const void* bytes = findSound(kSamples[i], size);
      if (!bytes) continue;   // its slot keeps its previous index
      const int index = soundSystem.loadSampleFromMemory(bytes, size, 0);
      if (i < randomEffectCount) {
        randomEffects[i] = index;
      } else {
        ambientLoops[i - randomEffectCount] = index;
        soundSystem.playSample(index, true);
      }
    }
  }
  // Never that the sound started when it did not: then one line saying why instead.
  if (log && started_ && !soundSystem.available && !soundSystem.startProblem.empty())
    log(("SoundSys: no sound: " + soundSystem.startProblem).c_str());
  else if (log)
    log("SoundSys Init Comlete.");
}

void LandscapeSounds::stopSound() {
  if (!started_) return;
  soundSystem.shutdown();
  started_ = false;
}

bool LandscapeSounds::playEffect(int effect, bool loop) {
  if (effect < 0 || effect >= randomEffectCount) return false;
  return soundSystem.playSample(randomEffects[effect], loop);
}

void LandscapeSounds::setEffectAttributes(int effect, int frequency, int volume, int pan) {
  if (effect < 0 || effect >= randomEffectCount) return;
  soundSystem.setSampleAttributes(randomEffects[effect], frequency, volume, pan);
}
