// media_resources_test.cpp — the generated media as a program sees it: the archives linked in as
// resources "MediaData" 452 and 453 (entries, storage, pictures decoded from them), the bitmaps
// and the icon, and the packed archive files read by unar as an independent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_listing.h"
#include "archive/archive_lookup.h"
#include "media_test_support.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/windows.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using media_test::Picture;

namespace {

// The glyphs' entry names as the overlay looks them up.
std::vector<std::string> glyphEntryNames() {
  std::vector<std::string> names;
  for (const char* file : overlayGlyphFiles) names.push_back(std::string(glyphFolder) + file);
  return names;
}
const std::vector<std::string> kGlyphNames = glyphEntryNames();

// The scene archive in the order the scene loads it.
const std::vector<std::string> kSceneNames = {
    "Data\\Cam_Tracks.evd",        "Data\\Land.eld",
    "Texture\\Terra\\Black.bmp",   "Texture\\Terra\\meadow.jpg",
    "Texture\\Terra\\earth.jpg",   "Texture\\Terra\\rock.jpg",
    "Texture\\Terra\\bank.jpg",    "Texture\\Terra\\riverbed.jpg",
    "Data\\SkyBox.esb",            "Texture\\SkyBox\\evening_bk.jpg",
    "Texture\\SkyBox\\evening_ft.jpg", "Texture\\SkyBox\\evening_rt.jpg",
    "Texture\\SkyBox\\evening_lf.jpg", "Texture\\SkyBox\\evening_up.jpg",
    "Texture\\SkyBox\\evening_dn.jpg", "Texture\\Shadow.jpg",
    // The scene map, its models and their textures.
    "Data\\Map.emp", "Models\\tree100.EMD", "Models\\tree100.ESA",
    "Models\\tree200.EMD", "Models\\tree200.ESA", "Models\\birch.EMD",
    "Models\\birch.ESA", "Models\\fir.EMD", "Models\\fir.ESA",
    "Models\\bush.EMD", "Models\\bush.ESA", "Models\\bush2.EMD",
    "Models\\bush2.ESA", "Models\\fern.EMD", "Models\\fern.ESA",
    "Models\\reeds.EMD", "Models\\reeds.ESA", "Models\\flowers.EMD",
    "Models\\flowers.ESA", "Models\\rock1.EMD", "Models\\rock2.EMD",
    "Models\\bgtrees1.EMD", "Models\\cottage.EMD", "Models\\fence.EMD",
    "Models\\woodpile.EMD", "Models\\bridge.EMD", "Models\\bird.EMD",
    "Models\\bird.ESA", "Models\\dragonfly.EMD", "Models\\dragonfly.ESA",
    "Models\\moth.EMD", "Models\\moth.ESA", "Texture\\bark.jpg",
    "Texture\\birchbark.jpg", "Texture\\oakleaves.tga", "Texture\\limeleaves.tga",
    "Texture\\birchleaves.tga", "Texture\\bushleaves.tga", "Texture\\firbranch.tga",
    "Texture\\smallfern.tga", "Texture\\reeds.tga", "Texture\\flowers.tga",
    "Texture\\bgtrees.tga", "Texture\\boulder.jpg", "Texture\\stonewall.jpg",
    "Texture\\OLDWOOD.JPG", "Texture\\shingles.jpg", "Texture\\window.jpg",
    "Texture\\bird.tga", "Texture\\dragonfly.tga", "Texture\\moth.tga",
    // The river, the grass, the sun's corona, the smoke and the vertex-shader texts.
    "Data\\Road.erd", "Texture\\water.tga", "Texture\\water3.tga", "Data\\grass.egr",
    "Texture\\grass5.tga", "Texture\\corona.tga", "Texture\\smoke.tga", "shaders\\River.vsh",
    "shaders\\grass.vsh"};

std::vector<ArchiveEntryInfo> entriesOf(unsigned archiveId) {
  MemoryFile archive;
  openMediaArchive(archive, archiveId);
  std::vector<ArchiveEntryInfo> entries;
  bool solid = true;
  EXPECT_EQ(listArchiveEntries(archive, entries, solid), ListingEnd::complete) << archiveId;
  EXPECT_FALSE(solid) << archiveId;
  return entries;
}

// The entry's bytes through the program's own lookup; empty when it is not found.
std::vector<uint8_t> fetch(unsigned archiveId, const char* name) {
  MemoryFile archive;
  openMediaArchive(archive, archiveId);
  ArchiveEntry entry;
  if (!fetchEntry(&entry, name, archive, nullptr)) return {};
  return std::vector<uint8_t>(entry.data(), entry.end());
}

Picture decodeEntry(const char* name, unsigned archiveId = kInterfaceArchiveId) {
  std::vector<uint8_t> bytes = fetch(archiveId, name);
  Picture picture;
  EXPECT_FALSE(bytes.empty()) << name;
  EXPECT_TRUE(media_test::decodeJpeg(bytes.data(), bytes.size(), &picture)) << name;
  return picture;
}

TEST(MediaArchives, HoldExactlyTheEntriesTheProgramAsksForWithTheirStorage) {
  struct Case {
    unsigned id;
    std::vector<std::string> names;
    uint8_t method;
  };
  std::vector<std::string> interfaceNames(std::begin(kGlyphNames), std::end(kGlyphNames));
  interfaceNames.push_back("Notification\\Loader.jpg");
  const Case cases[] = {
      {kInterfaceArchiveId, interfaceNames, 0x30},   // stored
      {kSceneArchiveId, kSceneNames, 0x33},          // compressed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<ArchiveEntryInfo> entries = entriesOf(c.id);
    std::vector<std::string> names;
    for (const ArchiveEntryInfo& e : entries) {
      names.push_back(e.name);
      EXPECT_EQ(e.method, c.method) << e.name;
      EXPECT_GT(e.unpackedSize, 0u) << e.name;
    }
    EXPECT_EQ(names, c.names);
  }
  // The lookup meets the program's spellings whatever their case and slashes.
  EXPECT_FALSE(fetch(kInterfaceArchiveId, "digits/DIGIT_ddot.jpg").empty());
  EXPECT_FALSE(fetch(kInterfaceArchiveId, "Notification/loader.JPG").empty());
  EXPECT_FALSE(fetch(kSceneArchiveId, "data/land.ELD").empty());
}

TEST(MediaArchives, GlyphsAreLightGreenCharactersOnPureBlack) {
  std::vector<std::vector<uint8_t>> seen;
  for (const std::string& name : kGlyphNames) {
    SCOPED_TRACE(name);
    Picture p = decodeEntry(name.c_str());
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.height, 64);
    ASSERT_EQ(p.components, 3);
    // Drawn additively and as a darkening shadow: the border must be black, not dark grey.
    int borderMax = 0, brightest = 0, bx = 0, by = 0, glow = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const uint8_t* px = p.at(x, y);
        int m = std::max({px[0], px[1], px[2]});
        bool border = x < 3 || y < 3 || x > 60 || y > 60;
        if (border) borderMax = std::max(borderMax, m);
        if (px[0] + px[1] + px[2] > brightest) brightest = px[0] + px[1] + px[2], bx = x, by = y;
        if (px[1] > 40 && px[1] > px[0] + 25 && px[1] > px[2] + 25) ++glow;
      }
    EXPECT_LE(borderMax, 2);
    // A light core near the middle of the cell, slightly green, and a green glow around it.
    EXPECT_GE(brightest, 3 * 215);
    EXPECT_TRUE(bx >= 12 && bx < 52 && by >= 8 && by < 58) << bx << "," << by;
    const uint8_t* core = p.at(bx, by);
    EXPECT_GE(core[1], core[0]);
    EXPECT_GE(core[1], core[2]);
    EXPECT_GE(glow, 20);
    seen.push_back(p.pixels);
  }
  // Fifteen different pictures (a wrong text or file name would repeat one).
  for (size_t i = 0; i < seen.size(); ++i)
    for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << kGlyphNames[i] << " " << kGlyphNames[j];
}

// Every picture is the valley seen the right way up: blue sky at the top left, dark ground at
// the bottom (a flipped row order or swapped colour channels fails here).
void expectUpright(uint32_t topLeft, uint32_t bottom) {
  int r = topLeft >> 16 & 0xFF, b = topLeft & 0xFF;
  EXPECT_GT(b, r + 40) << std::hex << "top left 0x" << topLeft;
  int sum = (bottom >> 16 & 0xFF) + (bottom >> 8 & 0xFF) + (bottom & 0xFF);
  EXPECT_LT(sum, 150) << std::hex << "bottom 0x" << bottom;
}

TEST(MediaArchives, LoadingPictureIsAnUprightFourByThreeJpegOfAtLeast1024By768) {
  Picture p = decodeEntry("Notification\\Loader.jpg");
  EXPECT_GE(p.width, 1024);
  EXPECT_EQ(p.width * 3, p.height * 4);
  ASSERT_EQ(p.components, 3);
  auto rgb = [&](int x, int y) { return uint32_t(p.at(x, y)[0]) << 16 | p.at(x, y)[1] << 8 | p.at(x, y)[2]; };
  expectUpright(rgb(4, 4), rgb(p.width / 2, p.height - 4));
}

TEST(MediaResources, BitmapsAndTheIconLoadUprightInTheirSizes) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  struct Case {
    unsigned id;
    int width, height;
  };
  for (const Case& c : {Case{previewPictureId, 155, 115}, Case{configPictureId, 240, 150},
                        Case{aboutPictureId, 100, 100}}) {
    SCOPED_TRACE(c.id);
    HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(c.id));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, c.height);
    ASSERT_EQ(info.bmBitsPixel, 32);
    const uint32_t* pixels = static_cast<const uint32_t*>(info.bmBits);   // 0x00RRGGBB, top row first
    expectUpright(pixels[size_t(info.bmWidth) * 2 + 2], pixels[size_t(info.bmWidth) * (info.bmHeight - 2) + info.bmWidth / 2]);
    DeleteObject(bitmap);
  }

  HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(windowIconId));
  ASSERT_NE(icon, nullptr);
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  ASSERT_TRUE(tw32::iconPixels(icon, &width, &height, &argb));
  EXPECT_EQ(width, 48);
  EXPECT_EQ(height, 48);
  // A round emblem: transparent corners, an opaque middle; sky above, green hill below.
  EXPECT_EQ(argb[0] >> 24, 0u);
  EXPECT_EQ(argb[47] >> 24, 0u);
  EXPECT_EQ(argb[48 * 47] >> 24, 0u);
  EXPECT_EQ(argb[24 * 48 + 24] >> 24, 255u);
  uint32_t sky = argb[8 * 48 + 24], hill = argb[40 * 48 + 34];
  EXPECT_GT(sky & 0xFF, (sky >> 16 & 0xFF) + 40) << std::hex << sky;
  EXPECT_GT(hill >> 8 & 0xFF, hill >> 16 & 0xFF) << std::hex << hill;
  EXPECT_GT(hill >> 8 & 0xFF, hill & 0xFF) << std::hex << hill;
}

int32_t int32At(const std::vector<uint8_t>& b, size_t at) {
  int32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, &b[at], 4);
  return v;
}

std::string stringAt(const std::vector<uint8_t>& b, size_t& at) {
  std::string s;
  while (at < b.size() && b[at]) s += char(b[at++]);
  ++at;
  return s;
}

// Mean absolute difference between two columns of a picture.
double columnDifference(const Picture& a, int ca, const Picture& b, int cb) {
  double sum = 0;
  for (int y = 0; y < a.height; ++y)
    for (int c = 0; c < 3; ++c) sum += std::abs(int(a.at(ca, y)[c]) - int(b.at(cb, y)[c]));
  return sum / (a.height * 3);
}

TEST(SceneArchive, TerrainFileNamesLayerTexturesThatTileAndTheBlackBase) {
  std::vector<uint8_t> land = fetch(kSceneArchiveId, "Data/Land.eld");
  ASSERT_EQ(int32At(land, 0), 5);
  size_t at = 4;
  std::vector<std::string> names;
  for (int i = 0; i < 5; ++i) names.push_back(stringAt(land, at));
  EXPECT_EQ(int32At(land, int(at) + 8), 40);
  EXPECT_EQ(int32At(land, int(at) + 12), 40);
  EXPECT_EQ(land.size(), at + 16 + 16 * 40 * 40);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Picture p = decodeEntry(("Texture/Terra/" + name).c_str(), kSceneArchiveId);
    ASSERT_EQ(p.width, 512);
    ASSERT_EQ(p.height, 512);
    // The texture repeats every three cells: its last column meets its first as smoothly as
    // neighbouring columns inside meet each other.
    double inside = (columnDifference(p, 100, p, 101) + columnDifference(p, 300, p, 301)) / 2;
    EXPECT_LT(columnDifference(p, 511, p, 0), inside * 1.6 + 1);
  }
  std::vector<uint8_t> black = fetch(kSceneArchiveId, "Texture/Terra/Black.bmp");
  ASSERT_GT(black.size(), 54u);
  EXPECT_EQ(black[0], 'B');
  EXPECT_EQ(black[1], 'M');
  for (size_t i = 54; i < black.size(); ++i) ASSERT_EQ(black[i], 0) << i;
}

TEST(SceneArchive, TrackFileParsesToItsLastByte) {
  std::vector<uint8_t> evd = fetch(kSceneArchiveId, "Data/Cam_Tracks.evd");
  int32_t tracks = int32At(evd, 0);
  EXPECT_EQ(tracks, 27);   // the camera routes, five creature paths and three watched creatures' paths
  size_t at = 4;
  int cameraTracks = 0;
  for (int t = 0; t < tracks && at + 7 <= evd.size(); ++t) {
    int keys = evd[at] | evd[at + 1] << 8;
    EXPECT_EQ(keys % 3, 1) << t;
    cameraTracks += evd[at + 5] == 1 ? 0 : 1;
    at += 7;
    for (int k = 0; k < keys && at + 13 <= evd.size(); ++k) at += evd[at + 12] == 1 ? 33 : 21;
  }
  EXPECT_EQ(at, evd.size());
  EXPECT_EQ(cameraTracks, 19);
}

TEST(SceneArchive, SkyFacesAndShadowPictureDecodeInTheirSizesAndFacesMeet) {
  std::vector<uint8_t> esb = fetch(kSceneArchiveId, "Data/SkyBox.esb");
  ASSERT_EQ(int32At(esb, 0), 1);
  size_t at = 4;
  std::vector<Picture> faces;
  for (int face = 0; face < 6; ++face) {
    std::string path = stringAt(esb, at);
    SCOPED_TRACE(path);
    faces.push_back(decodeEntry(path.c_str(), kSceneArchiveId));
    ASSERT_EQ(faces.back().width, 1024);
    ASSERT_EQ(faces.back().height, 1024);
  }
  EXPECT_EQ(at, esb.size());
  // The back face's inset left edge is the left face's inset right edge (x = +1000, z = +1000).
  double seam = columnDifference(faces[0], 2, faces[3], 1021);
  EXPECT_LT(seam, 4.0);
  Picture shadow = decodeEntry("Texture\\Shadow.jpg", kSceneArchiveId);
  EXPECT_EQ(shadow.width, 1024);
  EXPECT_EQ(shadow.height, 1024);
}

TEST(MediaArchives, UnarExtractsTheArchiveFilesAsOurLookupDoes) {
  struct Case {
    const char* file;
    unsigned id;
  };
  const test_support::TempFolder folder("tarnwick-media-unar-");
  ASSERT_TRUE(folder.made());
  const fs::path root = folder.path();
  for (const Case& c : {Case{"interface.rar", kInterfaceArchiveId}, Case{"scene.rar", kSceneArchiveId}}) {
    SCOPED_TRACE(c.file);
    fs::path archive = fs::path(TARNWICK_ARCHIVE_DIR) / c.file;
    // The file the build packed is the resource the program carries.
    MemoryFile embedded;
    openMediaArchive(embedded, c.id);
    std::vector<uint8_t> packed = media_test::readFile(archive.string());
    ASSERT_EQ(packed, std::vector<uint8_t>(embedded.bytes, embedded.bytes + embedded.length));

    fs::path out = root / c.file;
    std::string command = "unar -q -f -D -o '" + out.string() + "' '" + archive.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "unar failed (installed by scripts/install-deps)";
    for (const ArchiveEntryInfo& e : entriesOf(c.id)) {
      std::string path = e.name;
      std::replace(path.begin(), path.end(), '\\', '/');
      EXPECT_EQ(media_test::readFile((out / path).string()), fetch(c.id, e.name.c_str())) << e.name;
    }
  }
}

}  // namespace
