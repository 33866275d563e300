// view_framing.cpp — the solids the framing rays meet, the rays themselves (the drawn terrain by
// sphere tracing, boxes by slabs, crowns as ellipsoids) and the worst second of a shot.
#include "media/generator/view_framing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "media/generator/model_catalog.h"

namespace world {
namespace {

constexpr float kDegrees = 0.017453292f;
// 108 rays, one through the centre of each cell of a 12 × 9 grid over the picture plane.
constexpr int kRaysAcross = 12, kRaysUp = 9;   // rays over the picture, evenly in its plane
// Length of the window worstSecond measures, in sample time.
constexpr float kSecond = 1.0f;

// Kinds as named in the framing reports; the conifer is reported as a fir.
const char* kindName(ModelKind kind) {
  switch (kind) {
    case ModelKind::oak: return "oak";
    case ModelKind::lime: return "lime";
    case ModelKind::birch: return "birch";
    case ModelKind::conifer: return "fir";
    case ModelKind::bush: return "bush";
    case ModelKind::rock: return "rock";
    case ModelKind::backdrop: return "card of woods";
    case ModelKind::fence: return "fence";
    case ModelKind::woodPile: return "wood pile";
    default: return "model";
  }
}

Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Right and up of a view looking along the unit `forward` (up leaning to +y).
void viewAxes(Vec3 forward, Vec3& right, Vec3& up) {
  // Right is forward turned a quarter turn about y within the ground plane. Looking straight up or
  // down there is no horizontal heading, so a fixed axis is used.
  right = std::hypot(forward.x, forward.z) > 1e-5f ? normalize({forward.z, 0, -forward.x}) : Vec3{0, 0, -1};
  up = normalize(cross(right, forward));
  // With this cross order the result can point down: forward (1, 0, 0) gives right (0, 0, −1) and
  // right × forward = (0, −1, 0), which the flip turns to (0, 1, 0).
  if (up.y < 0) up = up * -1;
}

// Distance along the ray to where it enters the solid, or nothing.
std::optional<float> enters(const ViewSolid& s, Vec3 from, Vec3 dir) {
  // Into the solid's own frame: turned back by its yaw about y.
  const float c = std::cos(s.yaw * kDegrees), n = std::sin(s.yaw * kDegrees);
  // Rotation keeps lengths, so a distance found in this frame is the distance along the world ray.
  const Vec3 d0 = from - s.centre;
  const Vec3 o{d0.x * c + d0.z * n, d0.y, -d0.x * n + d0.z * c};
  const Vec3 d{dir.x * c + dir.z * n, dir.y, -dir.x * n + dir.z * c};
  // Scaling by the half sizes turns the ellipsoid into a unit sphere. The roots solve a·t² + 2b·t
  // + k = 0, which is why the discriminant is b² − a·k. Example: from (0, 0, −3) along +z into a
  // unit sphere, a = 1, b = −3 and k = 8, giving roots 2 and 4, so 2 is returned.
  if (s.ellipsoid) {
    const Vec3 os{o.x / s.halfSize.x, o.y / s.halfSize.y, o.z / s.halfSize.z};
    const Vec3 ds{d.x / s.halfSize.x, d.y / s.halfSize.y, d.z / s.halfSize.z};
    const float a = ds.x * ds.x + ds.y * ds.y + ds.z * ds.z, b = os.x * ds.x + os.y * ds.y + os.z * ds.z;
    const float k = os.x * os.x + os.y * os.y + os.z * os.z - 1;
    const float disc = b * b - a * k;
    if (disc < 0 || a <= 0) return std::nullopt;
    const float root = std::sqrt(disc), t0 = (-b - root) / a, t1 = (-b + root) / a;
    // Both roots behind the origin is a miss; an origin inside gives t0 < 0 and so a distance of
    // 0.
    if (t1 < 0) return std::nullopt;
    return std::max(t0, 0.0f);
  }
  // Slab test: near starts at 0, so an origin inside the box enters at 0, and a box wholly behind
  // the origin leaves near above far.
  float near = 0, far = 1e30f;
  const float lo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z}, half[3] = {s.halfSize.x, s.halfSize.y, s.halfSize.z};
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to a slab either stays within it along that axis for its whole length or
    // never enters.
    if (std::fabs(dd[i]) < 1e-9f) {
      if (std::fabs(lo[i]) > half[i]) return std::nullopt;
      continue;
    }
    float t0 = (-half[i] - lo[i]) / dd[i], t1 = (half[i] - lo[i]) / dd[i];
    if (t0 > t1) std::swap(t0, t1);
    near = std::max(near, t0);
    far = std::min(far, t1);
    if (near > far) return std::nullopt;
  }
  return near;
}

// Radius of a sphere round the solid (its half diagonal), used for cheap culling.
float reachOf(const ViewSolid& s) { return std::sqrt(s.halfSize.x * s.halfSize.x + s.halfSize.y * s.halfSize.y + s.halfSize.z * s.halfSize.z); }

// Whole percent, e.g. 0.347 becomes "35%".
std::string percent(float share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%", double(share * 100));
  return text;
}

}  // namespace

// Each placed model becomes one or two solids carrying a surface number. That number indexes
// FramingProbe's names, so a tree's trunk and crown share one number and are reported as one
// thing.
std::vector<ViewSolid> viewSolids(const WorldPlan& plan) {
  std::vector<ViewSolid> solids;
  int surface = 0;
  for (const Placement& p : plan.placements()) {
    const ModelKind kind = sceneModels()[size_t(p.model)].kind;
    // Creatures and the low, soft plants add no solids, so rays pass through them.
    if (isCreature(kind) || kind == ModelKind::fern || kind == ModelKind::reeds || kind == ModelKind::flowers) continue;
    char at[48];
    std::snprintf(at, sizeof at, " at (%.0f, %.0f)", double(p.base.x), double(p.base.z));
    const std::string name = kind == ModelKind::cottage  ? "the cottage"
                             : kind == ModelKind::bridge ? "the bridge"
                                                         : std::string("the ") + kindName(kind) + at;
    // The cottage and the bridge are framed by their site boxes rather than by model shapes.
    if (kind == ModelKind::cottage || kind == ModelKind::bridge) {
      const Site& site = kind == ModelKind::cottage ? plan.cottage() : plan.bridge();
      solids.push_back({name, site.centre, site.halfSize, site.yaw, false, surface++});
      continue;
    }
    const ModelShape s = modelShape(kind);
    const float k = p.scale;
    if (isTree(kind) || kind == ModelKind::bush) {
      const float crownBottom = s.crownCentre.y - s.crownRadii.y;
      // The trunk box rises from the base to the crown's bottom, with 1 extra unit of half height.
      // It reuses the crown's surface number, which only the crown increments.
      if (s.trunkRadius > 0)
        solids.push_back({name, {p.base.x, p.base.y + crownBottom * k * 0.5f, p.base.z},
                          {s.trunkRadius * k, crownBottom * k * 0.5f + 1, s.trunkRadius * k}, 0, false, surface});
      solids.push_back({name, p.base + s.crownCentre * k, s.crownRadii * k, 0, true, surface++});
      continue;
    }
    // Other models are boxes resting on their base, centred at half their scaled height and turned
    // by the placement's yaw.
    ViewSolid box{name, {p.base.x, p.base.y + s.height * k * 0.5f, p.base.z}, {}, p.yaw, false, surface++};
    if (kind == ModelKind::fence) {
      box.halfSize = {s.footprint * k + 4, s.height * k * 0.5f, 6};
    } else if (kind == ModelKind::woodPile) {
      box.halfSize = {50 * k, s.height * k * 0.5f, 26 * k};
    } else if (kind == ModelKind::backdrop) {
      // Three cards one behind the other, facing the model's +x.
      const float depth = -kBackdropDepth;
      // The box is moved by the card depth along the yaw direction in x–z, and its half width on z
      // grows by twice that depth to take in the three cards.
      const float c = std::cos(p.yaw * kDegrees), n = std::sin(p.yaw * kDegrees);
      box.centre = {p.base.x - c * depth, box.centre.y, p.base.z - n * depth};
      box.halfSize = {depth, s.height * k * 0.5f, s.footprint * k + 2 * depth};
    } else {
      box.halfSize = {s.footprint * k, s.height * k * 0.5f, s.footprint * k};
    }
    solids.push_back(box);
  }
  return solids;
}

// names_ grows to the highest surface number seen. highestGround_ is the top of the terrain grid;
// it lets castAmong stop rays that are above all ground and not descending.
FramingProbe::FramingProbe(const WorldPlan& plan, std::vector<ViewSolid> solids) : plan_(plan), solids_(std::move(solids)) {
  for (const ViewSolid& s : solids_) {
    if (s.surface >= int(names_.size())) names_.resize(size_t(s.surface) + 1);
    names_[size_t(s.surface)] = s.name;
  }
  highestGround_ = -1e9f;
  for (int row = 0; row < kGridPoints; ++row)
    for (int col = 0; col < kGridPoints; ++col) highestGround_ = std::max(highestGround_, plan.gridPoint(col, row).y);
}

// Negative surfaces are the ground, which castAmong reports as −1; an unknown number gives an
// empty name. Both are static, so the returned reference outlives the call.
const std::string& FramingProbe::surfaceName(int surface) const {
  static const std::string ground = "the ground", none;
  if (surface < 0) return ground;
  return size_t(surface) < names_.size() ? names_[size_t(surface)] : none;
}

// Culls by bounding sphere. It drops solids farther than reach plus their radius and, given a
// forward direction, those lying more than their radius behind the eye's plane. A zero forward
// skips the facing test.
std::vector<const ViewSolid*> FramingProbe::within(Vec3 eye, Vec3 forward, float reach) const {
  std::vector<const ViewSolid*> out;
  for (const ViewSolid& s : solids_) {
    const Vec3 d = s.centre - eye;
    const float r = reachOf(s);
    if (length(d) > reach + r) continue;
    if (length(forward) > 0 && d.x * forward.x + d.y * forward.y + d.z * forward.z < -r) continue;
    out.push_back(&s);
  }
  return out;
}

// The nearest solid entry within reach is found first. The ground is then traced only up to it, so
// a ground hit, returned as −1, is never farther than the best solid.
std::optional<FramingProbe::Hit> FramingProbe::castAmong(const std::vector<const ViewSolid*>& solids, Vec3 from, Vec3 dir,
                                                         float reach) const {
  std::optional<Hit> best;
  for (const ViewSolid* s : solids)
    if (std::optional<float> t = enters(*s, from, dir); t && *t <= reach && (!best || *t < best->distance))
      best = Hit{*t, s->surface};
  const float limit = best ? best->distance : reach;
  // The drawn ground by sphere tracing: the mesh rises at most one unit per unit (steeper faces
  // are refused by the terrain's own checks) and the ray falls at most one, so half the height
  // above the ground is a safe step.
  float t = 0;
  for (int i = 0; i < 400 && t <= limit; ++i) {
    const Vec3 p = from + dir * t;
    // Above the top of the grid and not descending, the ray can never meet the ground.
    if (p.y > highestGround_ && dir.y >= 0) break;
    const float gap = p.y - plan_.meshHeightAt(p.x, p.z);
    if (gap <= 0) return Hit{t, -1};
    // Steps are half the gap, kept between 3 and 40 units: a gap of 10 steps 5 and a gap of 200
    // steps 40. The loop gives up after 400 steps.
    t += std::clamp(gap * 0.5f, 3.0f, 40.0f);
  }
  return best;
}

// Yaw 0 and pitch 0 look along +x; yaw 90 looks along +z.
ViewFraming FramingProbe::frame(Vec3 eye, float yaw, float pitch) const {
  const Vec3 forward{std::cos(pitch * kDegrees) * std::cos(yaw * kDegrees), std::sin(pitch * kDegrees),
                     std::cos(pitch * kDegrees) * std::sin(yaw * kDegrees)};
  Vec3 right, up;
  viewAxes(forward, right, up);
  const float across = std::tan(kViewHalfAcross * kDegrees), upward = std::tan(kViewHalfUp * kDegrees);
  const std::vector<const ViewSolid*> solids = within(eye, forward, kFarValley);
  std::vector<int> close(names_.size() + 1, 0);   // rays per close surface; the ground last
  int far = 0;
  for (int j = 0; j < kRaysUp; ++j)
    for (int i = 0; i < kRaysAcross; ++i) {
      // sx runs from −11/12 to 11/12 and sy from −8/9 to 8/9, cell centres in units of the
      // picture's half width and half height. Scaled by the half-angle tangents, they spread the
      // directions over the whole field of view.
      const float sx = (2 * float(i) + 1) / kRaysAcross - 1, sy = (2 * float(j) + 1) / kRaysUp - 1;
      const Vec3 dir = normalize(forward + right * (across * sx) + up * (upward * sy));
      const std::optional<Hit> hit = castAmong(solids, eye, dir, kFarValley);
      // A ray meeting nothing within kFarValley sees the far valley or the sky. Hits between
      // kNearSurface and kFarValley count as neither far nor close.
      if (!hit) {
        ++far;
      } else if (hit->distance < kNearSurface) {
        ++close[hit->surface < 0 ? names_.size() : size_t(hit->surface)];
      }
    }
  ViewFraming view;
  const float rays = float(kRaysAcross * kRaysUp);
  view.farView = float(far) / rays;
  // The surface with the most close rays wins. Ties go to the lower index, so the ground, stored
  // last, loses them. For scale, 27 far rays of 108 give a farView of 0.25.
  const auto most = std::max_element(close.begin(), close.end());
  if (*most > 0) {
    view.closeCover = float(*most) / rays;
    const size_t index = size_t(most - close.begin());
    view.closeSurface = surfaceName(index == names_.size() ? -1 : int(index));
  }
  return view;
}

// Casts five rays: straight at the subject, and 2° to either side, above and below. Each starts at
// the subject's distance, so only what lies behind the creature counts. Returns the nearest of
// their hits, or kFarValley when none hits or the eye is at the subject.
float FramingProbe::backdropBehind(Vec3 eye, Vec3 subject, std::string* against) const {
  const Vec3 line = subject - eye;
  const float distance = length(line);
  if (distance < 1e-3f) return kFarValley;
  const Vec3 forward = line * (1 / distance);
  Vec3 right, up;
  viewAxes(forward, right, up);
  const float off = std::tan(2 * kDegrees);
  // Culled around the subject, with a zero forward so nothing is dropped for lying behind it.
  const std::vector<const ViewSolid*> solids = within(subject, {}, kFarValley);
  float nearest = kFarValley;
  for (Vec3 aside : {Vec3{}, right, right * -1, up, up * -1}) {
    const Vec3 dir = normalize(forward + aside * off);
    // From the creature's distance on: what lies in front of it hides it (the watch checks that).
    if (std::optional<Hit> hit = castAmong(solids, eye + dir * distance, dir, kFarValley); hit && hit->distance < nearest) {
      nearest = hit->distance;
      if (against) *against = surfaceName(hit->surface);
    }
  }
  return nearest;
}

// A window runs from sample i to the first sample at least a second later, so samples are taken to
// be in time order. With samples every 0.25 s up to 2.0 s, windows start at 0 through 1.0, and the
// one from 1.25 s ends the scan. The extreme within a window holds for that whole second. Across
// windows the worst such extreme is kept, ties going to the earliest. The surface reported is the
// one at the sample holding the extreme.
template <class Value, class Surface>
FramingRecord::Worst FramingRecord::worstSecond(Value value, Surface surface, bool highest) const {
  // Each second's value is its least (highest = true: the worst is the highest least) or its most
  // (highest = false: the worst is the lowest most); a shot shorter than a second is one second.
  Worst worst;
  for (size_t i = 0; i < samples_.size(); ++i) {
    size_t end = i;
    while (end + 1 < samples_.size() && samples_[end].time - samples_[i].time < kSecond) ++end;
    if (samples_[end].time - samples_[i].time < kSecond && i > 0) break;   // no whole second left
    float v = value(samples_[i]);
    size_t at = i;
    for (size_t k = i; k <= end; ++k)
      if (highest ? value(samples_[k]) < v : value(samples_[k]) > v) v = value(samples_[k]), at = k;
    if (!worst.first || (highest ? v > worst.value : v < worst.value)) {
      worst.first = &samples_[i];
      worst.value = v;
      worst.surface = surface(samples_[at]);
    }
  }
  return worst;
}

// The worst is the second whose lowest close cover is highest, i.e. a cover held throughout that
// second.
FramingRecord::Worst FramingRecord::mostClosedIn() const {
  return worstSecond([](const Sample& s) { return s.view.closeCover; }, [](const Sample& s) { return s.view.closeSurface; },
                     true);
}

// The worst is the second whose best far view is still the lowest; no surface is named for it.
FramingRecord::Worst FramingRecord::leastFarView() const {
  return worstSecond([](const Sample& s) { return s.view.farView; }, [](const Sample&) { return std::string(); }, false);
}

// The worst is the second whose farthest backdrop is nearest.
FramingRecord::Worst FramingRecord::nearestBackdrop() const {
  return worstSecond([](const Sample& s) { return s.backdrop; }, [](const Sample& s) { return s.backdropSurface; }, false);
}

// The checks run in this order, and only the first one that fails is reported; its time is the
// start of the offending second.
std::optional<FramingRecord::Problem> FramingRecord::problem() const {
  char text[200];
  const Worst closed = mostClosedIn();
  if (closed.first && closed.value > kMostCloseCover) {
    std::snprintf(text, sizeof text, "for a second from %.1f s %s fills %s of the view within %.0f units (at most %s)",
                  double(closed.first->time), closed.surface.c_str(), percent(closed.value).c_str(), double(kNearSurface),
                  percent(kMostCloseCover).c_str());
    return Problem{closed.first, text};
  }
  const Worst far = leastFarView();
  if (far.first && far.value < kLeastFarView) {
    std::snprintf(text, sizeof text,
                  "for a second from %.1f s the valley beyond %.0f units or the sky shows in no more than %s of the view (at "
                  "least %s)",
                  double(far.first->time), double(kFarValley), percent(far.value).c_str(), percent(kLeastFarView).c_str());
    return Problem{far.first, text};
  }
  const Worst backdrop = nearestBackdrop();
  if (backdrop.first && backdrop.value < kLeastBackdrop) {
    std::snprintf(text, sizeof text, "for a second from %.1f s the creature is seen against %s, %.0f units behind it (at least %.0f)",
                  double(backdrop.first->time), backdrop.surface.c_str(), double(backdrop.value), double(kLeastBackdrop));
    return Problem{backdrop.first, text};
  }
  return std::nullopt;
}

std::string FramingRecord::summary() const {
  // Any non-empty record yields a first window, so once closed.first is set the other two are set
  // as well.
  const Worst closed = mostClosedIn(), far = leastFarView(), backdrop = nearestBackdrop();
  if (!closed.first) return "no views";
  // A record whose worst second has no close cover reads "nothing" rather than 0%.
  const std::string cover = closed.value > 0 ? percent(closed.value) + " " + closed.surface : "nothing";
  char text[320];
  int n = std::snprintf(text, sizeof text, "most closed-in second from %.1f s: %s within %.0f units", double(closed.first->time),
                        cover.c_str(), double(kNearSurface));
  // Each part writes after the text so far, with n counting the characters already written.
  n += std::snprintf(text + n, sizeof text - size_t(n), "; least open second from %.1f s: %s beyond %.0f units or sky",
                     double(far.first->time), percent(far.value).c_str(), double(kFarValley));
  // The backdrop part is left out when every second's backdrop reaches kFarValley.
  if (backdrop.value < kFarValley)
    std::snprintf(text + n, sizeof text - size_t(n), "; nearest backdrop from %.1f s: %s, %.0f units behind",
                  double(backdrop.first->time), backdrop.surface.c_str(), double(backdrop.value));
  return text;
}

}  // namespace world
