// byte_reader.h — an all-or-nothing little-endian cursor over a buffer of known length, for the
// data files read out of the archives (models, animation, scene map, tracks, terrain, river,
// grass, sky box): every read either fits in the bytes left or fails and leaves the cursor where
// it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/d3dx8/d3dx8_math.h"
#include "platform/little_endian.h"

struct ByteReader {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  uint32_t cursor = 0;

  // A reader over `size` bytes at `data`; a missing buffer reads as empty. Data files are
  // archive entries, whose sizes are 32-bit: a larger buffer is read as its first 4 GiB.
  static ByteReader over(const uint8_t* data, size_t size) {
    if (!data) return ByteReader{};
    return ByteReader{data, size > UINT32_MAX ? UINT32_MAX : uint32_t(size)};
  }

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
  bool u8(uint8_t& v) { return take(&v, 1); }
  bool u16(uint16_t& v) {
    uint8_t b[2];
    if (!take(b, 2)) return false;
    v = le16(b);
    return true;
  }
  bool u32(uint32_t& v) {
    uint8_t b[4];
    if (!take(b, 4)) return false;
    v = le32(b);
    return true;
  }
  bool i32(int32_t& v) {
    uint32_t u;
    if (!u32(u)) return false;
    v = int32_t(u);
    return true;
  }
  bool f32(float& v) {
    uint32_t u;
    if (!u32(u)) return false;
    std::memcpy(&v, &u, 4);
    return true;
  }
  bool vec3(D3DXVECTOR3& v) { return f32(v.x) && f32(v.y) && f32(v.z); }

  // A zero-terminated string: copies at most capacity − 1 characters (the rest is cut) and always
  // terminates `out`. Fails when no zero byte is left in the buffer.
  bool string(char* out, uint32_t capacity) {
    uint32_t size;
    if (!terminated(size)) return false;
    const uint32_t kept = size < capacity - 1 ? size : capacity - 1;
    std::memcpy(out, bytes + cursor, kept);
    out[kept] = '\0';
    cursor += size + 1;
    return true;
  }

  // A zero-terminated name of fewer than `capacity` characters, copied with its zero. Fails,
  // copying nothing, when no zero byte is left or the name does not fit.
  bool name(char* out, uint32_t capacity) {
    uint32_t size;
    if (!terminated(size) || size >= capacity) return false;
    std::memcpy(out, bytes + cursor, size + 1);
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

 private:
  // The length of the zero-terminated string at the cursor; false when no zero byte is left.
  bool terminated(uint32_t& size) const {
    const void* end = left() ? std::memchr(bytes + cursor, 0, left()) : nullptr;
    if (!end) return false;
    size = uint32_t(static_cast<const uint8_t*>(end) - (bytes + cursor));
    return true;
  }
};
