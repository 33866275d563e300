// little_endian.h — reading and writing little-endian 16- and 32-bit fields: the one byte-order
// helper of the archive reader, the picture decoders, the GDI bitmaps and the writers of archive
// headers and picture files.
#pragma once

#include <cstdint>
#include <vector>

inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void put16(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(uint8_t(value));
  bytes.push_back(uint8_t(value >> 8));
}

inline void put32(std::vector<uint8_t>& bytes, uint32_t value) {
  put16(bytes, value & 0xFFFF);
  put16(bytes, value >> 16);
}
