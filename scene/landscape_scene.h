// landscape_scene.h — the landscape scene: its members, the load sequence that fills them from
// the scene archive, the standing device state, and each frame's update and draw passes.
//
// The one header of the scene that the application includes. The application owns one
// `LandscapeScene` for the whole process and reaches it through four operations: set the
// device state (after creation and after every reset), load once, then, once per frame inside
// the application's frame, move (which makes the frame's view) and render (which draws through
// that view). Everything the scene needs of the application comes through `SceneHost`.
//
// Time in the scene is measured in time units of 0.1 s; angles in degrees.
#pragma once

#include <cstdint>
#include <string>

#include "archive/memory_file.h"
#include "assets/draw_context.h"
#include "assets/scene_map.h"
#include "assets/texture_manager.h"
#include "camera/camera_director.h"
#include "camera/track_set.h"
#include "landscape/grass.h"
#include "landscape/river.h"
#include "landscape/sky_box.h"
#include "landscape/sun.h"
#include "landscape/terrain.h"
#include "landscape/terrain_shadow_map.h"
#include "math/frame_view.h"
#include "math/random_numbers.h"
#include "platform/d3d8/d3d8.h"
#include "scene/scene_host.h"
#include "scene/scene_targets.h"
#include "scene/shader_clock.h"
#include "scene/shot_fade.h"
#include "scene/smoke_system.h"
#include "scene/sun_glow.h"

// The scene archive's fixed password; no entry is enciphered, so it never changes a lookup.
extern const char* const sceneArchivePassword;

// Projection: vertical field of view, depth range (see initDeviceObjects).
constexpr float verticalFieldOfView = 44.0f;   // degrees
constexpr float nearDistance = 0.05f;
constexpr float farDistance = 300.0f;

constexpr D3DCOLOR sceneClearColour = 0xFF0000FF;

// The main thread's time in the last frame's parts, in ms: the creatures' moves along their
// tracks, the models' skinning, the camera director, and issuing the scene passes' calls.
struct SceneFrameCosts {
  double mapMs = 0.0, skinningMs = 0.0, cameraMs = 0.0, issueMs = 0.0;
};

class LandscapeScene final : public DirectorScene {
 public:
  explicit LandscapeScene(SceneHost& host);
  ~LandscapeScene();
  LandscapeScene(const LandscapeScene&) = delete;
  LandscapeScene& operator=(const LandscapeScene&) = delete;

  // Makes the shared device objects, seeds the random generator, loads every member from the
  // scene archive (resource 453) in a fixed order, places the creatures and begins the first
  // shot. 0, or E_FAIL when the screen quad cannot be made (then nothing else was done).
  HRESULT loadScene(IDirect3DDevice8* device);
  // The same with the scene archive given; every lookup goes to `archive`.
  HRESULT loadScene(IDirect3DDevice8* device, MemoryFile& archive);

  // The standing device state: blending factors, texture stages, alpha test, filters, material,
  // the sun's light, identity world and the projection for the viewport's shape (kept for the
  // frame's view); the scene's targets at the back buffer's size (kept when they exist at that
  // size). Runs after device creation and after every reset; once the scene is loaded it also
  // makes again any render target of the glow that is missing (the device keeps them across a
  // reset; one that could not be made while the scene loaded gets another chance). Returns 0.
  HRESULT initDeviceObjects(IDirect3DDevice8* device);

  // Advances everything that moves by `elapsedMs`, then makes the frame's view from the camera.
  // The application has checked the device and limited the step; nothing here touches the
  // device. A change of shot is noted for the next draw.
  void frameMove(float elapsedMs);

  // One frame's picture, between the application's BeginScene and EndScene, drawn at `fraction`
  // of the back buffer's width and height into the scene's own target: when the last update
  // changed shots the picture on the screen is first kept as the crossfade's snapshot; then the
  // clear, the scene passes, the sun glow and the crossfade; then the picture is laid over the
  // back buffer, scaled up with filtering when the fraction is below 1. A multisampled back
  // buffer takes a full-size frame itself (the targets are not multisampled); at a change of shot
  // the old shot's last view is then drawn once into a target as the snapshot. Without the
  // targets the scene is drawn straight into the back buffer at its whole size and shots cut. The
  // overlay and the present are the application's.
  void render(IDirect3DDevice8* device, float fraction = 1.0f);

  // The scene passes in their fixed order with their states, without BeginScene, Clear or
  // Present, seen through `context.frame`.
  void drawScene(const DrawContext& context);

  // What the camera director asks of the scene.
  int32_t creatureCount() override;
  CreatureTrack* creature(int32_t entry) override;

  // At a change of shot: the picture on the screen becomes the crossfade's snapshot (the scene's
  // targets keep it) and the fade starts opaque over the new shot; without a picture to keep the
  // shot cuts.
  void takeSnapshot();

  // The sun glow over the current target (sun_glow.h): the mask, then its seven copies over
  // `viewport`. Nothing when the mask cannot be drawn.
  void drawSunGlow(const DrawContext& context, const D3DVIEWPORT8& viewport);
  // The mask into glowTarget; false, with nothing drawn anywhere, when the two targets do not
  // both exist at one size or the device refuses them.
  bool drawGlowMask(const DrawContext& context);
  // The seven stretched copies of the mask added to the current target over `viewport`.
  void drawGlow(const DrawContext& context, const D3DVIEWPORT8& viewport);

  // The view the last update made, and the projection it is made with.
  const FrameView& frameView() const { return frameView_; }
  const D3DXMATRIX& projection() const { return projection_; }
  // Where the scene is drawn before it reaches the back buffer.
  const SceneTargets& targets() const { return targets_; }
  const SceneFrameCosts& lastCosts() const { return costs_; }

  // What the application and the benchmark read of the scene.
  const CameraDirector& director() const { return director_; }
  const Sun& sun() const { return sun_; }
  const Terrain& terrain() const { return terrain_; }
  const ShotFade& shotFade() const { return shotFade_; }

 private:
  HRESULT makeScreenQuad(IDirect3DDevice8* device);
  void loadMembers(IDirect3DDevice8* device, MemoryFile& archive, const SceneOptions& options);
  template <typename Member, typename Load>
  bool loadMember(MemoryFile& archive, const char* path, const Member& member, Load&& load);
  void placeCreatures();
  void logProblems(const std::string& problems);
  void loadSceneTextures(MemoryFile& archive);
  void playAmbientEffects(float dt);
  FrameView cameraView() const;
  void setShaderConstants(IDirect3DDevice8* device, const FrameView& view);
  void drawSky(const DrawContext& context);
  void restoreTargets(IDirect3DDevice8* device);
  void makeSceneTargets(IDirect3DDevice8* device);
  DrawContext drawContext(IDirect3DDevice8* device, const FrameView& view);
  void drawPicture(IDirect3DDevice8* device);
  bool drawIntoTarget(IDirect3DDevice8* device, float fraction);
  void warmUp(IDirect3DDevice8* device);
  void laySceneOverBackBuffer(IDirect3DDevice8* device);

  // ---- the members, in the order the application holds them (tests reach them through
  // SceneProbe, tests/scene_test_support.h) ----
  SmokeSystem smoke_;
  Sun sun_;
  SkyBox skyBox_;
  ShotFade shotFade_;
  River river_;
  SceneMap sceneMap_;
  TerrainShadowMap shadowMap_;
  TrackSet tracks_;
  CameraDirector director_;
  Terrain terrain_;
  Grass grass_;
  float soundTimer_ = 0.0f;      // time units since the last ambient effect
  float soundInterval_ = 2.0f;   // time units until the next one

  // ---- shared objects and clocks ----
  IDirect3DVertexBuffer8* screenQuad_ = nullptr;   // four ScreenVertex, for full-viewport passes
  TextureSlot glowTarget_;                         // 256 × 256 render target of the sun glow
  TextureSlot glowDepth_;                          // its depth-stencil surface
  GlowBounds glowBounds_;                          // where the last mask may hold light
  TextureSlot grassTexture_;                       // "grass5.tga"
  ShaderClock shaderClock_;
  float smokeTimer_ = 0.0f;                        // time units since the last smoke particle
  RandomNumbers random_;                           // every random number of the scene

  friend struct SceneProbe;

  SceneHost& host_;
  bool loaded_ = false;             // loadScene has made the shared objects
  D3DXMATRIX projection_{};         // set by initDeviceObjects for the viewport's shape
  FrameView frameView_{};           // the view of the last update
  FrameView previousView_{};        // the view of the update before it
  bool multisampled_ = false;       // the back buffer is multisampled: full-size frames go there
  bool lastFrameStraight_ = false;  // the last frame went straight into the back buffer
  bool snapshotDue_ = false;        // the last update changed shots: the next draw snapshots
  SceneTargets targets_;            // the scene's pictures at the frame's fraction of the size
  SceneFrameCosts costs_;
};
