// models_step.cpp — the generator step that writes the scene's models: each EMD file (and ESA
// file for the animated ones) once, the models' textures, and the scene map Map.emp.
#include <set>

#include "media/generator/content.h"
#include "media/generator/emd_writer.h"
#include "media/generator/esa_writer.h"
#include "media/generator/model_textures.h"
#include "media/generator/models_map.h"
#include "media/generator/noise.h"

namespace content {

// built[i] matches list[i] by index. The set skips a file name already written, since a repeated
// entry is the same model. Models with a cycle also get their ESA file. The first failed write
// returns false at once, so later files are not written.
bool writeSceneModels(const StepContext& context) {
  const world::WorldPlan& plan = world::WorldPlan::valley();
  const std::vector<models::Model> built = models::buildSceneModels(plan);
  const auto& list = world::sceneModels();
  std::set<std::string> written;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!written.insert(list[i].file).second) continue;
    if (!writeBytes(context.outputDir + "/" + list[i].file, writeEmd(models::toEmd(built[i])))) return false;
    if (built[i].cycle > 0 &&
        !writeBytes(context.outputDir + "/" + list[i].animation, writeEsa(models::toEsa(built[i]))))
      return false;
  }
  // Each texture gets its own dither seed, in paint order. Textures without alpha go to JPEG at
  // quality 90; those with alpha go to TGA, which keeps it.
  uint32_t salt = 0;
  for (const models::ModelTexture& t : models::paintModelTextures()) {
    const Image& image = t.image;
    const std::string path = context.outputDir + "/" + t.name;
    bool ok = image.alpha.empty()
                  ? writeJpeg(path, image.width, image.height, toRgb8(image, 0.6f, kContentSeed ^ (0x70D0u + salt)), 90)
                  : writeTga(path, image.width, image.height, toRgba8(image, 0.6f, kContentSeed ^ (0x70D0u + salt)));
    if (!ok) return false;
    ++salt;
  }
  // The map is built from the same models whose bounds set its records.
  return writeBytes(context.outputDir + "/Map.emp", writeEmp(models::sceneMap(plan, built)));
}

}  // namespace content
