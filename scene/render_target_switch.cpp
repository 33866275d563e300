// render_target_switch.cpp — remember, replace and put back the device's render target.
#include "scene/render_target_switch.h"

bool RenderTargetSwitch::switchTo(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
  restore();
  if (!device_ || !target) return false;
  if (device_->GetRenderTarget(oldTarget_.out()) < 0 || !oldTarget_) {
    oldTarget_.reset();
    return false;
  }
  // A device drawing without a depth surface answers "not found"; null is then put back.
  if (device_->GetDepthStencilSurface(oldDepth_.out()) < 0) oldDepth_.reset();
  // A new target brings a viewport of its whole size; the one in force is put back with the target.
  hasViewport_ = device_->GetViewport(&oldViewport_) >= 0;
  if (device_->SetRenderTarget(target, depth) < 0) {
    oldTarget_.reset();
    oldDepth_.reset();
    return false;
  }
  switched_ = true;
  return true;
}

void RenderTargetSwitch::restore() {
  if (switched_) {
    device_->SetRenderTarget(oldTarget_.get(), oldDepth_.get());
    if (hasViewport_) device_->SetViewport(&oldViewport_);
  }
  switched_ = false;
  oldTarget_.reset();
  oldDepth_.reset();
}
