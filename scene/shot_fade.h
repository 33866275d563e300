// shot_fade.h — the crossfade played at a change of camera shot: the last picture of the old
// shot, kept in a square texture (the snapshot), laid over the new shot with an opacity that
// falls from full to nothing.
//
// The snapshot texture and its depth surface are render targets of the device's default pool.
// They are made once by createFade and kept across device resets (the device keeps them); a
// reset after which either is missing — for instance because the device was lost while the
// scene loaded — makes them again at the same size and formats (restoreFade). While they do not
// exist `enabled` is 0 and a change of shot simply cuts.
//
// Opacity is 0 … 255; rates are per time unit of 0.1 s. The scene takes the snapshot itself
// (it draws the scene passes into `snapshotSurface`), see LandscapeScene::takeSnapshot.
#pragma once

#include <cstdint>

#include "assets/buffer_pool.h"
#include "assets/draw_context.h"
#include "platform/d3d8/d3d8.h"

// The snapshot's side: the device's largest texture, at most this.
constexpr UINT snapshotMaxSize = 1024;

class ShotFade {
 public:
  ShotFade() = default;
  ~ShotFade() { releaseTargets(); }
  ShotFade(const ShotFade&) = delete;
  ShotFade& operator=(const ShotFade&) = delete;

  // Makes the snapshot texture (square, min(1024, the device's largest texture), one level,
  // `format`) with a depth surface of the same size (`depthFormat`) and the quad the snapshot is
  // drawn with. enabled = 1 when all of them exist; otherwise 0 and nothing is kept.
  void createFade(IDirect3DDevice8* device, BufferPool& buffers, D3DFORMAT format, D3DFORMAT depthFormat);

  // After a device reset: when createFade ran but the snapshot texture or depth surface is
  // missing, makes them again at the same size and formats. Nothing when they exist.
  void restoreFade(IDirect3DDevice8* device, BufferPool& buffers);

  // Starts a fade: transparent when fading in; opaque when fading out over a snapshot just
  // taken. Without a snapshot (not enabled, or the last one could not be drawn) the fade stays
  // transparent, so the change of shot cuts instead of showing an old picture.
  void startFade();

  // Moves alpha by dt · rate towards the end of the fade, kept within 0 … 255. Nothing when
  // not enabled.
  void advanceFade(float dt);

  // Lays the snapshot over the whole current viewport with opacity a = alpha / 255: the frame
  // becomes (1 − a) of itself plus a times the snapshot tinted by red, green and blue. Expects
  // blending on; leaves the depth test on and the blend factors source alpha and one. Nothing
  // when not enabled.
  void drawFade(const DrawContext& context);

  // Level 0 of the snapshot texture as a new reference (release it), or null.
  IDirect3DSurface8* snapshotSurface() const;
  IDirect3DTexture8* snapshotTexture() const { return texture_; }
  IDirect3DSurface8* depthSurface() const { return depth_; }
  UINT size() const { return size_; }

  uint8_t enabled = 0;      // the snapshot texture and its depth surface exist
  float alpha = 0.0f;       // opacity of the snapshot, 0 … 255
  float rate = 20.0f;       // alpha change per time unit
  int32_t direction = 1;    // 0: fading out (alpha falls); non-zero: fading in
  int32_t quad = -1;        // buffer-pool record of the four ScreenVertex the snapshot is drawn with
  uint8_t red = 255, green = 255, blue = 255;   // tint of the snapshot
  uint8_t snapshotTaken = 0;                    // the texture holds the picture of the last change of shot

 private:
  bool makeTargets(IDirect3DDevice8* device);
  bool makeQuad(BufferPool& buffers);
  void releaseTargets();

  IDirect3DTexture8* texture_ = nullptr;   // the snapshot, size_ × size_
  IDirect3DSurface8* depth_ = nullptr;     // its depth surface
  UINT size_ = 0;
  D3DFORMAT format_ = D3DFMT_UNKNOWN;
  D3DFORMAT depthFormat_ = D3DFMT_UNKNOWN;
  bool requested_ = false;                 // createFade has run: restoreFade may remake
};
