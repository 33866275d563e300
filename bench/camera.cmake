# camera benchmark — the per-frame track work: one follower step, and a frame of fourteen
# creatures and the camera director.
tarnwick_add_benchmark(camera_bench
  SOURCES camera_bench.cpp
  LIBS tw_camera)
