// scene_frame.cpp — each frame: the update of everything that moves, the view, and the draw
// passes in their fixed order with the states each expects.
#include <cmath>

#include "camera/random_numbers.h"
#include "scene/landscape_scene.h"

namespace {

constexpr float degreesToRadians = 0.017453292f;
constexpr float smokeInterval = 1.25f;   // time units between two smoke particles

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

HRESULT LandscapeScene::frameMove(IDirect3DDevice8* device, float elapsedMs) {
  const HRESULT state = device->TestCooperativeLevel();
  if (state == D3DERR_DEVICELOST) return 0;
  if (state == D3DERR_DEVICENOTRESET) {
    host_.restartFrameClock();
    return state;
  }
  if (state < 0) return state;

  if (!(elapsedMs > 0.0f)) elapsedMs = 0.0f;   // also NaN
  if (elapsedMs > maxFrameMs) elapsedMs = maxFrameMs;
  const float dt = elapsedMs * 0.01f;

  playAmbientEffects(dt);
  // The crossfade runs every frame, whatever the ambient effects are doing.
  if (shotFade.direction == 0 && shotFade.alpha > 0.0f) shotFade.advanceFade(dt);
  BufferPool& buffers = host_.buffers();
  sceneMap.update(buffers, dt);
  river.update(buffers);
  shaderClock.advance(dt);

  smokeTimer += dt;
  if (smokeTimer > smokeInterval) {
    smoke.emitSmoke();
    smokeTimer = 0.0f;
  }
  smoke.updateSmoke(dt);

  director.directCamera(device, dt);
  setView(device);
  extractFrustum(device);
  return 0;
}

// Every 3 to 4 s one of the five effects at a random volume and place between the speakers.
// The four values are drawn in this order whether or not anything sounds: interval, effect,
// pan, volume.
void LandscapeScene::playAmbientEffects(float dt) {
  soundTimer += dt;
  if (!(soundTimer > soundInterval)) return;
  soundTimer = 0.0f;
  soundInterval = randomFraction() * 10.0f + 30.0f;
  const int32_t effect = randomIndex(ambientEffectCount);
  const int32_t pan = int32_t(randomFraction() * 200.0f - 100.0f);
  const int32_t volume = int32_t(randomFraction() * 40.0f + 60.0f);
  SceneSound* sound = host_.sound();
  // Volume and pan belong to the playback just started; a refused play leaves the one
  // still sounding as it is.
  if (sound && sound->playSample(effect, false)) sound->setSampleAttributes(effect, -1, volume, pan);
}

void LandscapeScene::setView(IDirect3DDevice8* device) {
  const float yaw = director.cameraYaw * degreesToRadians;
  const float pitch = director.cameraPitch * degreesToRadians;
  const D3DXVECTOR3 eye = director.cameraEye;
  const D3DXVECTOR3 target{eye.x + std::cos(pitch) * std::cos(yaw), eye.y + std::sin(pitch),
                           eye.z + std::cos(pitch) * std::sin(yaw)};
  D3DXMATRIX view;
  lookAtMatrix(eye, target, D3DXVECTOR3{0.0f, 1.0f, 0.0f}, view);
  device->SetTransform(D3DTS_VIEW, &view);
}

HRESULT LandscapeScene::render(IDirect3DDevice8* device) {
  device->BeginScene();
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, sceneClearColour, 1.0f, 0);
  drawScene(device);
  D3DVIEWPORT8 viewport{};
  device->GetViewport(&viewport);
  if (sun.visible) drawSunGlow(device, viewport);
  if (shotFade.alpha > 0.0f) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    shotFade.drawFade(device, host_.buffers());
  }
  host_.drawOverlay(device);
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
  return 0;
}

// c0 = (0, 0.5, 1, 2); c1 = the river's phases (see shader_clock.h); c4 … c7 = the transpose of
// view × projection.
void LandscapeScene::setShaderConstants(IDirect3DDevice8* device) {
  const float c0[4] = {0.0f, 0.5f, 1.0f, 2.0f};
  const float c1[4] = {shaderClock.phase(riverSlidePeriod), shaderClock.phase(riverDownstreamWavePeriod),
                       shaderClock.phase(riverUpstreamWavePeriod), 0.0f};
  device->SetVertexShaderConstant(0, c0, 1);
  device->SetVertexShaderConstant(1, c1, 1);
  D3DXMATRIX view = identityMatrix(), projection = identityMatrix();
  device->GetTransform(D3DTS_VIEW, &view);
  device->GetTransform(D3DTS_PROJECTION, &projection);
  const D3DXMATRIX viewProjection = matrixMultiply(view, projection);
  float transposed[16];
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) transposed[row * 4 + col] = viewProjection.m[col][row];
  device->SetVertexShaderConstant(4, transposed, 4);
}

// The sky box and the sun's corona on the far limit of the depth range, after the ground: only
// the pixels that nothing has covered (the cleared depth, 1.0) are drawn, so the sky costs no
// more than the part of it that shows. The picture is the one of drawing them first with no
// depth test: the ground covers them wholly where it lies, and the corona is added over the sky.
void LandscapeScene::drawSky(IDirect3DDevice8* device, TextureManager& textures, BufferPool& buffers) {
  // Lit as it is under the standing ambient colour, which every frame but the first leaves.
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  D3DMATRIX projection = identityMatrix();
  device->GetTransform(D3DTS_PROJECTION, &projection);
  const D3DMATRIX onFarLimit = farPlaneProjection(projection);
  device->SetTransform(D3DTS_PROJECTION, &onFarLimit);
  skyBox.draw(device, 0, textures, buffers);
  device->SetTransform(D3DTS_PROJECTION, &projection);

  // The corona's quad lies at depth 1.0 (see sun.cpp); added over the sky with its own alpha.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  setStage0AlphaModulate(device);
  sun.draw(device, textures, 1.0f);

  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  setStage0AlphaDiffuse(device);
}

void LandscapeScene::drawScene(IDirect3DDevice8* device) {
  TextureManager& textures = host_.textures();
  BufferPool& buffers = host_.buffers();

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
  setShaderConstants(device);

  // Terrain, then its shadow picture multiplied over it.
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  setStage0AlphaDiffuse(device);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
  terrain.draw(device, textures);
  shadowMap.draw(device, textures, buffers, frustumPlanes);

  // Sky and sun where the ground left them room.
  drawSky(device, textures, buffers);

  // Models and creatures.
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTexture(1, nullptr);
  setStage0Modulate(device);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
  sceneMap.draw(device, textures, buffers);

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
  river.draw(device, textures, buffers);

  // Smoke.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  smoke.drawSmoke(director.cameraYaw, director.cameraPitch, device, textures, buffers);

  // Grass.
  setStage0AlphaModulate(device);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, 48);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  grass.draw(device, textures, grassTexture, frustumPlanes, shaderClock.seconds);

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
