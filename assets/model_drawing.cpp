// model_drawing.cpp — a model's two passes (opaque groups, then alpha-tested and blended groups),
// culled per mesh by its box carried through the world matrix.
#include <cmath>

#include "assets/model.h"
#include "math/frustum.h"
#include "math/matrices.h"

namespace {

// True when the world-space box around the mesh's box carried by W is not wholly outside the
// view frustum `planes`.
bool meshVisible(const Mesh& mesh, const D3DXMATRIX& w, const FrustumPlane planes[frustumPlaneCount]) {
  // The mesh's own box is expanded to its eight corners so that each one can be carried through W,
  // because after a rotation any corner may become the new extreme on an axis.
  D3DXVECTOR3 corners[8];
  boxCorners(mesh.boxMin, mesh.boxMax, corners);
  D3DXVECTOR3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
  for (const D3DXVECTOR3& c : corners) {
    // The point is multiplied as a row vector, the D3DX convention: x, y and z times the first
    // three rows plus the translation row _41, _42, _43. The fourth column is never read and no
    // divide by w is done.
    const D3DXVECTOR3 p{c.x * w._11 + c.y * w._21 + c.z * w._31 + w._41, c.x * w._12 + c.y * w._22 + c.z * w._32 + w._42,
                        c.x * w._13 + c.y * w._23 + c.z * w._33 + w._43};
    // lo starts at +infinity and hi at −infinity, so the first corner sets both. For example,
    // corners at x = 3 and x = −1 leave lo.x at −1 and hi.x at 3.
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
  }
  // The axis-aligned box around the moved corners is turned back into eight corners, the form
  // boxInFrustum takes. This box can be larger than the rotated mesh, so a borderline mesh is
  // drawn rather than dropped.
  boxCorners(lo, hi, corners);
  return boxInFrustum(planes, corners);
}

}  // namespace

// Each visible mesh is visited twice: pass 0 draws groups whose alpha is 0 with the caller's
// states, and pass 1 draws groups whose alpha is 1 with alpha test and blending on. Afterwards the
// blend and address states and the world matrix are put back.
void Model::drawModel(const DrawContext& context) const {
  IDirect3DDevice8* device = context.device;
  // Without a device, nothing is drawn and no state is touched.
  if (!device) return;
  TextureManager& textures = context.textures;
  BufferPool& pool = context.buffers;
  const FrustumPlane* planes = context.frame.planes;
  // The world matrix is set once for both passes and replaced by the identity at the end.
  device->SetTransform(D3DTS_WORLD, &world_);

  // Which meshes are in view does not change between the passes.
  bool visible[64];
  // Only the first 64 meshes have their visibility cached; meshes past that are box-tested again
  // in each pass.
  const size_t remembered = meshes_.size() < 64 ? meshes_.size() : 64;
  // A mesh without a vertex buffer counts as invisible, so its box is never tested.
  for (size_t i = 0; i < remembered; ++i) visible[i] = meshes_[i].vertexBuffer >= 0 && meshVisible(meshes_[i], world_, planes);

  // −2 means nothing is bound yet, so the first group whose material differs from −2 binds its
  // textures. The bound material carries over across meshes and across both passes.
  int32_t boundMaterial = -2;   // none yet
  // Groups are chosen by alpha equal to the pass number, so a group whose alpha is neither 0 nor 1
  // is drawn in no pass.
  for (uint8_t pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      // In pass 1, texture alpha is modulated by the diffuse alpha, tested against alphaReference,
      // and what remains is blended over the target by source alpha.
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
      device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
      // For map models, SceneMap::draw sets alphaReference from the model's listing just before
      // this call.
      device->SetRenderState(D3DRS_ALPHAREF, DWORD(alphaReference));
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    for (size_t i = 0; i < meshes_.size(); ++i) {
      const Mesh& mesh = meshes_[i];
      if (mesh.vertexBuffer < 0 || mesh.deviceVertexCount == 0) continue;
      // The cached answer is used for the first 64 meshes; a fresh box test is made beyond them.
      if (!(i < remembered ? visible[i] : meshVisible(mesh, world_, planes))) continue;
      bool selected = false;
      for (const FaceGroup& group : mesh.groups) {
        if (group.faceCount == 0 || group.indexBuffer < 0 || group.alpha != pass) continue;
        if (!selected) {   // only meshes with something to draw in this pass switch buffers
          // Stream 0 is switched once per mesh per pass, at its first drawable group, so a mesh
          // with nothing in this pass costs no buffer change.
          pool.useVertices(0, mesh.vertexBuffer);
          if (vertexShader) device->SetVertexShader(vertexShader);
          selected = true;
        }
        if (group.material != boundMaterial) {
          // A negative or out-of-range material clears stage 0 only; stage 1 keeps whatever
          // texture it last had.
          if (group.material < 0 || size_t(group.material) >= materials_.size()) {
            device->SetTexture(0, nullptr);
          } else {
            const ModelMaterial& m = materials_[size_t(group.material)];
            textures.bind(0, m.texture1);
            // The material's wrap flags choose repeat or mirror addressing, and only on stage 0.
            device->SetTextureStageState(0, D3DTSS_ADDRESSU, m.wrapU ? D3DTADDRESS_WRAP : D3DTADDRESS_MIRROR);
            device->SetTextureStageState(0, D3DTSS_ADDRESSV, m.wrapV ? D3DTADDRESS_WRAP : D3DTADDRESS_MIRROR);
            textures.bind(1, m.texture2);
          }
          boundMaterial = group.material;
        }
        pool.useIndices(group.indexBuffer);
        // Every group indexes into the mesh's whole vertex range starting at vertex 0; faceCount
        // is the number of triangles drawn.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(mesh.deviceVertexCount), 0, UINT(group.faceCount));
      }
    }
  }
  // DESTBLEND is left at ONE, not at the value it had before this call.
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);

  // Wrap addressing is restored, since materials may have set mirror, and stage 1 is emptied;
  // stage 0 keeps the last texture bound.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetTexture(1, nullptr);
  const D3DXMATRIX identity = identityMatrix();
  device->SetTransform(D3DTS_WORLD, &identity);
}
