# Landscape: the terrain, the sky box and the terrain shadow map against the recording device
# (tests/recording_device.h), with their files and pictures made in memory.
tarnwick_add_test(landscape_terrain_tests
  SOURCES landscape_terrain_test.cpp
  LIBS tw_landscape tw_tools)
tarnwick_add_test(landscape_sky_box_tests
  SOURCES landscape_sky_box_test.cpp
  LIBS tw_landscape tw_tools)
tarnwick_add_test(landscape_shadow_map_tests
  SOURCES landscape_shadow_map_test.cpp
  LIBS tw_landscape tw_tools)
tarnwick_add_test(landscape_frame_tests
  SOURCES landscape_frame_test.cpp counting_allocator.cpp
  LIBS tw_landscape tw_tools)
# The ground and its shadow drawn on the real OpenGL device of the offscreen driver.
tarnwick_add_test(landscape_device_tests
  SOURCES landscape_device_test.cpp
  LIBS tw_landscape tw_tools tw_d3d8)
# The river, the grass and the sun against the recording device, with the shader texts the
# scene archive carries.
tarnwick_add_test(landscape_river_tests
  SOURCES landscape_river_test.cpp
  LIBS tw_landscape tw_tools)
tarnwick_add_test(landscape_grass_tests
  SOURCES landscape_grass_test.cpp
  LIBS tw_landscape tw_tools)
tarnwick_add_test(landscape_sun_tests
  SOURCES landscape_sun_test.cpp
  LIBS tw_landscape tw_tools)
# The shipped shader texts through the GLSL translation and the interpreter, and a frame of the
# generated valley (skipped until the content is built) on the real OpenGL device.
tarnwick_add_test(landscape_water_device_tests
  SOURCES landscape_water_device_test.cpp
  LIBS tw_landscape tw_tools tw_d3d8)
