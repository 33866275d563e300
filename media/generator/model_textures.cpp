// model_textures.cpp — paints the models' textures at twice their size and averages them down
// (leaf edges come out soft), then pads cut-outs' colour under their transparent texels.
#include "media/generator/model_textures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "media/generator/model_catalog.h"
#include "media/generator/noise.h"
#include "media/generator/tga_writer.h"

namespace models {
namespace {

using content::Color;
using content::Image;
using world::ModelKind;
using world::ModelShape;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr uint32_t kTextureSeed = content::kContentSeed ^ 0x7E47u;

// Straight-alpha "over": lays colour c with coverage a over the texel.
void over(Image& image, int x, int y, Color c, float a) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height || a <= 0) return;
  a = std::min(a, 1.0f);
  float& below = image.alpha[size_t(y) * image.width + x];
  float out = a + below * (1 - a);
  Color mixed = image.get(x, y) * (below * (1 - a)) + c * a;
  image.set(x, y, mixed * (1 / out));
  below = out;
}

// A leaf from `base` along `dir` (pixels), pointed at both ends, with a midrib.
void leaf(Image& image, float bx, float by, float dx, float dy, float width, Color colour) {
  float length = std::hypot(dx, dy);
  float ux = dx / length, uy = dy / length;
  int x0 = int(std::min(bx, bx + dx) - width - 2), x1 = int(std::max(bx, bx + dx) + width + 2);
  int y0 = int(std::min(by, by + dy) - width - 2), y1 = int(std::max(by, by + dy) + width + 2);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float px = float(x) + 0.5f - bx, py = float(y) + 0.5f - by;
      float a = (px * ux + py * uy) / length, b = -px * uy + py * ux;
      if (a < 0 || a > 1) continue;
      float half = width * std::pow(std::sin(kPi * a), 0.75f) * (a < 0.5f ? 1.0f : 1 - 0.25f * (a - 0.5f));
      float edge = half - std::fabs(b);
      if (edge <= -1) continue;
      float shade = 0.82f + 0.3f * a - 0.12f * std::exp(-b * b * 0.8f);   // lighter tip, darker midrib
      over(image, x, y, colour * shade, std::clamp(edge + 0.5f, 0.0f, 1.0f));
    }
}

// A line of `width` pixels from a to b.
void stroke(Image& image, float ax, float ay, float bx, float by, float width0, float width1, Color colour) {
  float dx = bx - ax, dy = by - ay, l2 = std::max(dx * dx + dy * dy, 1e-6f);
  int x0 = int(std::min(ax, bx) - width0 - 2), x1 = int(std::max(ax, bx) + width0 + 2);
  int y0 = int(std::min(ay, by) - width0 - 2), y1 = int(std::max(ay, by) + width0 + 2);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float px = float(x) + 0.5f - ax, py = float(y) + 0.5f - ay;
      float t = std::clamp((px * dx + py * dy) / l2, 0.0f, 1.0f);
      float d = std::hypot(px - dx * t, py - dy * t), w = (width0 + (width1 - width0) * t) * 0.5f;
      over(image, x, y, colour, std::clamp(w - d + 0.5f, 0.0f, 1.0f));
    }
}

Color jitter(Color c, content::Random& r, float amount) {
  float v = 1 + r.range(-amount, amount), h = r.range(-amount, amount);
  return {c.r * v * (1 + h), c.g * v, c.b * v * (1 - h)};
}

// Four clusters of leaves (one per quarter) on twigs.
Image leafClusters(int size, Color base, float leafLength, float leafWidth, int leaves, uint32_t seed) {
  Image image(size * 2, size * 2, true);
  content::Random r(seed);
  const float s = float(size);   // one quarter of the double-size picture
  for (int q = 0; q < 4; ++q) {
    float ox = s * float(q & 1), oy = s * float(q >> 1);
    float cx = ox + s * 0.5f, cy = oy + s * 0.5f;
    // Twigs from the cluster's middle outwards, leaves along them.
    for (int i = 0; i < leaves; ++i) {
      float a = r.range(0, 2 * kPi), d = s * 0.16f * std::sqrt(r.unit());
      float bx = cx + std::cos(a) * d, by = cy + std::sin(a) * d;
      float angle = a + r.range(-0.6f, 0.6f), len = leafLength * s * r.range(0.75f, 1.1f);
      // Keep the leaf inside its quarter.
      float ex = std::clamp(bx + std::cos(angle) * len, ox + 4, ox + s - 4), ey = std::clamp(by + std::sin(angle) * len, oy + 4, oy + s - 4);
      Color c = jitter(base, r, 0.12f) * (0.75f + 0.25f * float(i) / float(leaves));
      stroke(image, cx, cy, bx, by, 2.2f, 1.4f, Color{0.28f, 0.22f, 0.14f});
      leaf(image, bx, by, ex - bx, ey - by, leafWidth * s * r.range(0.8f, 1.15f), c);
    }
  }
  return image;
}

// A flat spray of a fir branch, seen from above: the stem from the bottom (against the trunk) to
// the tip at the top, side shoots widest below the middle, short shoots off those, each shoot
// under a dark core and dense needles, the fresh growth at the shoots' ends lighter.
Image firBranch(int w, int h) {
  Image image(w * 2, h * 2, true);
  content::Random r(kTextureSeed + 5);
  const float W = float(w * 2), H = float(h * 2), cx = W * 0.5f;
  const Color needle{0.11f, 0.23f, 0.11f}, fresh{0.27f, 0.40f, 0.15f}, core{0.07f, 0.15f, 0.07f},
      stem{0.30f, 0.22f, 0.14f};
  struct Shoot {
    float ax, ay, bx, by, width;
  };
  std::vector<Shoot> shoots;
  shoots.push_back({cx, H - 2, cx, H * 0.03f, 5});
  const int perSide = 16;
  for (int side = -1; side <= 1; side += 2)
    for (int k = 0; k < perSide; ++k) {
      float t = 0.05f + 0.88f * (float(k) + (side > 0 ? 0.5f : 0.0f)) / float(perSide), y = H * (1 - t);
      float len = W * 0.47f * std::pow(std::sin(kPi * (0.12f + 0.88f * t)), 0.55f) * (1 - 0.25f * t) * r.range(0.85f, 1.05f);
      float ex = cx + float(side) * len * 0.86f, ey = y - len * 0.5f;
      shoots.push_back({cx, y, ex, ey, 3});
      // Short shoots off the side shoot, alternating forward and back.
      for (int n = 1; n <= 3; ++n) {
        float u = 0.25f * float(n) + r.range(-0.05f, 0.05f), px = cx + (ex - cx) * u, py = y + (ey - y) * u;
        float l = len * 0.32f * (1 - 0.5f * u), back = n % 2 ? 1.0f : -1.0f;
        float a = std::atan2(ey - y, ex - cx) + back * float(side) * 0.75f;
        shoots.push_back({px, py, px + std::cos(a) * l, py + std::sin(a) * l, 2});
      }
    }
  // Dark cores first, so the spray is dense where the alpha test cuts it.
  for (const Shoot& s : shoots) stroke(image, s.ax, s.ay, s.bx, s.by, s.width + 7, s.width + 2, core);
  for (const Shoot& s : shoots) stroke(image, s.ax, s.ay, s.bx, s.by, s.width, s.width * 0.5f, stem);
  for (const Shoot& s : shoots) {
    float dx = s.bx - s.ax, dy = s.by - s.ay, length = std::hypot(dx, dy), a0 = std::atan2(dy, dx);
    int count = std::max(4, int(length / 2.6f));
    for (int n = 0; n < count; ++n) {
      float u = (float(n) + r.unit()) / float(count), px = s.ax + dx * u, py = s.ay + dy * u;
      Color c = mix(needle, fresh, content::smoothstep(0.55f, 1.0f, u) * r.range(0.5f, 1.0f));
      for (int s2 = -1; s2 <= 1; s2 += 2) {
        float a = a0 + float(s2) * r.range(0.55f, 1.15f);
        float l = r.range(8, 13) * (1 - 0.3f * u);
        stroke(image, px, py, px + std::cos(a) * l, py + std::sin(a) * l, 2.3f, 1.1f, jitter(c, r, 0.15f));
      }
    }
  }
  return image;
}

Image fernFrond(int w, int h) {
  Image image(w * 2, h * 2, true);
  content::Random r(kTextureSeed + 6);
  const float W = float(w * 2), H = float(h * 2);
  Color green{0.26f, 0.46f, 0.16f};
  stroke(image, W * 0.5f, H - 1, W * 0.5f, H * 0.02f, 4, 1.5f, Color{0.32f, 0.38f, 0.15f});
  // Alternating leaflets, shrinking towards the tip, each made of small lobes.
  for (int k = 0; k < 22; ++k) {
    float t = 0.06f + 0.9f * float(k) / 22, y = H * (1 - t);
    float side = k % 2 ? 1.0f : -1.0f;
    float len = W * 0.46f * std::sin(kPi * std::min(1.0f, 0.2f + 0.95f * t)) * (1 - 0.5f * t);
    float ex = W * 0.5f + side * len, ey = y - len * 0.35f;
    Color c = jitter(green, r, 0.08f);
    for (int lobe = 0; lobe < 7; ++lobe) {
      float u = float(lobe) / 7, px = W * 0.5f + (ex - W * 0.5f) * u, py = y + (ey - y) * u;
      float l = len * 0.22f * (1 - 0.6f * u) + 3;
      leaf(image, px, py, side * l * 0.4f, -l, l * 0.35f + 1.5f, c);
      leaf(image, px, py, side * l * 0.4f, l * 0.8f, l * 0.3f + 1.5f, c * 0.9f);
    }
    stroke(image, W * 0.5f, y, ex, ey, 2, 1, c * 0.85f);
  }
  return image;
}

// Four columns: reed blades (and a bulrush head) or flower stalks with blossoms.
Image stalks(int size, bool reeds) {
  Image image(size * 2, size * 2, true);
  content::Random r(kTextureSeed + (reeds ? 7u : 8u));
  const float S = float(size * 2), col = S / 4;
  const Color blossoms[4] = {{0.95f, 0.94f, 0.88f}, {0.98f, 0.82f, 0.18f}, {0.62f, 0.38f, 0.72f}, {0.40f, 0.52f, 0.90f}};
  for (int c = 0; c < 4; ++c) {
    float cx = col * (float(c) + 0.5f);
    if (reeds) {
      for (int b = 0; b < 4; ++b) {
        float x0 = cx + r.range(-col * 0.2f, col * 0.2f), x1 = x0 + r.range(-col * 0.3f, col * 0.3f);
        float top = S * r.range(0.02f, 0.2f);
        stroke(image, x0, S - 1, x1, top, r.range(5, 8), 1, jitter(Color{0.36f, 0.50f, 0.22f}, r, 0.12f));
      }
      if (c % 2 == 0) {   // a bulrush
        stroke(image, cx, S - 1, cx + 2, S * 0.08f, 3, 2, Color{0.40f, 0.45f, 0.22f});
        stroke(image, cx + 1.6f, S * 0.16f, cx + 1.9f, S * 0.34f, 11, 11, Color{0.38f, 0.24f, 0.13f});
      }
    } else {
      for (int b = 0; b < 3; ++b) {
        float x = cx + r.range(-col * 0.3f, col * 0.3f), top = S * r.range(0.1f, 0.4f);
        stroke(image, x, S - 1, x + r.range(-6, 6), top, 3, 2, Color{0.30f, 0.48f, 0.20f});
        for (int l = 0; l < 2; ++l)
          leaf(image, x, S - S * r.range(0.1f, 0.4f), r.range(-18, 18), -14, 4, Color{0.30f, 0.50f, 0.20f});
        Color petal = jitter(blossoms[c], r, 0.05f);
        float fx = x + r.range(-6, 6), fy = top;
        for (int p = 0; p < 8; ++p) {
          float a = 2 * kPi * float(p) / 8 + r.range(0, 0.3f);
          leaf(image, fx, fy, std::cos(a) * 11, std::sin(a) * 11, 3.5f, petal);
        }
        stroke(image, fx - 1, fy, fx + 1, fy, 7, 7, c == 0 ? Color{0.95f, 0.78f, 0.15f} : petal * 0.6f);
      }
    }
  }
  return image;
}

// Three panels of a woods edge seen from afar, one per card of the backdrop model. Each panel is
// painted in the card's own units (x across it, y above its base, as the model's measures give
// them): a back row of taller crowns, a front row of lower ones reaching down to the undergrowth,
// and the dark wood between the trunks behind. A crown is a cluster of round clumps with a leafy
// fringe, so the outline is soft and bumpy and never ends in a point; each clump is lit from
// above, and the greens differ from tree to tree. The panels keep clear of the picture's edges
// and of each other, so neither filtering nor the texture's wrapping carries leaves onto a
// card's borders.
Image woodsEdge(int w, int h) {
  Image image(w * 2, h * 2, true);
  const int W = w * 2, H = h * 2;
  const ModelShape shape = world::modelShape(ModelKind::backdrop);
  const float top = shape.height, span = shape.height + shape.sink, half = shape.footprint;
  // The card's lowest stretch lies deep in the ground and stays transparent, like its top.
  const float floorY = -0.7f * shape.sink, sideMargin = 10;
  const Color haze{0.55f, 0.62f, 0.66f}, shadow{0.06f, 0.09f, 0.05f}, barkColour{0.22f, 0.19f, 0.15f};
  const Color greens[4] = {{0.19f, 0.30f, 0.11f}, {0.25f, 0.35f, 0.13f}, {0.30f, 0.38f, 0.16f}, {0.12f, 0.21f, 0.10f}};
  struct Lobe {
    float x, y, r;
  };
  struct Crown {
    float x, y, rx, ry;   // the crown's main ellipse
    std::vector<Lobe> lobes;
    Color colour;
    float haze;
  };
  struct Trunk {
    float x, top, width;
  };
  const float panelWidth = float(W) / 3;
  for (int panel = 0; panel < 3; ++panel) {
    content::Random r(kTextureSeed + 70u + uint32_t(panel));
    std::vector<Crown> crowns;
    std::vector<Trunk> trunks;
    for (int row = 0; row < 2; ++row) {
      const int count = row == 0 ? 6 : 5;
      for (int k = 0; k < count; ++k) {
        Crown c;
        const bool columnar = row == 0 && r.unit() < 0.3f;
        c.rx = columnar ? r.range(40, 52) : row == 0 ? r.range(58, 84) : r.range(70, 98);
        c.ry = columnar ? r.range(140, 165) : row == 0 ? r.range(110, 145) : r.range(105, 140);
        const float crownTop = row == 0 ? r.range(440, 520) : r.range(320, 420);
        const float reach = half - sideMargin - c.rx * 1.1f;
        c.x = std::clamp(-half + (2 * half) * (float(k) + 0.5f + r.range(-0.25f, 0.25f)) / float(count), -reach, reach);
        c.y = crownTop - c.ry;
        const int type = columnar ? 3 : int(r.unit() * 3);
        c.colour = jitter(greens[type], r, 0.1f) * (row == 0 ? 0.85f : 1.0f);
        c.haze = row == 0 ? 0.2f : 0.1f;
        // Clumps round the ellipse's rim (more of them over its top) and a few inside it.
        const int lobes = 9 + int(r.unit() * 4);
        for (int l = 0; l < lobes; ++l) {
          const float a = l < 7 ? kPi * (0.02f + 0.96f * (float(l) + r.range(0.2f, 0.8f)) / 7) : r.range(kPi * 1.1f, kPi * 1.9f);
          const float lr = std::min(c.rx, c.ry) * r.range(0.32f, 0.5f), in = r.range(0.6f, 0.9f);
          c.lobes.push_back({c.x + std::cos(a) * (c.rx - lr * in), c.y + std::sin(a) * (c.ry - lr * in), lr});
        }
        for (int l = 0; l < 3; ++l) {
          const float lr = std::min(c.rx, c.ry) * r.range(0.4f, 0.55f);
          c.lobes.push_back({c.x + r.range(-0.4f, 0.4f) * c.rx, c.y + r.range(-0.3f, 0.5f) * c.ry, lr});
        }
        trunks.push_back({c.x + r.range(-6, 6), c.y - c.ry * 0.6f, row == 0 ? 8.0f : 11.0f});
        crowns.push_back(c);
      }
    }
    const float x0 = panelWidth * float(panel);
    const int columnFrom = int(std::ceil(x0)), columnTo = int(std::ceil(x0 + panelWidth));
    for (int y = 0; y < H; ++y)
      for (int x = columnFrom; x < columnTo && x < W; ++x) {
        const float px = (float(x) + 0.5f - x0) / panelWidth * 2 * half - half;
        const float py = top - (float(y) + 0.5f) / float(H) * span;
        const float fringe = 6 * (content::fbm(px * 0.09f, py * 0.09f, 3, 0.5f, kTextureSeed + 71) - 0.5f);
        const float leafy = content::fbm(px * 0.05f, py * 0.05f, 3, 0.5f, kTextureSeed + 72);
        const float clumps = content::fbm(px * 0.13f, py * 0.13f, 2, 0.5f, kTextureSeed + 73);
        // The dark wood behind the trunks, its sides ragged and well inside the crowns' reach.
        const float sides = half - 45 - 20 * content::fbm(py * 0.02f, float(panel), 2, 0.5f, kTextureSeed + 74);
        const float inWood = std::min({220 - py, sides - std::fabs(px), py - floorY}) + fringe;
        if (inWood > -2) {
          Color c = shadow * (0.8f + 0.5f * leafy);
          for (const Trunk& t : trunks) {
            const float d = std::fabs(px - t.x);
            if (py < t.top && d < t.width + 1)
              c = content::mix(c, barkColour * (0.75f + 0.35f * leafy), std::clamp(t.width * 0.5f - d + 0.5f, 0.0f, 1.0f));
          }
          over(image, x, y, content::mix(c, haze, 0.1f), std::clamp(inWood / 3 + 0.5f, 0.0f, 1.0f));
        }
        for (const Crown& c : crowns) {
          if (std::fabs(px - c.x) > c.rx + 12 || std::fabs(py - c.y) > c.ry + 12) continue;
          const float ex = (px - c.x) / c.rx, ey = (py - c.y) / c.ry;
          float inside = (1 - std::sqrt(ex * ex + ey * ey)) * std::min(c.rx, c.ry) * 0.8f;
          float lit = std::clamp((py - (c.y - c.ry)) / (2 * c.ry), 0.0f, 1.0f);
          float best = -1e9f;
          for (const Lobe& l : c.lobes) {
            const float d = l.r - std::hypot(px - l.x, py - l.y);
            if (d > best) best = d, lit = 0.5f * lit + 0.5f * std::clamp((py - l.y) / l.r * 0.5f + 0.5f, 0.0f, 1.0f);
          }
          inside = std::max(inside, best) + fringe;
          if (inside <= -2) continue;
          // Light from above: the crown's top and each clump's top lighter, the undersides dark.
          float shade = (0.5f + 0.65f * lit) * (0.75f + 0.5f * clumps) * (0.85f + 0.3f * leafy);
          shade *= 0.8f + 0.2f * content::smoothstep(0, 10, inside);   // the edge of a clump in its own shade
          over(image, x, y, content::mix(c.colour * shade, haze, c.haze), std::clamp(inside / 3 + 0.5f, 0.0f, 1.0f));
        }
        // Undergrowth along the wood's foot, its top bushy.
        const float brush = 70 + 60 * content::fbm(px * 0.02f, float(panel) * 5, 2, 0.5f, kTextureSeed + 76);
        const float inBrush = std::min({brush - py, sides + 25 - std::fabs(px), py - floorY}) + 2.5f * fringe;
        if (inBrush > -2) {
          const Color green = Color{0.15f, 0.23f, 0.09f} * ((0.6f + 0.5f * clumps) * (0.7f + 0.3f * content::smoothstep(-40, brush, py)));
          over(image, x, y, content::mix(green, haze, 0.1f), std::clamp(inBrush / 3 + 0.5f, 0.0f, 1.0f));
        }
      }
  }
  return image;
}

Image bark(int w, int h, bool birch) {
  Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float u = float(x) / float(w), v = float(y) / float(h);
      if (birch) {
        float marks = content::tileFbm(u, v, 6, 3, 3, 0.5f, kTextureSeed + 20);
        float lenticel = content::tileNoise(u, v, 4, 32, kTextureSeed + 21);
        Color c{0.86f, 0.85f, 0.80f};
        c = c * (0.85f + 0.15f * content::tileFbm(u, v, 8, 3, 0.5f, kTextureSeed + 22));
        if (lenticel > 0.72f) c = c * 0.45f;
        if (marks > 0.66f) c = content::mix(c, Color{0.12f, 0.11f, 0.10f}, content::smoothstep(0.66f, 0.72f, marks));
        image.set(x, y, c);
      } else {
        content::Cellular cell = content::tileCellular(u, v, 8, 2, kTextureSeed + 23);
        float ridge = content::smoothstep(0.0f, 0.08f, cell.f2 - cell.f1);
        float grain = content::tileFbm(u * 4, v, 8, 3, 0.5f, kTextureSeed + 24);
        Color c = content::mix(Color{0.16f, 0.12f, 0.09f}, Color{0.42f, 0.36f, 0.29f}, ridge * (0.7f + 0.4f * grain));
        image.set(x, y, c);
      }
    }
  return image;
}

Image stone(int size, bool wall) {
  Image image(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = float(x) / float(size), v = float(y) / float(size);
      float detail = content::tileFbm(u, v, 16, 4, 0.55f, kTextureSeed + 30);
      if (wall) {
        content::Cellular cell = content::tileCellular(u, v, 6, 10, kTextureSeed + 31);
        float mortar = content::smoothstep(0.015f, 0.05f, cell.f2 - cell.f1);
        float tone = 0.8f + 0.3f * content::hashUnit(cell.id, 1, 2, kTextureSeed);
        Color rock = Color{0.56f, 0.52f, 0.46f} * (tone * (0.8f + 0.3f * detail));
        Color c = content::mix(Color{0.30f, 0.28f, 0.25f}, rock, mortar);
        c = content::mix(c, Color{0.30f, 0.36f, 0.22f}, 0.25f * content::smoothstep(0.75f, 1.0f, v));   // damp foot
        image.set(x, y, c);
      } else {
        float lichen = content::tileFbm(u, v, 4, 3, 0.5f, kTextureSeed + 32);
        Color c = Color{0.50f, 0.49f, 0.46f} * (0.7f + 0.45f * detail);
        c = content::mix(c, Color{0.52f, 0.54f, 0.34f}, 0.5f * content::smoothstep(0.6f, 0.75f, lichen));
        image.set(x, y, c);
      }
    }
  return image;
}

// Weathered planks running along v, each with its own tone, grain and a dark gap between.
Image oldWood(int size) {
  Image image(size, size);
  const int planks = 6;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = float(x) / float(size), v = float(y) / float(size);
      int plank = int(u * planks);
      float inPlank = u * planks - float(plank);
      float tone = 0.88f + 0.2f * content::hashUnit(uint32_t(plank), 3, 4, kTextureSeed);
      float grain = content::tileFbm(u, v + float(plank) * 0.37f, 24, 2, 3, 0.5f, kTextureSeed + 40);
      float rings = 0.5f + 0.5f * std::sin((inPlank * 9 + grain * 6) * kPi);
      Color c = content::mix(Color{0.33f, 0.29f, 0.24f}, Color{0.52f, 0.47f, 0.39f}, 0.6f * rings + 0.4f * grain) * tone;
      float gap = content::smoothstep(0.0f, 0.04f, inPlank) * content::smoothstep(0.0f, 0.04f, 1 - inPlank);
      c = c * (0.35f + 0.65f * gap);
      image.set(x, y, c);
    }
  return image;
}

Image shingles(int size) {
  Image image(size, size);
  const int rows = 8, perRow = 6;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = float(x) / float(size), v = float(y) / float(size);
      int row = int(v * rows);
      float inRow = v * rows - float(row);
      float shifted = u * perRow + 0.5f * float(row % 2);
      int column = int(shifted);
      float inColumn = shifted - float(column);
      float tone = 0.8f + 0.3f * content::hashUnit(uint32_t(column % perRow), uint32_t(row), 5, kTextureSeed);
      float grain = content::tileFbm(u, v, 16, 5, 2, 0.5f, kTextureSeed + 50);
      Color c = Color{0.36f, 0.30f, 0.27f} * (tone * (0.8f + 0.3f * grain));
      c = c * (1 - 0.45f * content::smoothstep(0.7f, 1.0f, inRow));   // darker lower edge
      c = c * (0.6f + 0.4f * content::smoothstep(0.0f, 0.05f, inColumn));
      c = content::mix(c, Color{0.34f, 0.38f, 0.24f}, 0.2f * content::tileFbm(u, v, 4, 3, 0.5f, kTextureSeed + 51));
      image.set(x, y, c);
    }
  return image;
}

Image window(int size) {
  Image image(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = float(x) / float(size), v = float(y) / float(size);
      bool frame = u < 0.1f || u > 0.9f || v < 0.1f || v > 0.9f || std::fabs(u - 0.5f) < 0.04f || std::fabs(v - 0.5f) < 0.04f;
      Color glass = content::mix(Color{0.10f, 0.12f, 0.14f}, Color{0.32f, 0.36f, 0.38f}, std::max(0.0f, 0.7f - u - v * 0.5f));
      image.set(x, y, frame ? Color{0.36f, 0.30f, 0.22f} : glass);
    }
  return image;
}

// Creature pictures: the body in the left quarter, a wing in the rest (root at u = 0.25, tip at
// u = 1, leading edge at the top).
Image creature(int w, int h, int kind) {
  Image image(w * 2, h * 2, true);
  const int W = w * 2, H = h * 2;
  content::Random r(kTextureSeed + 60u + uint32_t(kind));
  const Color body[3] = {{0.30f, 0.24f, 0.18f}, {0.12f, 0.38f, 0.42f}, {0.42f, 0.36f, 0.28f}};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W / 4; ++x) {
      float stripes = kind == 1 ? 0.75f + 0.25f * std::sin(float(y) * 0.5f) : 0.85f + 0.3f * content::hashUnit(uint32_t(x / 3), uint32_t(y / 3), 1, kTextureSeed);
      image.set(x, y, body[kind] * stripes);
      image.alpha[size_t(y) * W + x] = 1;
    }
  for (int y = 0; y < H; ++y)
    for (int x = W / 4; x < W; ++x) {
      float u = float(x - W / 4) / float(W - W / 4), v = float(y) / float(H);
      float a = 0;
      Color c;
      if (kind == 0) {   // feathers: solid near the leading edge, separate primaries at the back
        float feather = std::fabs(std::sin(u * kPi * 9));
        float depth = 0.55f + 0.4f * feather * u + 0.1f * (1 - u);
        a = v < depth ? 1.0f : 0.0f;
        c = content::mix(Color{0.34f, 0.27f, 0.20f}, Color{0.16f, 0.13f, 0.11f}, std::min(1.0f, v * 1.2f + u * 0.3f));
      } else if (kind == 1) {   // clear wings with veins and a dark spot at the tip's front
        float edge = std::sin(kPi * std::clamp(v, 0.0f, 1.0f));
        a = edge > 0.12f ? 0.42f : 0.0f;
        bool vein = std::fmod(u * 14 + v * 2, 1.0f) < 0.1f || std::fmod(v * 6, 1.0f) < 0.1f;
        c = vein ? Color{0.25f, 0.28f, 0.30f} : Color{0.78f, 0.86f, 0.92f};
        if (vein) a = 0.7f;
        if (u > 0.85f && v < 0.3f) c = Color{0.15f, 0.15f, 0.15f}, a = 0.9f;
      } else {   // dusty moth wing with an eye spot
        float outline = 0.9f - 0.4f * u * u;
        a = v < outline && v > 0.05f ? 1.0f : 0.0f;
        float spot = std::hypot(u - 0.55f, v - 0.45f);
        c = Color{0.55f, 0.47f, 0.36f} * (0.85f + 0.3f * content::fbm(u * 8, v * 8, 3, 0.5f, kTextureSeed + 61));
        if (spot < 0.12f) c = spot < 0.06f ? Color{0.12f, 0.10f, 0.08f} : Color{0.78f, 0.66f, 0.45f};
      }
      if (a > 0) {
        image.set(x, y, c);
        image.alpha[size_t(y) * W + x] = a;
      }
    }
  (void)r;
  return image;
}

// Halves a picture painted at twice the size, then pads cut-outs.
Image finish(const Image& painted, int width, int height) {
  Image out = content::resample(painted, width, height);
  if (!out.alpha.empty()) padUnderTransparent(out);
  return out;
}

}  // namespace

void padUnderTransparent(Image& image) {
  // Covered means any alpha above 0.02.
  content::padColourUnderAlpha(image, std::nextafter(0.02f, 1.0f));
}

std::vector<ModelTexture> paintModelTextures() {
  std::vector<ModelTexture> t;
  t.push_back({"bark.jpg", bark(128, 256, false)});
  t.push_back({"birchbark.jpg", bark(128, 256, true)});
  t.push_back({"oakleaves.tga", finish(leafClusters(128, {0.24f, 0.38f, 0.14f}, 0.2f, 0.06f, 34, kTextureSeed + 1), 256, 256)});
  t.push_back({"limeleaves.tga", finish(leafClusters(128, {0.32f, 0.44f, 0.16f}, 0.2f, 0.075f, 28, kTextureSeed + 2), 256, 256)});
  t.push_back({"birchleaves.tga", finish(leafClusters(128, {0.40f, 0.50f, 0.18f}, 0.15f, 0.05f, 30, kTextureSeed + 3), 256, 256)});
  t.push_back({"bushleaves.tga", finish(leafClusters(128, {0.20f, 0.34f, 0.13f}, 0.13f, 0.045f, 44, kTextureSeed + 4), 256, 256)});
  t.push_back({"firbranch.tga", finish(firBranch(128, 256), 128, 256)});
  t.push_back({"smallfern.tga", finish(fernFrond(128, 256), 128, 256)});
  t.push_back({"reeds.tga", finish(stalks(256, true), 256, 256)});
  t.push_back({"flowers.tga", finish(stalks(256, false), 256, 256)});
  t.push_back({"bgtrees.tga", finish(woodsEdge(512, 256), 512, 256)});
  t.push_back({"boulder.jpg", stone(128, false)});
  t.push_back({"stonewall.jpg", stone(256, true)});
  t.push_back({"OLDWOOD.JPG", oldWood(256)});
  t.push_back({"shingles.jpg", shingles(256)});
  t.push_back({"window.jpg", window(64)});
  t.push_back({"bird.tga", finish(creature(128, 128, 0), 128, 128)});
  t.push_back({"dragonfly.tga", finish(creature(128, 64, 1), 128, 64)});
  t.push_back({"moth.tga", finish(creature(128, 64, 2), 128, 64)});
  return t;
}

}  // namespace models
