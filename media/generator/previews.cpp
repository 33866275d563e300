// previews.cpp — pictures of the generated valley for people to look at: the terrain from above
// as the saver blends it (layer textures, sun, baked shadows, water), the same with the plan's
// sites, paths, routes and creature paths drawn over it, the ground textures tiled, the sky faces
// unfolded and a panorama sampled back from the faces (a seam would show there).
#include <algorithm>
#include <cmath>

#include "media/generator/content.h"
#include "media/generator/ground_textures.h"
#include "media/generator/image.h"
#include "media/generator/noise.h"
#include "media/generator/shadow_bake.h"
#include "media/generator/sky.h"
#include "media/generator/tracks.h"
#include "media/generator/world_plan.h"

namespace content {
namespace {

using world::Ground;
using world::kCell;
using world::kGridPoints;
using world::kHalfExtent;
using world::Vec3;

struct Rgb8 {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Color at(float u, float v) const {   // nearest texel, wrapping
    int x = ((int(std::floor(u * width)) % width) + width) % width, y = ((int(std::floor(v * height)) % height) + height) % height;
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }
};

Rgb8 quantised(const Image& image, float dither, uint32_t seed) { return {image.width, image.height, toRgb8(image, dither, seed)}; }

// The terrain seen from straight above, north up: each point blends the layer textures of its
// triangle's corners as the saver's two passes do.
Image renderTerrain(const world::WorldPlan& plan, const std::vector<Rgb8>& layers, const Rgb8& shadow, int size) {
  Image image(size, size);
  Vec3 sun = world::sunDirection();
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      float x = -kHalfExtent + (px + 0.5f) / size * world::kExtent, z = kHalfExtent - (py + 0.5f) / size * world::kExtent;
      float gx = std::clamp((x + kHalfExtent) / kCell, 0.0f, kGridPoints - 1.001f);
      float gz = std::clamp((kHalfExtent - z) / kCell, 0.0f, kGridPoints - 1.001f);
      int col = int(gx), row = int(gz);
      float fx = gx - col, fz = gz - row;
      // Corners and barycentric weights of the triangle under the point.
      int c[3][2];
      float w[3];
      bool even = (col + row) % 2 == 0;
      if (even && fx >= fz) {
        int t[3][2] = {{0, 0}, {1, 0}, {1, 1}};
        std::copy(&t[0][0], &t[0][0] + 6, &c[0][0]);
        w[0] = 1 - fx, w[1] = fx - fz, w[2] = fz;
      } else if (even) {
        int t[3][2] = {{0, 0}, {0, 1}, {1, 1}};
        std::copy(&t[0][0], &t[0][0] + 6, &c[0][0]);
        w[0] = 1 - fz, w[1] = fz - fx, w[2] = fx;
      } else if (fx + fz <= 1) {
        int t[3][2] = {{0, 0}, {1, 0}, {0, 1}};
        std::copy(&t[0][0], &t[0][0] + 6, &c[0][0]);
        w[0] = 1 - fx - fz, w[1] = fx, w[2] = fz;
      } else {
        int t[3][2] = {{1, 1}, {0, 1}, {1, 0}};
        std::copy(&t[0][0], &t[0][0] + 6, &c[0][0]);
        w[0] = fx + fz - 1, w[1] = 1 - fx, w[2] = 1 - fz;
      }
      float tu = 1 - ((row % 3) + fz) / 3, tv = ((col % 3) + fx) / 3;
      Color ground;
      for (int k = 0; k < 3; ++k) {
        int layer = int(plan.gridLayer(col + c[k][0], row + c[k][1]));
        ground = ground + layers[size_t(layer - 1)].at(tu, tv) * w[k];
      }
      float d = kCell * 0.5f;
      float sx = plan.meshHeightAt(x + d, z) - plan.meshHeightAt(x - d, z), sz = plan.meshHeightAt(x, z + d) - plan.meshHeightAt(x, z - d);
      Vec3 n = world::normalize({-sx, 2 * d, -sz});
      float lambert = std::max(0.0f, n.x * sun.x + n.y * sun.y + n.z * sun.z);
      Color light = Color{0.10f, 0.10f, 0.10f} + Color{1.0f, 0.93f, 0.80f} * (lambert * 1.25f);
      Color shade = shadow.at(((x + kHalfExtent) / kCell) / kGridPoints, ((kHalfExtent - z) / kCell) / kGridPoints);
      Color lit{ground.r * light.r * shade.r, ground.g * light.g * shade.g, ground.b * light.b * shade.b};
      float water = plan.waterAt(x, z);
      if (water > plan.meshHeightAt(x, z)) lit = mix(lit, Color{0.22f, 0.30f, 0.33f} * (0.6f + 0.4f * shade.r), 0.65f);
      image.set(px, py, lit);
    }
  return image;
}

void dot(Image& image, float x, float z, float radius, Color c) {
  float px = (x + kHalfExtent) / world::kExtent * image.width, py = (kHalfExtent - z) / world::kExtent * image.height;
  for (int y = int(py - radius); y <= int(py + radius); ++y)
    for (int xx = int(px - radius); xx <= int(px + radius); ++xx)
      if (std::hypot(xx - px, y - py) <= radius) image.blend(xx, y, c, 1);
}

void drawTrack(Image& image, const world::Track& track, Color c) {
  for (int s = 0; s < track.segmentCount(); ++s) {
    const auto& k = track.keys;
    for (int j = 0; j <= 60; ++j) {
      Vec3 p = world::bezierPoint(1 - j / 60.0f, k[size_t(3 * s)].point, k[size_t(3 * s + 1)].point,
                                  k[size_t(3 * s + 2)].point, k[size_t(3 * s + 3)].point);
      dot(image, p.x, p.z, 1.2f, c);
    }
    const world::TrackKey& anchor = k[size_t(3 * s)];
    dot(image, anchor.point.x, anchor.point.z, 3, c);
    if (anchor.lookAt)
      for (int j = 0; j <= 20; ++j) {
        Vec3 p = anchor.point + (*anchor.lookAt - anchor.point) * (j / 20.0f);
        dot(image, p.x, p.z, 0.6f, Color{1, 1, 1});
      }
  }
  dot(image, track.keys[0].point.x, track.keys[0].point.z, 5, Color{1, 1, 1});
}

bool save(const StepContext& context, const char* name, const Image& image) {
  return writePng(context.outputDir + "/" + name, image.width, image.height, toRgb8(image, 0, 0));
}

}  // namespace

bool writeWorldPreviews(const StepContext& context) {
  const world::WorldPlan& plan = world::WorldPlan::valley();
  std::vector<Rgb8> layers;
  Image tiles(5 * 256, 256);
  for (int layer = 1; layer <= world::kGroundLayers; ++layer) {
    Image picture = world::paintGroundTexture(Ground(layer), world::kGroundTextureSize);
    layers.push_back(quantised(picture, 0.6f, kContentSeed + uint32_t(layer)));
    for (int y = 0; y < 256; ++y)   // each texture tiled 2 × 2 at half size, to show the seams
      for (int x = 0; x < 256; ++x) tiles.set((layer - 1) * 256 + x, y, layers.back().at(x / 128.0f, y / 128.0f));
  }
  Rgb8 shadow = quantised(world::bakeShadowPicture(plan.fine(), plan.occluders(), {}), 0.6f, kContentSeed ^ 0x5AD0u);
  Image terrain = renderTerrain(plan, layers, shadow, 1024);
  if (!save(context, "valley.png", terrain) || !save(context, "ground-tiles.png", tiles)) return false;
  Image shadowImage(shadow.width, shadow.height);
  for (int y = 0; y < shadow.height; ++y)
    for (int x = 0; x < shadow.width; ++x) shadowImage.set(x, y, shadow.at((x + 0.5f) / shadow.width, (y + 0.5f) / shadow.height));
  if (!save(context, "shadow.png", shadowImage)) return false;

  // The plan over the render: sites, creature paths (cyan), camera routes (yellow to red).
  Image planned = terrain;
  for (const world::Site* site : plan.keepOut()) dot(planned, site->centre.x, site->centre.z, 6, Color{1, 0.1f, 0.1f});
  dot(planned, plan.chimneyTop().x, plan.chimneyTop().z, 3, Color{0, 0, 0});
  std::vector<world::Track> tracks = world::valleyTracks(plan);
  for (size_t i = 0; i < tracks.size(); ++i) {
    float t = float(i) / float(tracks.size());
    drawTrack(planned, tracks[i], tracks[i].notCamera ? Color{0.2f, 0.9f, 1} : Color{1, 1 - 0.8f * t, 0.1f});
  }
  if (!save(context, "valley-plan.png", planned)) return false;

  // The scene map's placements over the render: trees green, bushes and plants light green,
  // rocks grey, backdrop cards blue, buildings red, creatures' starts cyan; dot size by reach.
  Image placed = terrain;
  for (const world::Placement& p : plan.placements()) {
    world::ModelKind kind = world::sceneModels()[size_t(p.model)].kind;
    world::ModelShape s = world::modelShape(kind);
    Color c = world::isTree(kind) ? Color{0.05f, 0.45f, 0.05f}
              : kind == world::ModelKind::rock ? Color{0.5f, 0.5f, 0.5f}
              : kind == world::ModelKind::backdrop ? Color{0.1f, 0.2f, 0.8f}
              : world::isCreature(kind) ? Color{0.2f, 0.9f, 1.0f}
              : kind == world::ModelKind::cottage || kind == world::ModelKind::bridge || kind == world::ModelKind::fence ||
                        kind == world::ModelKind::woodPile
                  ? Color{0.9f, 0.1f, 0.1f}
                  : Color{0.6f, 0.95f, 0.3f};
    float reach = std::max({s.crownRadii.x, s.footprint, 12.0f}) * p.scale;
    dot(placed, p.base.x, p.base.z, std::max(3.0f, reach / world::kExtent * 1024), c);
  }
  for (const world::Track& t : tracks)
    if (!t.notCamera) drawTrack(placed, t, Color{1, 0.9f, 0.1f});
  if (!save(context, "valley-models.png", placed) || !writeModelPreviews(context, plan)) return false;

  // Sky: faces unfolded as pictures (row of the four sides, then up and down), and a panorama
  // (azimuth across from 0 at the left, elevation −30 … 90 up) read back from the faces.
  constexpr int kFace = 256;
  std::vector<Rgb8> faces;
  Image unfolded(6 * kFace, kFace);
  for (int f = 0; f < world::kSkyFaces; ++f) {
    faces.push_back(quantised(world::paintSkyFace(f, kFace * 2), 1.0f, kContentSeed ^ (0x5C7u + uint32_t(f))));
    for (int y = 0; y < kFace; ++y)
      for (int x = 0; x < kFace; ++x) unfolded.set(f * kFace + x, y, faces.back().at((x + 0.5f) / kFace, (y + 0.5f) / kFace));
  }
  Image panorama(1440, 480);
  for (int y = 0; y < panorama.height; ++y)
    for (int x = 0; x < panorama.width; ++x) {
      float azimuth = (x + 0.5f) / panorama.width * 6.2831853f, elevation = (90 - (y + 0.5f) / panorama.height * 120) * 0.017453292f;
      Vec3 d{std::cos(elevation) * std::cos(azimuth), std::sin(elevation), std::cos(elevation) * std::sin(azimuth)};
      // The box face the direction meets, then its picture coordinates.
      float tx = std::fabs(d.x) / 1000, ty = std::fabs(d.y) / 750, tz = std::fabs(d.z) / 1000;
      int face = tx >= ty && tx >= tz ? (d.x < 0 ? 2 : 3) : tz >= ty ? (d.z > 0 ? 0 : 1) : (d.y > 0 ? 4 : 5);
      float scale = 1 / std::max({tx, ty, tz});
      Vec3 p = d * scale;
      Vec3 c0 = world::skyFaceDirection(face, 0.0025f, 0.0025f), c1 = world::skyFaceDirection(face, 0.9975f, 0.0025f),
           c2 = world::skyFaceDirection(face, 0.0025f, 0.9975f);
      auto along = [](Vec3 a, Vec3 b) { return (a.x * b.x + a.y * b.y + a.z * b.z) / (b.x * b.x + b.y * b.y + b.z * b.z); };
      float s = along(p - c0, c1 - c0), t = along(p - c0, c2 - c0);
      panorama.set(x, y, faces[size_t(face)].at(0.0025f + s * 0.995f, 0.0025f + t * 0.995f));
    }
  return save(context, "sky-faces.png", unfolded) && save(context, "sky-panorama.png", panorama);
}

}  // namespace content
