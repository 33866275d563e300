// model_file_bytes.h — little-endian floats and zero-terminated strings for the model, animation
// and scene-map writers (integers come from platform/little_endian.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/little_endian.h"

namespace content {

inline void putI32(std::vector<uint8_t>& bytes, int32_t value) { put32(bytes, uint32_t(value)); }

inline void putFloat(std::vector<uint8_t>& bytes, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  put32(bytes, bits);
}

inline void putFloats(std::vector<uint8_t>& bytes, const float* values, int count) {
  for (int i = 0; i < count; ++i) putFloat(bytes, values[i]);
}

// The characters and one zero byte (a string holding a zero byte is cut there).
inline void putString(std::vector<uint8_t>& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.begin() + std::strlen(text.c_str()));
  bytes.push_back(0);
}

}  // namespace content
