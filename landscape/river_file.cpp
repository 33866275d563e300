// river_file.cpp — bounded reading and the writing of the river file (ERD).
#include "landscape/river_file.h"

#include <cmath>
#include <cstring>

#include "archive/byte_reader.h"
#include "platform/little_endian.h"

namespace {

bool inRange(float v) { return std::fabs(v) <= riverMaxCoordinate; }   // false for NaN

// Reads one path: counts, name, texture length and closed field, then its points. The first
// failing check returns its reason, and the caller discards everything read.
const char* parsePath(ByteReader& in, RiverPathData& path) {
  if (!in.u16(path.pointCount) || !in.u16(path.spare)) return "the file ends before a path's point count";
  if (path.pointCount > riverPointCapacity) return "a path has more than 150 points";
  if (!in.name(path.texture, riverNameSize)) return "a texture name is unterminated or 128 characters or longer";
  // The folder, the name and a terminator must all fit in riverTexturePathSize, the buffer
  // River::load formats the archive path into.
  if (std::strlen(riverTextureFolder) + std::strlen(path.texture) >= riverTexturePathSize)
    return "a texture name is too long for its archive path";
  if (!in.f32(path.textureLength) || !in.i32(path.closedField)) return "the file ends inside a path header";
  // Negated so that NaN, zero and negative lengths are refused; rebuild divides by this length for
  // tu.
  if (!(path.textureLength > 0.0f && path.textureLength <= riverMaxCoordinate))
    return "a texture length is not a positive number up to a million";
  // Each point is 16 bytes, so with 48 bytes left a 4-point path is refused before any point is
  // read.
  if (in.left() / 16 < path.pointCount) return "the file is shorter than a path's points";
  for (uint16_t i = 0; i < path.pointCount; ++i) {
    RiverPoint& p = path.points[i];
    in.f32(p.x);   // fits: checked above
    in.f32(p.y);
    in.f32(p.z);
    in.f32(p.width);
    if (!inRange(p.x) || !inRange(p.y) || !inRange(p.z) || !inRange(p.width))
      return "a control point is not a number up to a million";
  }
  return nullptr;
}

}  // namespace

// Paths are read back to back, each starting right after the previous one's last point.
const char* parseRiverFile(const uint8_t* bytes, size_t size, std::vector<RiverPathData>& out) {
  out.clear();
  ByteReader in = ByteReader::over(bytes, size);
  int32_t pathCount = 0;
  if (!in.i32(pathCount)) return "the file is shorter than its path count";
  if (pathCount < 0 || pathCount > riverPathCapacity) return "the path count is outside 0 … 25";
  out.resize(size_t(pathCount));
  for (RiverPathData& path : out)
    if (const char* error = parsePath(in, path)) {
      out.clear();
      return error;
    }
  return nullptr;
}

std::vector<uint8_t> encodeRiverFile(const std::vector<RiverPathData>& paths) {
  std::vector<uint8_t> b;
  put32(b, uint32_t(paths.size()));
  for (const RiverPathData& path : paths) {
    put16(b, path.pointCount);
    put16(b, path.spare);
    // The name is written with its terminating zero, the form that parsePath reads back.
    b.insert(b.end(), path.texture, path.texture + std::strlen(path.texture) + 1);
    putFloat(b, path.textureLength);
    put32(b, uint32_t(path.closedField));
    // Writes exactly pointCount points, matching the header, so the image parses back to the same
    // path.
    for (uint16_t i = 0; i < path.pointCount; ++i) {
      const RiverPoint& p = path.points[i];
      putFloat(b, p.x);
      putFloat(b, p.y);
      putFloat(b, p.z);
      putFloat(b, p.width);
    }
  }
  return b;
}
