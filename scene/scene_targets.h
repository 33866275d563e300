// scene_targets.h — where the scene is drawn before it reaches the back buffer: two render
// targets and a depth surface as large as the back buffer, of which the scene uses the top-left
// part at the frame's fraction of the size, and the pass that lays that part over the back
// buffer, scaled up with filtering.
//
// One target holds the picture being drawn, the other the last picture of the shot before a
// change of shot, which the crossfade lays over the new shot: at a change of shot the target
// last drawn is kept as the snapshot and the frames go on in the other one, so the snapshot costs
// nothing to take and shows exactly what was on the screen (glow and crossfade included). The
// targets are made once for the back buffer's size and kept across resets (the device keeps
// them); a change of fraction only changes the part drawn into, so nothing is made during a run.
#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8.h"

// A part of a target: the top-left `width` × `height` texels of a texture of `textureWidth` ×
// `textureHeight`.
struct ScenePicture {
  IDirect3DTexture8* texture = nullptr;
  UINT width = 0, height = 0;
  UINT textureWidth = 0, textureHeight = 0;
  bool empty() const { return !texture || width == 0 || height == 0; }
};

// How to lay a picture over a viewport: the texture coordinates of the quad's top-left and
// bottom-right corners, and the filter. The same size maps texel to pixel exactly (nearest
// texel); another size scales with linear filtering, the corners' texels landing on the corner
// pixels, so no texel beyond the picture's part is ever read.
struct PictureMapping {
  float uLeft, vTop, uRight, vBottom;
  D3DTEXTUREFILTERTYPE filter;
};
PictureMapping pictureMapping(const ScenePicture& picture, UINT viewportWidth, UINT viewportHeight);

// Draws `picture` over the whole current viewport with the screen quad `strip` (four
// ScreenVertex) tinted by `colour`, with the blending the caller has set and stage 0 taking the
// texture's colour times the diffuse. The picture's filter and clamped addressing hold for the
// draw only; the stage is left unbound with linear filters and wrapped addressing. False when
// the viewport cannot be read or the quad cannot be filled (nothing drawn).
bool drawPicture(IDirect3DDevice8* device, IDirect3DVertexBuffer8* strip, const ScenePicture& picture,
                 D3DCOLOR colour);

class SceneTargets {
 public:
  SceneTargets() = default;
  ~SceneTargets() { release(); }
  SceneTargets(const SceneTargets&) = delete;
  SceneTargets& operator=(const SceneTargets&) = delete;

  // Makes the two targets (`format`) and the depth surface (`depthFormat`) at `width` × `height`,
  // or keeps them when they exist at that size. False, with none kept, when the device refuses
  // any of them (the scene then draws straight into the back buffer).
  bool make(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format, D3DFORMAT depthFormat);
  bool ready() const { return texture_[0] && texture_[1] && depth_; }
  UINT width() const { return width_; }
  UINT height() const { return height_; }

  // The part drawn at `fraction` of the size: at least one texel, at most the whole.
  static UINT partOf(UINT size, float fraction);

  // Begins a frame at `fraction` of the size: the picture to draw into is the current target's
  // top-left part of that size. Its render surface as a new reference (release it), or null.
  IDirect3DSurface8* beginPicture(float fraction);
  IDirect3DSurface8* depthSurface() const { return depth_; }
  // The picture being drawn (after beginPicture), and the last one finished.
  ScenePicture current() const { return picture(current_, currentWidth_, currentHeight_); }
  // Marks the current picture as finished: it is what the screen shows until the next one.
  void finishPicture() { lastDrawn_ = true; lastWidth_ = currentWidth_, lastHeight_ = currentHeight_; }
  // The frame went elsewhere (straight into the back buffer): no target holds what is shown.
  void pictureNotKept() { lastDrawn_ = false; }

  // At a change of shot, before the next picture begins: keeps the last finished picture as the
  // snapshot and moves the frames to the other target. False when there is no finished picture
  // to keep (the shot then cuts).
  bool keepSnapshot();
  ScenePicture snapshot() const { return snapshotHeld_ ? picture(1 - current_, snapshotWidth_, snapshotHeight_) : ScenePicture{}; }
  void dropSnapshot() { snapshotHeld_ = false; }
  // Forgets every picture: nothing finished, no snapshot, the frames in the first target.
  void forgetPictures() {
    current_ = 0;
    lastDrawn_ = snapshotHeld_ = false;
  }
  // The render surface of target `index` (0 or 1) as a new reference (release it), or null.
  IDirect3DSurface8* surfaceOf(int index) const;

  void release();

 private:
  ScenePicture picture(int index, UINT width, UINT height) const;

  IDirect3DTexture8* texture_[2] = {nullptr, nullptr};
  IDirect3DSurface8* depth_ = nullptr;
  UINT width_ = 0, height_ = 0;
  D3DFORMAT format_ = D3DFMT_UNKNOWN, depthFormat_ = D3DFMT_UNKNOWN;
  int current_ = 0;                        // the target the frames draw into
  UINT currentWidth_ = 0, currentHeight_ = 0;
  bool lastDrawn_ = false;                 // the current target holds a finished picture
  UINT lastWidth_ = 0, lastHeight_ = 0;
  bool snapshotHeld_ = false;              // the other target holds the snapshot
  UINT snapshotWidth_ = 0, snapshotHeight_ = 0;
};
