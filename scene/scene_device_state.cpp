// scene_device_state.cpp — the scene's standing device state, set after the device is made and
// after every reset.
#include <cmath>

#include "math/angles.h"
#include "math/matrices.h"
#include "media/media_catalog.h"
#include "scene/landscape_scene.h"

namespace {

// Perspective with the vertical field of view fixed and the horizontal one following the
// viewport's shape, so nothing is stretched on any screen (on 4:3 the horizontal field comes
// to 56.6°). Depth: z/w is 0 at nearDistance; _44 stays 1, so the clip w is view z + 1 and
// depth 1 lies at (far − near + near · far) / near ≈ 6 299 units, well beyond the valley.
D3DXMATRIX sceneProjection(float aspect) {
  D3DXMATRIX m = identityMatrix();
  const float yScale = 1.0f / std::tan(verticalFieldOfView * 0.5f * radiansPerDegree);
  m._11 = yScale / aspect;
  m._22 = yScale;
  m._33 = farDistance / (farDistance - nearDistance);
  m._34 = 1.0f;
  m._43 = -nearDistance * farDistance / (farDistance - nearDistance);
  return m;
}

void setStageFilters(IDirect3DDevice8* device, DWORD stage) {
  device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
}

// Light from the sun's place (the catalogue's azimuth and elevation, which the baked shadows use).
D3DLIGHT8 sunLight() {
  const float azimuth = sunAzimuthDegrees * radiansPerDegree;
  const float elevation = sunElevationDegrees * radiansPerDegree;
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{0.85f, 0.85f, 0.55f, 0.0f};
  light.Specular = D3DCOLORVALUE{0.9f, 0.9f, 0.9f, 0.0f};
  light.Ambient = D3DCOLORVALUE{0.65f, 0.65f, 0.55f, 0.0f};
  light.Position = D3DVECTOR{0.0f, 0.0f, 0.0f};
  light.Direction = D3DVECTOR{-std::cos(azimuth) * std::cos(elevation), -std::sin(elevation),
                              -std::sin(azimuth) * std::cos(elevation)};
  light.Range = 250.0f;
  light.Falloff = 0.0f;
  light.Attenuation0 = 0.5f;
  light.Attenuation1 = 0.01f;
  light.Attenuation2 = 0.0001f;
  return light;
}

}  // namespace

HRESULT LandscapeScene::initDeviceObjects(IDirect3DDevice8* device) {
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);

  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

  device->SetRenderState(D3DRS_ALPHAREF, 48);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  setStageFilters(device, 0);
  setStageFilters(device, 1);

  device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);

  D3DMATERIAL8 material{};
  material.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  material.Ambient = D3DCOLORVALUE{0.85f, 0.85f, 0.85f, 1.0f};
  material.Specular = D3DCOLORVALUE{0.8f, 0.8f, 0.8f, 1.0f};
  material.Emissive = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
  material.Power = 25.0f;
  device->SetMaterial(&material);

  const D3DLIGHT8 light = sunLight();
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);

  const D3DXMATRIX world = identityMatrix();
  device->SetTransform(D3DTS_WORLD, &world);

  D3DVIEWPORT8 viewport{};
  float aspect = 4.0f / 3.0f;
  if (device->GetViewport(&viewport) >= 0 && viewport.Width > 0 && viewport.Height > 0)
    aspect = float(viewport.Width) / float(viewport.Height);
  projection_ = sceneProjection(aspect);
  device->SetTransform(D3DTS_PROJECTION, &projection_);
  frameView_ = cameraView();

  for (DWORD stage = 0; stage < 4; ++stage) {
    device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  }
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  makeSceneTargets(device);
  if (loaded_) restoreTargets(device);
  return 0;
}
