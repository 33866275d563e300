// sound_mix_bench.cpp — what the audio library's thread costs while the saver's sounds play: the
// music stream, the three ambient loops and an effect started every three seconds, for twenty
// seconds on the output SDL gives (the dummy driver when there is no sound card). The process
// does nothing else meanwhile, so its CPU time is the audio thread's (mix, Vorbis decoding of
// the music, SDL's own conversion and timing). Goal: below 2 % of one core.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/bass/bass_exports.h"
#include "platform/win32/windows.h"

namespace {

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

const void* resource(const char* type, int id, DWORD& size) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), type);
  size = found ? SizeofResource(nullptr, found) : 0;
  return found ? LockResource(LoadResource(nullptr, found)) : nullptr;
}

HCHANNEL playSample(HSAMPLE sample, bool loop, int volume, int pan) {
  BASS_ChannelSetFlags(sample, loop ? BASS_SAMPLE_LOOP : 0);
  const HCHANNEL channel = BASS_SampleGetChannel(sample, FALSE);
  BASS_ChannelSetAttributes(channel, -1, volume, pan);
  BASS_ChannelPlay(channel, TRUE);
  return channel;
}

}  // namespace

int main() {
  if (!BASS_Init(1, 44100, 0, nullptr, nullptr)) {
    std::fprintf(stderr, "sound_mix_bench: no audio output (error %u)\n", BASS_ErrorGetCode());
    return 1;
  }
  DWORD size = 0;
  const void* music = resource("SOUND", 468, size);
  const HSTREAM stream = BASS_StreamCreateFile(TRUE, music, 0, size, BASS_SAMPLE_LOOP);
  BASS_ChannelPlay(stream, TRUE);
  const struct { const char* type; int id; } loops[] = {{"SOUND", 485}, {"WAVE", 483}, {"WAVE", 482}};
  for (const auto& loop : loops) {
    const void* bytes = resource(loop.type, loop.id, size);
    playSample(BASS_SampleLoad(TRUE, bytes, 0, size, 1, 0), true, 100, 0);
  }
  const void* bird = resource("WAVE", 475, size);
  const HSAMPLE effect = BASS_SampleLoad(TRUE, bird, 0, size, 1, 0);
  if (!stream || !effect) {
    std::fprintf(stderr, "sound_mix_bench: the sounds did not load\n");
    return 1;
  }

  std::this_thread::sleep_for(std::chrono::milliseconds(500));   // past start-up
  const double cpuStart = processCpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  constexpr int kSeconds = 20;
  for (int t = 0; t < kSeconds; t += 3) {
    playSample(effect, false, 80, t % 2 ? -60 : 60);
    std::this_thread::sleep_for(std::chrono::seconds(std::min(3, kSeconds - t)));
  }
  const double cpu = processCpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("audio thread, music + 3 loops + an effect every 3 s (%.0f s): %.2f %% of one core "
              "(process CPU), mix alone %.2f %% (BASS_GetCPU); goal < 2 %%\n",
              wall, 100.0 * cpu / wall, static_cast<double>(BASS_GetCPU()));
  BASS_Free();
  return 0;
}
