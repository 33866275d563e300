// esa_animation_fuzz.cpp — libFuzzer target for the ESA loader: any bytes as the animation of a
// fixed three-bone skinned model. What loads is stepped through a run of frame times, including
// huge and negative ones: the clock must stay within its cycle and every skinned vertex finite.
#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz/model_fuzz_support.h"
#include "media/generator/emd_writer.h"

using model_fuzz::check;

namespace {

// Three bones; vertex k weighted to bones k % 3 and (k + 1) % 3.
std::vector<uint8_t> skinnedModel() {
  content::EmdFile f;
  f.bones = {{"a", -1}, {"b", 0}, {"c", 1}};
  content::EmdMesh mesh;
  mesh.name = "m";
  for (int k = 0; k < 4; ++k) {
    content::EmdVertex v;
    v.position = {float(k), 1.0f, 0.0f};
    v.weights = {{k % 3, 0.5f, {1.0f, 0.0f, 0.0f}}, {(k + 1) % 3, 0.5f, {0.0f, 1.0f, 0.0f}}};
    v.normals = {{{0.0f, 1.0f, 0.0f}, {{k % 3, 0.5f, {0.0f, 1.0f, 0.0f}}, {(k + 1) % 3, 0.5f, {1.0f, 0.0f, 0.0f}}}}};
    mesh.vertices.push_back(v);
  }
  content::EmdGroup g;
  g.positions = {{0, 1, 2}, {0, 2, 3}};
  g.normals = {{0, 0, 0}, {0, 0, 0}};
  mesh.groups = {g};
  f.meshes = {mesh};
  return content::writeEmd(f);
}

bool finiteKeys(const Model& model) {
  for (const Bone& b : model.bones()) {
    for (const PositionKey& k : b.positionKeys)
      if (!(std::fabs(k.position.x) < 1e6f && std::fabs(k.position.y) < 1e6f && std::fabs(k.position.z) < 1e6f))
        return false;
    for (const RotationKey& k : b.rotationKeys)
      for (float q : {k.rotation.x, k.rotation.y, k.rotation.z, k.rotation.w})
        if (!(std::fabs(q) < 1e3f)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> emd = skinnedModel();
  model_fuzz::Bench bench;
  Model model;
  check(model.loadModel(*bench.pool, emd.data(), uint32_t(emd.size())) == S_OK);
  if (model.loadAnimation(data, uint32_t(size)) != S_OK) {
    check(!model.animated());
    return 0;
  }
  check(model.cycleLength() > 0 && model.keyInterval() > 0);
  const bool sane = finiteKeys(model);
  for (float dt : {0.0f, 16.0f, 1e7f, -40.0f, 466.0f, 3.4e38f, 1.0f}) {
    model.animate(*bench.pool, dt);
    check(model.clock() >= 0.0f && model.clock() <= float(model.cycleLength()));
    if (!sane) continue;
    const Mesh& mesh = model.meshes()[0];
    const auto* b = static_cast<const RecordingVertexBuffer*>(bench.pool->vertexRecord(mesh.vertexBuffer).buffer);
    const auto* v = reinterpret_cast<const ModelDeviceVertex*>(b->bytes.data());
    for (int32_t i = 0; i < mesh.deviceVertexCount; ++i)
      check(std::isfinite(v[i].x) && std::isfinite(v[i].y) && std::isfinite(v[i].z) && std::isfinite(v[i].nx));
  }
  return 0;
}
