# Sound: the audio thread's share of one core while the music, three loops and an effect play.
if(COMMAND tarnwick_add_sound_resources)
  tarnwick_add_benchmark(sound_mix_bench SOURCES sound_mix_bench.cpp LIBS tarnwick_bass tw_platform_win32)
  tarnwick_add_sound_resources(sound_mix_bench)
  tarnwick_link_resources(sound_mix_bench)
endif()

# Sound: the master bus's limiter alone, per second of audio.
tarnwick_add_benchmark(sound_limiter_bench SOURCES sound_limiter_bench.cpp LIBS tw_bass_core)
