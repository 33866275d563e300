// main.cpp — tarnwick3d-content: the build's content generator. Each invocation runs one step and
// writes that step's files into an output folder, deterministically from a fixed seed.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "media/generator/content.h"

namespace {

// One command-line step: the name given as the first argument, the function that writes its files,
// and the text `usage` prints for it.
struct Step {
  const char* name;
  bool (*run)(const content::StepContext&);
  const char* writes;
};

// Lookup is by exact name, first match, and the usage text lists the steps in this order.
const Step kSteps[] = {
    {"glyphs", content::writeClockGlyphs, "the fifteen overlay glyphs (JPEG)"},
    {"loader", content::writeLoadingPicture, "Loader.jpg"},
    {"pictures", content::writeWindowPictures, "preview.bmp, config.bmp, about.bmp"},
    {"icon", content::writeWindowIcon, "icon.bmp"},
    {"tracks", content::writeValleyTracks, "Cam_Tracks.evd"},
    {"terrain", content::writeValleyTerrain, "Land.eld"},
    {"ground", content::writeGroundTextures, "meadow.jpg, earth.jpg, rock.jpg, bank.jpg, riverbed.jpg, Black.bmp"},
    {"sky", content::writeSkyBox, "SkyBox.esb, evening_bk/ft/rt/lf/up/dn.jpg"},
    {"shadow", content::writeShadowPicture, "Shadow.jpg"},
    {"models", content::writeSceneModels, "the models (EMD, ESA), their textures and Map.emp"},
    {"river", content::writeRiver, "Road.erd, water.tga, water3.tga"},
    {"grass", content::writeGrass, "grass.egr, grass5.tga"},
    {"sun", content::writeCorona, "corona.tga"},
    {"smoke", content::writeSmoke, "smoke.tga"},
    {"previews", content::writeWorldPreviews, "PNG previews of the valley (not part of the build)"},
    {"sound-music", content::writeMusic, "music.ogg"},
    {"sound-ambience", content::writeAmbience, "water.ogg, wind.ogg, crickets.ogg"},
    {"sound-effects", content::writeEffects, "songbird.ogg, trill.ogg, frog.ogg, cuckoo.ogg, rustle.ogg"},
};

// Help asked for on stdout exits 0, while any misuse exits 2. The name is padded to 13 columns so
// the descriptions line up.
int usage(FILE* to) {
  std::fprintf(to, "usage: tarnwick3d-content STEP OUTPUT-DIR FONT-DIR\n\nsteps:\n");
  for (const Step& s : kSteps) std::fprintf(to, "  %-13s %s\n", s.name, s.writes);
  return to == stdout ? 0 : 2;
}

}  // namespace

// Takes exactly three arguments: the step, the output folder and the font folder. `--help` counts
// only when given alone.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return usage(stdout);
  if (argc != 4) return usage(stderr);
  for (const Step& s : kSteps) {
    if (std::strcmp(argv[1], s.name) != 0) continue;
    std::error_code error;
    // The error_code overload does not throw. It creates any missing parent folders, and an
    // existing folder is not an error.
    std::filesystem::create_directories(argv[2], error);
    if (error) {
      std::fprintf(stderr, "tarnwick3d-content: cannot create %s: %s\n", argv[2], error.message().c_str());
      return 1;
    }
    // The step gets the output and font folders, and a false result exits 1.
    return s.run({argv[2], argv[3]}) ? 0 : 1;
  }
  std::fprintf(stderr, "tarnwick3d-content: unknown step '%s'\n", argv[1]);
  return usage(stderr);
}
