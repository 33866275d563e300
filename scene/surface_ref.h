// surface_ref.h — one counted reference to a Direct3D surface, released exactly once.
//
// The device's getters (GetRenderTarget, GetDepthStencilSurface, a texture's GetSurfaceLevel)
// and the texture manager's `surface` each hand out a reference the caller must release. A
// SurfaceRef takes such a reference and releases it when it goes out of scope; it never adds a
// reference of its own, so a null result is simply held as null and released as nothing.
#pragma once

#include <utility>

#include "platform/d3d8/d3d8.h"

class SurfaceRef {
 public:
  SurfaceRef() = default;
  // Takes over `surface`'s reference (null allowed).
  explicit SurfaceRef(IDirect3DSurface8* surface) : surface_(surface) {}
  ~SurfaceRef() { reset(); }
  SurfaceRef(SurfaceRef&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}
  SurfaceRef& operator=(SurfaceRef&& other) noexcept {
    if (this != &other) {
      reset();
      surface_ = std::exchange(other.surface_, nullptr);
    }
    return *this;
  }
  SurfaceRef(const SurfaceRef&) = delete;
  SurfaceRef& operator=(const SurfaceRef&) = delete;

  IDirect3DSurface8* get() const { return surface_; }
  explicit operator bool() const { return surface_ != nullptr; }

  // Where a getter writes its reference: the held one is released first.
  IDirect3DSurface8** out() {
    reset();
    return &surface_;
  }

  void reset() {
    if (surface_) surface_->Release();
    surface_ = nullptr;
  }

 private:
  IDirect3DSurface8* surface_ = nullptr;
};

// Width and height of a surface; false for a null surface or one that cannot say.
inline bool surfaceSize(IDirect3DSurface8* surface, UINT& width, UINT& height) {
  D3DSURFACE_DESC desc{};
  if (!surface || surface->GetDesc(&desc) < 0) return false;
  width = desc.Width;
  height = desc.Height;
  return true;
}
