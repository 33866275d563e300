// shot_fade.h — the crossfade played at a change of camera shot: the last picture of the old
// shot, kept in a texture, laid over the new shot with an opacity that falls to nothing.
//
// The opacity arithmetic is here; making the snapshot texture, taking the snapshot and drawing
// it are not written yet, so `enabled` stays 0 and shot changes cut.
#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8.h"

struct ShotFade {
  uint8_t enabled = 0;     // the snapshot texture and its depth surface exist
  float alpha = 0.0f;      // opacity of the snapshot, 0 … 255
  float rate = 20.0f;      // alpha change per time unit
  int32_t direction = 1;   // 0: fading out (alpha falls); non-zero: fading in
  uint8_t red = 255, green = 255, blue = 255;

  // Makes the snapshot texture and its depth surface. Not written yet: leaves enabled 0.
  void createFade(IDirect3DDevice8*, D3DFORMAT /*format*/, D3DFORMAT /*depthFormat*/) {}

  // Starts a fade: transparent when fading in, opaque when fading out.
  void startFade() { alpha = direction != 0 ? 0.0f : 255.0f; }

  // Moves alpha by dt · rate towards the end of the fade, kept within 0 … 255. Nothing when
  // not enabled.
  void advanceFade(float dt) {
    if (!enabled) return;
    if (direction != 0) {
      alpha += dt * rate;
      if (alpha > 255.0f) alpha = 255.0f;
    } else {
      alpha -= dt * rate;
      if (alpha < 0.0f) alpha = 0.0f;
    }
  }

  // Lays the snapshot over the frame. Not written yet: draws nothing.
  void drawFade(IDirect3DDevice8*) {}
};
