// camera_test_support.h — EVD images written from a short description, for the track and
// director tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3dx8/d3dx8_math.h"

namespace camera_test {

struct Key {
  D3DXVECTOR3 point{0.0f, 0.0f, 0.0f};
  float speed = 0.0f;
  float pause = 0.0f;
  uint8_t lookAtByte = 0;                    // 1: the look-at point follows in the file
  D3DXVECTOR3 lookAt{0.0f, 0.0f, 0.0f};
};

struct TrackSpec {
  std::vector<Key> keys;
  uint8_t marked = 0, notCamera = 0, stationary = 0;
};

class EvdWriter {
 public:
  std::vector<uint8_t> bytes;

  void i32(int32_t v) { raw(&v, 4); }
  void u16(uint16_t v) { raw(&v, 2); }
  void u8(uint8_t v) { bytes.push_back(v); }
  void f32(float v) { raw(&v, 4); }
  void vec(const D3DXVECTOR3& v) { f32(v.x), f32(v.y), f32(v.z); }
  void key(const Key& k) {
    vec(k.point);
    u8(k.lookAtByte);
    if (k.lookAtByte == 1) vec(k.lookAt);
    f32(k.speed);
    f32(k.pause);
  }
  // keyCount may differ from the keys written (to announce more than follow).
  void track(const TrackSpec& t, int keyCount = -1) {
    u16(uint16_t(keyCount < 0 ? int(t.keys.size()) : keyCount));
    u16(0xBEEF);   // two bytes the reader skips
    u8(t.marked), u8(t.notCamera), u8(t.stationary);
    for (const Key& k : t.keys) key(k);
  }

 private:
  void raw(const void* p, size_t n) {   // the test machines are little-endian, as the file is
    const uint8_t* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
};

inline std::vector<uint8_t> evdFile(const std::vector<TrackSpec>& tracks) {
  EvdWriter w;
  w.i32(int32_t(tracks.size()));
  for (const TrackSpec& t : tracks) w.track(t);
  return w.bytes;
}

// A straight track along +x from `start`: `segments` segments of `length` units each, control
// keys at thirds so that the curve runs at constant rate and every segment measures `length`.
// Anchor keys get `speed`; their pauses come from `pauses` (missing entries 0).
inline TrackSpec straightTrack(int segments, float length, float speed, D3DXVECTOR3 start = {0.0f, 0.0f, 0.0f},
                               std::vector<float> pauses = {}) {
  TrackSpec t;
  for (int k = 0; k <= 3 * segments; ++k) {
    Key key;
    key.point = {start.x + length * float(k) / 3.0f, start.y, start.z};
    if (k % 3 == 0) {
      key.speed = speed;
      size_t anchor = size_t(k / 3);
      if (anchor < pauses.size()) key.pause = pauses[anchor];
    }
    t.keys.push_back(key);
  }
  return t;
}

}  // namespace camera_test
