# Models: EMD loading, ESA animation, the drawing passes and the scene map against the recording
# device (tests/recording_device.h), with fixtures made by the content writers.
tarnwick_add_test(assets_model_tests
  SOURCES assets_model_test.cpp assets_model_animation_test.cpp assets_model_drawing_test.cpp
          assets_scene_map_test.cpp assets_model_writers_test.cpp
  LIBS tw_assets tw_model_writers tw_tools)
