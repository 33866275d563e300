# Scene benchmark — loadScene with the embedded archive, frames per second of the whole scene at
# 800 × 600, and the main thread's time in frameMove and in issuing drawScene's calls.
if(TARGET tw_scene AND COMMAND tarnwick_add_media_resources)
  tarnwick_add_benchmark(scene_bench SOURCES scene_bench.cpp LIBS tw_scene tw_d3d8 tw_platform_win32 tw_platform_entry)
  tarnwick_add_media_resources(scene_bench)
  tarnwick_link_resources(scene_bench)
endif()
