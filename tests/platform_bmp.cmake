# The BMP header rule shared by the GDI bitmaps and the picture decoder.
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
tarnwick_add_test(platform_bmp_tests
  SOURCES platform_bmp_test.cpp
  LIBS tw_platform_bmp JPEG::JPEG PNG::PNG)
