# Math: vectors, angles, matrices, a frame's view and its frustum, the random generator.
tarnwick_add_test(math_tests
  SOURCES math_test.cpp
  LIBS tw_math)
