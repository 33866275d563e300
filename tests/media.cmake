# Media pipeline: the content generator's output, the packed archives and the resources linked
# into a program (the same list the executable gets).
if(TARGET tarnwick3d-content AND COMMAND tarnwick_add_media_resources)
  find_package(JPEG REQUIRED)

  tarnwick_add_test(media_generator_test SOURCES media_generator_test.cpp media_test_support.cpp
    LIBS JPEG::JPEG)
  target_compile_definitions(media_generator_test PRIVATE
    TARNWICK_CONTENT_TOOL="$<TARGET_FILE:tarnwick3d-content>"
    TARNWICK_FONT_DIR="${TARNWICK_FONT_DIR}")
  add_dependencies(media_generator_test tarnwick3d-content)

  # The world plan and its derived files, compiled here with the tests' flags (sanitized in the
  # check build; the generator itself runs optimised without sanitizers).
  find_package(PNG REQUIRED)
  tarnwick_add_test(media_world_test SOURCES media_world_test.cpp ${TARNWICK_WORLD_SOURCES}
    LIBS JPEG::JPEG PNG::PNG)
  target_compile_options(media_world_test PRIVATE -O1)

  # The scene's models and map, built from the plan with the tests' flags.
  tarnwick_add_test(media_models_test SOURCES media_models_test.cpp ${TARNWICK_WORLD_SOURCES} ${TARNWICK_MODEL_SOURCES}
    LIBS tw_model_writers JPEG::JPEG PNG::PNG)
  target_compile_options(media_models_test PRIVATE -O1)
  # The generated tracks, scene map, models and animations played by the program's track set,
  # scene map and camera director: creature shots and the models' motion frame to frame.
  tarnwick_add_test(media_creatures_test SOURCES media_creatures_test.cpp ${TARNWICK_WORLD_SOURCES}
    ${TARNWICK_MODEL_SOURCES} LIBS tw_assets tw_camera tw_model_writers tw_tools JPEG::JPEG PNG::PNG)
  target_compile_options(media_creatures_test PRIVATE -O1)
  # The river, grass and picture content against the plan, the river built by its own code.
  tarnwick_add_test(media_water_test SOURCES media_water_test.cpp ${TARNWICK_WORLD_SOURCES} ${TARNWICK_WATER_SOURCES}
    LIBS tw_landscape tw_tools JPEG::JPEG PNG::PNG)
  target_compile_options(media_water_test PRIVATE -O1)

  tarnwick_add_test(media_resources_test SOURCES media_resources_test.cpp media_test_support.cpp
    LIBS tw_archive tw_platform_win32 JPEG::JPEG)
  target_compile_definitions(media_resources_test PRIVATE
    TARNWICK_ARCHIVE_DIR="${TARNWICK_ARCHIVE_DIR}")
  tarnwick_add_media_resources(media_resources_test)
  tarnwick_link_resources(media_resources_test)

  # The icon on a real X server: its own program, since it runs SDL's x11 driver.
  tarnwick_add_test(media_window_icon_test SOURCES media_window_icon_test.cpp LIBS tw_platform_win32)
  tarnwick_add_media_resources(media_window_icon_test)
  tarnwick_link_resources(media_window_icon_test)
endif()
