// model_mesh.cpp — mesh building helpers, bone poses and the conversion to EMD and ESA images.
#include "media/generator/model_mesh.h"

#include <algorithm>
#include <cmath>

namespace models {

Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// weight0 is derived as 1 − weight1, so the pair always sums to 1. When bone1 is −1, the given
// weight1 is dropped. For example, bones 2 and 5 with weight1 0.3 give weight0 0.7, while bone 2
// alone gives 1 and 0.
Vertex makeVertex(Vec3 p, Vec3 n, float u, float v, Weights w) {
  Vertex out;
  out.position = p;
  out.normal = world::normalize(n);
  out.u = u;
  out.v = v;
  out.bone0 = w.bone0;
  out.bone1 = w.bone1;
  out.weight1 = w.bone1 >= 0 ? w.weight1 : 0;
  out.weight0 = 1 - out.weight1;
  return out;
}

// Linear search by texture name that appends an empty group on a miss. The returned reference
// points into groups, so a later call that appends can invalidate it.
Group& Mesh::group(const std::string& texture) {
  for (Group& g : groups)
    if (g.texture == texture) return g;
  groups.push_back({texture, {}});
  return groups.back();
}

// The returned index is what triangle and quad take as a, b, c and d.
int Mesh::add(const Vertex& v) {
  vertices.push_back(v);
  return int(vertices.size()) - 1;
}

void Mesh::triangle(const std::string& texture, int a, int b, int c) { group(texture).faces.push_back({a, b, c}); }

// The quad splits along the a–c diagonal. The twoSided copies reverse each triangle's winding so
// the back also has front faces.
void Mesh::quad(const std::string& texture, int a, int b, int c, int d, bool twoSided) {
  Group& g = group(texture);
  g.faces.push_back({a, b, c});
  g.faces.push_back({a, c, d});
  if (twoSided) {
    g.faces.push_back({a, c, b});
    g.faces.push_back({a, d, c});
  }
}

namespace {

// Row-major rotation times the column vector, then the translation is added.
Vec3 apply(const Pose& p, Vec3 x) {
  const auto& r = p.rotation;
  return {r[0] * x.x + r[1] * x.y + r[2] * x.z + p.translation.x, r[3] * x.x + r[4] * x.y + r[5] * x.z + p.translation.y,
          r[6] * x.x + r[7] * x.y + r[8] * x.z + p.translation.z};
}

// Unit quaternion (x, y, z, w) of a rotation matrix acting on column vectors.
std::array<float, 4> quaternionOf(const std::array<float, 9>& m) {
  // The branch uses the largest of the trace and the diagonal entries, which keeps s well away
  // from zero. For the identity matrix, trace 3 gives s = 4, so w = 1 and x = y = z = 0.
  double r00 = m[0], r11 = m[4], r22 = m[8], trace = r00 + r11 + r22;
  double x, y, z, w;
  if (trace > 0) {
    double s = std::sqrt(trace + 1.0) * 2;
    w = 0.25 * s, x = (m[7] - m[5]) / s, y = (m[2] - m[6]) / s, z = (m[3] - m[1]) / s;
  } else if (r00 > r11 && r00 > r22) {
    double s = std::sqrt(1.0 + r00 - r11 - r22) * 2;
    w = (m[7] - m[5]) / s, x = 0.25 * s, y = (m[1] + m[3]) / s, z = (m[2] + m[6]) / s;
  } else if (r11 > r22) {
    double s = std::sqrt(1.0 + r11 - r00 - r22) * 2;
    w = (m[2] - m[6]) / s, x = (m[1] + m[3]) / s, y = 0.25 * s, z = (m[5] + m[7]) / s;
  } else {
    double s = std::sqrt(1.0 + r22 - r00 - r11) * 2;
    w = (m[3] - m[1]) / s, x = (m[2] + m[6]) / s, y = (m[5] + m[7]) / s, z = 0.25 * s;
  }
  // Renormalises against rounding in the matrix. Dividing by a negative n leaves w non-negative.
  double n = std::sqrt(x * x + y * y + z * z + w * w);
  if (w < 0) n = -n;   // one hemisphere, so neighbouring keys never flip sign
  return {float(x / n), float(y / n), float(z / n), float(w / n)};
}

}  // namespace

// The matrix rotates about the unit axis, and the translation pivot − R·pivot keeps the pivot
// fixed. For example, pivot (1,0,0) about z by 90° gives R·pivot = (0,1,0) and translation
// (1,−1,0), so the pivot maps to itself.
Pose rotationAbout(Vec3 pivot, Vec3 axis, float radians) {
  Vec3 a = world::normalize(axis);
  float c = std::cos(radians), s = std::sin(radians), t = 1 - c;
  Pose p;
  p.rotation = {t * a.x * a.x + c,       t * a.x * a.y - s * a.z, t * a.x * a.z + s * a.y,
                t * a.x * a.y + s * a.z, t * a.y * a.y + c,       t * a.y * a.z - s * a.x,
                t * a.x * a.z - s * a.y, t * a.y * a.z + s * a.x, t * a.z * a.z + c};
  p.translation = pivot - apply({p.rotation, {}}, pivot);
  return p;
}

// The rotation is outer·inner and the translation is R_outer·t_inner + t_outer. The result
// therefore maps x to outer(inner(x)).
Pose compose(const Pose& outer, const Pose& inner) {
  Pose p;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float sum = 0;
      for (int k = 0; k < 3; ++k) sum += outer.rotation[size_t(i * 3 + k)] * inner.rotation[size_t(k * 3 + j)];
      p.rotation[size_t(i * 3 + j)] = sum;
    }
  p.translation = apply(outer, inner.translation);
  return p;
}

// Starts at ±1e9 so the first vertex replaces both. A model with no vertices leaves lowest above
// highest.
void Model::bounds(Vec3& lowest, Vec3& highest) const {
  lowest = {1e9f, 1e9f, 1e9f};
  highest = {-1e9f, -1e9f, -1e9f};
  for (const Mesh& m : meshes)
    for (const Vertex& v : m.vertices) {
      lowest = {std::min(lowest.x, v.position.x), std::min(lowest.y, v.position.y), std::min(lowest.z, v.position.z)};
      highest = {std::max(highest.x, v.position.x), std::max(highest.y, v.position.y), std::max(highest.z, v.position.z)};
    }
}

content::EmdFile toEmd(const Model& model) {
  content::EmdFile file;
  std::vector<std::string> textures;
  for (const std::string& name : model.bones) file.bones.push_back({name, -1});
  for (const Mesh& m : model.meshes) {
    content::EmdMesh mesh;
    mesh.name = m.name;
    for (const Vertex& v : m.vertices) {
      content::EmdVertex out;
      out.position = {v.position.x, v.position.y, v.position.z};
      content::EmdNormal normal;
      normal.normal = {v.normal.x, v.normal.y, v.normal.z};
      // Each weight stores the model-space position and normal as its bone-space values.
      auto weigh = [&](int bone, float weight) {
        out.weights.push_back({bone, weight, out.position});
        normal.weights.push_back({bone, weight, normal.normal});
      };
      // A vertex with only bone0 gets weight 1 on it, and one without bone0 gets no weights at
      // all. A bone1 is written only alongside a bone0.
      if (v.bone0 >= 0) weigh(v.bone0, v.bone1 >= 0 ? v.weight0 : 1.0f);
      if (v.bone0 >= 0 && v.bone1 >= 0) weigh(v.bone1, v.weight1);
      out.normals.push_back(normal);
      out.coordSets.push_back({{v.u, v.v}});
      mesh.vertices.push_back(std::move(out));
    }
    for (const Group& g : m.groups) {
      // Material index is the texture's position among first uses across all meshes. For example,
      // with textures {a, b}, a new texture c gives index 2, which then names the material just
      // pushed.
      auto found = std::find(textures.begin(), textures.end(), g.texture);
      int material = int(found - textures.begin());
      if (found == textures.end()) {
        textures.push_back(g.texture);
        content::EmdMaterial mat;
        mat.texture1 = g.texture;
        file.materials.push_back(mat);
      }
      content::EmdGroup group;
      group.material = material;
      group.positions.assign(g.faces.begin(), g.faces.end());
      // Every face corner takes index 0, the single normal and coordinate set each vertex carries.
      group.normals.assign(g.faces.size(), {0, 0, 0});
      group.coordSets.push_back(std::vector<content::EmdCorners>(g.faces.size(), {0, 0, 0}));
      mesh.groups.push_back(std::move(group));
    }
    file.meshes.push_back(std::move(mesh));
  }
  return file;
}

content::EsaFile toEsa(const Model& model) {
  content::EsaFile file;
  file.cycleLength = model.cycle;
  // Key times are every 100 ms below the cycle, then the cycle itself. A cycle of 250 gives 0,
  // 100, 200, 250, and a cycle of 0 gives just 0.
  file.keyInterval = 100;
  std::vector<int> times;
  for (int t = 0; t < model.cycle; t += 100) times.push_back(t);
  times.push_back(model.cycle);
  // One animated bone per motion entry, in order. skinned also indexes motion by bone number, so
  // motion lines up with model.bones.
  for (const auto& motion : model.motion) {
    content::EsaBone bone;
    for (int t : times) {
      Pose p = motion(float(t));
      bone.positions.push_back({t, p.translation.x, p.translation.y, p.translation.z});
      auto q = quaternionOf(p.rotation);
      bone.rotations.push_back({t, q[0], q[1], q[2], q[3]});
    }
    file.bones.push_back(std::move(bone));
  }
  return file;
}

// Uses the same weights toEmd writes, so bone0 alone counts fully. A vertex without bones stays at
// its rest position.
Vec3 skinned(const Model& model, const Vertex& v, float t) {
  if (v.bone0 < 0) return v.position;
  Vec3 p = apply(model.motion[size_t(v.bone0)](t), v.position) * (v.bone1 >= 0 ? v.weight0 : 1.0f);
  if (v.bone1 >= 0) p = p + apply(model.motion[size_t(v.bone1)](t), v.position) * v.weight1;
  return p;
}

}  // namespace models
