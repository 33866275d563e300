# Camera: EVD parsing and the track follower; the camera director with a scripted scene
# (creatures, the changes of shot it reports).
tarnwick_add_test(camera_track_tests
  SOURCES camera_tracks_test.cpp
  LIBS tw_camera)
tarnwick_add_test(camera_director_tests
  SOURCES camera_director_test.cpp counting_allocator.cpp
  LIBS tw_camera)
