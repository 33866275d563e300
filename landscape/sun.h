// sun.h — the sun: a direction in the sky (azimuth, elevation), marked by a glowing corona
// picture drawn as a screen-space quad where that direction projects, larger as it nears the
// centre of view, and a flag that tells the frame pass whether the sun is on screen.
//
// The sun is seen when its direction lies within maxAngle of the view axis: a cone about the
// axis, whatever the frame's shape, so a sun just outside the frame still lights the glow. The
// corona stays square in pixels on any viewport (its height is a fraction of the viewport's).
#pragma once

#include <cstdint>

#include "archive/memory_file.h"
#include "assets/draw_context.h"
#include "assets/texture_manager.h"
#include "platform/d3d8/d3d8.h"


class Sun {
 public:
  Sun() = default;
  ~Sun();
  Sun(const Sun&) = delete;
  Sun& operator=(const Sun&) = delete;

  // Makes the four-vertex quad (format 0x144, strip bottom-left, top-left, bottom-right,
  // top-right). When the buffer cannot be made or locked the sun has no quad and draws nothing,
  // but still sets `visible`.
  void createQuad(IDirect3DDevice8* device);

  // Makes the corona texture from coronaPicture in the texture folder of `archive` (an empty
  // slot when missing: the quad is then drawn untextured) and sets the sizes, angles and tint to
  // their values.
  void load(MemoryFile& archive, const char* password, TextureManager& textures);

  // Sets `visible` and `offAxis` from the frame's view (orientation only) and projection and the
  // device's viewport, and when visible draws the corona tinted by `brightness` (1.0 in both
  // uses). Sets no render states: the caller has turned depth off and additive blending (source
  // alpha, one) on. No allocation.
  void draw(const DrawContext& context, float brightness);

  // The corona's colour at `brightness`: opaque, each of the tint's channels × brightness,
  // truncated and kept within 0 … 255.
  D3DCOLOR colour(float brightness) const;

  float azimuth = 0.0f;     // degrees, 0 along +x, 90 along +z
  float elevation = 0.0f;   // degrees above the horizon
  float distance = 0.0f;    // only scales the direction
  TextureSlot corona;
  float baseSize = 0.0f;    // corona height, fraction of the viewport height, far from the centre
  float growth = 0.0f;      // added at the centre of view
  float growAngle = 0.0f;   // degrees from the view axis inside which the corona grows
  float maxAngle = 0.0f;    // degrees from the view axis beyond which the sun is not seen
  int32_t tintRed = 0, tintGreen = 0, tintBlue = 0;
  uint8_t visible = 0;      // set by each draw
  float offAxis = 0.0f;     // degrees between the view axis and the sun at the last draw

  // Where the last visible draw put the corona: its centre as fractions of the viewport (y
  // downwards) and its height as a fraction of the viewport height.
  float screenX = 0.0f, screenY = 0.0f, size = 0.0f;

  IDirect3DVertexBuffer8* quad() const { return quad_; }

 private:
  IDirect3DVertexBuffer8* quad_ = nullptr;
};
