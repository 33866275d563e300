// emd_writer.h — the EMD model file, byte for byte: materials, bones and meshes whose vertices
// carry weights, several normals and several texture-coordinate sets, and face groups that name
// them by index.
//
// The writer writes what it is given, checking nothing, so tests can also make damaged files. A
// well-formed file gives each normal one weight record per weight of its vertex, at least one
// normal per vertex, and in each group as many normal and coordinate corners as faces.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct EmdMaterial {
  float ambient[3] = {1.0f, 1.0f, 1.0f};
  float diffuse[3] = {1.0f, 1.0f, 1.0f};
  float specular[3] = {0.0f, 0.0f, 0.0f};
  float power = 0.0f;          // read and not used by the program
  int32_t wrapU = 1;           // non-zero: wrap addressing; 0: mirror
  int32_t wrapV = 1;
  std::string texture1;        // file name in the archive's "Texture\" folder; a last letter a/A/s/S makes it cut-out foliage
  std::string texture2;        // empty in every shipped file
};

struct EmdBone {
  std::string name;
  int32_t parent = -1;         // −1 for a root
};

// A vertex's weight: the vertex (or normal) in the space of that bone.
struct EmdWeight {
  int32_t bone = 0;
  float weight = 1.0f;
  std::array<float, 3> value{0.0f, 0.0f, 0.0f};
};

struct EmdNormal {
  std::array<float, 3> normal{0.0f, 1.0f, 0.0f};   // model space
  std::vector<EmdWeight> weights;                   // bone-space normals, one per vertex weight
};

struct EmdVertex {
  std::array<float, 3> position{0.0f, 0.0f, 0.0f};   // model space
  std::vector<EmdWeight> weights;                     // empty for a rigid vertex
  std::vector<EmdNormal> normals;
  std::vector<std::vector<std::array<float, 2>>> coordSets;   // per set, the (u, v) pairs
};

using EmdCorners = std::array<int32_t, 3>;

struct EmdGroup {
  int32_t material = -1;                        // −1: no material
  std::vector<EmdCorners> positions;            // per face, the three vertex indices (F = its size)
  std::vector<EmdCorners> normals;              // per face, the corners' indices into their vertex's normals
  std::vector<std::vector<EmdCorners>> coordSets;   // per set, per face, indices into the vertex's list of that set
};

struct EmdMesh {
  std::string name;
  std::vector<EmdVertex> vertices;
  std::vector<EmdGroup> groups;
};

struct EmdFile {
  uint16_t version = 0x0300;
  std::vector<EmdMaterial> materials;
  std::vector<EmdBone> bones;
  std::vector<EmdMesh> meshes;
};

std::vector<uint8_t> writeEmd(const EmdFile& file);

}  // namespace content
