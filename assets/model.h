// model.h — an EMD model: materials, bones and meshes split into device vertices, its bounds and
// the transform that places it; its ESA animation (model_animation.cpp) and its drawing
// (model_drawing.cpp).
//
// Loading reads the whole file into memory and checks every count and index against the bytes
// left and the tables it names before any device object is made: a damaged file leaves the model
// empty (nothing is drawn) and says why in loadError(). Each mesh becomes one vertex buffer of
// 56-byte vertices (format 0x352) and one 16-bit index buffer per face group, made through the
// buffer pool; a file vertex shared by corners with different normals or coordinates becomes one
// device vertex per distinct (normal, coordinate-set-0, coordinate-set-1) triple.
//
// Placing: W = C × R with P added to the translation row, where C scales by S about the box
// centre and moves the centre to the origin, R is a rotation and P the position; a model is thus
// drawn centred on its box centre, scaled, rotated and moved to P. Angles are in degrees.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/memory_file.h"
#include "assets/buffer_pool.h"
#include "assets/draw_context.h"
#include "assets/texture_manager.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8_math.h"

constexpr int32_t maxModelMeshes = 9950;         // meshes read from a file; further ones are ignored
constexpr uint32_t maxMeshDeviceVertices = 65535;   // 16-bit indices: a larger mesh refuses the file
constexpr size_t modelNameSize = 64;             // bone and mesh names hold up to 63 characters
constexpr uint16_t modelFileVersion = 0x0300;    // the EMD and ESA version read
constexpr const char* modelTextureFolder = "Texture\\";   // folder and texture group of model textures

struct ModelMaterial {
  char textureName1[textureNameSize] = {};   // file names as the file gives them (cut to 127)
  char textureName2[textureNameSize] = {};   // never loaded
  TextureSlot texture1;                      // the manager's slot once loadModelTextures found it
  TextureSlot texture2;                      // stays empty: binds no texture on stage 1
  int32_t wrapU = 0;                         // non-zero: wrap addressing; 0: mirror
  int32_t wrapV = 0;
  D3DMATERIAL8 material{};                   // the file's colours with alpha 1, power 50; never set on the device
};

struct PositionKey {
  int32_t time = 0;   // milliseconds
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
};

struct RotationKey {
  int32_t time = 0;   // milliseconds
  D3DXQUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
};

struct Bone {
  char name[modelNameSize] = {};
  int32_t parent = -1;                 // −1 for a root; plays no part in animation
  std::vector<PositionKey> positionKeys;
  std::vector<RotationKey> rotationKeys;
  D3DXMATRIX matrix{};                 // the current pose, a model-space transform of its own
};

// One weight of a vertex: its position in the bone's space.
struct VertexWeight {
  int32_t bone = 0;
  float weight = 0.0f;
  D3DXVECTOR3 offset{0.0f, 0.0f, 0.0f};
};

// One normal of a vertex. Skinning uses only the normal of the first weight, unscaled.
struct VertexNormal {
  D3DXVECTOR3 normal{0.0f, 0.0f, 0.0f};       // model space, as loaded
  int32_t bone = -1;                          // the first weight's bone; −1 without weights
  D3DXVECTOR3 boneNormal{0.0f, 0.0f, 0.0f};   // the normal in that bone's space
};

// A distinct (normal, coordinate-set-0, coordinate-set-1) use of a file vertex: one device vertex.
struct VertexVariant {
  int32_t vertex = 0;   // the file vertex
  int32_t normal = 0;   // index into the mesh's normals (not the vertex's own list)
  int32_t coord0 = -1;  // the corner's coordinate index in set 0, −1 for none (0, 0)
  int32_t coord1 = -1;  // the same in set 1
};

struct ModelVertex {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};   // model space, as loaded
  int32_t firstWeight = 0, weightCount = 0;  // into Mesh::weights
  int32_t firstNormal = 0, normalCount = 0;  // into Mesh::normals
  int32_t firstDeviceVertex = 0;             // its variants are the device vertices from here on
  int32_t variantCount = 0;
};

struct FaceGroup {
  int32_t material = -1;     // −1: no material, drawn untextured
  uint8_t alpha = 0;         // the material's texture 1 name ends in 'a', 'A', 's' or 'S'
  int32_t faceCount = 0;
  int32_t indexBuffer = -1;  // buffer-pool record; −1 when it could not be made (the group is not drawn)
};

struct Mesh {
  char name[modelNameSize] = {};
  std::vector<ModelVertex> vertices;
  std::vector<VertexWeight> weights;
  std::vector<VertexNormal> normals;
  std::vector<VertexVariant> variants;   // in device-vertex order
  std::vector<FaceGroup> groups;
  int32_t deviceVertexCount = 0;
  int32_t vertexBuffer = -1;             // buffer-pool record (format 0x352); −1: not drawn or animated
  D3DXVECTOR3 boxMax{0.0f, 0.0f, 0.0f};  // model space, from the file positions
  D3DXVECTOR3 boxMin{0.0f, 0.0f, 0.0f};
  // Skinning scratch, sized at load so that animating never allocates.
  std::vector<D3DXVECTOR3> skinnedPositions;   // per vertex
  std::vector<D3DXVECTOR3> skinnedNormals;     // per normal
};

// The 56-byte device vertex of format 0x352.
struct ModelDeviceVertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR diffuse;
  float u0, v0;
  float u1, v1;
  float tx, ty, tz;
};
static_assert(sizeof(ModelDeviceVertex) == 56);

// What a mesh needs from its file while its buffers are built (model.cpp).
struct MeshSource;

class Model {
 public:
  Model();

  // Builds the model from an EMD image (the caller keeps and frees the bytes) and makes its
  // buffers in `pool`. Returns S_OK, or E_FAIL with the model empty and loadError() saying why:
  // wrong magic or version, a count or index that does not fit the file or its tables, a mesh of
  // more than 65,535 device vertices. A buffer the device refuses (or that cannot be locked)
  // leaves its mesh or group undrawn; the load still succeeds.
  HRESULT loadModel(BufferPool& pool, const uint8_t* bytes, uint32_t length);
  // Why the last load or animation load failed; null after a success.
  const char* loadError() const { return loadError_; }

  // For each material: modelTextureFolder + texture 1 name from the archive, made a texture
  // (group modelTextureFolder, no reuse) and kept as texture slot 1. A picture missing from the
  // archive, or an empty name, leaves the slot empty.
  void loadModelTextures(MemoryFile& archive, const char* password, TextureManager& textures);

  // ---- placing; each setter recomputes W -----------------------------------------------------
  void setPosition(float x, float y, float z);
  // Degrees, combined in the order angleOrder(): 0 Rx·Ry·Rz, 1 Rx·Rz·Ry, 2 Ry·Rx·Rz,
  // 3 Ry·Rz·Rx, 4 Rz·Rx·Ry, 5 Rz·Ry·Rx.
  void setRotationAngles(float ax, float ay, float az);
  void setAngleOrder(int32_t order) { angleOrder_ = order >= 0 && order <= 5 ? order : 0; }
  // R = m with its translation row cleared.
  void setRotationMatrix(const D3DXMATRIX& m);
  // Also recomputes the centring matrix C.
  void setScale(float sx, float sy, float sz);
  // Uniform scale so that the box is h high; a box flatter than 1e-6 keeps scale 1.
  void scaleToHeight(float h);

  // ---- animation (model_animation.cpp) -------------------------------------------------------
  // Reads an ESA image for the bones of this model (the caller keeps the bytes). Returns S_OK and
  // starts the clock at 0, or E_FAIL and leaves the model static: wrong magic or version, a
  // cycle or key interval ≤ 0, a bone with fewer keys than the cycle needs, or a length that does
  // not match the model's bones exactly.
  HRESULT loadAnimation(const uint8_t* bytes, uint32_t length);
  // Advances the clock by dt milliseconds (wrapping at the cycle length; a clock equal to the
  // cycle stays), poses every bone and re-skins every mesh into its vertex buffer. Nothing for a
  // static model. Never allocates.
  void animate(BufferPool& pool, float dt);

  // ---- drawing (model_drawing.cpp) -------------------------------------------------------------
  // Draws with W as the world transform: opaque groups, then alpha groups with alpha test and
  // blending; meshes whose transformed box is outside the frame's frustum are skipped. Leaves
  // stage 0 alpha = TEXTURE × DIFFUSE, blending and alpha test off, DESTBLEND ONE, stage 0
  // addressing WRAP, no texture on stage 1, and the scene's standing identity world. No
  // allocation.
  void drawModel(const DrawContext& context) const;

  // ---- state ---------------------------------------------------------------------------------
  bool empty() const { return meshes_.empty(); }
  const std::vector<Mesh>& meshes() const { return meshes_; }
  const std::vector<ModelMaterial>& materials() const { return materials_; }
  const std::vector<Bone>& bones() const { return bones_; }
  const D3DXVECTOR3& boxMax() const { return boxMax_; }
  const D3DXVECTOR3& boxMin() const { return boxMin_; }
  const D3DXMATRIX& world() const { return world_; }
  const D3DXVECTOR3& position() const { return position_; }
  const D3DXMATRIX& rotation() const { return rotation_; }
  const D3DXMATRIX& centring() const { return centring_; }
  const D3DXVECTOR3& scale() const { return scale_; }
  int32_t angleOrder() const { return angleOrder_; }

  bool animated() const { return animated_; }
  int32_t cycleLength() const { return cycleLength_; }   // milliseconds
  int32_t keyInterval() const { return keyInterval_; }   // milliseconds
  float clock() const { return clock_; }                 // milliseconds

  int32_t alphaReference = 0;   // D3DRS_ALPHAREF of the alpha pass, given by the scene map
  DWORD vertexShader = 0;       // 0: draw with the meshes' vertex format

 private:
  void clear();
  void fail(const char* why);
  void buildMesh(BufferPool& pool, Mesh& mesh, const MeshSource& source);
  void computeBounds();
  void updateCentring();
  void updateWorld();
  void poseBones();
  void skinMesh(BufferPool& pool, Mesh& mesh);

  std::vector<Mesh> meshes_;
  std::vector<ModelMaterial> materials_;
  std::vector<Bone> bones_;

  bool animated_ = false;
  int32_t cycleLength_ = 0;
  int32_t keyInterval_ = 0;
  float clock_ = 0.0f;

  D3DXVECTOR3 position_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 angles_{0.0f, 0.0f, 0.0f};
  int32_t angleOrder_ = 0;
  D3DXMATRIX rotation_{};
  D3DXVECTOR3 scale_{1.0f, 1.0f, 1.0f};
  D3DXMATRIX centring_{};
  D3DXMATRIX world_{};
  D3DXVECTOR3 boxMax_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 boxMin_{0.0f, 0.0f, 0.0f};

  const char* loadError_ = nullptr;
};
