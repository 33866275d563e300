// byte_reader.h — an all-or-nothing little-endian cursor over a buffer of known length, for the
// model, animation and scene-map files: every read either fits in the bytes left or fails and
// leaves the cursor where it was.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/d3dx8/d3dx8_math.h"

struct ByteReader {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  uint32_t cursor = 0;

  uint32_t left() const { return length - cursor; }
  bool atEnd() const { return cursor == length; }

  bool take(void* out, uint32_t n) {
    if (left() < n) return false;
    if (n) std::memcpy(out, bytes + cursor, n);
    cursor += n;
    return true;
  }
  bool skip(uint32_t n) {
    if (left() < n) return false;
    cursor += n;
    return true;
  }
  bool u16(uint16_t& v) {
    uint8_t b[2];
    if (!take(b, 2)) return false;
    v = uint16_t(b[0] | b[1] << 8);
    return true;
  }
  bool i32(int32_t& v) {
    uint8_t b[4];
    if (!take(b, 4)) return false;
    v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
  }
  bool f32(float& v) {
    int32_t u;
    if (!i32(u)) return false;
    std::memcpy(&v, &u, 4);
    return true;
  }
  bool vec3(D3DXVECTOR3& v) { return f32(v.x) && f32(v.y) && f32(v.z); }

  // A zero-terminated string: copies at most capacity − 1 characters (the rest is cut) and always
  // terminates `out`. Fails when no zero byte is left in the buffer.
  bool string(char* out, uint32_t capacity) {
    const void* end = left() ? std::memchr(bytes + cursor, 0, left()) : nullptr;
    if (!end) return false;
    const uint32_t size = uint32_t(static_cast<const uint8_t*>(end) - (bytes + cursor));
    const uint32_t kept = size < capacity - 1 ? size : capacity - 1;
    std::memcpy(out, bytes + cursor, kept);
    out[kept] = '\0';
    cursor += size + 1;
    return true;
  }

  // A count of records of at least `minimumSize` bytes each: fails when it is negative or when
  // that many records cannot fit in the bytes left (so a count never sizes a table it could
  // not fill).
  bool count(int32_t& v, uint32_t minimumSize) {
    if (!i32(v)) return false;
    return v >= 0 && uint64_t(uint32_t(v)) * minimumSize <= left();
  }
};
