# Sound: the audio library (its mix, and the shared object as the program opens it), the
# loader of its resource, the sound system against a fake function table, the generated sounds,
# and runs of the real executable with sound.
pkg_check_modules(TEST_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
pkg_check_modules(TEST_EBUR128 REQUIRED IMPORTED_TARGET libebur128)
add_library(tw_sound_test_support STATIC sound_test_support.cpp)
target_link_libraries(tw_sound_test_support PUBLIC PkgConfig::TEST_VORBISENC PkgConfig::TEST_EBUR128)

tarnwick_add_test(bass_mixer_test SOURCES bass_mixer_test.cpp LIBS tw_bass_core tw_sound_test_support)
tarnwick_add_test(bass_library_test SOURCES bass_library_test.cpp LIBS tarnwick_bass tw_sound_test_support
  PROPERTIES RUN_SERIAL TRUE)
target_compile_definitions(bass_library_test PRIVATE
  TARNWICK_BASS_LIBRARY="$<TARGET_FILE:tarnwick_bass>")

tarnwick_add_test(sound_system_test SOURCES sound_system_test.cpp LIBS tw_sound)

# The loader with the real library embedded as "BASS" 471, as in the executable.
if(COMMAND tarnwick_add_audio_library_resource)
  tarnwick_add_test(sound_library_loading_test SOURCES sound_library_loading_test.cpp LIBS tw_sound)
  tarnwick_add_audio_library_resource(sound_library_loading_test)
  tarnwick_link_resources(sound_library_loading_test)
endif()

if(TARGET tarnwick3d)
  tarnwick_add_test(sound_run_test SOURCES sound_run_test.cpp)
  add_dependencies(sound_run_test tarnwick3d)
endif()

# The generated sounds in the build tree.
if(TARGET tarnwick3d-content)
  tarnwick_add_test(media_sound_test SOURCES media_sound_test.cpp LIBS tw_bass_core)
  target_compile_definitions(media_sound_test PRIVATE
    TARNWICK_CONTENT_DIR="${TARNWICK_CONTENT_DIR}"
    TARNWICK_CONTENT_TOOL="$<TARGET_FILE:tarnwick3d-content>")
  add_dependencies(media_sound_test tarnwick_media)
endif()

tarnwick_add_test(bass_limiter_test SOURCES bass_limiter_test.cpp counting_allocator.cpp
  LIBS tw_bass_core tw_sound_test_support)

# The saver's generated sounds through the real mixer: the master level.
if(TARGET tarnwick3d-content)
  tarnwick_add_test(bass_master_level_test SOURCES bass_master_level_test.cpp LIBS tw_bass_core tw_sound_test_support)
  target_compile_definitions(bass_master_level_test PRIVATE TARNWICK_CONTENT_DIR="${TARNWICK_CONTENT_DIR}")
  add_dependencies(bass_master_level_test tarnwick_media)
endif()
