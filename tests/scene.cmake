# Scene: the load sequence with archives packed in the test and the build's own scene archive,
# the frame update, the standing device state, the draw passes and the effects (smoke,
# crossfade, sun glow) on the recording device (tests/recording_device.h).
if(TARGET tw_scene)
  tarnwick_add_test(scene_load_tests
    SOURCES scene_load_test.cpp
    LIBS tw_scene tw_model_writers tw_tools)
  tarnwick_add_test(scene_frame_tests
    SOURCES scene_frame_test.cpp
    LIBS tw_scene tw_tools)
  tarnwick_add_test(scene_effects_tests
    SOURCES scene_effects_test.cpp
    LIBS tw_scene tw_tools)
  if(TARGET tarnwick_media)
    add_dependencies(scene_load_tests tarnwick_media)
    add_dependencies(scene_frame_tests tarnwick_media)
  endif()
endif()
# The glow, the crossfade and the scene at a fraction of the size on the real OpenGL device of the
# offscreen driver.
if(TARGET tw_scene AND TARGET tw_d3d8)
  tarnwick_add_test(scene_effects_device_tests
    SOURCES scene_effects_device_test.cpp
    LIBS tw_scene tw_tools tw_d3d8)
  if(TARGET tarnwick_media)
    add_dependencies(scene_effects_device_tests tarnwick_media)
  endif()
endif()
