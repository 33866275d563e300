# Scene benchmark — frame times of the scene over a stretch of a seeded run at a chosen size and
# scale, the settled scale, the main thread's parts of a frame, the start and the peak memory.
if(TARGET tw_scene AND COMMAND tarnwick_add_media_resources)
  tarnwick_add_benchmark(scene_bench SOURCES scene_bench.cpp LIBS tw_scene tw_gfx tw_d3d8 tw_platform_win32 tw_platform_entry)
  tarnwick_add_media_resources(scene_bench)
  tarnwick_link_resources(scene_bench)
endif()
