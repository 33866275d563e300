// media_models_test.cpp — the scene's models and map as the content generator makes them: the
// model list and its placements, every placed model standing on the drawn ground (placed the way
// the saver places it: box centre, height, rotation), out of the water, clear of the camera
// routes, the chimney where the smoke rises, skinning data the saver can use, the shadow
// occluders made from the same placements, cut-out textures padded, the wrapping textures without
// a seam, the woods cards' picture (rounded green crowns, clear borders), and the same bytes each
// run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "media/generator/emd_writer.h"
#include "media/generator/emp_writer.h"
#include "media/generator/esa_writer.h"
#include "media/generator/model_textures.h"
#include "media/generator/models_map.h"
#include "media/generator/route_check.h"
#include "media/generator/tracks.h"

using namespace world;

namespace {

struct Scene {
  const WorldPlan& plan = WorldPlan::valley();
  std::vector<models::Model> built = models::buildSceneModels(plan);
  content::EmpFile map = models::sceneMap(plan, built);
};

const Scene& scene() {
  static const Scene s;
  return s;
}

// Where the saver draws model point m of a static placement: ((m − centre)·s)·R + position, with
// s the placement's height over the model box's height and R the record's matrix (rows).
Vec3 placed(const models::Model& model, const content::EmpPlacement& p, Vec3 m) {
  Vec3 low, high;
  model.bounds(low, high);
  Vec3 centre = (low + high) * 0.5f;
  float s = p.height / (high.y - low.y);
  Vec3 q = (m - centre) * s;
  const auto& r = p.rotation;
  return {q.x * r[0] + q.y * r[4] + q.z * r[8] + p.position[0], q.x * r[1] + q.y * r[5] + q.z * r[9] + p.position[1],
          q.x * r[2] + q.y * r[6] + q.z * r[10] + p.position[2]};
}

ModelKind kindOf(int model) { return sceneModels()[size_t(model)].kind; }

}  // namespace

TEST(SceneMap, ListsTheModelsOnceEachWithTheTwoRepeatedFilesAndPlacesEveryOne) {
  const Scene& s = scene();
  ASSERT_EQ(s.map.models.size(), 21u);
  std::map<std::string, int> listed;
  for (const content::EmpModel& m : s.map.models) ++listed[m.modelFile];
  EXPECT_EQ(listed["tree100.EMD"], 2);
  EXPECT_EQ(listed["bgtrees1.EMD"], 2);
  EXPECT_EQ(listed.size(), 19u);
  for (const content::EmpModel& m : s.map.models) EXPECT_TRUE(m.alphaReference == 150 || m.alphaReference == 100 || m.alphaReference == 50);

  ASSERT_EQ(s.map.placements.size(), s.plan.placements().size());
  EXPECT_GE(s.map.placements.size(), 90u);
  EXPECT_LE(s.map.placements.size(), 200u);
  std::set<int> used;
  int flying = 0, watched = 0;
  for (size_t i = 0; i < s.map.placements.size(); ++i) {
    const content::EmpPlacement& p = s.map.placements[i];
    const Placement& plan = s.plan.placements()[i];
    used.insert(p.modelIndex);
    EXPECT_EQ(p.maxDistance, -1.0f);
    EXPECT_EQ(p.mayBeWatched, plan.watched ? 1 : 0);
    if (isCreature(kindOf(p.modelIndex))) {
      plan.watched ? ++watched : ++flying;
      ASSERT_GE(plan.creature, 0);
      EXPECT_EQ(p.trackIndex, creatureTrackIndex(s.plan, plan.creature));
      EXPECT_LT(p.startSegment, int(s.plan.creaturePaths()[size_t(plan.creature)].loop.size()));
      EXPECT_EQ(p.keepHeight, 0);
    } else {
      EXPECT_EQ(p.trackIndex, -1);
    }
  }
  EXPECT_EQ(flying, 14);
  EXPECT_EQ(watched, 3);   // a moth, a dragonfly and a bird, each on a path of its own
  // Every model but the second copy of a repeated file has a placement; the two copies of the
  // tree both stand somewhere.
  for (int m = 0; m < 21; ++m)
    if (m != modelIndex(ModelKind::backdrop, 1) || used.count(m)) {
      EXPECT_TRUE(used.count(m)) << sceneModels()[size_t(m)].file;
    }
}

TEST(SceneMap, EveryStaticModelStandsOnTheDrawnGroundOutOfTheWater) {
  const Scene& s = scene();
  for (size_t i = 0; i < s.map.placements.size(); ++i) {
    const content::EmpPlacement& p = s.map.placements[i];
    const ModelKind kind = kindOf(p.modelIndex);
    if (isCreature(kind)) continue;
    const models::Model& model = s.built[size_t(p.modelIndex)];
    const Placement& planned = s.plan.placements()[i];
    SCOPED_TRACE(std::string(sceneModels()[size_t(p.modelIndex)].file) + " placement " + std::to_string(i));
    // The model's base point lands on the plan's base.
    Vec3 base = placed(model, p, {0, 0, 0});
    EXPECT_NEAR(base.x, planned.base.x, 0.05f);
    EXPECT_NEAR(base.y, planned.base.y, 0.05f);
    EXPECT_NEAR(base.z, planned.base.z, 0.05f);
    // Nothing floats: every vertex of the model's lowest band is at or under the drawn ground.
    Vec3 low, high;
    model.bounds(low, high);
    const float band = low.y + std::min(8.0f, (high.y - low.y) * 0.05f);
    int bottom = 0;
    for (const models::Mesh& mesh : model.meshes)
      for (const models::Vertex& v : mesh.vertices) {
        if (v.position.y > band) continue;
        ++bottom;
        Vec3 w = placed(model, p, v.position);
        EXPECT_LE(w.y, s.plan.meshHeightAt(w.x, w.z) + 0.5f) << "floats at (" << w.x << ", " << w.z << ")";
      }
    EXPECT_GT(bottom, 0);
    // Nothing sinks: the top stands well above the ground under the base.
    Vec3 top = placed(model, p, {0, high.y, 0});
    EXPECT_GT(top.y - s.plan.meshHeightAt(base.x, base.z), 0.6f * high.y * p.height / (high.y - low.y));
    // Out of the river (the bridge alone spans it): the ground under the footprint is dry.
    if (kind == ModelKind::bridge || kind == ModelKind::cottage) continue;
    for (Vec2 f : footprintPoints(kind)) {
      float c = std::cos(planned.yaw * 0.017453292f), sn = std::sin(planned.yaw * 0.017453292f);
      float x = base.x + (f.x * c - f.z * sn) * planned.scale, z = base.z + (f.x * sn + f.z * c) * planned.scale;
      EXPECT_GT(s.plan.meshHeightAt(x, z), s.plan.waterAt(x, z) + 1) << "in the water at (" << x << ", " << z << ")";
      for (const RiverCourse& r : s.plan.rivers()) EXPECT_GT(r.nearest(x, z).distance, r.nearest(x, z).width * 0.5f);
    }
  }
}

TEST(SceneMap, TheChimneyTopIsWhereTheSmokeRises) {
  const Scene& s = scene();
  const int cottage = modelIndex(ModelKind::cottage);
  auto record = std::find_if(s.map.placements.begin(), s.map.placements.end(),
                             [&](const content::EmpPlacement& p) { return p.modelIndex == cottage; });
  ASSERT_NE(record, s.map.placements.end());
  // The highest vertex of the stone chimney.
  const models::Model& model = s.built[size_t(cottage)];
  Vec3 best{0, -1e9f, 0};
  for (const models::Group& g : model.meshes[0].groups)
    if (g.texture == "stonewall.jpg")
      for (const auto& f : g.faces)
        for (int k : f)
          if (model.meshes[0].vertices[size_t(k)].position.y > best.y) best = model.meshes[0].vertices[size_t(k)].position;
  Vec3 top = placed(model, *record, best);
  EXPECT_NEAR(top.y, 199.0f, 0.1f);
  // The chimney's centre: its top face spans ±11 round it.
  Vec3 low{1e9f, 0, 1e9f}, high{-1e9f, 0, -1e9f};
  for (const models::Vertex& v : model.meshes[0].vertices)
    if (std::fabs(v.position.y - best.y) < 0.01f) {
      Vec3 w = placed(model, *record, v.position);
      low = {std::min(low.x, w.x), 0, std::min(low.z, w.z)};
      high = {std::max(high.x, w.x), 0, std::max(high.z, w.z)};
    }
  EXPECT_NEAR((low.x + high.x) / 2, -357.0f, 0.5f);
  EXPECT_NEAR((low.z + high.z) / 2, -468.0f, 0.5f);
}

TEST(SceneMap, EveryCameraRoutePassesClearOfThePlacedTreesAndARouteThroughOneIsRefused) {
  const Scene& s = scene();
  std::vector<Track> routes = cameraRoutes(s.plan);
  for (const Track& t : routes) {
    auto problem = checkCameraRoute(s.plan, t);
    EXPECT_FALSE(problem) << problem->message;
  }
  // Every tree but the big tree (whose trunk is its own site) has a keep-out box of its own.
  int trees = 0;
  const Placement* tree = nullptr;
  for (const Placement& p : s.plan.placements())
    if (isTree(kindOf(p.model))) ++trees, tree = tree ? tree : (std::hypot(p.base.x - s.plan.bigTree().centre.x, p.base.z - s.plan.bigTree().centre.z) > 1 ? &p : nullptr);
  ASSERT_NE(tree, nullptr);
  EXPECT_GE(s.plan.keepOut().size(), size_t(3 + trees - 1));
  // A route straight through that tree's trunk at eye height is refused, naming the tree.
  Vec3 at{tree->base.x, tree->base.y + 85, tree->base.z};
  Track through;
  through.name = "through a tree";
  for (int k = 0; k < 4; ++k) {
    TrackKey key;
    key.point = at + Vec3{-60 + 40.0f * k, 0, 0};
    key.speed = k % 3 == 0 ? 5.0f : 0.0f;
    through.keys.push_back(key);
  }
  auto problem = checkCameraRoute(s.plan, through);
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->message.find("placement"), std::string::npos) << problem->message;
}

TEST(SceneMap, NoCrownFillsACamerasViewAndWoodsCloseTheGapsWhereTheRiverLeaves) {
  const Scene& s = scene();
  // Flown as the saver flies them: no tree's or bush's crown stands across the eye's look within
  // 150 units, where it would fill the picture.
  for (const Track& t : cameraRoutes(s.plan)) {
    Follower f(t, true, 0.125f);
    for (int frame = 0; frame < 200000 && !f.lapDone; frame += 10) {
      for (int k = 0; k < 10; ++k) f.advance(1.0f / 6);
      const Vec3 look = viewDirection(f.yaw, f.pitch);
      for (const Placement& p : s.plan.placements()) {
        const ModelKind kind = kindOf(p.model);
        if (!isTree(kind) && kind != ModelKind::bush) continue;
        const ModelShape shape = modelShape(kind);
        const Vec3 crown = p.base + shape.crownCentre * p.scale, d = crown - f.position;
        const float along = std::clamp(d.x * look.x + d.y * look.y + d.z * look.z, 0.0f, 150.0f);
        ASSERT_GT(length(d - look * along), shape.crownRadii.x * p.scale * 0.8f)
            << t.name << " looks into the " << sceneModels()[size_t(p.model)].file << " at (" << p.base.x << ", " << p.base.z << ")";
      }
    }
  }
  // Where the main river crosses the terrain's edge the rim parts: beyond each gap cards of woods
  // stands across the river's line, all along the stretch of the edge where the rim is low.
  const RiverCourse& river = s.plan.rivers()[0];
  for (const CoursePoint& end : {river.points.front(), river.points.back()}) {
    const bool east = end.x > 0;
    const int col = east ? kGridPoints - 1 : 0;
    float lowFrom = 1e9f, lowTo = -1e9f;
    for (int row = 0; row < kGridPoints; ++row)
      if (s.plan.gridPoint(col, row).y < 150) lowFrom = std::min(lowFrom, s.plan.gridPoint(col, row).z), lowTo = std::max(lowTo, s.plan.gridPoint(col, row).z);
    ASSERT_LT(lowFrom, lowTo);
    // The cards beyond this edge, as stretches of z; together they must span the low stretch.
    std::vector<std::pair<float, float>> cards;
    for (const Placement& p : s.plan.placements()) {
      if (kindOf(p.model) != ModelKind::backdrop || std::fabs(p.base.x) < kHalfExtent || (p.base.x > 0) != east) continue;
      const float reach = modelShape(ModelKind::backdrop).footprint * p.scale * std::fabs(std::cos(p.yaw * 0.017453292f));
      cards.push_back({p.base.z - reach, p.base.z + reach});
    }
    std::sort(cards.begin(), cards.end());
    float covered = lowFrom;
    for (const auto& [from, to] : cards)
      if (from <= covered) covered = std::max(covered, to);
    const bool closed = covered >= lowTo;
    EXPECT_TRUE(closed) << "the gap at x = " << end.x << " from z = " << lowFrom << " to " << lowTo;
  }
}

TEST(SceneMap, ShadowOccludersAreMadeFromThePlacements) {
  const Scene& s = scene();
  std::vector<Occluder> expected;
  for (const Placement& p : s.plan.placements()) {
    ModelKind kind = kindOf(p.model);
    if (!isTree(kind) && kind != ModelKind::bush) continue;
    ModelShape shape = modelShape(kind);
    expected.push_back({Occluder::Shape::ellipsoid, p.base + shape.crownCentre * p.scale, {}, 0, shape.crownTransmittance});
  }
  std::vector<Occluder> crowns;
  int boxes = 0;
  for (const Occluder& o : s.plan.occluders()) {
    if (o.shape == Occluder::Shape::ellipsoid) crowns.push_back(o);
    if (o.shape == Occluder::Shape::box) ++boxes;
  }
  ASSERT_EQ(crowns.size(), expected.size());
  for (size_t i = 0; i < crowns.size(); ++i) {
    EXPECT_NEAR(crowns[i].centre.x, expected[i].centre.x, 0.01f);
    EXPECT_NEAR(crowns[i].centre.y, expected[i].centre.y, 0.01f);
    EXPECT_NEAR(crowns[i].centre.z, expected[i].centre.z, 0.01f);
    EXPECT_GT(crowns[i].transmittance, 0.0f);
    EXPECT_LT(crowns[i].transmittance, 1.0f);
  }
  EXPECT_EQ(boxes, 3);   // the cottage's walls and roof, the bridge's deck
  // Each crown's ellipsoid holds the placed model's leaves: their centre lies within the shape.
  for (size_t i = 0; i < s.map.placements.size(); ++i) {
    const Placement& p = s.plan.placements()[i];
    if (!isTree(kindOf(p.model))) continue;
    Vec3 low, high;
    s.built[size_t(p.model)].bounds(low, high);
    ModelShape shape = modelShape(kindOf(p.model));
    EXPECT_NEAR(high.y, shape.height, shape.height * 0.05f);
    EXPECT_NEAR(low.y, -shape.sink, 1.0f);
    EXPECT_LE(high.x, shape.crownRadii.x * 1.35f);
  }
}

TEST(SceneModels, SkinningDataIsWhatTheSaverCanUse) {
  const Scene& s = scene();
  std::set<std::string> seen;
  for (size_t i = 0; i < s.built.size(); ++i) {
    const SceneModel& entry = sceneModels()[i];
    if (!seen.insert(entry.file).second) continue;
    SCOPED_TRACE(entry.file);
    const models::Model& model = s.built[i];
    content::EmdFile emd = models::toEmd(model);
    size_t largest = 0;
    for (const content::EmdMesh& mesh : emd.meshes) {
      largest = std::max(largest, mesh.vertices.size());
      for (const content::EmdVertex& v : mesh.vertices) {
        ASSERT_LE(v.weights.size(), 2u);
        ASSERT_EQ(v.normals.size(), 1u);
        ASSERT_EQ(v.normals[0].weights.size(), v.weights.size());
        float sum = 0;
        for (const content::EmdWeight& w : v.weights) {
          ASSERT_GE(w.bone, 0);
          ASSERT_LT(w.bone, int(emd.bones.size()));
          EXPECT_GE(w.weight, 0.0f);
          sum += w.weight;
        }
        if (!v.weights.empty()) {
          EXPECT_NEAR(sum, 1.0f, 1e-5f);
        }
        if (model.cycle > 0) {
          EXPECT_FALSE(v.weights.empty());   // a rigid vertex would not move
        }
      }
      for (const content::EmdGroup& g : mesh.groups)
        for (const auto& f : g.positions)
          for (int k : f) ASSERT_LT(size_t(k), mesh.vertices.size());
    }
    EXPECT_LE(largest, 1400u);
    const bool animated = std::string(entry.animation) != "none";
    EXPECT_EQ(animated, model.cycle > 0);
    if (!animated) continue;
    const int cycle = isCreature(entry.kind) ? (entry.kind == ModelKind::dragonfly ? 200 : 466) : 3333;
    content::EsaFile esa = models::toEsa(model);
    EXPECT_EQ(esa.cycleLength, cycle);
    EXPECT_EQ(esa.keyInterval, 100);
    ASSERT_EQ(esa.bones.size(), emd.bones.size());
    for (const content::EsaBone& bone : esa.bones) {
      ASSERT_EQ(bone.positions.size(), size_t(cycle / 100 + 1 + (cycle % 100 ? 1 : 0)));
      ASSERT_EQ(bone.rotations.size(), bone.positions.size());
      for (size_t k = 0; k < bone.positions.size(); ++k) {
        EXPECT_EQ(bone.positions[k].time, k + 1 == bone.positions.size() ? cycle : int(k) * 100);
        EXPECT_EQ(bone.rotations[k].time, bone.positions[k].time);
        const auto& q = bone.rotations[k];
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f);
      }
      // The loop closes: the last key is the first.
      EXPECT_NEAR(bone.positions.back().y, bone.positions.front().y, 1e-3f);
      EXPECT_NEAR(bone.rotations.back().w, bone.rotations.front().w, 1e-4f);
      EXPECT_NEAR(bone.rotations.back().x, bone.rotations.front().x, 1e-4f);
    }
  }
  // The background cards: three meshes of six vertices.
  const models::Model& cards = s.built[size_t(modelIndex(ModelKind::backdrop))];
  ASSERT_EQ(cards.meshes.size(), 3u);
  for (const models::Mesh& m : cards.meshes) EXPECT_EQ(m.vertices.size(), 6u);
}

TEST(SceneModels, CutOutTexturesCarryTheirColourUnderTransparentTexels) {
  // A fixture: one covered green texel; every other texel takes its colour.
  content::Image tiny(4, 3, true);
  tiny.set(1, 1, {0.2f, 0.6f, 0.1f});
  tiny.alpha[1 * 4 + 1] = 1;
  models::padUnderTransparent(tiny);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(tiny.get(x, y).g, 0.6f, 1e-6f) << x << "," << y;

  // Every texture the models name is painted; cut-outs (names ending in 'a') have alpha, and no
  // transparent texel next to a leaf is much darker than the leaf.
  std::map<std::string, const content::Image*> painted;
  std::vector<models::ModelTexture> textures = models::paintModelTextures();
  for (const auto& t : textures) painted[t.name] = &t.image;
  for (const models::Model& m : scene().built)
    for (const models::Mesh& mesh : m.meshes)
      for (const models::Group& g : mesh.groups) EXPECT_TRUE(painted.count(g.texture)) << g.texture;
  EXPECT_TRUE(painted.count("OLDWOOD.JPG"));
  EXPECT_TRUE(painted.count("smallfern.tga"));
  for (const auto& t : textures) {
    const content::Image& image = t.image;
    ASSERT_EQ(!image.alpha.empty(), t.name.back() == 'a') << t.name;
    if (image.alpha.empty()) continue;
    int fringe = 0, edges = 0;
    auto luma = [](content::Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x + 1 < image.width; ++x) {
        float a = image.alpha[size_t(y) * image.width + x], b = image.alpha[size_t(y) * image.width + x + 1];
        if (!((a == 0 && b > 0.5f) || (b == 0 && a > 0.5f))) continue;
        ++edges;
        // The transparent texel against the covered one: filtering mixes the two.
        content::Color clear = a == 0 ? image.get(x, y) : image.get(x + 1, y), covered = a == 0 ? image.get(x + 1, y) : image.get(x, y);
        if (luma(clear) < 0.6f * luma(covered)) ++fringe;
      }
    EXPECT_GT(edges, 0) << t.name;
    EXPECT_LT(fringe, edges / 10 + 1) << t.name;
  }
}

TEST(SceneModels, TheRepeatingTexturesMeetThemselvesWithoutASeam) {
  // The mean colour step between two rows (or two columns) of a picture.
  auto step = [](const content::Image& image, bool rows, int a, int b) {
    const int across = rows ? image.width : image.height;
    float sum = 0;
    for (int i = 0; i < across; ++i) {
      const content::Color p = rows ? image.get(i, a) : image.get(a, i), q = rows ? image.get(i, b) : image.get(b, i);
      sum += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b);
    }
    return sum / float(across);
  };
  // The pictures the models wrap (bark round and along a trunk, stone, planks, shingles): where
  // the last row runs into the first, and the last column into the first, the step is no larger
  // than the largest between neighbours inside the picture.
  int checked = 0;
  for (const models::ModelTexture& t : models::paintModelTextures()) {
    if (!t.image.alpha.empty() || t.name == "window.jpg") continue;
    ++checked;
    for (bool rows : {true, false}) {
      const int n = rows ? t.image.height : t.image.width;
      float inside = 0;
      for (int i = 0; i + 1 < n; ++i) inside = std::max(inside, step(t.image, rows, i, i + 1));
      EXPECT_LE(step(t.image, rows, n - 1, 0), inside * 1.05f) << t.name << (rows ? ": top and bottom" : ": left and right");
    }
  }
  EXPECT_EQ(checked, 6);
}

TEST(SceneModels, TheWoodsCardsShowRoundedGreenCrownsNoTallerThanTheValleysTrees) {
  std::vector<models::ModelTexture> textures = models::paintModelTextures();
  auto found = std::find_if(textures.begin(), textures.end(), [](const models::ModelTexture& t) { return t.name == "bgtrees.tga"; });
  ASSERT_NE(found, textures.end());
  const content::Image& image = found->image;
  ASSERT_FALSE(image.alpha.empty());
  const int w = image.width, h = image.height;
  auto alpha = [&](int x, int y) { return image.alpha[size_t(y) * w + x]; };
  // Each card shows one third of the picture; the texture wraps, so the picture's borders and
  // the seams between the thirds stay clear, or filtering draws lines along the cards' edges.
  for (int x = 0; x < w; ++x)
    for (int y : {0, 1, 2, h - 3, h - 2, h - 1}) ASSERT_LT(alpha(x, y), 0.02f) << x << "," << y;
  for (int seam : {0, w / 3, 2 * w / 3, w - 1})
    for (int y = 0; y < h; ++y) ASSERT_LT(alpha(seam, y), 0.02f) << seam << "," << y;

  // The woods' outline: the topmost covered texel of each column. Crowns are round: no column
  // stands out above both its neighbours three texels away, as a spire's needle tip would.
  const ModelShape card = modelShape(ModelKind::backdrop);
  std::vector<int> top(size_t(w), h);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      if (alpha(x, y) >= 0.2f) {
        top[size_t(x)] = y;
        break;
      }
  int highest = h;
  for (int x = 3; x + 3 < w; ++x) {
    highest = std::min(highest, top[size_t(x)]);
    EXPECT_GT(top[size_t(x)], std::min(top[size_t(x - 3)], top[size_t(x + 3)]) - 4) << "a spike at column " << x;
  }
  // The tallest crown stands no higher than the tallest of the valley's trees at its largest.
  float tallestTree = 0;
  for (const Placement& p : scene().plan.placements())
    if (isTree(kindOf(p.model))) tallestTree = std::max(tallestTree, modelShape(kindOf(p.model)).height * p.scale);
  const float crownTop = card.height - float(highest) / float(h) * (card.height + card.sink);
  EXPECT_LE(crownTop, tallestTree);
  EXPECT_GT(crownTop, 0.7f * tallestTree);

  // In natural colour: the covered texels are green on average, not the grey of haze.
  double r = 0, g = 0, b = 0, covered = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float a = alpha(x, y);
      const content::Color c = image.get(x, y);
      r += a * c.r, g += a * c.g, b += a * c.b, covered += a;
    }
  ASSERT_GT(covered, 0.0);
  EXPECT_GT(g, 1.15 * r);
  EXPECT_GT(g, 1.5 * b);
}

TEST(SceneModels, TheSameBytesOnEveryBuild) {
  const Scene& s = scene();
  std::vector<models::Model> again = models::buildSceneModels(s.plan);
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(content::writeEmd(models::toEmd(again[i])), content::writeEmd(models::toEmd(s.built[i]))) << i;
    if (again[i].cycle) {
      EXPECT_EQ(content::writeEsa(models::toEsa(again[i])), content::writeEsa(models::toEsa(s.built[i]))) << i;
    }
  }
  EXPECT_EQ(content::writeEmp(models::sceneMap(s.plan, again)), content::writeEmp(s.map));
}
