// water_steps.cpp — the generator steps of the river, the grass, the sun and the smoke: the
// river and grass files from the world plan and their pictures.
#include "media/generator/content.h"
#include "media/generator/grass_patches.h"
#include "media/generator/grass_tuft.h"
#include "media/generator/noise.h"
#include "media/generator/river_courses.h"
#include "media/generator/smoke_puff.h"
#include "media/generator/sun_corona.h"
#include "media/generator/tga_writer.h"
#include "media/generator/water_pictures.h"
#include "media/generator/world_plan.h"

namespace content {
namespace {

// Joins the file name to the output folder and writes the float picture as 32-bit TGA; the salt,
// xored with the content seed, gives each picture's 8-bit conversion its own seed.
bool writePicture(const StepContext& context, const char* name, const Image& picture, uint32_t salt) {
  return writeTga32(context.outputDir + "/" + name, picture.width, picture.height,
                    toRgba8(picture, 0.5f, kContentSeed ^ salt));
}

}  // namespace

// The writes run in order and `&&` stops at the first that fails, so a failed Road.erd leaves both
// water pictures unwritten and the step reports false.
bool writeRiver(const StepContext& context) {
  return writeBytes(context.outputDir + "/Road.erd", world::encodeRoadFile(world::WorldPlan::valley())) &&
         writePicture(context, "water.tga", paintWater(), 0x3A71u) &&
         writePicture(context, "water3.tga", paintWaterHighlights(), 0x3A73u);
}

// As with the river, the grass tuft picture is written only when grass.egr was written.
bool writeGrass(const StepContext& context) {
  return writeBytes(context.outputDir + "/grass.egr", world::encodeGrassPatches(world::WorldPlan::valley())) &&
         writePicture(context, "grass5.tga", paintGrassTuft(), 0x6A55u);
}

// Each of these two steps writes one picture and returns that write's result.
bool writeCorona(const StepContext& context) { return writePicture(context, "corona.tga", paintCorona(), 0xC0Au); }

bool writeSmoke(const StepContext& context) { return writePicture(context, "smoke.tga", paintSmokePuff(), 0x5E0u); }

}  // namespace content
