// render_target_switch.h — drawing into a texture for a while: the device's render target,
// depth surface and viewport are remembered, replaced, and put back when the switch goes out of
// scope.
//
// Used by the scene's own targets and by the sun glow's mask. A switch that the device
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

  // Remembers the current target, depth surface and viewport, then draws into `target` with
  // `depth` (the device sets the viewport to the whole of `target`).
  // False (and nothing changed) without a target, when the current target cannot be read, or
  // when the device refuses the new pair.
  bool switchTo(IDirect3DSurface8* target, IDirect3DSurface8* depth);

  // Puts back the remembered target, depth surface and viewport (once; also done on
  // destruction).
  void restore();

  bool switched() const { return switched_; }

 private:
  IDirect3DDevice8* device_;
  SurfaceRef oldTarget_;
  SurfaceRef oldDepth_;
  D3DVIEWPORT8 oldViewport_{};
  bool hasViewport_ = false;
  bool switched_ = false;
};
