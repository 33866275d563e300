// sky_box_file.h — reading a sky box file (ESB): sets of six face picture paths.
//
// Layout, little-endian: int32 setCount, then setCount × six zero-terminated paths in face
// order (back, front, right, left, up, down). The count and every path are checked against the
// bytes present and the path size; a file that does not fit is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int skyFaceCount = 6;
constexpr size_t skyPathSize = 128;   // paths hold up to 127 characters

struct SkyPaths {
  char face[skyFaceCount][skyPathSize] = {};
};

// Parses `size` bytes. Returns null on success, with `out` holding setCount sets; otherwise the
// reason (a constant text) and `out` empty.
const char* parseSkyBoxFile(const uint8_t* bytes, size_t size, std::vector<SkyPaths>& out);
