// draw_context.h — what every draw of a scene member is handed: the device, the run's texture
// table and buffer pool, and the frame's view (transforms and frustum).
//
// Made by the scene for each pass of a frame and passed down by reference; a draw reads the
// view from here, never from the device.
#pragma once

#include "assets/buffer_pool.h"
#include "assets/texture_manager.h"
#include "math/frame_view.h"
#include "platform/d3d8/d3d8.h"

struct DrawContext {
  IDirect3DDevice8* device;
  TextureManager& textures;
  BufferPool& buffers;
  const FrameView& frame;
};
