// emd_writer.cpp — EMD bytes: "emd\0", version, materials, bones, meshes.
#include "media/generator/emd_writer.h"

#include "media/generator/model_file_bytes.h"

namespace content {

namespace {

// No count goes before the faces, so the normal and coordinate corners that putGroup writes after
// the positions have no length of their own and line up only when each holds as many faces as the
// positions do.
void putCorners(std::vector<uint8_t>& out, const std::vector<EmdCorners>& faces) {
  for (const EmdCorners& face : faces)
    for (int32_t index : face) putI32(out, index);
}

// No count here either: a normal's weight records take their length from the vertex's weight count
// written earlier in putVertex.
void putWeights(std::vector<uint8_t>& out, const std::vector<EmdWeight>& weights) {
  for (const EmdWeight& w : weights) {
    putI32(out, w.bone);
    putFloat(out, w.weight);
    putFloats(out, w.value.data(), 3);
  }
}

// Order: position, weight count and weights, normal count and each normal with its weights, then
// set count and, per set, a pair count and its (u, v) pairs.
void putVertex(std::vector<uint8_t>& out, const EmdVertex& v) {
  putFloats(out, v.position.data(), 3);
  putI32(out, int32_t(v.weights.size()));
  putWeights(out, v.weights);
  putI32(out, int32_t(v.normals.size()));
  for (const EmdNormal& n : v.normals) {
    putFloats(out, n.normal.data(), 3);
    putWeights(out, n.weights);
  }
  putI32(out, int32_t(v.coordSets.size()));
  for (const auto& set : v.coordSets) {
    putI32(out, int32_t(set.size()));
    for (const auto& uv : set) putFloats(out, uv.data(), 2);
  }
}

void putGroup(std::vector<uint8_t>& out, const EmdGroup& g) {
  putI32(out, g.material);
  putI32(out, int32_t(g.positions.size()));
  putCorners(out, g.positions);
  putCorners(out, g.normals);
  putI32(out, int32_t(g.coordSets.size()));
  for (const auto& set : g.coordSets) putCorners(out, set);
}

}  // namespace

std::vector<uint8_t> writeEmd(const EmdFile& file) {
  std::vector<uint8_t> out = {'e', 'm', 'd', 0};
  put16(out, file.version);
  // The material count is 16-bit, while the bone and mesh counts below are 32-bit.
  put16(out, uint32_t(file.materials.size()));
  put16(out, 0);
  for (const EmdMaterial& m : file.materials) {
    putFloats(out, m.ambient, 3);
    putFloats(out, m.diffuse, 3);
    putFloats(out, m.specular, 3);
    putFloat(out, m.power);
    putI32(out, m.wrapU);
    putI32(out, m.wrapV);
    putString(out, m.texture1);
    putString(out, m.texture2);
  }
  // Each size is cast to int32_t as it is written.
  putI32(out, int32_t(file.bones.size()));
  for (const EmdBone& b : file.bones) {
    putString(out, b.name);
    putI32(out, b.parent);
  }
  putI32(out, int32_t(file.meshes.size()));
  for (const EmdMesh& mesh : file.meshes) {
    putString(out, mesh.name);
    putI32(out, int32_t(mesh.vertices.size()));
    for (const EmdVertex& v : mesh.vertices) putVertex(out, v);
    putI32(out, int32_t(mesh.groups.size()));
    for (const EmdGroup& g : mesh.groups) putGroup(out, g);
  }
  return out;
}

}  // namespace content
