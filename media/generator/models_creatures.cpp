// models_creatures.cpp — the creatures' models: the bird, the dragonfly and the moth, each a
// spindle body with flat wings on their own bones, and the wing beat that moves them.
#include <cmath>
#include <string>
#include <vector>

#include "media/generator/models.h"

namespace models {
namespace {

using world::ModelKind;

constexpr float kPi = 3.14159265f;

}  // namespace

// Creatures face +x with their wings along ±z; bone 0 is the body.
Model buildCreature(ModelKind kind) {
  Model m;
  Mesh mesh;
  const bool bird = kind == ModelKind::bird, dragonfly = kind == ModelKind::dragonfly;
  const std::string texture = bird ? "bird.tga" : dragonfly ? "dragonfly.tga" : "moth.tga";
  mesh.name = bird ? "bird" : dragonfly ? "dragonfly" : "moth";
  // Body: a spindle along x.
  const float tail = bird ? -13 : dragonfly ? -8 : -3.5f, head = bird ? 12 : dragonfly ? 3 : 2.5f;
  const float thick = bird ? 3.6f : dragonfly ? 0.7f : 1.1f;
  const int sides = 6, rings = 6;
  std::vector<int> previous;
  for (int i = 0; i <= rings; ++i) {
    float t = float(i) / rings, x = tail + (head - tail) * t;
    float radius = thick * std::pow(std::sin(kPi * (0.08f + 0.84f * t)), bird ? 0.7f : 0.5f);
    if (dragonfly && t > 0.75f) radius *= 1.6f;   // the head and thorax
    std::vector<int> ring;
    for (int k = 0; k <= sides; ++k) {
      float a = 2 * kPi * float(k) / sides;
      Vec3 n{0, std::cos(a), std::sin(a)};
      ring.push_back(mesh.add(makeVertex({x, n.y * radius, n.z * radius * 0.9f}, n, 0.25f * float(k) / sides, t, {0, -1, 0})));
    }
    if (!previous.empty())
      for (int k = 0; k < sides; ++k)
        mesh.quad(texture, previous[size_t(k)], ring[size_t(k)], ring[size_t(k) + 1], previous[size_t(k) + 1]);
    previous = ring;
  }
  // Wings: quads from the root out, two sides; parts are (from z, to z, front x, back x) with the
  // bone of their outer edge.
  struct Part {
    float x;        // centre of the wing along the body
    float z0, z1;   // root and tip distance from the body's axis
    float w0, w1;   // chord at root and tip
    float u0, u1;   // texture columns
    int inner, outer;   // bones of the root and tip edges (per side: + side index)
  };
  std::vector<Part> parts;
  if (bird) {
    parts = {{1, 2, 14, 11, 10, 0.25f, 0.6f, 1, 1}, {0, 14, 28, 10, 6, 0.6f, 1.0f, 1, 3}};
    // Tail fan.
    int a = mesh.add(makeVertex({tail + 1, 0, -2}, {0, 1, 0}, 0.05f, 0.9f, {0, -1, 0}));
    int b = mesh.add(makeVertex({tail + 1, 0, 2}, {0, 1, 0}, 0.2f, 0.9f, {0, -1, 0}));
    int c = mesh.add(makeVertex({tail - 8, 0, 5}, {0, 1, 0}, 0.2f, 1.0f, {0, -1, 0}));
    int d = mesh.add(makeVertex({tail - 8, 0, -5}, {0, 1, 0}, 0.05f, 1.0f, {0, -1, 0}));
    mesh.quad(texture, a, b, c, d, true);
  } else if (dragonfly) {
    parts = {{1.4f, 0.5f, 6.2f, 1.3f, 1.1f, 0.25f, 1.0f, 1, 1}, {-0.6f, 0.5f, 5.8f, 1.6f, 1.2f, 0.25f, 1.0f, 3, 3}};
  } else {
    parts = {{0.6f, 0.6f, 4.6f, 3.4f, 4.2f, 0.25f, 1.0f, 1, 1}};
  }
  for (int side = 0; side < 2; ++side) {
    float sign = side == 0 ? 1.0f : -1.0f;
    for (const Part& p : parts) {
      Weights root{p.inner + side, -1, 0}, tip{p.outer + side, -1, 0};
      Vec3 n{0, 1, 0};
      int a = mesh.add(makeVertex({p.x + p.w0 * 0.5f, 0.2f, sign * p.z0}, n, p.u0, 0, root));
      int b = mesh.add(makeVertex({p.x - p.w0 * 0.5f, 0.2f, sign * p.z0}, n, p.u0, 1, root));
      int c = mesh.add(makeVertex({p.x - p.w1 * 0.6f, 0.2f, sign * p.z1}, n, p.u1, 1, tip));
      int d = mesh.add(makeVertex({p.x + p.w1 * 0.4f, 0.2f, sign * p.z1}, n, p.u1, 0, tip));
      mesh.quad(texture, a, b, c, d, true);
    }
  }
  m.meshes.push_back(std::move(mesh));

  // Bones: body, then left and right of each moving wing part.
  const int cycle = dragonfly ? kDragonflyCycle : kWingCycle;
  m.cycle = cycle;
  auto wave = [cycle](float t, float phase) { return std::cos(2 * kPi * t / float(cycle) + phase); };
  m.motion.push_back([=](float t) {
    Pose p;
    p.translation = {0, (bird ? 0.9f : dragonfly ? 0.1f : 0.3f) * -wave(t, 0), 0};
    return p;
  });
  m.bones.push_back("body");
  // The body bob is applied to the wings too, so they stay attached.
  auto body = m.motion[0];
  auto wing = [=](float sign, float rootZ, float amplitude, float lift, float phase) {
    return [=](float t) {
      // Up for a wing on +z means turning about −x (and about +x on −z).
      float up = lift + amplitude * wave(t, phase);
      return compose(body(t), rotationAbout({0, 0, sign * rootZ}, {1, 0, 0}, -sign * up));
    };
  };
  if (bird) {
    for (float sign : {1.0f, -1.0f}) {
      m.bones.push_back(sign > 0 ? "wing left" : "wing right");
      m.motion.push_back(wing(sign, 2, 0.62f, 0.12f, 0));
    }
    for (float sign : {1.0f, -1.0f}) {
      m.bones.push_back(sign > 0 ? "tip left" : "tip right");
      auto inner = wing(sign, 2, 0.62f, 0.12f, 0);
      m.motion.push_back([=](float t) {
        float bend = 0.1f + 0.38f * wave(t, -0.9f);
        return compose(inner(t), rotationAbout({0, 0, sign * 14}, {1, 0, 0}, -sign * bend));
      });
    }
  } else if (dragonfly) {
    for (float phase : {0.0f, kPi})
      for (float sign : {1.0f, -1.0f}) {
        m.bones.push_back(std::string(phase == 0 ? "fore " : "hind ") + (sign > 0 ? "left" : "right"));
        m.motion.push_back(wing(sign, 0.5f, 0.5f, 0.05f, phase));
      }
  } else {
    for (float sign : {1.0f, -1.0f}) {
      m.bones.push_back(sign > 0 ? "wing left" : "wing right");
      m.motion.push_back(wing(sign, 0.6f, 0.75f, 0.25f, 0));
    }
  }
  // Body vertices were given bone 0 through a placeholder weight of −1 on the second bone.
  for (Vertex& v : m.meshes[0].vertices)
    if (v.bone0 < 0) v.bone0 = 0;
  return m;
}

}  // namespace models
