// grass.cpp — the grass patches, the tufts placed round them in 16 regions, their buffers and
// shader, and the culled per-region draw.
#include "landscape/grass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "landscape/archive_shader.h"
#include "math/angles.h"
#include "math/frustum.h"
#include "math/matrices.h"
#include "media/media_catalog.h"

const GrassVertex grassTemplate[6] = {
    {-30, 0, 0, 1, 1},     {30, 0, 0, 0.01f, 1},     {30, 30, 0, 0.01f, 0.01f},
    {-30, 0, 0, 1, 1},     {30, 30, 0, 0.01f, 0.01f}, {-30, 30, 0, 1, 0.01f},
};

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Stream 0: position, texture coordinates.
const DWORD grassDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(7, D3DVSDT_FLOAT2),
                                  D3DVSD_END()};

// The largest tuft (s = 2.25) in world units, and a bound on the shader's sideways and upward
// push: at most (4 + 4 + 2.5) × 1.2 stored units along any axis, a quarter of that in the world.
constexpr float maxTuftHalfWidth = 7.5f * 2.25f;
constexpr float maxTuftHeight = 7.5f * 2.25f * 2.25f;
constexpr float maxSway = 10.5f * 1.2f * grassStoredScale;

// The shader's fixed constants, register and value; the time phases go to c9 each frame.
struct Constant {
  DWORD reg;
  float value[4];
};
const Constant fixedConstants[] = {
    {0, {0.0f, 0.5f, 1.0f, 2.0f}},
    {8, {-0.16161616f, 0.0083333f, -0.00019841f, 0.0000027557f}},
    {10, {1.07f, 0.0f, 0.0f, 0.0f}},
    {11, {4.0f, 4.0f, 0.0f, 2.5f}},
    {12, {-2.0f, -1.33f, -2.33f, -1.0f}},
    {13, {1.0f, 2.0f, 3.0f, 3.0f}},
    {14, {-0.006f, -0.012f, 0.024f, 0.048f}},
    {15, {-0.003f, -0.006f, -0.012f, -0.048f}},
    {17, {4.0f, pi / 2.0f, pi, 2.0f * pi}},
    {18, {0.35f, 0.1f, 0.1f, 0.03f}},
    {19, {0.6f, 0.7f, 0.2f, 0.0f}},
};
// Each wave's phase per second of the shader clock; the wave repeats after 1 / rate seconds.
constexpr double waveRates[4] = {0.105, 0.21, 0.245, 0.35};

void setCorners(GrassRegion& r) {
  const float lx = r.x0 - maxTuftHalfWidth - maxSway, hx = r.x1 + maxTuftHalfWidth + maxSway;
  const float lz = r.z0 - maxTuftHalfWidth - maxSway, hz = r.z1 + maxTuftHalfWidth + maxSway;
  const float ly = r.yMin - maxSway, hy = r.yMax + maxTuftHeight + maxSway;
  const D3DXVECTOR3 c[8] = {{lx, ly, lz}, {hx, ly, lz}, {lx, hy, lz}, {hx, hy, lz},
                            {lx, ly, hz}, {hx, ly, hz}, {lx, hy, hz}, {hx, hy, hz}};
  std::copy(c, c + 8, r.cullCorners);
}

}  // namespace

Grass::~Grass() { release(); }

void Grass::release() {
  for (GrassRegion& r : regions_)
    if (r.buffer) {
      r.buffer->Release();
      r.buffer = nullptr;
    }
}

bool Grass::load(const uint8_t* bytes, uint32_t size) {
  loadError_ = parseGrassFile(bytes, size, patches_);
  return loadError_ == nullptr;
}

int32_t Grass::tuftCount() const {
  size_t n = 0;
  for (const GrassRegion& r : regions_) n += r.tufts.size();
  return int32_t(n);
}

void Grass::build(IDirect3DDevice8* device, MemoryFile& archive, const char* password, const Terrain& terrain,
                  bool moreGrass, RandomNumbers& random) {
  release();
  makeRegions(terrain.sizeX(), terrain.sizeZ());
  if (terrain.loaded()) placeTufts(terrain, moreGrass ? grassMoreDensity : grassFewerDensity, random);
  for (GrassRegion& r : regions_) {
    setCorners(r);
    if (!r.tufts.empty()) fillRegion(device, r, random);
  }
  shader_ = createArchiveShader(device, archive, password, grassShaderEntry, grassDeclaration);
}

// Outer loop along x, inner along z.
void Grass::makeRegions(float sizeX, float sizeZ) {
  regions_.clear();
  regions_.resize(grassRegionsAcross * grassRegionsAcross);
  const float stepX = sizeX / float(grassRegionsAcross), stepZ = sizeZ / float(grassRegionsAcross);
  for (int i = 0; i < grassRegionsAcross; ++i)
    for (int j = 0; j < grassRegionsAcross; ++j) {
      GrassRegion& r = regions_[size_t(i * grassRegionsAcross + j)];
      r.x0 = -sizeX / 2 + stepX * float(i);
      r.x1 = -sizeX / 2 + stepX * float(i + 1);
      r.z0 = -sizeZ / 2 + stepZ * float(j);
      r.z1 = -sizeZ / 2 + stepZ * float(j + 1);
    }
}

// Each tuft within three quarters of a cell of its patch, at a random distance, then a random
// angle; it joins the first region whose open rectangle holds it, or is dropped.
void Grass::placeTufts(const Terrain& terrain, float density, RandomNumbers& random) {
  const float reach = terrain.cellX() * 0.75f;
  for (const GrassPatch& patch : patches_) {
    const int32_t count = int32_t(float(patch.tuftCount) * density);
    for (int32_t t = 0; t < count; ++t) {
      const float distance = random.randomFraction() * reach;
      const float angle = random.randomFraction() * 360.0f * radiansPerDegree;
      const float x = patch.x + std::cos(angle) * distance, z = patch.z + std::sin(angle) * distance;
      const float y = terrain.heightAt(x, z);
      for (GrassRegion& r : regions_) {
        if (!(r.x0 < x && x < r.x1 && r.z0 < z && z < r.z1)) continue;
        r.tufts.push_back({x, y, z});
        r.yMin = std::min(r.yMin, y);
        r.yMax = std::max(r.yMax, y);
        break;
      }
    }
  }
}

// Per tuft, one scale s: quad q turned by q · 90° about y and scaled by (s, 2.25 s, s), standing
// at four times the base point.
void Grass::fillRegion(IDirect3DDevice8* device, GrassRegion& region, RandomNumbers& random) {
  const UINT bytes = UINT(region.tufts.size() * grassVerticesPerTuft * sizeof(GrassVertex));
  if (!device || device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, grassVertexFormat, D3DPOOL_MANAGED,
                                            &region.buffer) < 0 || !region.buffer) {
    region.buffer = nullptr;
    return;
  }
  BYTE* data = nullptr;
  if (region.buffer->Lock(0, 0, &data, 0) < 0 || !data) {
    region.buffer->Release();
    region.buffer = nullptr;
    return;
  }
  auto* out = reinterpret_cast<GrassVertex*>(data);
  for (const D3DXVECTOR3& base : region.tufts) {
    const float s = (random.randomFraction() - 0.5f) / 2.0f + 2.0f;
    for (int q = 0; q < 2; ++q) {
      D3DXMATRIX rotation, scaling, m;
      D3DXMatrixRotationY(&rotation, float(q) * pi / 2.0f);
      D3DXMatrixScaling(&scaling, s, 2.25f * s, s);
      D3DXMatrixMultiply(&m, &rotation, &scaling);
      m._41 = base.x / grassStoredScale;
      m._42 = base.y / grassStoredScale;
      m._43 = base.z / grassStoredScale;
      for (const GrassVertex& t : grassTemplate) {
        const D3DXVECTOR3 p{t.x, t.y, t.z};
        D3DXVECTOR4 moved;
        D3DXVec3Transform(&moved, &p, &m);
        *out++ = {moved.x, moved.y, moved.z, t.u, t.v};
      }
    }
  }
  region.buffer->Unlock();
}

size_t Grass::nearestFirst(const D3DXVECTOR3& eye, std::array<uint8_t, maxGrassRegions>& order) const {
  const size_t count = std::min(regions_.size(), order.size());
  float distance[maxGrassRegions];
  for (size_t i = 0; i < count; ++i) {
    const GrassRegion& r = regions_[i];
    const float dx = 0.5f * (r.x0 + r.x1) - eye.x, dz = 0.5f * (r.z0 + r.z1) - eye.z;
    distance[i] = dx * dx + dz * dz;
    order[i] = uint8_t(i);
  }
  // At most sixteen: an insertion sort, stable, allocating nothing.
  for (size_t i = 1; i < count; ++i)
    for (size_t j = i; j > 0 && distance[order[j]] < distance[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
  return count;
}

void Grass::draw(const DrawContext& context, const TextureSlot& grassTexture, double shaderSeconds) const {
  IDirect3DDevice8* device = context.device;
  for (const Constant& c : fixedConstants) device->SetVertexShaderConstant(c.reg, c.value, 1);
  float phases[4];
  for (int k = 0; k < 4; ++k) {
    const double p = std::fmod(waveRates[k] * shaderSeconds, 1.0);
    phases[k] = float(p < 0.0 ? p + 1.0 : p);
  }
  device->SetVertexShaderConstant(9, phases, 1);

  D3DXMATRIX scale = identityMatrix();
  scale._11 = scale._22 = scale._33 = grassStoredScale;
  const D3DXMATRIX all = matrixMultiply(matrixMultiply(scale, context.frame.view), context.frame.projection);
  float transposed[16];
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) transposed[row * 4 + col] = all.m[col][row];
  device->SetVertexShaderConstant(4, transposed, 4);

  device->SetVertexShader(grassVertexFormat);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHAREF, 100);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);

  if (shader_ != 0) {
    context.textures.bind(0, grassTexture);
    device->SetVertexShader(shader_);
    // Nearest region first: its tufts fill the depth buffer, and the hidden tufts behind them are
    // rejected before they are shaded.
    std::array<uint8_t, maxGrassRegions> order;
    const size_t count = nearestFirst(context.frame.eye, order);
    for (size_t k = 0; k < count; ++k) {
      const GrassRegion& r = regions_[order[k]];
      if (!r.buffer || !boxInFrustum(context.frame.planes, r.cullCorners)) continue;
      device->SetStreamSource(0, r.buffer, sizeof(GrassVertex));
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(4 * r.tufts.size()));
    }
    device->SetVertexShader(grassVertexFormat);
  }

  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}
