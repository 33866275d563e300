// content.h — the generator's steps: each writes one kind of content into an output folder.
// Every step is deterministic: the same inputs give byte-identical files on every run.
#pragma once

#include <string>

namespace content {

struct StepContext {
  std::string outputDir;   // where the step writes its files (must exist)
  std::string fontDir;     // folder holding the DejaVu TrueType fonts
};

// The fifteen clock and counter glyphs under the catalogue's names (64 × 64 JPEG).
bool writeClockGlyphs(const StepContext& context);
// The loading picture Loader.jpg (1024 × 768 JPEG).
bool writeLoadingPicture(const StepContext& context);
// The preview still and the two dialog pictures (24-bit BMP): preview.bmp, config.bmp, about.bmp.
bool writeWindowPictures(const StepContext& context);
// The window icon, icon.bmp (48 × 48, 32-bit BMP with alpha).
bool writeWindowIcon(const StepContext& context);
// The valley, from the world plan: Cam_Tracks.evd (every route checked first; a route that
// fails stops the step with a message naming it), Land.eld, the ground layer textures with
// Black.bmp, SkyBox.esb with its six faces, and the baked Shadow.jpg.
bool writeValleyTracks(const StepContext& context);
bool writeValleyTerrain(const StepContext& context);
bool writeGroundTextures(const StepContext& context);
bool writeSkyBox(const StepContext& context);
bool writeShadowPicture(const StepContext& context);
// The scene's models (EMD, with ESA for the animated ones), their textures and the scene map
// Map.emp, all from the world plan's placements.
bool writeSceneModels(const StepContext& context);
// The river file Road.erd with its two water layers water.tga and water3.tga; the grass file
// grass.egr with the tuft picture grass5.tga; the sun's corona.tga; the chimney's smoke.tga.
bool writeRiver(const StepContext& context);
bool writeGrass(const StepContext& context);
bool writeCorona(const StepContext& context);
bool writeSmoke(const StepContext& context);
// PNG previews of the valley for people (not part of the build): a top-down render of the
// terrain with its layers and shadows, the plan drawn over it, and the sky faces.
bool writeWorldPreviews(const StepContext& context);
// The music loop, music.ogg (Ogg Vorbis, stereo, 44,100 Hz, about 2 min 32 s, seamless).
bool writeMusic(const StepContext& context);
// The ambient loops water.ogg, wind.ogg, crickets.ogg (30 s each, seamless).
bool writeAmbience(const StepContext& context);
// The random effects songbird.ogg, trill.ogg, frog.ogg, cuckoo.ogg, rustle.ogg.
bool writeEffects(const StepContext& context);
}  // namespace content
namespace world { class WorldPlan; }
namespace content {
// Every model drawn at rest and in motion (models.png) and the models' textures (model-textures.png).
bool writeModelPreviews(const StepContext& context, const world::WorldPlan& plan);

}  // namespace content
