// shot_fade.h — the crossfade played at a change of camera shot: the last picture of the old
// shot (the snapshot, kept by the scene's targets) laid over the new shot with an opacity that
// falls from full to nothing.
//
// The fade draws with a quad of its own; it is enabled while the scene has targets to keep a
// snapshot in. Without them (a device that refused them) a change of shot simply cuts.
//
// Opacity is 0 … 255; rates are per time unit of 0.1 s.
#pragma once

#include <cstdint>

#include "assets/buffer_pool.h"
#include "assets/draw_context.h"
#include "platform/d3d8/d3d8.h"
#include "scene/scene_targets.h"

class ShotFade {
 public:
  // Makes the quad the snapshot is drawn with (kept in the buffer pool). False when the pool
  // cannot make or fill it.
  bool createFade(BufferPool& buffers);
  bool hasQuad(BufferPool& buffers) const;

  // Starts a fade: transparent when fading in; opaque when fading out over a snapshot just
  // taken. Without a snapshot (not enabled, or none could be kept) the fade stays transparent,
  // so the change of shot cuts instead of showing an old picture.
  void startFade();

  // Moves alpha by dt · rate towards the end of the fade, kept within 0 … 255. Nothing when
  // not enabled.
  void advanceFade(float dt);

  // Lays `snapshot` over the whole current viewport with opacity a = alpha / 255: the frame
  // becomes (1 − a) of itself plus a times the snapshot tinted by red, green and blue, texel for
  // pixel when the sizes agree and scaled with filtering when they do not. Expects blending on;
  // leaves the depth test on, the blend factors source alpha and one and stage 0 as it stands.
  // Nothing when not enabled or without a snapshot.
  void drawFade(const DrawContext& context, const ScenePicture& snapshot);

  uint8_t enabled = 0;      // the scene can keep snapshots and the quad exists
  float alpha = 0.0f;       // opacity of the snapshot, 0 … 255
  float rate = 20.0f;       // alpha change per time unit
  int32_t direction = 1;    // 0: fading out (alpha falls); non-zero: fading in
  int32_t quad = -1;        // buffer-pool record of the four ScreenVertex the snapshot is drawn with
  uint8_t red = 255, green = 255, blue = 255;   // tint of the snapshot
  uint8_t snapshotTaken = 0;                    // a snapshot of the last change of shot is kept
};
