// model_animation.cpp — ESA parsing, the looping model clock, bone poses and CPU skinning into
// the meshes' vertex buffers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "archive/byte_reader.h"
#include "assets/model.h"

namespace {

constexpr uint32_t positionKeyBytes = 4 + 12;
constexpr uint32_t rotationKeyBytes = 4 + 16;

}  // namespace

HRESULT Model::loadAnimation(const uint8_t* bytes, uint32_t length) {
  animated_ = false;
  cycleLength_ = keyInterval_ = 0;
  clock_ = 0.0f;
  for (Bone& b : bones_) {
    b.positionKeys.clear();
    b.rotationKeys.clear();
  }
  auto refuse = [this](const char* why) {
    for (Bone& b : bones_) {
      b.positionKeys.clear();
      b.rotationKeys.clear();
    }
    cycleLength_ = keyInterval_ = 0;
    loadError_ = why;
    return E_FAIL;
  };

  ByteReader in{bytes, bytes ? length : 0};
  char magic[4];
  uint16_t version = 0;
  int32_t cycle = 0, interval = 0;
  if (!in.take(magic, 4) || std::memcmp(magic, "esa", 4) != 0) return refuse("not an ESA file");
  if (!in.u16(version) || version != modelFileVersion) return refuse("ESA version is not 0x0300");
  if (!in.i32(cycle) || !in.i32(interval)) return refuse("ESA header is cut short");
  if (cycle <= 0 || interval <= 0) return refuse("ESA cycle length or key interval is not positive");
  // Keys 0 … cycle / interval are looked up, and the one after the last but at the end of the cycle.
  const int32_t keysNeeded = cycle / interval + 1;
  for (Bone& b : bones_) {
    int32_t count = 0;
    if (!in.count(count, positionKeyBytes)) return refuse("position keys do not fit the file");
    if (count < keysNeeded) return refuse("a bone has fewer position keys than its cycle needs");
    b.positionKeys.resize(size_t(count));
    for (PositionKey& k : b.positionKeys) in.i32(k.time), in.vec3(k.position);   // fits: checked by count()
    if (!in.count(count, rotationKeyBytes)) return refuse("rotation keys do not fit the file");
    if (count < keysNeeded) return refuse("a bone has fewer rotation keys than its cycle needs");
    b.rotationKeys.resize(size_t(count));
    for (RotationKey& k : b.rotationKeys)
      in.i32(k.time), in.f32(k.rotation.x), in.f32(k.rotation.y), in.f32(k.rotation.z), in.f32(k.rotation.w);
  }
  if (!in.atEnd()) return refuse("ESA length does not match the model's bones");

  cycleLength_ = cycle;
  keyInterval_ = interval;
  animated_ = true;
  loadError_ = nullptr;
  return S_OK;
}

void Model::animate(BufferPool& pool, float dt) {
  if (!animated_ || bones_.empty()) return;
  const float cycle = float(cycleLength_);
  clock_ += dt;
  if (!std::isfinite(clock_)) clock_ = 0.0f;
  if (clock_ > cycle) {
    // As repeated subtraction would leave it: a whole number of cycles ends at the cycle length.
    clock_ = std::fmod(clock_, cycle);
    if (clock_ == 0.0f) clock_ = cycle;
  } else if (clock_ < 0.0f) {
    clock_ = std::fmod(clock_, cycle) + cycle;
  }
  poseBones();
  for (Mesh& mesh : meshes_) skinMesh(pool, mesh);
}

void Model::poseBones() {
  const int32_t k0 = int32_t(clock_ / float(keyInterval_));   // truncated towards zero
  for (Bone& b : bones_) {
    const int32_t last = int32_t(std::min(b.positionKeys.size(), b.rotationKeys.size())) - 1;
    const int32_t k = k0 < 0 ? 0 : (k0 > last ? last : k0);
    const PositionKey& p0 = b.positionKeys[size_t(k)];
    const RotationKey& r0 = b.rotationKeys[size_t(k)];
    if (k == last) {
      D3DXMatrixRotationQuaternion(&b.matrix, &r0.rotation);
      b.matrix._41 = p0.position.x, b.matrix._42 = p0.position.y, b.matrix._43 = p0.position.z;
      continue;
    }
    const PositionKey& p1 = b.positionKeys[size_t(k) + 1];
    const RotationKey& r1 = b.rotationKeys[size_t(k) + 1];
    // Keys at equal or falling times hold the earlier key; t stays within the two keys.
    const float span = float(int64_t(p1.time) - int64_t(p0.time));
    float t = span > 0.0f ? (clock_ - float(p0.time)) / span : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    D3DXQUATERNION q;
    D3DXQuaternionSlerp(&q, &r0.rotation, &r1.rotation, t);
    D3DXMatrixRotationQuaternion(&b.matrix, &q);
    b.matrix._41 = p0.position.x + (p1.position.x - p0.position.x) * t;
    b.matrix._42 = p0.position.y + (p1.position.y - p0.position.y) * t;
    b.matrix._43 = p0.position.z + (p1.position.z - p0.position.z) * t;
  }
}

void Model::skinMesh(BufferPool& pool, Mesh& mesh) {
  if (mesh.vertexBuffer < 0) return;
  const Bone* bones = bones_.data();

  // Positions: the weighted sum of each weight's offset carried by its bone. The bone matrices
  // are affine (a rotation and a translation), so the transform needs no division by w.
  const VertexWeight* weights = mesh.weights.data();
  D3DXVECTOR3* positions = mesh.skinnedPositions.data();
  const size_t vertexCount = mesh.vertices.size();
  for (size_t v = 0; v < vertexCount; ++v) {
    const ModelVertex& vertex = mesh.vertices[v];
    float x = 0.0f, y = 0.0f, z = 0.0f;
    for (const VertexWeight* w = weights + vertex.firstWeight, *end = w + vertex.weightCount; w < end; ++w) {
      const D3DXMATRIX& m = bones[w->bone].matrix;
      const float ox = w->offset.x, oy = w->offset.y, oz = w->offset.z, s = w->weight;
      x += s * (ox * m._11 + oy * m._21 + oz * m._31 + m._41);
      y += s * (ox * m._12 + oy * m._22 + oz * m._32 + m._42);
      z += s * (ox * m._13 + oy * m._23 + oz * m._33 + m._43);
    }
    positions[v] = {x, y, z};
  }

  // Normals: the first weight's bone-space normal turned by its bone, not scaled by its weight.
  D3DXVECTOR3* normals = mesh.skinnedNormals.data();
  const size_t normalCount = mesh.normals.size();
  for (size_t n = 0; n < normalCount; ++n) {
    const VertexNormal& normal = mesh.normals[n];
    if (normal.bone < 0) {
      normals[n] = {0.0f, 0.0f, 0.0f};
      continue;
    }
    const D3DXMATRIX& m = bones[normal.bone].matrix;
    const D3DXVECTOR3& b = normal.boneNormal;
    normals[n] = {b.x * m._11 + b.y * m._21 + b.z * m._31, b.x * m._12 + b.y * m._22 + b.z * m._32,
                  b.x * m._13 + b.y * m._23 + b.z * m._33};
  }

  auto* out = static_cast<ModelDeviceVertex*>(pool.lockVertices(mesh.vertexBuffer));
  if (!out) return;
  // Only what skinning moves is written: rigid vertices (no weights) and normals keep the pose
  // they were loaded with. A skinned point that lands exactly on the origin is written too.
  const VertexVariant* variants = mesh.variants.data();
  const ModelVertex* vertices = mesh.vertices.data();
  const VertexNormal* sources = mesh.normals.data();
  const size_t deviceCount = mesh.variants.size();
  for (size_t d = 0; d < deviceCount; ++d) {
    ModelDeviceVertex& o = out[d];
    const VertexVariant& variant = variants[d];
    const D3DXVECTOR3& p = positions[variant.vertex];
    if (vertices[variant.vertex].weightCount > 0) o.x = p.x, o.y = p.y, o.z = p.z;
    const D3DXVECTOR3& n = normals[variant.normal];
    if (sources[variant.normal].bone >= 0) {
      o.nx = n.x, o.ny = n.y, o.nz = n.z;
      // (−1, 0, 0) × normal
      o.tx = 0.0f, o.ty = n.z, o.tz = -n.y;
    }
  }
  pool.unlockVertices(mesh.vertexBuffer);
}
