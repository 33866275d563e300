// model_mesh.h — models as the builders make them, before they become EMD and ESA files: meshes of
// vertices that each carry one normal, one (u, v) and up to two bone weights; triangle groups by
// texture; bones in rest pose at identity; and each bone's motion as a function of time, sampled
// into the animation's keys.
//
// Triangles are front faces when (b − a) × (c − a) points to the viewer's side (the saver culls
// the others); leaf cards are therefore written twice, once for each side.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "media/generator/emd_writer.h"
#include "media/generator/esa_writer.h"
#include "media/generator/height_field.h"

namespace models {

using world::Vec2;
using world::Vec3;

Vec3 cross(Vec3 a, Vec3 b);
float dot(Vec3 a, Vec3 b);

struct Vertex {
  Vec3 position;
  Vec3 normal{0, 1, 0};
  float u = 0, v = 0;
  int bone0 = -1, bone1 = -1;   // −1: none (a vertex without bones is rigid)
  float weight0 = 1, weight1 = 0;
};

struct Group {
  std::string texture;   // file name in the archive's "Texture\" folder
  std::vector<std::array<int, 3>> faces;
};

struct Mesh {
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<Group> groups;

  Group& group(const std::string& texture);
  int add(const Vertex& v);
  void triangle(const std::string& texture, int a, int b, int c);
  // A quad a-b-c-d (in order round its edge); both sides when `twoSided`.
  void quad(const std::string& texture, int a, int b, int c, int d, bool twoSided = false);
};

// Bone weights for a vertex: at most two bones.
struct Weights {
  int bone0 = -1, bone1 = -1;
  float weight1 = 0;   // share of bone1; bone0 gets the rest
};

// A vertex with its normal made unit length; a vertex without a second bone gets all its weight
// from the first.
Vertex makeVertex(Vec3 p, Vec3 n, float u, float v, Weights w = {});

// Motion of a bone in model space at a time: x ↦ rotation · x + translation.
struct Pose {
  std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};   // row-major, acting on column vectors
  Vec3 translation;
};
Pose rotationAbout(Vec3 pivot, Vec3 axis, float radians);
Pose compose(const Pose& outer, const Pose& inner);   // outer ∘ inner

struct Model {
  std::vector<std::string> bones;   // bone names; every bone a root in rest pose at identity
  std::vector<Mesh> meshes;
  int cycle = 0;                                    // animation cycle in ms, 0 for a static model
  std::vector<std::function<Pose(float)>> motion;   // per bone: pose at a time in ms (0 … cycle)

  // Model-space bounds of every vertex.
  void bounds(Vec3& lowest, Vec3& highest) const;
};

// The EMD file image of a model: materials by texture in order of first use (white colours,
// wrapping), one normal and one coordinate set per vertex, weights with bone-space positions and
// normals equal to the model-space ones (rest pose is identity).
content::EmdFile toEmd(const Model& model);
// The ESA file image: a key every 100 ms from 0 and one at the cycle's end, sampled from the
// bones' motion; rotations as unit quaternions for the saver's matrix-from-quaternion.
content::EsaFile toEsa(const Model& model);

// A vertex skinned by the poses of its bones at time t, the way the saver skins it (weighted
// sum of each bone's transform of the position).
Vec3 skinned(const Model& model, const Vertex& v, float t);

}  // namespace models
