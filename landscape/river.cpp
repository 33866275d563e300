// river.cpp — the river's file, textures and shader, the strips sampled from its courses, and
// their blended draw.
#include "landscape/river.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive/archive_lookup.h"
#include "assets/vertex_formats.h"
#include "landscape/archive_shader.h"
#include "math/angles.h"
#include "math/frustum.h"
#include "math/vectors.h"
#include "media/media_catalog.h"

const float riverShaderConstants[4][4] = {
    {1.0f, -0.5f, 0.041f, -0.001388f},
    {3.14159265f, 1.0f / 6.28318531f, 6.28318531f, 10.05f},
    {5.0f, 1.0f, 2.0f, 0.75f},
    {0.25f, 0.25f, 7.0f, 0.75f},
};

namespace {

constexpr int32_t samplesPerSegment = riverStepsPerSegment - 1;   // 54 steps between anchors
constexpr D3DCOLOR opaqueWhite = 0xFFFFFFFF;
// Alpha zero: on an open course, the last pair ends the strip fully transparent.
constexpr D3DCOLOR clearWhite = 0x00FFFFFF;

// Stream 0 as LitVertex: position, normal, colour, texture coordinates.
const DWORD riverDeclaration[] = {D3DVSD_STREAM(0),
                                  D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                  D3DVSD_REG(3, D3DVSDT_FLOAT3),
                                  D3DVSD_REG(5, D3DVSDT_D3DCOLOR),
                                  D3DVSD_REG(7, D3DVSDT_FLOAT2),
                                  D3DVSD_END()};

D3DXVECTOR3 position(const RiverPoint& p) { return {p.x, p.y, p.z}; }

// Writes the pair across the course at `at`: heading h (degrees) and half-width w.
void writePair(LitVertex* out, const D3DXVECTOR3& at, float h, float w, float tu, D3DCOLOR colour) {
  // Each edge is the heading turned by ±90 degrees and offset by w in x and z at the sample's
  // height. With h = 0 and w = 2, left is (x, y, z + 2) and right is (x, y, z − 2).
  const float left = (h + 90.0f) * radiansPerDegree, right = (h - 90.0f) * radiansPerDegree;
  // The normal points straight up; left takes tv = 1 and right tv = 0, and both share one tu.
  out[0] = {at.x + std::cos(left) * w, at.y, at.z + std::sin(left) * w, 0.0f, 1.0f, 0.0f, colour, tu, 1.0f};
  out[1] = {at.x + std::cos(right) * w, at.y, at.z + std::sin(right) * w, 0.0f, 1.0f, 0.0f, colour, tu, 0.0f};
}

}  // namespace

// Copies each live path into its file record, keeping the spare and closed fields as read, then
// writes the encoded image in one call.
bool River::save(const char* fileName) const {
  std::vector<RiverPathData> data(static_cast<size_t>(pathCount_));
  for (int32_t i = 0; i < pathCount_; ++i) {
    const RiverPath& p = paths_[i];
    RiverPathData& d = data[size_t(i)];
    d.pointCount = p.pointCount;
    d.spare = p.spare;
    std::memcpy(d.texture, p.textureName, sizeof d.texture);
    d.textureLength = p.textureLength;
    d.closedField = p.closedField;
    std::memcpy(d.points, p.points, sizeof d.points);
  }
  const std::vector<uint8_t> bytes = encodeRiverFile(data);
  std::FILE* file = std::fopen(fileName, "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a short write; success needs both the full write and a clean
  // close.
  return std::fclose(file) == 0 && written;
}

bool River::load(IDirect3DDevice8*, const char*, const uint8_t* bytes, uint32_t size, MemoryFile& archive,
                 const char* password, TextureManager& textures) {
  std::vector<RiverPathData> data;
  // On a refused file `data` is empty, so pathCount_ becomes 0 and no path is touched.
  loadError_ = parseRiverFile(bytes, size, data);
  pathCount_ = int32_t(data.size());
  for (int32_t i = 0; i < pathCount_; ++i) {
    const RiverPathData& d = data[size_t(i)];
    RiverPath& p = paths_[i];
    // Reset to defaults first (strip −1, pair count 0, empty texture), so draw skips the path
    // until a rebuild.
    p = RiverPath{};
    p.pointCount = d.pointCount;
    p.spare = d.spare;
    p.closedField = d.closedField;
    p.closed = d.closed() ? 1 : 0;
    p.textureLength = d.textureLength;
    std::memcpy(p.points, d.points, sizeof p.points);
    std::memcpy(p.textureName, d.texture, sizeof p.textureName);
    // Cubic segments share their end anchors, so each adds three points: 7 points make 2 segments,
    // 6 make 1 with the last two unused, and 1 makes none.
    p.segmentCount = p.pointCount > 0 ? (p.pointCount - 1) / 3 : 0;

    char entryName[riverTexturePathSize];
    const int length = std::snprintf(entryName, sizeof entryName, "%s%s", riverTextureFolder, d.texture);
    ArchiveEntry entry;
    // A negative or truncated length, or a missing entry, skips the fetch and leaves the path with
    // an empty texture slot.
    if (length > 0 && length < int(sizeof entryName) && fetchEntry(&entry, entryName, archive, password))
      p.texture = textures.loadFromMemory(entry.data(), entry.size, d.texture, riverTextureFolder, false);
  }
  rebuildCounter_ = 2;
  return loadError_ == nullptr;
}

void River::createShader(IDirect3DDevice8* device, MemoryFile& archive, const char* password) {
  // With the paths cleared, the two pending updates have nothing to build until a load.
  rebuildCounter_ = 2;
  pathCount_ = 0;
  shader_ = createArchiveShader(device, archive, password, riverShaderEntry, riverDeclaration);
}

void River::update(BufferPool& buffers) {
  // Each call rebuilds every path and counts down; once the counter reaches 0, calls return at
  // once.
  if (rebuildCounter_ <= 0) return;
  for (int32_t i = 0; i < pathCount_; ++i) rebuild(paths_[i], buffers);
  --rebuildCounter_;
}

// Samples each segment at 54 steps from its first anchor; every pair lies at the previous
// sample, turned across the step towards the next, with the half-width one step ahead. The
// course's last anchor gets one more pair: transparent on an open course, on the first pair's
// positions on a closed one. Two samples at one place keep the heading before them.
void River::rebuild(RiverPath& path, BufferPool& buffers) const {
  path.pairCount = 0;
  // Recomputed because a path reaches here both after a load and after an edit. With no whole
  // segment, pairCount stays 0 and draw skips the path.
  path.segmentCount = path.pointCount > 0 ? (path.pointCount - 1) / 3 : 0;
  if (path.segmentCount < 1) return;   // no whole segment: nothing to build or draw

  // Room for 330 vertices per segment, more than the 2 × (54 × S + 1) written: S = 2 asks for 660
  // and writes 218.
  const uint32_t vertexCount = uint32_t(riverStepsPerSegment * 6 * path.segmentCount);
  buffers.createVertexBuffer(path.strip, litVertexFormat, vertexCount);
  auto* out = static_cast<LitVertex*>(buffers.lockVertices(path.strip));
  if (!out) return;
  // Writes only when the buffer holds all vertexCount records; otherwise it unlocks with pairCount
  // still 0.
  if (buffers.vertexRecord(path.strip).byteCount < vertexCount * sizeof(LitVertex)) {
    buffers.unlockVertices(path.strip);
    return;
  }

  // `distance` accumulates arc length for tu. `heading` carries over across steps and segments,
  // starting at 0.
  float distance = 0.0f, heading = 0.0f;
  LitVertex firstPair[2] = {};
  D3DXVECTOR3 prev{};
  int32_t pairs = 0;
  for (int32_t s = 0; s < path.segmentCount; ++s) {
    const RiverPoint* p = path.points + 3 * s;
    const D3DXVECTOR3 p0 = position(p[0]), p1 = position(p[1]), p2 = position(p[2]), p3 = position(p[3]);
    const bool fading = !path.closed && s == path.segmentCount - 1;
    // The curve parameter is passed as 1 − t: 1 at the segment's start, 0 at its end.
    prev = bezierPoint(1.0f, p0, p1, p2, p3);
    for (int32_t j = 1; j <= samplesPerSegment; ++j) {
      const float t = float(j) / float(samplesPerSegment);
      const D3DXVECTOR3 cur = bezierPoint(1.0f - t, p0, p1, p2, p3);
      // The step points back from the new sample to the previous one; its direction sets the
      // heading of the pair written at prev.
      const D3DXVECTOR3 d = vecSub(prev, cur);
      const float len = vecLength(d);
      if (len > 1e-6f && std::isfinite(len)) heading = headingOf(d.x / len, d.z / len);
      // The half-width blends the end anchors' widths linearly by t; at j = 27, t = 0.5 gives
      // their mean.
      const float w = p[0].width + t * (p[3].width - p[0].width);
      D3DCOLOR colour = opaqueWhite;
      // On an open course, the last segment fades alpha by sample. At j = 1 it is 255; at j = 54
      // it is (1 − 53/54) × 255 = 4.7, truncated to 4. The closing pair then has 0.
      if (fading) colour = (D3DCOLOR(int32_t((1.0f - float(j - 1) / float(samplesPerSegment)) * 255.0f)) << 24) | 0xFFFFFF;
      writePair(out + 2 * pairs, prev, heading, w, distance / path.textureLength, colour);
      // The course's very first pair, kept so that a closed course can end on it.
      if (s == 0 && j == 1) std::memcpy(firstPair, out, sizeof firstPair);
      prev = cur;
      ++pairs;
      // A non-finite step adds nothing, so tu stays finite.
      distance += std::isfinite(len) ? len : 0.0f;
    }
  }
  // Pair 54 × S, at the end of the last segment, uses the last anchor's half-width and the current
  // heading.
  LitVertex* last = out + 2 * pairs;
  writePair(last, prev, heading, path.points[3 * path.segmentCount].width, distance / path.textureLength,
            path.closed ? opaqueWhite : clearWhite);
  // Only positions are taken from the first pair; tu and colour stay the closing pair's own, so
  // the texture keeps running.
  if (path.closed) {
    for (int k = 0; k < 2; ++k) {
      last[k].x = firstPair[k].x;
      last[k].y = firstPair[k].y;
      last[k].z = firstPair[k].z;
    }
  }
  path.pairCount = pairs + 1;
  for (int32_t s = 0; s < path.segmentCount; ++s) {
    // Segment s spans pairs 54s to 54s + 54, sharing its last pair with the next segment's first;
    // for example, s = 1 covers pairs 54 … 108. For the final segment, 54s + 54 equals pairCount −
    // 1, so the min changes nothing.
    const int32_t first = s * samplesPerSegment, last = std::min(first + samplesPerSegment, path.pairCount - 1);
    RiverSegmentBounds& b = path.segmentBounds[s];
    b.low = b.high = {out[2 * first].x, out[2 * first].y, out[2 * first].z};
    // Covers vertices 2 × first up to 2 × last + 1, so both vertices of every pair are included.
    for (const LitVertex* v = out + 2 * first; v < out + 2 * last + 2; ++v) {
      b.low = {std::min(b.low.x, v->x), std::min(b.low.y, v->y), std::min(b.low.z, v->z)};
      b.high = {std::max(b.high.x, v->x), std::max(b.high.y, v->y), std::max(b.high.z, v->z)};
    }
    b.low.y -= riverWaveReach;
    b.high.y += riverWaveReach;
  }
  buffers.unlockVertices(path.strip);
}

bool River::segmentInView(const RiverPath& path, int32_t segment, const FrustumPlane planes[frustumPlaneCount]) {
  D3DXVECTOR3 corners[8];
  boxCorners(path.segmentBounds[segment].low, path.segmentBounds[segment].high, corners);
  return boxInFrustum(planes, corners);
}

void River::draw(const DrawContext& context) const {
  IDirect3DDevice8* device = context.device;
  const FrustumPlane* planes = context.frame.planes;
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Depth writes are off, so overlapping strips blend instead of hiding one another.
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  // Alpha is the texture's alpha times the vertex colour's alpha, which carries the fade at an
  // open course's end. With reference 0 and a greater-or-equal comparison, every pixel passes.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  // Loads one vector into each of c20 … c23.
  for (int r = 0; r < 4; ++r) device->SetVertexShaderConstant(DWORD(20 + r), riverShaderConstants[r], 1);

  // Without a shader no path is drawn, but the states below are still restored.
  if (shader_ != 0)
    for (int32_t i = 0; i < pathCount_; ++i) {
      const RiverPath& p = paths_[i];
      // Skips paths never built (strip −1) or built with too few pairs to form a triangle.
      if (p.pointCount <= 1 || p.pairCount < 2 || p.strip < 0) continue;
      bool selected = false;
      // Runs of segments in view, each drawn from its first pair (an even vertex, so the
      // triangles keep their winding) to the last pair of its last segment.
      for (int32_t s = 0; s < p.segmentCount;) {
        if (!segmentInView(p, s, planes)) {
          ++s;
          continue;
        }
        int32_t end = s + 1;
        while (end < p.segmentCount && segmentInView(p, end, planes)) ++end;
        // Texture, stream and shader are bound once per path, and only when one of its segments is
        // in view.
        if (!selected) {
          context.textures.bind(0, p.texture);
          context.buffers.useVertices(0, p.strip);
          device->SetVertexShader(shader_);
          selected = true;
        }
        // Run s … end − 1 draws pairs 54s to 54 × end: 2 × (lastPair − firstPair) triangles over
        // that many vertices plus two. With S = 4 and segments 1 and 2 in view, drawing starts at
        // vertex 108 and covers 216 triangles.
        const int32_t firstPair = s * samplesPerSegment;
        const int32_t lastPair = std::min(end * samplesPerSegment, p.pairCount - 1);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, UINT(2 * firstPair), UINT(2 * (lastPair - firstPair)));
        s = end + 1;   // segment `end`, if any, was just found out of view
      }
    }

  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetVertexShader(litVertexFormat);
}

void River::dragPoint(int32_t path, int32_t point, float x, float y, float z) {
  if (path < 0 || path >= pathCount_) return;
  RiverPath& p = paths_[path];
  if (point < 0 || point >= p.pointCount) return;
  // Negated so that NaN is refused along with coordinates beyond the limit.
  if (!(std::fabs(x) <= riverMaxCoordinate && std::fabs(y) <= riverMaxCoordinate && std::fabs(z) <= riverMaxCoordinate))
    return;
  p.points[point].x = x;
  p.points[point].y = y;
  p.points[point].z = z;
  // Restarts the two-pass rebuild; the moved point shows after the next update.
  rebuildCounter_ = 2;
}
