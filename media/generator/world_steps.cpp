// world_steps.cpp — the generator steps that write the valley's files from the world plan: the
// camera tracks (after checking every route), the terrain file, the ground textures with the
// black base, the sky box and the baked shadow picture.
#include <cstdio>

#include "media/generator/content.h"
#include "media/generator/creature_watch.h"
#include "media/generator/ground_textures.h"
#include "media/generator/image.h"
#include "media/generator/land_file.h"
#include "media/generator/noise.h"
#include "media/generator/route_check.h"
#include "media/generator/shadow_bake.h"
#include "media/generator/sky.h"
#include "media/generator/tracks.h"
#include "media/generator/world_plan.h"

namespace content {

// Checks every camera route and creature path, and prints how each shot (a route, or the
// station a watched creature is seen from) is framed in its worst second.
bool checkValleyTracks(const world::WorldPlan& plan, const std::vector<world::Track>& tracks) {
  bool ok = true;
  const auto& creatures = plan.creaturePaths();
  for (size_t i = 0; i < tracks.size(); ++i) {
    const world::Track& track = tracks[i];
    std::optional<world::RouteProblem> problem;
    world::FramingRecord framing;
    if (!track.notCamera) {
      problem = world::checkCameraRoute(plan, track, &framing);
    } else {
      for (const world::CreaturePath& c : creatures) {
        if (c.name != track.name) continue;
        problem = world::checkCreaturePath(plan, track, c.clearance);
        if (!problem && c.watched()) problem = world::checkCreatureWatch(plan, track, world::creatureKind(c), &framing);
      }
    }
    if (!framing.mostClosedIn().first && !problem) continue;   // a creature path no camera watches
    std::printf("tarnwick3d-content: framing of '%s': %s\n", track.name.c_str(), framing.summary().c_str());
    if (problem) {
      std::fprintf(stderr, "tarnwick3d-content: route check failed: %s\n", problem->message.c_str());
      ok = false;
    }
  }
  return ok;
}

bool writeValleyTracks(const StepContext& context) {
  const world::WorldPlan& plan = world::WorldPlan::valley();
  std::vector<world::Track> tracks = world::valleyTracks(plan);
  if (!checkValleyTracks(plan, tracks)) return false;
  return writeBytes(context.outputDir + "/Cam_Tracks.evd", world::encodeTrackFile(tracks));
}

bool writeValleyTerrain(const StepContext& context) {
  return writeBytes(context.outputDir + "/Land.eld", world::encodeLandFile(world::WorldPlan::valley()));
}

bool writeGroundTextures(const StepContext& context) {
  for (int layer = 1; layer <= world::kGroundLayers; ++layer) {
    world::Ground ground = world::Ground(layer);
    Image picture = world::paintGroundTexture(ground, world::kGroundTextureSize);
    if (!writeJpeg(context.outputDir + "/" + world::groundTextureName(ground), picture.width, picture.height,
                   toRgb8(picture, 0.6f, kContentSeed + uint32_t(layer)), 90))
      return false;
  }
  // The black base under every blended triangle: exactly black.
  constexpr int kBlack = 16;
  return writeBmp24(context.outputDir + "/" + world::kBlackLayerName, kBlack, kBlack,
                    std::vector<uint8_t>(size_t(kBlack) * kBlack * 3, 0));
}

bool writeSkyBox(const StepContext& context) {
  for (int face = 0; face < world::kSkyFaces; ++face) {
    Image picture = world::paintSkyFace(face, world::kSkyFaceSize);
    if (!writeJpeg(context.outputDir + "/" + world::skyFaceName(face), picture.width, picture.height,
                   toRgb8(picture, 1.0f, kContentSeed ^ (0x5C7u + uint32_t(face))), 93))
      return false;
  }
  return writeBytes(context.outputDir + "/SkyBox.esb", world::encodeSkyBoxFile());
}

bool writeShadowPicture(const StepContext& context) {
  const world::WorldPlan& plan = world::WorldPlan::valley();
  Image picture = world::bakeShadowPicture(plan.fine(), plan.occluders(), {});
  return writeJpeg(context.outputDir + "/Shadow.jpg", picture.width, picture.height,
                   toRgb8(picture, 0.6f, kContentSeed ^ 0x5AD0u), 90);
}

}  // namespace content
