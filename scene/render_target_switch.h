// render_target_switch.h — drawing into a texture for a while: the device's render target and
// depth surface are remembered, replaced, and put back when the switch goes out of scope.
//
// Used by the snapshot of the crossfade and by the sun glow's mask. A switch that the device
// refuses leaves the device drawing where it did and reports false, so the caller draws nothing
// (a clear meant for the texture must never land on the frame). Every surface reference taken
// is released exactly once.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "scene/surface_ref.h"

class RenderTargetSwitch {
 public:
  explicit RenderTargetSwitch(IDirect3DDevice8* device) : device_(device) {}
  ~RenderTargetSwitch() { restore(); }
  RenderTargetSwitch(const RenderTargetSwitch&) = delete;
  RenderTargetSwitch& operator=(const RenderTargetSwitch&) = delete;

  // Remembers the current target and depth surface, then draws into `target` with `depth`.
  // False (and nothing changed) without a target, when the current target cannot be read, or
  // when the device refuses the new pair.
  bool switchTo(IDirect3DSurface8* target, IDirect3DSurface8* depth);

  // Puts back the remembered target and depth surface (once; also done on destruction).
  void restore();

  bool switched() const { return switched_; }

 private:
  IDirect3DDevice8* device_;
  SurfaceRef oldTarget_;
  SurfaceRef oldDepth_;
  bool switched_ = false;
};
