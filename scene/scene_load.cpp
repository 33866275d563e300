// scene_load.cpp — the load sequence: shared device objects, the seed, every member from the
// scene archive in a fixed order, the creatures at their starts, the first shot, three textures.
#include <cstring>
#include <string>

#include "archive/archive_lookup.h"
#include "assets/vertex_formats.h"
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
  if (screenQuad_) return S_OK;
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
  screenQuad_ = buffer;
  return S_OK;
}

HRESULT LandscapeScene::loadScene(IDirect3DDevice8* device, MemoryFile& archive) {
  // Damage to the archive itself goes to the run log, one line each, like every file's problems.
  const ArchiveFaultReport archiveFaults([this](const char* line) { host_.logLine(line); });
  if (makeScreenQuad(device) < 0) return E_FAIL;
  TextureManager& textures = host_.textures();
  glowDepth_ = textures.createTarget(glowTargetSize, glowTargetSize, TextureKind::depthStencil, false);
  glowTarget_ = textures.createTarget(glowTargetSize, glowTargetSize, TextureKind::renderTarget, false);

  const SceneOptions options = host_.sceneOptions();
  random_.seedRandom(options.seed);
  soundTimer_ = 0.0f;
  soundInterval_ = 2.0f;

  loadMembers(device, archive, options);
  placeCreatures();

  // Without any shot the director holds its fixed view over the valley.
  director_.attach(&tracks_, this, &random_);
  director_.buildShotList();
  director_.beginFirstShot();
  sceneMap_.followTracks = 1;
  director_.savedDistance = 0.0f;
  director_.savedSegment = 0;
  frameView_ = cameraView();

  loadSceneTextures(archive);
  host_.logLine("Textures was Loaded.");   // the system's text, kept as it is
  host_.logLine("");
  loaded_ = true;
  warmUp(device);
  return S_OK;
}

// Hands the archive's entry `path` to `load` (which gets the entry and returns whether the
// member took it); a missing entry leaves the member empty and says nothing, a refused one logs
// the member's loadError(). True when the member loaded.
template <typename Member, typename Load>
bool LandscapeScene::loadMember(MemoryFile& archive, const char* path, const Member& member, Load&& load) {
  ArchiveEntry entry;
  if (!fetchEntry(&entry, path, archive, sceneArchivePassword)) return false;
  if (load(entry)) return true;
  if (const char* error = member.loadError()) host_.logLine(error);
  return false;
}

// Every data file in its fixed order; a file missing from the archive leaves its member empty.
void LandscapeScene::loadMembers(IDirect3DDevice8* device, MemoryFile& archive, const SceneOptions& options) {
  BufferPool& buffers = host_.buffers();
  TextureManager& textures = host_.textures();
  const char* const password = sceneArchivePassword;

  loadMember(archive, cameraTracksEntry, tracks_, [&](const ArchiveEntry& entry) {
    return tracks_.loadTracks(device, cameraTracksEntry, entry.data(), entry.size) >= 0;
  });
  if (host_.stopRequested()) return;
  loadMember(archive, riverEntry, river_, [&](const ArchiveEntry& entry) {
    river_.createShader(device, archive, password);
    return river_.load(device, riverEntry, entry.data(), entry.size, archive, password, textures);
  });
  if (host_.stopRequested()) return;
  if (loadMember(archive, terrainEntry, terrain_,
                 [&](const ArchiveEntry& entry) { return terrain_.load(device, entry.data(), entry.size); }))
    terrain_.loadTextures(archive, password, textures);
  // The shadow blocks and the tufts stand on the ground: without a terrain there are none.
  if (terrain_.loaded()) shadowMap_.build(terrain_, buffers);
  loadMember(archive, grassPatchesEntry, grass_,
             [&](const ArchiveEntry& entry) { return grass_.load(entry.data(), entry.size); });
  // Also without a file or a terrain: the regions and the shader are made, with no tufts.
  grass_.build(device, archive, password, terrain_, options.moreGrass, random_);

  sceneMap_.tracks = &tracks_;
  if (host_.stopRequested()) return;
  if (loadMember(archive, sceneMapEntry, sceneMap_, [&](const ArchiveEntry& entry) {
        return sceneMap_.loadMap(entry.data(), entry.size, archive, password, textures, buffers) >= 0;
      }))
    logProblems(sceneMap_.loadProblems());
  sceneMap_.build(device);

  sun_.createQuad(device);
  sun_.load(archive, password, textures);
  sun_.azimuth = sunAzimuthDegrees;
  sun_.elevation = sunElevationDegrees;
  sun_.distance = 100.0f;
  host_.logLine("Sun Loaded.");

  if (host_.stopRequested()) return;
  loadMember(archive, skyBoxEntry, skyBox_, [&](const ArchiveEntry& entry) {
    skyBox_.buildGeometry(buffers);
    if (!skyBox_.read(entry.data(), entry.size)) return false;
    skyBox_.loadTextures(archive, password, textures);
    return true;
  });
  host_.logLine("SkyBox Loaded.");

  smoke_.initSmoke(device, buffers);
  shotFade_.createFade(buffers);
  makeSceneTargets(device);   // kept when the device objects made them already
  shotFade_.direction = 0;
  shotFade_.rate = 30.0f;
  shotFade_.alpha = 0.0f;
}

// Every creature unwatched and at the start of its start segment, facing along its path (no
// look-at steering while they are placed); static placements stay where the map put them.
void LandscapeScene::placeCreatures() {
  sceneMap_.followTracks = 0;
  tracks_.follower.useLookAt = 0;
  sceneMap_.placeCreatures();
  tracks_.follower.useLookAt = 1;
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
  if (fetchEntry(&entry, sceneTextureFolder, grassTuftPicture, archive, sceneArchivePassword))
    grassTexture_ = textures.loadFromMemory(entry.data(), entry.size, grassTuftPicture, sceneTextureFolder, false);
  if (fetchEntry(&entry, sceneTextureFolder, smokePicture, archive, sceneArchivePassword))
    smoke_.texture = textures.loadFromMemory(entry.data(), entry.size, smokePicture, sceneTextureFolder, false);
  shadowMap_.loadPicture(archive, sceneArchivePassword, textures);
}
