// models_preview.cpp — pictures of the models for people: each model drawn by a small software
// rasteriser (depth buffer, the sun's light, textures with their alpha cut at one half) from the
// south-west and a little above, at rest and at a quarter of its cycle, side by side on a sheet.
#include <algorithm>
#include <cmath>
#include <map>

#include "media/generator/content.h"
#include "media/generator/model_textures.h"
#include "media/generator/models_map.h"

namespace content {
namespace {

using models::Vec3;

// A square cell of the shared sheet, with its top-left pixel at (x0, y0) and side `size`. It has
// its own depth buffer of size × size floats, which the caller fills with 1e9 so that the first
// face drawn at any pixel wins.
struct Target {
  Image* image;
  int x0, y0, size;
  std::vector<float> depth;
};

// Poses every vertex at `time` and projects it orthographically into the cell. Each triangle is
// then filled pixel by pixel using barycentric weights. A pixel is drawn only if it is nearer than
// the depth already stored, its texel has alpha of at least one half, and it gets lit by its
// interpolated normal.
void drawModel(Target& t, const models::Model& model, float time, const std::map<std::string, const Image*>& textures) {
  Vec3 low, high;
  model.bounds(low, high);
  Vec3 centre = (low + high) * 0.5f;
  // A point `extent` from the centre lands on the cell's edge. For a largest side of 100, extent
  // is 62, so a corner 50 out along `right` maps to 0.5 + 50 / 124 ≈ 0.90 of the cell, which
  // leaves a margin.
  float extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z}) * 0.62f;
  // View from the south-west, 20° above: right and up axes of the picture, and the depth axis.
  const float yaw = 225 * 0.017453292f, pitch = 20 * 0.017453292f;
  // Forward points from the eye into the scene. With yaw at 225°, both cosine and sine are
  // negative, so forward ≈ (0.66, −0.34, 0.66): the eye sits towards −x and −z, above the model.
  Vec3 forward{-std::cos(pitch) * std::cos(yaw), -std::sin(pitch), -std::cos(pitch) * std::sin(yaw)};
  Vec3 right = world::normalize(models::cross(forward, {0, 1, 0}));
  Vec3 up = models::cross(right, forward);
  Vec3 sun = world::sunDirection();
  // Returns pixel x, pixel y counted downwards (hence 0.5 minus), and depth along `forward`, where
  // smaller means nearer.
  auto project = [&](Vec3 p) {
    Vec3 d = p - centre;
    return Vec3{(models::dot(d, right) / extent * 0.5f + 0.5f) * float(t.size),
                (0.5f - models::dot(d, up) / extent * 0.5f) * float(t.size), models::dot(d, forward)};
  };
  for (const models::Mesh& mesh : model.meshes) {
    std::vector<Vec3> screen;
    for (const models::Vertex& v : mesh.vertices) screen.push_back(project(models::skinned(model, v, time)));
    for (const models::Group& g : mesh.groups) {
      auto found = textures.find(g.texture);
      const Image* texture = found == textures.end() ? nullptr : found->second;
      for (const auto& f : g.faces) {
        Vec3 a = screen[size_t(f[0])], b = screen[size_t(f[1])], c = screen[size_t(f[2])];
        // This is twice the signed screen area. Dividing the weights by it makes both windings
        // give non-negative weights inside, so no face is culled. Edge-on faces are skipped so the
        // division stays finite.
        float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::fabs(area) < 1e-6f) continue;
        // The box is clamped to the cell. The +1 covers the truncation of the upper bound.
        int xmin = std::max(0, int(std::min({a.x, b.x, c.x}))), xmax = std::min(t.size - 1, int(std::max({a.x, b.x, c.x})) + 1);
        int ymin = std::max(0, int(std::min({a.y, b.y, c.y}))), ymax = std::min(t.size - 1, int(std::max({a.y, b.y, c.y})) + 1);
        const models::Vertex* v[3] = {&mesh.vertices[size_t(f[0])], &mesh.vertices[size_t(f[1])], &mesh.vertices[size_t(f[2])]};
        for (int y = ymin; y <= ymax; ++y)
          for (int x = xmin; x <= xmax; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
            float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
            float w2 = 1 - w0 - w1;
            // A negative weight means the pixel centre lies outside the triangle.
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            float z = a.z * w0 + b.z * w1 + c.z * w2;
            float& depth = t.depth[size_t(y) * t.size + x];
            // Depth is written only after the alpha test passes. A cut-away texel therefore leaves
            // the pixel free for faces behind it.
            if (z >= depth) continue;
            float u = v[0]->u * w0 + v[1]->u * w1 + v[2]->u * w2, vv = v[0]->v * w0 + v[1]->v * w1 + v[2]->v * w2;
            Color colour{0.8f, 0.8f, 0.8f};
            if (texture) {
              // Double modulo keeps negative coordinates inside the texture, so UVs outside 0…1
              // repeat it.
              int tx = ((int(std::floor(u * float(texture->width))) % texture->width) + texture->width) % texture->width;
              int ty = ((int(std::floor(vv * float(texture->height))) % texture->height) + texture->height) % texture->height;
              if (!texture->alpha.empty() && texture->alpha[size_t(ty) * texture->width + tx] < 0.5f) continue;
              colour = texture->get(tx, ty);
            }
            Vec3 n = world::normalize(v[0]->normal * w0 + v[1]->normal * w1 + v[2]->normal * w2);
            // Ambient light of 0.35 plus up to 0.75 from the sun, so a fully lit face reaches 1.1.
            float light = 0.35f + 0.75f * std::max(0.0f, models::dot(n, sun));
            depth = z;
            t.image->set(t.x0 + x, t.y0 + y, colour * light);
          }
      }
    }
  }
}

}  // namespace

// Each model gets two adjacent cells, at rest and at a quarter of its cycle, six models to a row.
// The number of rows rounds up: 13 models need 3 rows.
bool writeModelPreviews(const StepContext& context, const world::WorldPlan& plan) {
  std::vector<models::ModelTexture> painted = models::paintModelTextures();
  std::map<std::string, const Image*> textures;
  // The map points into `painted`, which stays alive and unchanged until the function returns.
  for (const auto& t : painted) textures[t.name] = &t.image;
  std::vector<models::Model> built = models::buildSceneModels(plan);
  const auto& list = world::sceneModels();
  constexpr int kCell = 256;
  const int columns = 6, rows = int(list.size() + columns - 1) / columns;
  Image sheet(columns * kCell * 2, rows * kCell);
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) sheet.set(x, y, {0.62f, 0.70f, 0.80f});
  for (size_t i = 0; i < list.size(); ++i)
    for (int pose = 0; pose < 2; ++pose) {
      Target t{&sheet, int(i % columns) * kCell * 2 + pose * kCell, int(i / columns) * kCell, kCell,
               std::vector<float>(size_t(kCell) * kCell, 1e9f)};
      // A model whose cycle is 0 shows the same pose twice.
      drawModel(t, built[i], pose == 0 ? 0.0f : float(built[i].cycle) * 0.25f, textures);
    }
  // Textures are shown as 128-pixel nearest-neighbour thumbnails, eight to a row and three rows.
  Image textureSheet(8 * 128, 3 * 128);
  for (size_t i = 0; i < painted.size(); ++i) {
    const Image& p = painted[i].image;
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        int sx = x * p.width / 128, sy = y * p.height / 128;
        Color c = p.get(sx, sy);
        // Magenta is mixed with the texel by the texel's alpha, so the cut-out parts stand out.
        if (!p.alpha.empty()) c = mix(Color{1, 0, 1}, c, p.alpha[size_t(sy) * p.width + sx]);
        textureSheet.set(int(i % 8) * 128 + x, int(i / 8) * 128 + y, c);
      }
  }
  auto save = [&](const char* name, const Image& image) {
    return writePng(context.outputDir + "/" + name, image.width, image.height, toRgb8(image, 0, 1));
  };
  // If the model sheet fails to save, the texture sheet is not attempted.
  return save("models.png", sheet) && save("model-textures.png", textureSheet);
}

}  // namespace content
