// scene_load.cpp — the load sequence: shared device objects, the seed, every member from the
// scene archive in a fixed order, the creatures at their starts, the first shot, three textures.
#include <cstring>
#include <string>

#include "archive/archive_lookup.h"
#include "assets/vertex_formats.h"
#include "camera/random_numbers.h"
#include "scene/landscape_scene.h"

namespace {

// The four corners of a full-viewport strip before any use fills their positions:
// bottom-left, top-left, bottom-right, top-right.
void writeScreenQuad(ScreenVertex* v) {
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) v[i] = ScreenVertex{0.0f, 0.0f, 0.99f, 0.5f, 0xFFFFFFFF, uv[i][0], uv[i][1]};
}

}  // namespace

HRESULT LandscapeScene::loadScene(IDirect3DDevice8* device) {
  MemoryFile archive;
  openMediaArchive(archive, kSceneArchiveId);
  return loadScene(device, archive);
}

HRESULT LandscapeScene::makeScreenQuad(IDirect3DDevice8* device) {
  if (screenQuad) return S_OK;
  IDirect3DVertexBuffer8* buffer = nullptr;
  if (!device || device->CreateVertexBuffer(4 * screenVertexStride, D3DUSAGE_WRITEONLY, screenVertexFormat,
                                            D3DPOOL_MANAGED, &buffer) < 0 || !buffer)
    return E_FAIL;
  BYTE* bytes = nullptr;
  if (buffer->Lock(0, 0, &bytes, 0) < 0 || !bytes) {
    buffer->Release();
    return E_FAIL;
  }
  ScreenVertex corners[4];
  writeScreenQuad(corners);
  std::memcpy(bytes, corners, sizeof corners);
  buffer->Unlock();
  screenQuad = buffer;
  return S_OK;
}

HRESULT LandscapeScene::loadScene(IDirect3DDevice8* device, MemoryFile& archive) {
  // Damage to the archive itself goes to the run log, one line each, like every file's problems.
  const ArchiveFaultReport archiveFaults([this](const char* line) { host_.logLine(line); });
  if (makeScreenQuad(device) < 0) return E_FAIL;
  TextureManager& textures = host_.textures();
  glowDepth = textures.createTarget(glowTargetSize, glowTargetSize, TextureKind::depthStencil, false);
  glowTarget = textures.createTarget(glowTargetSize, glowTargetSize, TextureKind::renderTarget, false);

  const SceneOptions options = host_.sceneOptions();
  seedRandom(options.seed);
  soundTimer = 0.0f;
  soundInterval = 2.0f;

  loadMembers(device, archive, options);
  placeCreatures();

  // Without any shot the director holds its fixed view over the valley.
  director.attach(&tracks, this);
  director.buildShotList();
  director.beginFirstShot();
  sceneMap.followTracks = 1;
  director.savedDistance = 0.0f;
  director.savedSegment = 0;

  loadSceneTextures(archive);
  host_.logLine("Textures was Loaded.");   // the system's text, kept as it is
  host_.logLine("");
  loaded_ = true;
  return S_OK;
}

// Every data file in its fixed order; a file missing from the archive leaves its member empty.
void LandscapeScene::loadMembers(IDirect3DDevice8* device, MemoryFile& archive, const SceneOptions& options) {
  BufferPool& buffers = host_.buffers();
  TextureManager& textures = host_.textures();
  const char* const password = sceneArchivePassword;
  ArchiveEntry entry;

  if (fetchEntry(&entry, "Data/Cam_Tracks.evd", archive, password)) {
    if (tracks.loadTracks(device, "Data/Cam_Tracks.evd", entry.data(), entry.size) < 0)
      host_.logLine(tracks.loadProblem().c_str());
  }
  if (host_.stopRequested()) return;
  if (fetchEntry(&entry, "Data/Road.erd", archive, password)) {
    river.createShader(device, archive, password);
    if (!river.load(device, "Data/Road.erd", entry.data(), entry.size, archive, password, textures))
      host_.logLine(river.loadError());
  }
  if (host_.stopRequested()) return;
  if (fetchEntry(&entry, "Data/Land.eld", archive, password)) {
    if (terrain.load(device, entry.data(), entry.size))
      terrain.loadTextures(archive, password, textures);
    else
      host_.logLine(terrain.loadError());
  }
  // The shadow blocks and the tufts stand on the ground: without a terrain there are none.
  if (terrain.loaded()) shadowMap.build(terrain, buffers);
  if (fetchEntry(&entry, "Data/grass.egr", archive, password) && !grass.load(entry.data(), entry.size))
    host_.logLine(grass.loadError());
  // Also without a file or a terrain: the regions and the shader are made, with no tufts.
  grass.build(device, archive, password, terrain, options.moreGrass);

  sceneMap.tracks = &tracks;
  if (host_.stopRequested()) return;
  if (fetchEntry(&entry, "Data/Map.emp", archive, password)) {
    if (sceneMap.loadMap(entry.data(), entry.size, archive, password, textures, buffers) < 0)
      host_.logLine(sceneMap.loadError());
    else
      logProblems(sceneMap.loadProblems());
  }
  sceneMap.build(device);

  sun.createQuad(device);
  sun.load(archive, password, textures);
  sun.azimuth = 225.0f;
  sun.elevation = 20.0f;
  sun.distance = 100.0f;
  host_.logLine("Sun Loaded.");

  if (host_.stopRequested()) return;
  if (fetchEntry(&entry, "Data/SkyBox.esb", archive, password)) {
    skyBox.buildGeometry(buffers);
    if (skyBox.read(entry.data(), entry.size))
      skyBox.loadTextures(archive, password, textures);
    else
      host_.logLine(skyBox.readError());
  }
  host_.logLine("SkyBox Loaded.");

  smoke.initSmoke(device, buffers);
  shotFade.createFade(device, buffers, options.targetFormat, options.depthFormat);
  shotFade.direction = 0;
  shotFade.rate = 30.0f;
  shotFade.alpha = 0.0f;
}

// Every creature unwatched and at the start of its start segment, facing along its path (no
// look-at steering while they are placed); static placements stay where the map put them.
void LandscapeScene::placeCreatures() {
  sceneMap.followTracks = 0;
  tracks.follower.useLookAt = 0;
  sceneMap.placeCreatures();
  tracks.follower.useLookAt = 1;
}

// One run-log line per line of `problems` (each ends with a newline).
void LandscapeScene::logProblems(const std::string& problems) {
  size_t start = 0;
  for (size_t end; (end = problems.find('\n', start)) != std::string::npos; start = end + 1)
    host_.logLine(problems.substr(start, end - start).c_str());
  if (start < problems.size()) host_.logLine(problems.substr(start).c_str());
}

void LandscapeScene::loadSceneTextures(MemoryFile& archive) {
  if (host_.stopRequested()) return;
  TextureManager& textures = host_.textures();
  ArchiveEntry entry;
  if (fetchEntry(&entry, "Texture\\grass5.tga", archive, sceneArchivePassword))
    grassTexture = textures.loadFromMemory(entry.data(), entry.size, "grass5.tga", "Texture\\", false);
  if (fetchEntry(&entry, "Texture\\smoke.tga", archive, sceneArchivePassword))
    smoke.texture = textures.loadFromMemory(entry.data(), entry.size, "smoke.tga", "Texture\\", false);
  shadowMap.loadPicture(archive, sceneArchivePassword, textures);
}
