// scene_frame.cpp — each frame: the update of everything that moves, the view, and the draw
// passes in their fixed order with the states each expects.
#include <chrono>
#include <cmath>

#include "math/angles.h"
#include "math/matrices.h"
#include "math/vectors.h"
#include "scene/landscape_scene.h"
#include "scene/render_target_switch.h"
#include "scene/surface_ref.h"

namespace {

constexpr float smokeInterval = 1.25f;   // time units between two smoke particles

double millisecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void setStage0Modulate(IDirect3DDevice8* device) {
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

void setStage0AlphaModulate(IDirect3DDevice8* device) {
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

void setStage0AlphaDiffuse(IDirect3DDevice8* device) {
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// The projection with its depth column made equal to its w column: every point comes out at
// depth 1.0, the far limit, while x and y project as before.
D3DMATRIX farPlaneProjection(const D3DMATRIX& projection) {
  D3DMATRIX result = projection;
  for (int row = 0; row < 4; ++row) result.m[row][2] = result.m[row][3];
  return result;
}

}  // namespace

void LandscapeScene::frameMove(float elapsedMs) {
  const float dt = elapsedMs * 0.01f;

  playAmbientEffects(dt);
  // The crossfade runs every frame, whatever the ambient effects are doing.
  if (shotFade_.direction == 0 && shotFade_.alpha > 0.0f) shotFade_.advanceFade(dt);
  BufferPool& buffers = host_.buffers();
  const auto mapStart = std::chrono::steady_clock::now();
  sceneMap_.moveCreatures(dt);
  const auto skinningStart = std::chrono::steady_clock::now();
  sceneMap_.animateModels(buffers, dt);
  costs_.mapMs = millisecondsBetween(mapStart, skinningStart);
  costs_.skinningMs = millisecondsBetween(skinningStart, std::chrono::steady_clock::now());
  river_.update(buffers);
  shaderClock_.advance(dt);

  smokeTimer_ += dt;
  if (smokeTimer_ > smokeInterval) {
    smoke_.emitSmoke(random_);
    smokeTimer_ = 0.0f;
  }
  smoke_.updateSmoke(dt);

  // A change of shot is drawn by the next render: the old shot's last picture, still on the
  // screen, becomes the crossfade's snapshot.
  const auto cameraStart = std::chrono::steady_clock::now();
  if (director_.directCamera(dt)) snapshotDue_ = true;
  previousView_ = frameView_;
  frameView_ = cameraView();
  costs_.cameraMs = millisecondsBetween(cameraStart, std::chrono::steady_clock::now());
}

// Every 3 to 4 s one of the five effects at a random volume and place between the speakers.
// The four values are drawn in this order whether or not anything sounds: interval, effect,
// pan, volume.
void LandscapeScene::playAmbientEffects(float dt) {
  soundTimer_ += dt;
  if (!(soundTimer_ > soundInterval_)) return;
  soundTimer_ = 0.0f;
  soundInterval_ = random_.randomFraction() * 10.0f + 30.0f;
  const int32_t effect = random_.randomIndex(ambientEffectCount);
  const int32_t pan = int32_t(random_.randomFraction() * 200.0f - 100.0f);
  const int32_t volume = int32_t(random_.randomFraction() * 40.0f + 60.0f);
  SceneSound* sound = host_.sound();
  // Volume and pan belong to the playback just started; a refused play leaves the one
  // still sounding as it is.
  if (sound && sound->playSample(effect, false)) sound->setSampleAttributes(effect, -1, volume, pan);
}

// The camera's eye turned by its yaw and pitch, seen with the standing projection.
FrameView LandscapeScene::cameraView() const {
  const float yaw = director_.cameraYaw * radiansPerDegree;
  const float pitch = director_.cameraPitch * radiansPerDegree;
  const D3DXVECTOR3 eye = director_.cameraEye;
  const D3DXVECTOR3 target{eye.x + std::cos(pitch) * std::cos(yaw), eye.y + std::sin(pitch),
                           eye.z + std::cos(pitch) * std::sin(yaw)};
  D3DXMATRIX view;
  lookAtMatrix(eye, target, D3DXVECTOR3{0.0f, 1.0f, 0.0f}, view);
  return makeFrameView(view, projection_, director_.cameraYaw, director_.cameraPitch);
}

DrawContext LandscapeScene::drawContext(IDirect3DDevice8* device, const FrameView& view) {
  return DrawContext{device, host_.textures(), host_.buffers(), view};
}

void LandscapeScene::render(IDirect3DDevice8* device, float fraction) {
  // A multisampled back buffer takes a full-size frame itself, so its edges are smoothed (the
  // targets are not multisampled); the targets then only hold the snapshot of a change of shot.
  const bool straight = multisampled_ && fraction >= 1.0f && targets_.ready();
  if (snapshotDue_) {
    snapshotDue_ = false;
    if (straight && lastFrameStraight_) {
      // No target holds the old shot's last picture: it is drawn there once, from its view.
      const FrameView now = frameView_;
      frameView_ = previousView_;
      drawIntoTarget(device, 1.0f);
      frameView_ = now;
    }
    takeSnapshot();
  }
  lastFrameStraight_ = straight;
  if (straight) {
    targets_.pictureNotKept();
    drawPicture(device);
    return;
  }
  if (!targets_.ready()) {
    drawPicture(device);
    return;
  }
  if (!drawIntoTarget(device, fraction)) {
    // The device will not draw there: straight into the back buffer, as without targets.
    targets_.dropSnapshot();
    shotFade_.alpha = 0.0f;
    drawPicture(device);
    return;
  }
  laySceneOverBackBuffer(device);
}

// The frame's picture into the current target's part at `fraction`, which then holds it; false,
// with nothing drawn, when the device will not draw there.
bool LandscapeScene::drawIntoTarget(IDirect3DDevice8* device, float fraction) {
  const SurfaceRef surface(targets_.beginPicture(fraction));
  RenderTargetSwitch into(device);
  if (!into.switchTo(surface.get(), targets_.depthSurface())) return false;
  const ScenePicture part = targets_.current();
  const D3DVIEWPORT8 viewport{0, 0, part.width, part.height, 0.0f, 1.0f};
  device->SetViewport(&viewport);
  drawPicture(device);
  targets_.finishPicture();
  return true;
}

// Everything a frame can draw, drawn once out of sight before the first frame: the device makes
// the programs for the states each pass uses (the sun glow, the crossfade, the picture laid over
// the back buffer) now instead of in the middle of a shot, and the targets' memory is touched at
// its whole size. Nothing is presented, and the scene is left as it was: the same view, no fade,
// no picture kept.
void LandscapeScene::warmUp(IDirect3DDevice8* device) {
  if (!targets_.ready()) return;
  const FrameView saved = frameView_;
  device->BeginScene();
  for (int index = 0; index < 2; ++index) {
    const SurfaceRef surface(targets_.surfaceOf(index));
    RenderTargetSwitch into(device);
    if (into.switchTo(surface.get(), targets_.depthSurface()))
      device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, sceneClearColour, 1.0f, 0);
  }
  // Towards the sun from the first shot's eye, so the glow is drawn; a picture kept and faded over
  // the next.
  const D3DXVECTOR3 eye = director_.cameraEye;
  const D3DXVECTOR3 sunward = directionOfAngles(sun_.azimuth, sun_.elevation);
  D3DXMATRIX view;
  lookAtMatrix(eye, vecAdd(eye, sunward), D3DXVECTOR3{0.0f, 1.0f, 0.0f}, view);
  frameView_ = makeFrameView(view, projection_, sun_.azimuth, sun_.elevation);
  render(device, 0.25f);
  takeSnapshot();
  shotFade_.alpha = 128.0f;
  render(device, 0.5f);
  device->EndScene();
  frameView_ = saved;
  shotFade_.alpha = 0.0f;
  shotFade_.snapshotTaken = 0;
  targets_.forgetPictures();
}

void LandscapeScene::takeSnapshot() {
  shotFade_.snapshotTaken = shotFade_.enabled && targets_.keepSnapshot() ? 1 : 0;
  shotFade_.startFade();
}

// The clear, the scene passes, the glow and the crossfade into the current target's viewport.
void LandscapeScene::drawPicture(IDirect3DDevice8* device) {
  const DrawContext context = drawContext(device, frameView_);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, sceneClearColour, 1.0f, 0);
  const auto issueStart = std::chrono::steady_clock::now();
  drawScene(context);
  costs_.issueMs = millisecondsBetween(issueStart, std::chrono::steady_clock::now());
  D3DVIEWPORT8 viewport{};
  device->GetViewport(&viewport);
  if (sun_.visible) drawSunGlow(context, viewport);
  if (shotFade_.alpha > 0.0f) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    shotFade_.drawFade(context, targets_.snapshot());
  }
}

// The finished picture over the whole back buffer, opaque; the states the overlay expects after.
void LandscapeScene::laySceneOverBackBuffer(IDirect3DDevice8* device) {
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  ::drawPicture(device, screenQuad_, targets_.current(), 0xFFFFFFFF);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

// c0 = (0, 0.5, 1, 2); c1 = the river's phases (see shader_clock.h); c4 … c7 = the transpose of
// view × projection.
void LandscapeScene::setShaderConstants(IDirect3DDevice8* device, const FrameView& view) {
  const float c0[4] = {0.0f, 0.5f, 1.0f, 2.0f};
  const float c1[4] = {shaderClock_.phase(riverSlidePeriod), shaderClock_.phase(riverDownstreamWavePeriod),
                       shaderClock_.phase(riverUpstreamWavePeriod), 0.0f};
  device->SetVertexShaderConstant(0, c0, 1);
  device->SetVertexShaderConstant(1, c1, 1);
  const D3DXMATRIX& viewProjection = view.viewProjection;
  float transposed[16];
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) transposed[row * 4 + col] = viewProjection.m[col][row];
  device->SetVertexShaderConstant(4, transposed, 4);
}

// The sky box and the sun's corona on the far limit of the depth range, after the ground: only
// the pixels that nothing has covered (the cleared depth, 1.0) are drawn, so the sky costs no
// more than the part of it that shows. The picture is the one of drawing them first with no
// depth test: the ground covers them wholly where it lies, and the corona is added over the sky.
void LandscapeScene::drawSky(const DrawContext& context) {
  IDirect3DDevice8* device = context.device;
  // Lit as it is under the standing ambient colour, which every frame but the first leaves.
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  const D3DMATRIX onFarLimit = farPlaneProjection(context.frame.projection);
  device->SetTransform(D3DTS_PROJECTION, &onFarLimit);
  skyBox_.draw(context, 0);
  device->SetTransform(D3DTS_PROJECTION, &context.frame.projection);

  // The corona's quad lies at depth 1.0 (see sun.cpp); added over the sky with its own alpha.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  setStage0AlphaModulate(device);
  sun_.draw(context, 1.0f);

  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  setStage0AlphaDiffuse(device);
}

void LandscapeScene::drawScene(const DrawContext& context) {
  IDirect3DDevice8* device = context.device;
  // The frame's view; the projection is the standing one (the sky sets its own for a while).
  device->SetTransform(D3DTS_VIEW, &context.frame.view);

  // Fog stays off in every pass.
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);

  // Shader constants for the river.
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  setStage0AlphaModulate(device);
  setStage0Modulate(device);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, 48);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  setShaderConstants(device, context.frame);

  // Terrain, then its shadow picture multiplied over it.
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  setStage0AlphaDiffuse(device);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
  terrain_.draw(context);
  shadowMap_.draw(context);

  // Sky and sun where the ground left them room.
  drawSky(context);

  // Models and creatures.
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTexture(1, nullptr);
  setStage0Modulate(device);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
  sceneMap_.draw(context);

  // River.
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF4B4B4B);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  setStage0AlphaDiffuse(device);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device->SetVertexShader(litVertexFormat);
  river_.draw(context);

  // Smoke.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  smoke_.drawSmoke(context);

  // Grass.
  setStage0AlphaModulate(device);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, 48);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  grass_.draw(context, grassTexture_, shaderClock_.seconds);

  // What the pass leaves for the glow, the crossfade and the overlay.
  device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  setStage0AlphaModulate(device);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}
