// model.cpp — EMD parsing, splitting into device vertices, buffers, bounds and the placing transform.
#include "assets/model.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "archive/archive_lookup.h"
#include "archive/byte_reader.h"
#include "math/angles.h"
#include "math/matrices.h"

// The file data a mesh needs only while its buffers are built.
struct MeshSource {
  // For each vertex and each of its first two coordinate sets, the index of the set's first (u, v)
  // pair in uv and how many pairs it has.
  struct CoordSets {
    int32_t first[2] = {0, 0};   // into uv, in (u, v) pairs
    int32_t count[2] = {0, 0};   // 0 when the vertex has no such set
  };
  std::vector<CoordSets> coords;          // per vertex
  std::vector<float> uv;                  // (u, v) pairs of sets 0 and 1 of every vertex
  // Filled by readMesh once every group's corners have a variant; buildMesh copies each list into
  // that group's index buffer.
  std::vector<std::vector<uint16_t>> indices;   // per group: 3 device-vertex indices per face
};

namespace {

// Smallest possible size in bytes of each record kind, given to the count checks so a declared
// count can never exceed what the bytes left could hold; a material's 48 bytes are nine colour
// floats, the power and two wraps.
constexpr uint32_t materialBytes = 48 + 2;     // colours, power, wraps, two empty strings
constexpr uint32_t boneBytes = 1 + 4;          // empty name, parent
constexpr uint32_t meshBytes = 1 + 4 + 4;      // empty name, no vertices, no groups
constexpr uint32_t vertexBytes = 12 + 4 + 4 + 4;   // position, no weights, no normals, no sets
// Bone index, weight and a three-float offset.
constexpr uint32_t weightBytes = 4 + 16;
constexpr uint32_t groupBytes = 4 + 4 + 4;     // material, no faces, no sets

// True when the name's last character is a, A, s or S: "leafa" and "glass" qualify, "wood" and the
// empty name do not; readGroup uses it to mark a group as alpha.
bool alphaName(const char* name) {
  const size_t n = std::strlen(name);
  if (n == 0) return false;
  const char last = name[n - 1];
  return last == 'a' || last == 'A' || last == 's' || last == 'S';
}

D3DCOLORVALUE colourOf(const float rgb[3]) { return D3DCOLORVALUE{rgb[0], rgb[1], rgb[2], 1.0f}; }

// Parses an EMD image into meshes, materials and bones, with every count and index checked.
class EmdReader {
 public:
  // A null buffer is read as zero bytes, so the magic check fails first.
  EmdReader(const uint8_t* bytes, uint32_t length) : in_{bytes, bytes ? length : 0} {}

  // Reads header, materials, bones and meshes in that order and returns null on success or the
  // first reason for failure; every count is checked against the bytes left before any list is
  // sized.
  const char* read(std::vector<ModelMaterial>& materials, std::vector<Bone>& bones, std::vector<Mesh>& meshes,
                   std::vector<MeshSource>& sources) {
    char magic[4];
    uint16_t version = 0, materialCount = 0, ignored = 0;
    // Four bytes are compared, so the magic must include the zero after "emd".
    if (!in_.take(magic, 4) || std::memcmp(magic, "emd", 4) != 0) return "not an EMD file";
    if (!in_.u16(version) || version != modelFileVersion) return "EMD version is not 0x0300";
    if (!in_.u16(materialCount) || !in_.u16(ignored)) return "EMD header is cut short";
    // materialCount is 16-bit, so the product cannot overflow or be negative.
    if (uint64_t(materialCount) * materialBytes > in_.left()) return "material count does not fit the file";
    materials.resize(materialCount);
    for (ModelMaterial& m : materials)
      if (!readMaterial(m)) return "material is cut short";

    int32_t boneCount = 0;
    if (!in_.count(boneCount, boneBytes)) return "bone count does not fit the file";
    bones.resize(size_t(boneCount));
    for (Bone& b : bones) {
      if (!in_.string(b.name, modelNameSize) || !in_.i32(b.parent)) return "bone is cut short";
      // −1 means no parent; any other value must be an index of this file's bones and may name a
      // bone later in the list.
      if (b.parent < -1 || b.parent >= boneCount) return "bone parent names no bone";
      D3DXMatrixIdentity(&b.matrix);
    }
    // Stored only now, for readVertex and readGroup to range-check bone and material indices.
    boneCount_ = boneCount;
    materialCount_ = materialCount;

    int32_t meshCount = 0;
    if (!in_.i32(meshCount) || meshCount < 0) return "mesh count is negative or missing";
    // Meshes beyond maxModelMeshes are not read, and the bytes after the last read mesh are
    // ignored.
    if (meshCount > maxModelMeshes) meshCount = maxModelMeshes;
    if (uint64_t(uint32_t(meshCount)) * meshBytes > in_.left()) return "mesh count does not fit the file";
    meshes.resize(size_t(meshCount));
    sources.resize(size_t(meshCount));
    for (int32_t i = 0; i < meshCount; ++i)
      if (const char* why = readMesh(meshes[size_t(i)], sources[size_t(i)], materials)) return why;
    return nullptr;
  }

 private:
  bool readMaterial(ModelMaterial& m) {
    float ambient[3], diffuse[3], specular[3], power;
    for (float* c : {ambient, diffuse, specular})
      if (!in_.f32(c[0]) || !in_.f32(c[1]) || !in_.f32(c[2])) return false;
    if (!in_.f32(power) || !in_.i32(m.wrapU) || !in_.i32(m.wrapV)) return false;
    if (!in_.string(m.textureName1, textureNameSize) || !in_.string(m.textureName2, textureNameSize)) return false;
    // Every colour is given alpha 1.
    m.material.Diffuse = colourOf(diffuse);
    m.material.Ambient = colourOf(ambient);
    m.material.Specular = colourOf(specular);
    m.material.Emissive = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
    m.material.Power = 50.0f;   // the file's power is not used
    return true;
  }

  // Reads vertices, then groups, then numbers device vertices per file vertex and turns each
  // group's corners into 16-bit indices.
  const char* readMesh(Mesh& mesh, MeshSource& source, const std::vector<ModelMaterial>& materials) {
    int32_t vertexCount = 0;
    if (!in_.string(mesh.name, modelNameSize)) return "mesh name is cut short";
    if (!in_.count(vertexCount, vertexBytes)) return "vertex count does not fit the file";
    mesh.vertices.resize(size_t(vertexCount));
    source.coords.resize(size_t(vertexCount));
    for (int32_t v = 0; v < vertexCount; ++v)
      if (const char* why = readVertex(mesh, source, v)) return why;

    // Variants are built per file vertex, in group, face and corner order.
    std::vector<std::vector<VertexVariant>> variants(static_cast<size_t>(vertexCount));
    std::vector<std::vector<std::pair<int32_t, int32_t>>> corners;   // per group: (vertex, variant)
    int32_t groupCount = 0;
    if (!in_.count(groupCount, groupBytes)) return "group count does not fit the file";
    mesh.groups.resize(size_t(groupCount));
    corners.resize(size_t(groupCount));
    for (int32_t g = 0; g < groupCount; ++g)
      if (const char* why = readGroup(mesh, source, mesh.groups[size_t(g)], corners[size_t(g)], variants, materials))
        return why;

    // Device vertices: vertex by vertex, variant by variant.
    int64_t total = 0;
    // Each file vertex owns a contiguous block of device vertices: vertex 0 with 2 variants and
    // vertex 1 with 3 get firstDeviceVertex 0 and 2, total 5.
    for (int32_t v = 0; v < vertexCount; ++v) {
      ModelVertex& vertex = mesh.vertices[size_t(v)];
      vertex.firstDeviceVertex = int32_t(total);
      vertex.variantCount = int32_t(variants[size_t(v)].size());
      total += vertex.variantCount;
      if (total > int64_t(maxMeshDeviceVertices)) return "a mesh has more than 65,535 device vertices";
    }
    mesh.deviceVertexCount = int32_t(total);
    mesh.variants.reserve(size_t(total));
    // Flattened in vertex order, so mesh.variants[firstDeviceVertex + j] is variant j of that
    // vertex.
    for (const auto& list : variants) mesh.variants.insert(mesh.variants.end(), list.begin(), list.end());
    source.indices.resize(corners.size());
    for (size_t g = 0; g < corners.size(); ++g) {
      std::vector<uint16_t>& indices = source.indices[g];
      indices.reserve(corners[g].size());
      for (const auto& [v, variant] : corners[g])
        indices.push_back(uint16_t(mesh.vertices[size_t(v)].firstDeviceVertex + variant));
    }
    // Sized to match positions and normals for later skinning.
    mesh.skinnedPositions.resize(mesh.vertices.size());
    mesh.skinnedNormals.resize(mesh.normals.size());
    return nullptr;
  }

  const char* readVertex(Mesh& mesh, MeshSource& source, int32_t v) {
    ModelVertex& vertex = mesh.vertices[size_t(v)];
    int32_t weightCount = 0, normalCount = 0, setCount = 0;
    if (!in_.vec3(vertex.position)) return "vertex is cut short";
    if (!in_.count(weightCount, weightBytes)) return "weight count does not fit the file";
    // Weights of all vertices share mesh.weights; each vertex keeps its first index and count.
    vertex.firstWeight = int32_t(mesh.weights.size());
    vertex.weightCount = weightCount;
    for (int32_t w = 0; w < weightCount; ++w) {
      VertexWeight weight;
      if (!in_.i32(weight.bone) || !in_.f32(weight.weight) || !in_.vec3(weight.offset)) return "weight is cut short";
      if (weight.bone < 0 || weight.bone >= boneCount_) return "weight names no bone";
      mesh.weights.push_back(weight);
    }
    // Each normal carries one 20-byte bone entry per weight, so with 2 weights a normal needs at
    // least 12 + 40 = 52 bytes.
    if (!in_.count(normalCount, 12 + uint32_t(weightCount) * weightBytes)) return "normal count does not fit the file";
    vertex.firstNormal = int32_t(mesh.normals.size());
    vertex.normalCount = normalCount;
    for (int32_t n = 0; n < normalCount; ++n) {
      VertexNormal normal;
      if (!in_.vec3(normal.normal)) return "normal is cut short";
      for (int32_t w = 0; w < weightCount; ++w) {
        int32_t bone = 0;
        float weight = 0.0f;
        D3DXVECTOR3 boneNormal;
        if (!in_.i32(bone) || !in_.f32(weight) || !in_.vec3(boneNormal)) return "normal weight is cut short";
        if (bone < 0 || bone >= boneCount_) return "normal weight names no bone";
        if (w == 0) {   // skinning turns only the first weight's normal
          normal.bone = bone;
          normal.boneNormal = boneNormal;
        }
      }
      mesh.normals.push_back(normal);
    }
    // Each set takes at least its 4-byte pair count.
    if (!in_.count(setCount, 4)) return "coordinate-set count does not fit the file";
    MeshSource::CoordSets& sets = source.coords[size_t(v)];
    for (int32_t s = 0; s < setCount; ++s) {
      int32_t pairs = 0;
      if (!in_.count(pairs, 8)) return "coordinate count does not fit the file";
      if (s < 2) {
        // Stored as a pair index, hence the halving of the float count.
        sets.first[s] = int32_t(source.uv.size() / 2);
        sets.count[s] = pairs;
        for (int32_t k = 0; k < pairs * 2; ++k) {
          float value = 0.0f;
          in_.f32(value);   // fits: checked by count()
          source.uv.push_back(value);
        }
      } else {
        in_.skip(uint32_t(pairs) * 8);   // sets beyond the second are not drawn
      }
    }
    return nullptr;
  }

  // Reads the material, face corners and coordinate sets of one group and gives each corner a
  // (vertex, variant) pair.
  const char* readGroup(Mesh& mesh, const MeshSource& source, FaceGroup& group,
                        std::vector<std::pair<int32_t, int32_t>>& corners,
                        std::vector<std::vector<VertexVariant>>& variants, const std::vector<ModelMaterial>& materials) {
    int32_t faceCount = 0, setCount = 0;
    if (!in_.i32(group.material)) return "group is cut short";
    // −1 means the group has no material.
    if (group.material < -1 || group.material >= materialCount_) return "group names no material";
    // A face takes 24 bytes: three position indices followed by three normal indices.
    if (!in_.count(faceCount, 24)) return "face count does not fit the file";
    group.faceCount = faceCount;
    // Alpha is decided by the material's first texture name only.
    group.alpha = group.material >= 0 && alphaName(materials[size_t(group.material)].textureName1) ? 1 : 0;
    const size_t cornerCount = size_t(faceCount) * 3;
    std::vector<int32_t> positions(cornerCount), normals(cornerCount);
    // All positions of the group come before all normal indices, which must follow this order.
    for (int32_t& p : positions) {
      in_.i32(p);   // fits: checked by count()
      if (p < 0 || p >= int32_t(mesh.vertices.size())) return "face names no vertex";
    }
    for (size_t c = 0; c < cornerCount; ++c) {
      in_.i32(normals[c]);
      // A corner's normal index counts within its own vertex's normals, not the mesh's.
      if (normals[c] < 0 || normals[c] >= mesh.vertices[size_t(positions[c])].normalCount)
        return "face corner names no normal of its vertex";
    }
    // A set holds one 4-byte index per corner; with no faces the minimum is 0, any count passes
    // and the loop below reads nothing.
    if (!in_.count(setCount, uint32_t(cornerCount) * 4)) return "group coordinate sets do not fit the file";
    // −1 marks a corner with no coordinate in that set.
    std::vector<int32_t> coords[2] = {std::vector<int32_t>(cornerCount, -1), std::vector<int32_t>(cornerCount, -1)};
    for (int32_t s = 0; s < setCount && cornerCount > 0; ++s) {
      for (size_t c = 0; c < cornerCount; ++c) {
        int32_t index = 0;
        // Sets beyond the second are still read so the cursor moves past them.
        in_.i32(index);
        if (s >= 2) continue;   // sets beyond the second are not drawn
        // A set the vertex does not have gives no coordinate, whatever the group says.
        const int32_t available = source.coords[size_t(positions[c])].count[s];
        if (available == 0) continue;
        if (index < 0 || index >= available) return "face corner names no coordinate of its vertex";
        coords[s][c] = index;
      }
    }

    corners.reserve(cornerCount);
    for (size_t c = 0; c < cornerCount; ++c) {
      const int32_t v = positions[c];
      const ModelVertex& vertex = mesh.vertices[size_t(v)];
      // Corners whose vertex, absolute normal index and both coordinate indices match share one
      // device vertex.
      const VertexVariant wanted{v, vertex.firstNormal + normals[c], coords[0][c], coords[1][c]};
      const int32_t j = findVariant(variants[size_t(v)], wanted);
      if (j < 0) return "a mesh has more than 65,535 device vertices";
      corners.emplace_back(v, j);
    }
    return nullptr;
  }

  // The index of `wanted` in its vertex's variant list, appended when absent; −1 when the list
  // would pass the 16-bit limit. Short lists (the usual handful) are searched in order; a vertex
  // with many variants is looked up in a table, so no file makes the search quadratic.
  int32_t findVariant(std::vector<VertexVariant>& list, const VertexVariant& wanted) {
    // Lists shorter than this are scanned; longer ones are looked up in indexed_.
    constexpr size_t searched = 16;
    auto same = [&wanted](const VertexVariant& x) {
      return x.normal == wanted.normal && x.coord0 == wanted.coord0 && x.coord1 == wanted.coord1;
    };
    if (list.size() < searched) {
      for (size_t j = 0; j < list.size(); ++j)
        if (same(list[j])) return int32_t(j);
    } else {
      // When a list has just reached 16 entries and its first is not yet indexed, all 16 are
      // entered at once; later appends are entered one by one below.
      if (list.size() == searched && !indexed_.count(keyOf(list[0])))
        for (size_t j = 0; j < list.size(); ++j) indexed_.emplace(keyOf(list[j]), int32_t(j));
      auto found = indexed_.find(keyOf(wanted));
      if (found != indexed_.end()) return found->second;
    }
    // No vertex may have more variants than a 16-bit index can number.
    if (list.size() >= maxMeshDeviceVertices) return -1;
    list.push_back(wanted);
    if (list.size() > searched) indexed_.emplace(keyOf(wanted), int32_t(list.size() - 1));
    return int32_t(list.size() - 1);
  }

  struct VariantKey {
    int32_t vertex, normal, coord0, coord1;
    bool operator==(const VariantKey&) const = default;
  };
  struct VariantHash {
    size_t operator()(const VariantKey& k) const {
      // Mixes all four fields so nearby small indices spread over the buckets.
      uint64_t h = uint64_t(uint32_t(k.vertex)) * 0x9E3779B97F4A7C15ull;
      h ^= (uint64_t(uint32_t(k.normal)) + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull;
      h ^= (uint64_t(uint32_t(k.coord0)) << 32 | uint32_t(k.coord1)) * 0x94D049BB133111EBull;
      return size_t(h ^ (h >> 29));
    }
  };
  static VariantKey keyOf(const VertexVariant& x) { return {x.vertex, x.normal, x.coord0, x.coord1}; }

  // Shared by every vertex of every mesh this reader reads; the vertex field of the key keeps the
  // lists apart.
  std::unordered_map<VariantKey, int32_t, VariantHash> indexed_;   // variants of long lists
  ByteReader in_;
  int32_t boneCount_ = 0;
  int32_t materialCount_ = 0;
};

// Rotations by a radians about one axis; only the two rows and columns of the other axes differ
// from identity.
D3DXMATRIX rotationX(float a) {
  D3DXMATRIX m = identityMatrix();
  const float c = std::cos(a), s = std::sin(a);
  m._22 = c, m._23 = -s, m._32 = s, m._33 = c;
  return m;
}

D3DXMATRIX rotationY(float a) {
  D3DXMATRIX m = identityMatrix();
  const float c = std::cos(a), s = std::sin(a);
  m._11 = c, m._13 = s, m._31 = -s, m._33 = c;
  return m;
}

D3DXMATRIX rotationZ(float a) {
  D3DXMATRIX m = identityMatrix();
  const float c = std::cos(a), s = std::sin(a);
  m._11 = c, m._12 = -s, m._21 = s, m._22 = c;
  return m;
}

}  // namespace

Model::Model() { clear(); }

// Position, scale, angles, angle order and loadError_ are left as they are, so they carry across a
// reload; the pool's buffers are not released.
void Model::clear() {
  meshes_.clear();
  materials_.clear();
  bones_.clear();
  animated_ = false;
  cycleLength_ = keyInterval_ = 0;
  clock_ = 0.0f;
  centring_ = rotation_ = world_ = identityMatrix();
  boxMax_ = boxMin_ = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
}

void Model::fail(const char* why) {
  clear();
  // loadError_ points at a string literal, so it stays valid after clear.
  loadError_ = why;
}

// The whole file is parsed before any buffer is made, so a failed parse leaves an empty model and
// takes no pool records.
HRESULT Model::loadModel(BufferPool& pool, const uint8_t* bytes, uint32_t length) {
  clear();
  loadError_ = nullptr;
  std::vector<MeshSource> sources;
  EmdReader reader(bytes, length);
  if (const char* why = reader.read(materials_, bones_, meshes_, sources)) {
    fail(why);
    return E_FAIL;
  }
  // sources lines up index by index with meshes_.
  for (size_t i = 0; i < meshes_.size(); ++i) buildMesh(pool, meshes_[i], sources[i]);
  // The order matters: centring uses the bounds, and the world matrix uses the centring.
  computeBounds();
  updateCentring();
  updateWorld();
  return S_OK;
}

void Model::buildMesh(BufferPool& pool, Mesh& mesh, const MeshSource& source) {
  // −1 until the buffer is both made and filled.
  mesh.vertexBuffer = -1;
  if (mesh.deviceVertexCount > 0) {
    int32_t number = -1;
    pool.createVertexBuffer(number, modelVertexFormat, uint32_t(mesh.deviceVertexCount));
    auto* out = static_cast<ModelDeviceVertex*>(pool.lockVertices(number));
    // A buffer smaller than the mesh needs (for example a failed creation) is left unfilled and
    // unused, and the mesh's groups then get no index buffers.
    if (out && pool.vertexRecord(number).byteCount >= uint32_t(mesh.deviceVertexCount) * sizeof(ModelDeviceVertex)) {
      for (const VertexVariant& variant : mesh.variants) {
        const D3DXVECTOR3& p = mesh.vertices[size_t(variant.vertex)].position;
        const D3DXVECTOR3& n = mesh.normals[size_t(variant.normal)].normal;
        const MeshSource::CoordSets& sets = source.coords[size_t(variant.vertex)];
        ModelDeviceVertex d{};
        d.x = p.x, d.y = p.y, d.z = p.z;
        d.nx = n.x, d.ny = n.y, d.nz = n.z;
        d.diffuse = 0xFFFFFFFF;
        // A corner with no coordinate in a set keeps that set's u and v at 0 from d{}.
        if (variant.coord0 >= 0) {
          // The set's first pair plus the variant's pair index, doubled to index floats.
          const float* uv = &source.uv[size_t(sets.first[0] + variant.coord0) * 2];
          d.u0 = uv[0], d.v0 = uv[1];
        }
        if (variant.coord1 >= 0) {
          const float* uv = &source.uv[size_t(sets.first[1] + variant.coord1) * 2];
          d.u1 = uv[0], d.v1 = uv[1];
        }
        // (0, 1, 1) × normal
        d.tx = n.z - n.y, d.ty = n.x, d.tz = -n.x;
        *out++ = d;
      }
      pool.unlockVertices(number);
      mesh.vertexBuffer = number;
    } else if (out) {
      pool.unlockVertices(number);
    }
  }
  for (size_t g = 0; g < mesh.groups.size(); ++g) {
    FaceGroup& group = mesh.groups[g];
    group.indexBuffer = -1;
    // Groups with no faces, or whose mesh has no vertex buffer, get no index buffer.
    if (group.faceCount == 0 || mesh.vertexBuffer < 0) continue;
    const std::vector<uint16_t>& indices = source.indices[g];
    const int32_t number = pool.createIndexBuffer(uint32_t(indices.size()));
    auto* out = static_cast<uint16_t*>(pool.lockIndices(number));
    // A full table gives −1, which lockIndices turns into null.
    if (!out) continue;
    if (pool.indexRecord(number).byteCount >= indices.size() * 2) {
      std::memcpy(out, indices.data(), indices.size() * 2);
      group.indexBuffer = number;
    }
    pool.unlockIndices(number);
  }
}

// The boxes use the file positions before any transform; meshes with no vertices are skipped, and
// with none at all the model box stays at zero from clear.
void Model::computeBounds() {
  bool first = true;
  for (Mesh& mesh : meshes_) {
    if (mesh.vertices.empty()) continue;
    mesh.boxMax = mesh.boxMin = mesh.vertices[0].position;
    for (const ModelVertex& v : mesh.vertices) {
      const D3DXVECTOR3& p = v.position;
      mesh.boxMax = {std::fmax(mesh.boxMax.x, p.x), std::fmax(mesh.boxMax.y, p.y), std::fmax(mesh.boxMax.z, p.z)};
      mesh.boxMin = {std::fmin(mesh.boxMin.x, p.x), std::fmin(mesh.boxMin.y, p.y), std::fmin(mesh.boxMin.z, p.z)};
    }
    if (first) {
      boxMax_ = mesh.boxMax, boxMin_ = mesh.boxMin;
      first = false;
    } else {
      boxMax_ = {std::fmax(boxMax_.x, mesh.boxMax.x), std::fmax(boxMax_.y, mesh.boxMax.y),
                 std::fmax(boxMax_.z, mesh.boxMax.z)};
      boxMin_ = {std::fmin(boxMin_.x, mesh.boxMin.x), std::fmin(boxMin_.y, mesh.boxMin.y),
                 std::fmin(boxMin_.z, mesh.boxMin.z)};
    }
  }
}

// Only the first texture name is loaded, from modelTextureFolder plus the name; an entry that
// cannot be fetched is skipped and leaves that material's texture1 as it was.
void Model::loadModelTextures(MemoryFile& archive, const char* password, TextureManager& textures) {
  std::string path;
  for (ModelMaterial& m : materials_) {
    if (m.textureName1[0] == '\0') continue;
    path = modelTextureFolder;
    path += m.textureName1;
    ArchiveEntry entry;
    if (!fetchEntry(&entry, path.c_str(), archive, password)) continue;
    m.texture1 = textures.loadFromMemory(entry.data(), entry.size, m.textureName1, modelTextureFolder, false);
  }
}

// ---- placing -------------------------------------------------------------------------------

void Model::updateCentring() {
  // The box centre is its midpoint, and the centring scales about it: x from 2 to 6 with scale 2
  // gives centre 4 and _41 = −8, so x 6 maps to 12 − 8 = 4.
  const D3DXVECTOR3 centre{(boxMax_.x - boxMin_.x) / 2.0f + boxMin_.x, (boxMax_.y - boxMin_.y) / 2.0f + boxMin_.y,
                           (boxMax_.z - boxMin_.z) / 2.0f + boxMin_.z};
  centring_ = identityMatrix();
  centring_._11 = scale_.x, centring_._22 = scale_.y, centring_._33 = scale_.z;
  centring_._41 = -centre.x * scale_.x;
  centring_._42 = -centre.y * scale_.y;
  centring_._43 = -centre.z * scale_.z;
}

void Model::updateWorld() {
  // In D3DX's row-vector convention the centred, scaled model is rotated about the origin and then
  // moved by position_.
  world_ = matrixMultiply(centring_, rotation_);
  world_._41 += position_.x;
  world_._42 += position_.y;
  world_._43 += position_.z;
}

void Model::setPosition(float x, float y, float z) {
  position_ = {x, y, z};
  updateWorld();
}

void Model::setRotationAngles(float ax, float ay, float az) {
  angles_ = {ax, ay, az};
  // Angles are given in degrees.
  const D3DXMATRIX x = rotationX(ax * radiansPerDegree);
  const D3DXMATRIX y = rotationY(ay * radiansPerDegree);
  const D3DXMATRIX z = rotationZ(az * radiansPerDegree);
  // The six orders of the three axis rotations, chosen by angleOrder_ (0 to 5) and multiplied
  // first by second by third: order 2 gives y, x, z.
  const D3DXMATRIX* order[6][3] = {{&x, &y, &z}, {&x, &z, &y}, {&y, &x, &z},
                                   {&y, &z, &x}, {&z, &x, &y}, {&z, &y, &x}};
  const auto& o = order[angleOrder_];
  rotation_ = matrixMultiply(matrixMultiply(*o[0], *o[1]), *o[2]);
  updateWorld();
}

void Model::setRotationMatrix(const D3DXMATRIX& m) {
  rotation_ = m;
  // The translation row is cleared so that only position_ moves the model.
  rotation_._41 = rotation_._42 = rotation_._43 = 0.0f;
  updateWorld();
}

void Model::setScale(float sx, float sy, float sz) {
  scale_ = {sx, sy, sz};
  // Scale is held in the centring matrix, so it is rebuilt before the world matrix.
  updateCentring();
  updateWorld();
}

void Model::scaleToHeight(float h) {
  const float height = boxMax_.y - boxMin_.y;
  // A box under 1e-6 tall keeps scale 1; a box from y 0 to 4 scaled to height 2 gives 0.5 on every
  // axis.
  const float s = height > 1e-6f ? h / height : 1.0f;
  setScale(s, s, s);
}
