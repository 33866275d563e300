// view_framing.h — how a shot is framed: rays cast over the picture against the drawn terrain and
// the placed models (boxes; a crown as its ellipsoid) measure how much of the view one surface
// close to the eye covers and how much shows the far valley (ground far off, or the sky), and how
// far behind a watched creature the surface it is seen against lies. A shot is judged by its worst
// second: a viewer forgives a branch sweeping past, not ten seconds of a roof.
//
// Water, grass, flowers, ferns, reeds and the creatures themselves are not surfaces here: they
// hide nothing the camera means to show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "media/generator/world_plan.h"

namespace world {

// A surface nearer than this (world units) counts as close to the eye.
inline constexpr float kNearSurface = 200;
// Ground beyond this, or the sky, is the far part of the valley.
inline constexpr float kFarValley = 600;
// For more than a second, no single close surface covers more than this share of the view, and
// the far valley shows in at least this share of it.
inline constexpr float kMostCloseCover = 0.5f;
inline constexpr float kLeastFarView = 0.1f;
// A watched creature is seen against something at least this far behind it, for all but a second.
inline constexpr float kLeastBackdrop = 150;
// The view the rays cover: half angles in degrees across and up (a 4:3 picture, 44° high).
inline constexpr float kViewHalfAcross = 27, kViewHalfUp = 22;

// One placed thing as the rays see it: an upright box turned by `yaw` degrees about y, or an
// ellipsoid (a crown). The parts of one model share its name.
struct ViewSolid {
  std::string name;
  Vec3 centre, halfSize;
  float yaw = 0;
  bool ellipsoid = false;
  int surface = 0;   // the same number for the parts of one placed model
};

// The solids of the plan's placed models: the cottage and the bridge as their sites, trees and
// bushes as trunk and crown, rocks, cards, the fence and the wood pile as their boxes.
std::vector<ViewSolid> viewSolids(const WorldPlan& plan);

// What one view shows.
struct ViewFraming {
  float closeCover = 0;       // share of the view the largest close surface covers
  std::string closeSurface;   // its name ("the ground", "the cottage", …), empty when none is close
  float farView = 0;          // share of the view that shows the far valley
};

class FramingProbe {
 public:
  FramingProbe(const WorldPlan& plan, std::vector<ViewSolid> solids);
  explicit FramingProbe(const WorldPlan& plan) : FramingProbe(plan, viewSolids(plan)) {}

  // The view from `eye` along yaw and pitch (degrees, as the camera measures them), sampled by a
  // grid of rays spread evenly over the picture.
  ViewFraming frame(Vec3 eye, float yaw, float pitch) const;
  // How far behind `subject` (seen from `eye`) the first surface lies, along the line of sight
  // and two degrees to either side of it and above and below: the nearest of the five, or
  // kFarValley when nothing lies within that distance behind it. The surface's name in `against`.
  float backdropBehind(Vec3 eye, Vec3 subject, std::string* against = nullptr) const;

 private:
  // The first surface a ray meets: its distance and number (−1 for the ground).
  struct Hit {
    float distance = 0;
    int surface = -1;
  };
  const std::string& surfaceName(int surface) const;
  // The solids within `reach` of `eye`, in front of the plane through it across `forward` or
  // (for a zero `forward`) all round it.
  std::vector<const ViewSolid*> within(Vec3 eye, Vec3 forward, float reach) const;
  // The first of `solids` or the drawn ground that the ray from `from` along the unit `dir` meets
  // within `reach`, or nothing.
  std::optional<Hit> castAmong(const std::vector<const ViewSolid*>& solids, Vec3 from, Vec3 dir, float reach) const;

  const WorldPlan& plan_;
  std::vector<ViewSolid> solids_;
  std::vector<std::string> names_;   // by surface number
  float highestGround_ = 0;
};

// A shot's views over time, sampled evenly, and its worst second by each measure.
class FramingRecord {
 public:
  struct Sample {
    float time = 0;   // seconds into the shot
    int segment = 0;
    Vec3 eye;
    ViewFraming view;
    float backdrop = kFarValley;   // behind the watched creature (camera routes: kFarValley)
    std::string backdropSurface;
  };
  void add(const Sample& sample) { samples_.push_back(sample); }

  // The second (a run of samples spanning a second, or the whole shot when shorter) in which the
  // least close cover was highest; the one in which the most far view was lowest; and the one in
  // which the largest backdrop distance was smallest. Each names the first sample of its second
  // and the least (or most) value over it.
  struct Worst {
    const Sample* first = nullptr;
    float value = 0;
    std::string surface;
  };
  Worst mostClosedIn() const;
  Worst leastFarView() const;
  Worst nearestBackdrop() const;

  // The first rule the worst seconds break: the sample that begins that second and what is
  // wrong with it, or nothing.
  struct Problem {
    const Sample* at = nullptr;
    std::string text;
  };
  std::optional<Problem> problem() const;
  // One line for people: the worst second by each measure.
  std::string summary() const;

 private:
  std::vector<Sample> samples_;
  template <class Value, class Surface>
  Worst worstSecond(Value value, Surface surface, bool highest) const;
};

}  // namespace world
