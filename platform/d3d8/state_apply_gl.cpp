// state_apply_gl.cpp — the recorded Direct3D state turned into GL on draw: raster state, the
// fixed-function program and its uniforms, texture samplers and the vertex layout.
//
// Set* calls (device_gl.cpp) only record state and mark what changed; prepareDraw translates the
// dirty parts here, just before a draw.
#include "platform/d3d8/d3d8_gl.h"
#include "platform/d3d8/pixel_centre.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace d3d8gl {
namespace {

// Row-vector product r = a × b, so a chain multiply(world, view) applies world first.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
  return r;
}

// Inverse of the upper 3 × 3 of m, row-major; the identity when m is singular.
std::array<float, 9> inverse3(const D3DMATRIX& m) {
  float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32,
        i = m._33;
  float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // Determinants below 1e-30 in magnitude count as singular as well.
  if (std::fabs(det) < 1e-30f) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float s = 1.0f / det;
  return {(e * i - f * h) * s, (c * h - b * i) * s, (b * f - c * e) * s,
          (f * g - d * i) * s, (a * i - c * g) * s, (c * d - a * f) * s,
          (d * h - e * g) * s, (b * g - a * h) * s, (a * e - b * d) * s};
}

// Any value not listed blends as GL_ONE.
GLenum blendFactor(DWORD blend) {
  switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum blendEquation(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum compareFunc(DWORD func) {
  switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// Wrap and any value not listed map to GL_REPEAT.
GLenum addressMode(DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// Bytes of one vertex of a flexible vertex format; 0 when the position type is not drawn.
UINT fvfSize(DWORD fvf) {
  // Each texture-coordinate set counts as two floats. XYZ | DIFFUSE | TEX1 gives 12 + 4 + 8 = 24
  // bytes, the same layout applyVertexInput walks.
  UINT size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    default: return 0;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  size += 8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  return size;
}

}  // namespace

// D3DCOLOR packs A, R, G, B from the high byte down; the output is R, G, B, A. 0x80FF0000 gives
// (1, 0, 0, 0.502).
void colorToFloats(D3DCOLOR c, float out[4]) {
  out[0] = float((c >> 16) & 0xff) / 255.0f;
  out[1] = float((c >> 8) & 0xff) / 255.0f;
  out[2] = float(c & 0xff) / 255.0f;
  out[3] = float(c >> 24) / 255.0f;
}

void DeviceGL::applyRaster() {
  dirty_ &= ~kDirtyRaster;
  const auto& rs = renderStates_;
  // Depth testing needs an attached depth-stencil surface; without one it stays off whatever
  // ZENABLE says. The depth write mask is still set.
  if (rs[D3DRS_ZENABLE] != D3DZB_FALSE && depthStencil_) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(compareFunc(rs[D3DRS_ZFUNC]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    glBlendFunc(blendFactor(rs[D3DRS_SRCBLEND]), blendFactor(rs[D3DRS_DESTBLEND]));
    glBlendEquation(blendEquation(rs[D3DRS_BLENDOP]));
  } else {
    glDisable(GL_BLEND);
  }
  // Rows are stored top first, so GL sees Direct3D's screen mirrored: a triangle clockwise on
  // Direct3D's screen is counter-clockwise (front-facing) for GL.
  switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_NONE: glDisable(GL_CULL_FACE); break;
    // CW culls GL's front faces because of the mirroring; CCW and any unknown value cull back
    // faces.
    case D3DCULL_CW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
    default: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
  }
  GLenum fill = rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                          : GL_FILL;
  glPolygonMode(GL_FRONT_AND_BACK, fill);
  // Bits 0 to 3 enable red, green, blue and alpha.
  DWORD mask = rs[D3DRS_COLORWRITEENABLE];
  glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
              mask & 8 ? GL_TRUE : GL_FALSE);
  if (rs[D3DRS_MULTISAMPLEANTIALIAS])
    glEnable(GL_MULTISAMPLE);
  else
    glDisable(GL_MULTISAMPLE);
}

void DeviceGL::applyPipeline() {
  dirty_ &= ~kDirtyPipeline;
  const auto& rs = renderStates_;
  PipelineKey key;
  VertexKeyInput vin{};
  vin.fvf = fvf_;
  vin.lighting = rs[D3DRS_LIGHTING] != FALSE;
  int lights = 0;
  for (int i = 0; i < kMaxLights; ++i)
    if (lightEnabled_[i] && lights_[i].Type == D3DLIGHT_DIRECTIONAL) ++lights;
  vin.lightCount = lights;
  vin.diffuseSource = rs[D3DRS_DIFFUSEMATERIALSOURCE];
  vin.ambientSource = rs[D3DRS_AMBIENTMATERIALSOURCE];
  vin.emissiveSource = rs[D3DRS_EMISSIVEMATERIALSOURCE];
  vin.colorVertex = rs[D3DRS_COLORVERTEX] != FALSE;
  vin.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != FALSE;
  vin.flatShading = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  for (int stage = 0; stage < kMaxStages; ++stage)
    vin.texCoordIndex[stage] = int(stageStates_[stage][D3DTSS_TEXCOORDINDEX] & 0xffff);
  key = pixelKey();
  key.vertex = makeVertexKey(vin);
  // Unchanged key: the bound program stays.
  if (currentProgram_ && key == currentKey_) return;
  auto found = programs_.find(key);
  if (found == programs_.end()) {
    std::string log;
    Program program = buildProgram(key, &log);
    if (!program.name) std::fprintf(stderr, "d3d8: fixed-function program failed:\n%s\n", log.c_str());
    // A failed build is cached too, with name 0, so it is not retried every draw. currentProgram_
    // then stays null and prepareDraw skips the draw.
    found = programs_.emplace(key, program).first;
  }
  currentKey_ = key;
  currentProgram_ = found->second.name ? &found->second : nullptr;
  if (currentProgram_) glUseProgram(currentProgram_->name);
}

PipelineKey DeviceGL::pixelKey() const {
  const auto& rs = renderStates_;
  PipelineKey key;
  for (int stage = 0; stage < kMaxStages; ++stage) {
    const auto& ss = stageStates_[stage];
    // Stages stop at the first disabled colour operation; later stages keep the default key.
    if (ss[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    key.stage[stage] = makeStageKey({ss[D3DTSS_COLOROP], ss[D3DTSS_COLORARG1], ss[D3DTSS_COLORARG2],
                                     ss[D3DTSS_ALPHAOP], ss[D3DTSS_ALPHAARG1], ss[D3DTSS_ALPHAARG2],
                                     textures_[stage] != nullptr});
  }
  DWORD alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] : 0;
  // Alpha test off and ALWAYS both become 0, so they share one program.
  if (alphaFunc == D3DCMP_ALWAYS) alphaFunc = 0;
  key.pixel = makePixelKey(alphaFunc, rs[D3DRS_SPECULARENABLE] != FALSE,
                           rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT);
  return key;
}

void DeviceGL::updateTransformUniform() {
  // World × view × projection, then Direct3D clip space to GL's: y mirrored (rows are stored top
  // first), depth 0…1 to −1…1, and the pixel-centre offset (kPixelCentreOffset; 2/w is a pixel).
  float w = float(std::max<DWORD>(viewport_.Width, 1)), h = float(std::max<DWORD>(viewport_.Height, 1));
  D3DMATRIX toGL{};
  toGL._11 = 1.0f;
  toGL._22 = -1.0f;
  toGL._33 = 2.0f;
  // Translation sits in the fourth row because vectors are rows: x' = x + w × _41. At width 640,
  // _41 ≈ 0.00154, matching the shader path's oPos.w × offset × u_screen.x. z' = 2z − w maps 0…w
  // to −w…w.
  toGL._41 = 2.0f * kPixelCentreOffset / w;
  toGL._42 = 2.0f * kPixelCentreOffset / h;
  toGL._43 = -1.0f;
  toGL._44 = 1.0f;
  D3DMATRIX m = multiply(multiply(multiply(world_, view_), projection_), toGL);
  // Row-major for row vectors, read by GL as column-major, is the transposed matrix that GL's
  // column vectors need, which is why the upload's transpose flag is false.
  std::memcpy(transformUniform_.data(), &m, sizeof m);
  // Only world's upper 3 × 3 is inverted; applyUniforms uploads it with GL's transpose flag set.
  normalUniform_ = inverse3(world_);
}

void DeviceGL::applyUniforms() {
  // Needs a current program, which prepareDraw checks. Each uniform group has a device version and
  // a per-program copy, so a program uploads only the groups changed since it last drew.
  Program& p = *currentProgram_;
  if (p.transformVersion != transformVersion_) {
    // The transform is computed once per version and shared by every program that later uploads
    // it.
    if (transformComputed_ != transformVersion_) {
      updateTransformUniform();
      transformComputed_ = transformVersion_;
    }
    if (p.wvp >= 0) glUniformMatrix4fv(p.wvp, 1, GL_FALSE, transformUniform_.data());
    if (p.normalMatrix >= 0) glUniformMatrix3fv(p.normalMatrix, 1, GL_TRUE, normalUniform_.data());
    p.transformVersion = transformVersion_;
  }
  if (p.screenVersion != screenVersion_) {
    float w = float(std::max<DWORD>(viewport_.Width, 1)), h = float(std::max<DWORD>(viewport_.Height, 1));
    // x and y are two pixels in normalised units; z and w are the viewport origin with the
    // pixel-centre offset. At width 640 and X = 0, z = 2 × 0.4921875/640 − 1 ≈ −0.99846. A
    // location of −1 is skipped.
    if (p.screen >= 0)
      glUniform4f(p.screen, 2.0f / w, 2.0f / h,
                  2.0f * (kPixelCentreOffset - float(viewport_.X)) / w - 1.0f,
                  2.0f * (kPixelCentreOffset - float(viewport_.Y)) / h - 1.0f);
    p.screenVersion = screenVersion_;
  }
  if (p.lightingVersion != lightingVersion_) {
    float ambient[4];
    colorToFloats(renderStates_[D3DRS_AMBIENT], ambient);
    if (p.ambient >= 0) glUniform4fv(p.ambient, 1, ambient);
    if (p.matDiffuse >= 0) glUniform4fv(p.matDiffuse, 1, &material_.Diffuse.r);
    if (p.matAmbient >= 0) glUniform4fv(p.matAmbient, 1, &material_.Ambient.r);
    if (p.matEmissive >= 0) glUniform4fv(p.matEmissive, 1, &material_.Emissive.r);
    if (p.lightDir >= 0) {
      float dir[kMaxLights * 3], diffuse[kMaxLights * 4], amb[kMaxLights * 4];
      int n = 0;
      for (int i = 0; i < kMaxLights; ++i) {
        const D3DLIGHT8& l = lights_[i];
        if (!lightEnabled_[i] || l.Type != D3DLIGHT_DIRECTIONAL) continue;
        // Towards the light, in world space.
        float len = std::sqrt(l.Direction.x * l.Direction.x + l.Direction.y * l.Direction.y +
                              l.Direction.z * l.Direction.z);
        // Direction is normalised and negated; a zero-length direction yields a zero vector.
        float s = len > 0.0f ? -1.0f / len : 0.0f;
        dir[n * 3 + 0] = l.Direction.x * s;
        dir[n * 3 + 1] = l.Direction.y * s;
        dir[n * 3 + 2] = l.Direction.z * s;
        std::memcpy(&diffuse[n * 4], &l.Diffuse, sizeof(float) * 4);
        std::memcpy(&amb[n * 4], &l.Ambient, sizeof(float) * 4);
        ++n;
      }
      // n matches the light count in the program key, so the array uniforms are filled up to the
      // program's size.
      glUniform3fv(p.lightDir, n, dir);
      glUniform4fv(p.lightDiffuse, n, diffuse);
      glUniform4fv(p.lightAmbient, n, amb);
    }
    p.lightingVersion = lightingVersion_;
  }
  if (p.pixelVersion != pixelVersion_) {
    float tfactor[4];
    colorToFloats(renderStates_[D3DRS_TEXTUREFACTOR], tfactor);
    if (p.tfactor >= 0) glUniform4fv(p.tfactor, 1, tfactor);
    // The low byte of ALPHAREF is passed unnormalised, 0…255.
    if (p.alphaRef >= 0) glUniform1f(p.alphaRef, float(renderStates_[D3DRS_ALPHAREF] & 0xff));
    p.pixelVersion = pixelVersion_;
  }
}

GLuint DeviceGL::samplerFor(int stage) {
  const auto& ss = stageStates_[stage];
  bool mipmapped = textures_[stage] && textures_[stage]->levels() > 1;
  // Mip filtering applies only when the texture has more than one level.
  DWORD mip = mipmapped ? ss[D3DTSS_MIPFILTER] : DWORD(D3DTEXF_NONE);
  auto linear = [](DWORD f) { return f == D3DTEXF_LINEAR || f == D3DTEXF_ANISOTROPIC; };
  // Cache key: 3 bits per address mode, the linear magnification and minification flags, and 2
  // bits of mip filter. Anisotropic counts as linear.
  uint64_t key = uint64_t(ss[D3DTSS_ADDRESSU] & 7) | uint64_t(ss[D3DTSS_ADDRESSV] & 7) << 3 |
                 uint64_t(linear(ss[D3DTSS_MAGFILTER])) << 6 | uint64_t(linear(ss[D3DTSS_MINFILTER])) << 7 |
                 uint64_t(mip & 3) << 8;
  bool border = ss[D3DTSS_ADDRESSU] == D3DTADDRESS_BORDER || ss[D3DTSS_ADDRESSV] == D3DTADDRESS_BORDER;
  // The border colour joins the key only when a border mode is used, so samplers without one share
  // an entry whatever BORDERCOLOR holds.
  if (border) key |= uint64_t(ss[D3DTSS_BORDERCOLOR]) << 16;
  auto found = samplers_.find(key);
  if (found != samplers_.end()) return found->second;
  GLuint sampler = 0;
  glGenSamplers(1, &sampler);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(addressMode(ss[D3DTSS_ADDRESSU])));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(addressMode(ss[D3DTSS_ADDRESSV])));
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linear(ss[D3DTSS_MAGFILTER]) ? GL_LINEAR : GL_NEAREST);
  bool minLinear = linear(ss[D3DTSS_MINFILTER]);
  GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
  // POINT gives the nearest-mip filters, LINEAR and ANISOTROPIC give the interpolated ones, and
  // NONE leaves the plain filter.
  if (mip == D3DTEXF_POINT) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  if (linear(mip)) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
  if (border) {
    float c[4];
    colorToFloats(ss[D3DTSS_BORDERCOLOR], c);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, c);
  }
  samplers_.emplace(key, sampler);
  return sampler;
}

void DeviceGL::applyTextures() {
  // Only stages marked dirty are touched. boundTextures_ and boundSamplers_ mirror GL so that
  // bindings already in place are skipped; the gamma pass sets them to ~0u to force a rebind. A
  // stage with no texture binds texture 0 and sampler 0.
  uint32_t mask = textureDirtyMask_;
  textureDirtyMask_ = 0;
  for (int stage = 0; stage < kMaxStages; ++stage) {
    if (!(mask & (1u << stage))) continue;
    TextureGL* texture = textures_[stage];
    GLuint name = texture ? texture->name() : 0;
    GLuint sampler = texture ? samplerFor(stage) : 0;
    if (boundTextures_[stage] != name) {
      glActiveTexture(GL_TEXTURE0 + GLenum(stage));
      glBindTexture(GL_TEXTURE_2D, name);
      boundTextures_[stage] = name;
    }
    if (boundSamplers_[stage] != sampler) {
      glBindSampler(GLuint(stage), sampler);
      boundSamplers_[stage] = sampler;
    }
  }
}

void DeviceGL::applyVertexInput(UINT) {
  dirty_ &= ~kDirtyVertexInput;
  // A nonzero stream stride wins over the size derived from the FVF.
  UINT stride = streamStride_ ? streamStride_ : fvfSize(fvf_);
  glBindBuffer(GL_ARRAY_BUFFER, stream_->name());
  uint32_t enabled = 0;
  uintptr_t offset = 0;
  auto attribute = [&](GLuint location, GLint size, GLenum type, GLboolean normalized, UINT bytes) {
    glVertexAttribPointer(location, size, type, normalized, GLsizei(stride), reinterpret_cast<void*>(offset));
    enabled |= 1u << location;
    offset += bytes;
  };
  bool rhw = (fvf_ & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  attribute(kAttrPosition, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, rhw ? 16 : 12);
  if (fvf_ & D3DFVF_NORMAL) attribute(kAttrNormal, 3, GL_FLOAT, GL_FALSE, 12);
  // Point size takes 4 bytes in the vertex but has no attribute, so only the offset advances.
  if (fvf_ & D3DFVF_PSIZE) offset += 4;
  // Colours are read as four normalised unsigned bytes.
  if (fvf_ & D3DFVF_DIFFUSE) attribute(kAttrDiffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  if (fvf_ & D3DFVF_SPECULAR) attribute(kAttrSpecular, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  int sets = int((fvf_ & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  // Sets beyond kMaxTexSets are not bound.
  for (int i = 0; i < sets && i < kMaxTexSets; ++i) attribute(kAttrTex0 + GLuint(i), 2, GL_FLOAT, GL_FALSE, 8);
  // Only locations whose enabled state changed are toggled. For example, enabled 0b1011 after
  // 0b0011 gives change 0b1000, so only location 3 is enabled.
  uint32_t change = enabled ^ enabledAttributes_;
  for (GLuint location = 0; change; ++location, change >>= 1)
    if (change & 1) {
      if (enabled & (1u << location))
        glEnableVertexAttribArray(location);
      else
        glDisableVertexAttribArray(location);
    }
  enabledAttributes_ = enabled;
  boundFvf_ = fvf_;
  boundStride_ = stride;
}

bool DeviceGL::prepareDraw() {
  // Vertex-shader draws take their own path.
  if (shader_) return prepareShaderDraw();
  // False skips the draw: no stream, an undrawn position type, or no context.
  if (!stream_ || !fvfSize(fvf_) || !makeCurrent()) return false;
  if (dirty_ & kDirtyTarget) bindTarget();
  if (!targetComplete_) return false;
  // The pipeline is applied before the uniforms, because applyUniforms works on currentProgram_.
  if (dirty_ & kDirtyPipeline) applyPipeline();
  if (!currentProgram_) return false;
  applyUniforms();
  if (dirty_ & kDirtyRaster) applyRaster();
  if (textureDirtyMask_) applyTextures();
  if (dirty_ & kDirtyVertexInput) applyVertexInput(0);
  return true;
}

}  // namespace d3d8gl
