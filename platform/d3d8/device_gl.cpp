// device_gl.cpp — IDirect3DDevice8 on an OpenGL context: creation and reset, cooperative level,
// render targets, the state cache and drawing.
//
// Every Set* call only records Direct3D state and marks what it changes; a draw translates the
// dirty parts to GL (program, uniforms, raster state, textures, vertex layout) and nothing else;
// that translation is in state_apply_gl.cpp.
// Frames render into an offscreen framebuffer of the back-buffer size; present_gl.cpp shows it.
#include "platform/d3d8/d3d8_gl.h"

#include "platform/runtime.h"
#include "platform/win32/window_access.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

namespace d3d8gl {
namespace {

// Builds the identity matrix: value-initialised to all zeros, then ones on the diagonal. It serves
// the default transforms and is what GetTransform returns for transform types the device does not
// keep.
D3DMATRIX identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Maps a Direct3D primitive type and primitive count to a GL mode and vertex count. For example, 4
// triangles as a strip need 4 + 2 = 6 vertices, and as a list 4 * 3 = 12. Unknown types return
// false, so the draw calls refuse them with D3DERR_INVALIDCALL.
bool primitiveMode(D3DPRIMITIVETYPE type, UINT primitives, GLenum& mode, GLsizei& vertices) {
  switch (type) {
    case D3DPT_POINTLIST: mode = GL_POINTS; vertices = GLsizei(primitives); return true;
    case D3DPT_LINELIST: mode = GL_LINES; vertices = GLsizei(primitives * 2); return true;
    case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; vertices = GLsizei(primitives + 1); return true;
    case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES; vertices = GLsizei(primitives * 3); return true;
    case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; vertices = GLsizei(primitives + 2); return true;
    case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; vertices = GLsizei(primitives + 2); return true;
    default: return false;
  }
}

// Which render states feed which part of the GL translation.
enum class StateClass { none, pipeline, raster, pixelUniform, lightingUniform };

// Sorts a render state by what must be redone when it changes. Pipeline states alter the generated
// program, and raster states alter GL's raster setup. The two uniform classes only bump a version.
// States classed none are stored and read back but cause no work here.
StateClass classify(D3DRENDERSTATETYPE state) {
  switch (state) {
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_SHADEMODE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_SPECULARENABLE: return StateClass::pipeline;
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_CULLMODE:
    case D3DRS_FILLMODE:
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_MULTISAMPLEANTIALIAS: return StateClass::raster;
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_ALPHAREF: return StateClass::pixelUniform;
    case D3DRS_AMBIENT: return StateClass::lightingUniform;
    default: return StateClass::none;
  }
}

// The device whose context this thread last made current. It is per thread because a GL context is
// current per thread, and it lets makeCurrent skip the SDL call in the common case.
thread_local DeviceGL* currentDevice = nullptr;

}  // namespace

// ---- life cycle ------------------------------------------------------------------------------------
DeviceGL::DeviceGL(Direct3D8GL* direct3d, SDL_Window* window, HWND windowHandle)
    : direct3d_(direct3d), window_(window), windowHandle_(windowHandle),
      capture_(direct3d->captureSettings()) {
  // The device holds a reference on its Direct3D object for its whole life; the destructor
  // releases it last.
  direct3d_->AddRef();
}

DeviceGL::~DeviceGL() {
  // GL calls run only if the window still exists under its handle and the context can be made
  // current. Otherwise only the bookkeeping below is done.
  bool windowAlive = sdlWindowForHandle(windowHandle_) == window_;
  bool current = context_ && windowAlive && makeCurrent();
  for (SurfaceGL* surface : {renderTarget_, depthStencil_, backBuffer_, autoDepth_})
    if (surface) surface->Release();
  // The device's own references on its targets are dropped before resources are detached.
  renderTarget_ = depthStencil_ = backBuffer_ = autoDepth_ = nullptr;
  // Resources the program still holds become empty shells.
  std::vector<DeviceResource*> left(resources_.begin(), resources_.end());
  // Iterates a copy of resources_, so the loop is unaffected should releasing or detaching a
  // resource change the list. Each resource is detached whether or not GL is reachable.
  for (DeviceResource* resource : left) {
    if (current) resource->releaseGL();
    resource->detach();
  }
  resources_.clear();
  // Passes whether the context is current, so vertex-shader GL objects are deleted only when GL
  // can be called.
  releaseVertexShaders(current);
  if (current) {
    for (auto& [key, program] : programs_) glDeleteProgram(program.name);
    for (auto& [key, sampler] : samplers_) glDeleteSamplers(1, &sampler);
    GLuint fbos[] = {drawFbo_, backFbo_, resolveFbo_, gammaFbo_};
    // Zero names in these arrays (objects never made) are silently ignored by glDeleteFramebuffers
    // and glDeleteTextures.
    glDeleteFramebuffers(4, fbos);
    GLuint textures[] = {resolveTexture_, gammaTexture_, gammaLut_};
    glDeleteTextures(3, textures);
    if (gammaProgram_) glDeleteProgram(gammaProgram_);
    glDeleteVertexArrays(1, &vao_);
  }
  // Leaves an exclusive display mode before the context goes, but only while the window still
  // exists.
  if (windowAlive && exclusiveFullScreen_) SDL_SetWindowFullscreen(window_, 0);
  if (context_) {
    // Clears the thread's record, so a later device at the same address is not taken as already
    // current.
    if (currentDevice == this) currentDevice = nullptr;
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context_);
  }
  direct3d_->Release();
}

bool DeviceGL::makeCurrent() {
  // Both checks are needed: currentDevice says this thread last chose this device, and the SDL
  // query catches a context made current by other code since.
  if (currentDevice == this && SDL_GL_GetCurrentContext() == context_) return true;
  // Fails without a context or when SDL cannot bind it; callers treat that as a lost device.
  if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0) return false;
  currentDevice = this;
  return true;
}

// Loading makes and frees many picture-sized blocks, which the heap keeps for reuse
// (keepFreedMemoryWarm). The first frame presented without load work after one with it ends a
// load: the upload scratch goes, and the heap gives back the pages it holds free, so what a load
// used and freed does not stay resident for the rest of the run.
void DeviceGL::endLoadWhenIdle() {
  // A frame that did load work only arms the end of the load. For example, with frames carrying
  // work, work, then none, the first two keep loading_ set and the third frees the scratch and
  // returns free heap pages. A further idle frame returns at the next check.
  if (loadWork_) {
    loading_ = true;
    loadWork_ = false;
    return;
  }
  if (!loading_) return;
  loading_ = false;
  std::vector<uint8_t>().swap(uploadScratch_);
  releaseFreeMemory();
}

void DeviceGL::registerResource(DeviceResource* resource) { resources_.push_back(resource); }

// Searches from the back and removes by moving the last entry into the hole, so the order of
// resources_ is not kept. An unknown pointer is ignored.
void DeviceGL::unregisterResource(DeviceResource* resource) {
  for (size_t i = resources_.size(); i-- > 0;)
    if (resources_[i] == resource) {
      resources_[i] = resources_.back();
      resources_.pop_back();
      return;
    }
}

// Clears every stage holding the texture, so no stage keeps pointing at it. Each such stage is
// marked for rebinding, and the program is dirtied because a stage going empty changes it.
void DeviceGL::forgetTexture(TextureGL* texture) {
  for (int stage = 0; stage < kStateStages; ++stage)
    if (textures_[stage] == texture) {
      textures_[stage] = nullptr;
      textureDirtyMask_ |= 1u << stage;
      dirty_ |= kDirtyPipeline;
    }
}

void DeviceGL::forgetSurface(SurfaceGL* surface) {
  // The device holds references on its current targets, so this only sees other surfaces.
  (void)surface;
}

// Drops the current vertex or index buffer when it goes away. Only the vertex stream marks state
// dirty, since the index buffer is bound at each indexed draw.
void DeviceGL::forgetBuffer(const void* buffer) {
  if (stream_ == buffer) {
    stream_ = nullptr;
    dirty_ |= kDirtyVertexInput;
  }
  if (indices_ == buffer) indices_ = nullptr;
}

// Makes the context, the vertex array object and the draw and back-buffer framebuffers, then the
// back buffer, and only then the default state. A failure returns before the defaults are set.
HRESULT DeviceGL::initialize(const D3DPRESENT_PARAMETERS& parameters) {
  // A compatibility context of any version from 3.3 on; the window was made for OpenGL.
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    std::fprintf(stderr, "d3d8: cannot create an OpenGL context: %s\n", SDL_GetError());
    return D3DERR_NOTAVAILABLE;
  }
  // Context creation leaves the context current on this thread, so the record is set directly.
  currentDevice = this;
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenFramebuffers(1, &drawFbo_);
  glGenFramebuffers(1, &backFbo_);
  // Byte alignment lets uploads and readbacks of any row width go unpadded. For example, a 3-pixel
  // R5G6B5 row is 6 bytes, which 4-byte alignment would pad to 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glFrontFace(GL_CCW);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);   // flat shading takes the first vertex's colour
  // Starts with the identity gamma ramp, where entry i is i * 256, so entry 255 is 65280.
  // SetGammaRamp compares against the same ramp.
  for (int i = 0; i < 256; ++i)
    gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = WORD(i * 256);
  HRESULT result = createBackBuffer(parameters);
  if (FAILED(result)) return result;
  setDefaultState();
  return D3D_OK;
}

// Validates the parameters, sizes the window mode and (re)makes the back buffer and depth buffer.
HRESULT DeviceGL::createBackBuffer(const D3DPRESENT_PARAMETERS& requested) {
  // Works on a copy so that zero or unknown fields can be filled in. The filled copy becomes
  // parameters_, and Reset hands it back to the caller.
  D3DPRESENT_PARAMETERS p = requested;
  int windowWidth = 0, windowHeight = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  // A zero width or height takes the window's size, at least 1, so a collapsed window still gets a
  // buffer.
  if (p.BackBufferWidth == 0) p.BackBufferWidth = UINT(std::max(windowWidth, 1));
  if (p.BackBufferHeight == 0) p.BackBufferHeight = UINT(std::max(windowHeight, 1));
  if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  const GLCapabilities& caps = glCapabilities();
  if (!isBackBufferFormat(D3DFMT_X8R8G8B8, p.BackBufferFormat) &&
      !isBackBufferFormat(D3DFMT_R5G6B5, p.BackBufferFormat))
    return D3DERR_INVALIDCALL;
  // Multisample type 1 is refused. A value of 0 means none, and larger values are sample counts
  // bounded by GL's maximum.
  if (p.MultiSampleType == 1 || int(p.MultiSampleType) > caps.maxSamples) return D3DERR_INVALIDCALL;
  if (p.EnableAutoDepthStencil && !isSupportedDepthFormat(p.AutoDepthStencilFormat))
    return D3DERR_INVALIDCALL;
  if (p.BackBufferWidth > UINT(caps.maxTextureSize) || p.BackBufferHeight > UINT(caps.maxTextureSize))
    return D3DERR_INVALIDCALL;

  // The back buffer object is made once and kept across resets; allocate gives it new storage.
  if (!backBuffer_)
    backBuffer_ = new SurfaceGL(this, p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat,
                                p.MultiSampleType, D3DUSAGE_RENDERTARGET);
  // A failure here returns before parameters_ and the window mode change, so both still describe
  // the previous buffer.
  if (!backBuffer_->allocate(p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat, p.MultiSampleType))
    return D3DERR_OUTOFVIDEOMEMORY;
  glBindFramebuffer(GL_FRAMEBUFFER, backFbo_);
  // backFbo_ holds the back buffer's renderbuffer as its colour attachment. Attaching again after
  // allocate picks up the new storage.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backBuffer_->renderbuffer());
  if (p.EnableAutoDepthStencil) {
    if (!autoDepth_)
      autoDepth_ = new SurfaceGL(this, p.BackBufferWidth, p.BackBufferHeight, p.AutoDepthStencilFormat,
                                 p.MultiSampleType, D3DUSAGE_DEPTHSTENCIL);
    if (!autoDepth_->allocate(p.BackBufferWidth, p.BackBufferHeight, p.AutoDepthStencilFormat,
                              p.MultiSampleType))
      return D3DERR_OUTOFVIDEOMEMORY;
  } else if (autoDepth_) {
    autoDepth_->Release();
    autoDepth_ = nullptr;
  }
  parameters_ = p;
  applyWindowMode(p);
  setPresentInterval(p);
  return D3D_OK;
}

// Full screen with a back buffer the window's size draws into the window as it is; another size
// switches the window to a full-screen display mode of that size when the display has one.
void DeviceGL::applyWindowMode(const D3DPRESENT_PARAMETERS& p) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  // Exclusive mode is needed only for full screen at a size other than the window's. Full screen
  // at the window's size draws into the window as it is.
  bool wantExclusive = !p.Windowed && (p.BackBufferWidth != UINT(w) || p.BackBufferHeight != UINT(h));
  if (!wantExclusive) {
    // Exclusive mode is left only when a window is asked for. A full-screen reset at the current
    // size keeps an exclusive mode already in use.
    if (exclusiveFullScreen_ && p.Windowed) SDL_SetWindowFullscreen(window_, 0);
    exclusiveFullScreen_ = exclusiveFullScreen_ && !p.Windowed;
    return;
  }
  SDL_DisplayMode want{};
  want.w = int(p.BackBufferWidth);
  want.h = int(p.BackBufferHeight);
  SDL_DisplayMode closest{};
  int display = SDL_GetWindowDisplayIndex(window_);
  // Takes the mode only when the display offers exactly the requested size. Otherwise the window
  // is left as it is and exclusiveFullScreen_ is unchanged.
  if (display >= 0 && SDL_GetClosestDisplayMode(display, &want, &closest) && closest.w == want.w &&
      closest.h == want.h && SDL_SetWindowDisplayMode(window_, &closest) == 0 &&
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0) {
    exclusiveFullScreen_ = true;
    // Focus must be seen again after the switch before losing it counts as losing the device; see
    // windowUnusable.
    hadFocus_ = false;
    return;
  }
  std::fprintf(stderr, "d3d8: no %ux%u display mode; the picture is scaled to the window\n",
               p.BackBufferWidth, p.BackBufferHeight);
}

// Returns every piece of state to the values below and invalidates every cache. All dirty flags
// and versions are raised. The records of bound textures, samplers and vertex format are set to
// ~0u, which no real name matches, so the next draw binds everything afresh.
void DeviceGL::setDefaultState() {
  renderStates_.fill(0);
  auto& rs = renderStates_;
  // Depth testing starts on only when an automatic depth buffer exists.
  rs[D3DRS_ZENABLE] = autoDepth_ ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  for (int stage = 0; stage < kStateStages; ++stage) {
    auto& ss = stageStates_[stage];
    ss.fill(0);
    // Stage 0 modulates the texture by the current colour and passes texture alpha; later stages
    // start disabled.
    ss[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ss[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ss[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ss[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ss[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ss[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage reads the texture coordinate set of its own number by default.
    ss[D3DTSS_TEXCOORDINDEX] = DWORD(stage);
    ss[D3DTSS_ADDRESSU] = ss[D3DTSS_ADDRESSV] = ss[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    ss[D3DTSS_MAGFILTER] = ss[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    ss[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    ss[D3DTSS_MAXANISOTROPY] = 1;
  }
  textures_.fill(nullptr);
  world_ = view_ = projection_ = identity();
  material_ = {};
  lights_ = {};
  lightEnabled_.fill(false);
  fvf_ = 0;
  shader_ = nullptr;
  shaderConstants_.fill(0.0f);
  // The constants were cleared, so their version moves on to mark them as changed.
  ++constantsVersion_;
  stream_ = nullptr;
  streamStride_ = 0;
  indices_ = nullptr;
  baseVertexIndex_ = 0;
  inScene_ = false;
  // Targets: the back buffer and the automatic depth buffer, viewport over the whole target.
  if (renderTarget_ != backBuffer_) {
    if (renderTarget_) renderTarget_->Release();
    renderTarget_ = backBuffer_;
    renderTarget_->AddRef();
  }
  if (depthStencil_ != autoDepth_) {
    if (depthStencil_) depthStencil_->Release();
    depthStencil_ = autoDepth_;
    if (depthStencil_) depthStencil_->AddRef();
  }
  viewport_ = {0, 0, backBuffer_->width(), backBuffer_->height(), 0.0f, 1.0f};
  dirty_ = kDirtyAll;
  // Marks the low eight stage bits for texture and sampler rebinding.
  textureDirtyMask_ = 0xff;
  ++transformVersion_;
  ++lightingVersion_;
  ++screenVersion_;
  ++pixelVersion_;
  currentProgram_ = nullptr;
  boundTextures_.fill(~0u);
  boundSamplers_.fill(~0u);
  boundFvf_ = ~0u;
}

// ---- cooperative level and reset ------------------------------------------------------------------
bool DeviceGL::windowUnusable() const {
  // The window is unusable once its handle no longer leads to the same SDL window, or while it is
  // minimized or hidden.
  if (sdlWindowForHandle(windowHandle_) != window_) return true;
  Uint32 flags = SDL_GetWindowFlags(window_);
  if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return true;
  // In exclusive full screen, the window is unusable while unfocused, but only after focus has
  // been seen since entering the mode.
  if (exclusiveFullScreen_) {
    if (flags & SDL_WINDOW_INPUT_FOCUS)
      hadFocus_ = true;
    else if (hadFocus_)
      return true;
  }
  return false;
}

// A small state machine. The state ok turns lost while the window is unusable, lost turns
// not-reset once the window is usable again, and not-reset stays until Reset succeeds. A forced
// loss overrides all of this until forceState is called with another value.
HRESULT DeviceGL::TestCooperativeLevel() {
  if (forcedLost_) {
    health_ = Health::lost;
    return D3DERR_DEVICELOST;
  }
  bool unusable = windowUnusable();
  if (health_ == Health::ok && unusable) health_ = Health::lost;
  if (health_ == Health::lost && !unusable) health_ = Health::notReset;
  switch (health_) {
    case Health::ok: return D3D_OK;
    case Health::lost: return D3DERR_DEVICELOST;
    default: return D3DERR_DEVICENOTRESET;
  }
}

// DEVICELOST makes the loss stick across calls, DEVICENOTRESET sets the restorable state, and any
// other value makes the device healthy and clears the forced loss.
void DeviceGL::forceState(HRESULT state) {
  forcedLost_ = state == D3DERR_DEVICELOST;
  health_ = state == D3DERR_DEVICELOST      ? Health::lost
            : state == D3DERR_DEVICENOTRESET ? Health::notReset
                                             : Health::ok;
}

// The GL context survives, so textures, buffers and render targets of every pool keep their
// storage; Reset remakes the back buffer and depth buffer and returns all state to its defaults.
HRESULT DeviceGL::Reset(D3DPRESENT_PARAMETERS* parameters) {
  // Reset cannot succeed while the device is lost: it reports the loss again, so the caller keeps
  // polling TestCooperativeLevel.
  if (!parameters) return D3DERR_INVALIDCALL;
  if (forcedLost_ || windowUnusable()) {
    health_ = Health::lost;
    return D3DERR_DEVICELOST;
  }
  // A context that cannot be made current is reported as lost.
  if (!makeCurrent()) return D3DERR_DEVICELOST;
  HRESULT result = createBackBuffer(*parameters);
  if (FAILED(result)) return result;
  *parameters = parameters_;
  setDefaultState();
  health_ = Health::ok;
  return D3D_OK;
}

// Delegates to the Direct3D object, so the device and its creator report the same capabilities.
HRESULT DeviceGL::GetDeviceCaps(D3DCAPS8* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  direct3d_->fillCaps(caps);
  return D3D_OK;
}

// Scenes only track nesting: a second BeginScene, or an EndScene outside a scene, is refused, and
// no GL work is done.
HRESULT DeviceGL::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT DeviceGL::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

// ---- resources -------------------------------------------------------------------------------------
namespace {

// Hands a new resource to the caller when GL made its storage; otherwise drops it.
template <class Made, class Interface>
HRESULT handOver(Made* created, bool made, Interface** out) {
  // On failure, the caller's pointer stays null (each caller sets it first), and Release drops the
  // reference the object was created with.
  if (!made) {
    created->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = created;
  return D3D_OK;
}

}  // namespace

HRESULT DeviceGL::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture8** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // An unknown format, a zero size, or a side larger than GL's maximum texture size is refused.
  const FormatInfo* info = formatInfo(format);
  const GLCapabilities& caps = glCapabilities();
  if (!info || width == 0 || height == 0 || width > UINT(caps.maxTextureSize) ||
      height > UINT(caps.maxTextureSize))
    return D3DERR_INVALIDCALL;
  // Block-compressed formats need GL's S3TC support.
  if (info->blockBytes && !caps.s3tc) return D3DERR_INVALIDCALL;
  bool renderTarget = usage & D3DUSAGE_RENDERTARGET;
  // Render-target textures must be in the default pool and in a format GL can draw into.
  if (renderTarget && (pool != D3DPOOL_DEFAULT || !info->colorRenderable)) return D3DERR_INVALIDCALL;
  // Counts the full mip chain by shifting until both sides are zero. For example, 256x64 gives 9
  // levels (256 down to 1). A level count of 0, or one beyond the chain, means the whole chain.
  UINT full = 1;
  while ((width >> full) || (height >> full)) ++full;
  if (levels == 0 || levels > full) levels = full;
  // Render-target textures keep only their top level.
  if (renderTarget) levels = 1;
  // Resource creation counts as load work, which delays endLoadWhenIdle's cleanup to a later
  // frame.
  noteLoadWork();
  auto* created = new TextureGL(this, width, height, levels, usage, format, pool, *info);
  return handOver(created, created->create(), texture);
}

HRESULT DeviceGL::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Zero-length vertex buffers are refused.
  if (length == 0) return D3DERR_INVALIDCALL;
  noteLoadWork();
  auto* created = new VertexBufferGL(this, length, usage, fvf, pool);
  return handOver(created, created->create(), buffer);
}

HRESULT DeviceGL::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Index buffers need a non-zero length and either 16- or 32-bit indices.
  if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  noteLoadWork();
  auto* created = new IndexBufferGL(this, length, usage, format, pool);
  return handOver(created, created->create(), buffer);
}

HRESULT DeviceGL::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  const GLCapabilities& caps = glCapabilities();
  // Depth surfaces follow the same size and sample rules as the back buffer, and only depth
  // formats GL supports are accepted.
  if (width == 0 || height == 0 || width > UINT(caps.maxTextureSize) ||
      height > UINT(caps.maxTextureSize) || !isSupportedDepthFormat(format) ||
      multiSample == 1 || int(multiSample) > caps.maxSamples)
    return D3DERR_INVALIDCALL;
  noteLoadWork();
  auto* created = new SurfaceGL(this, width, height, format, multiSample, D3DUSAGE_DEPTHSTENCIL);
  return handOver(created, created->allocate(width, height, format, multiSample), surface);
}

// ---- render targets ------------------------------------------------------------------------------
HRESULT DeviceGL::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) {
  auto* color = static_cast<SurfaceGL*>(renderTarget);
  auto* depth = static_cast<SurfaceGL*>(depthStencil);
  // A colour target must not be a depth surface. It must be either a renderbuffer or a level of a
  // texture made with D3DUSAGE_RENDERTARGET.
  if (color && (color->isDepth() || !(color->kind() == SurfaceGL::Kind::renderbuffer ||
                                      (color->texture()->usage() & D3DUSAGE_RENDERTARGET))))
    return D3DERR_INVALIDCALL;
  if (depth && !depth->isDepth()) return D3DERR_INVALIDCALL;
  // A null colour target keeps the current one, while a null depth surface detaches depth.
  if (!color) color = renderTarget_;
  // The depth surface must cover the colour target. For example, a 512x512 depth surface serves a
  // 256x256 target but not a 1024x768 one.
  if (depth && (depth->width() < color->width() || depth->height() < color->height()))
    return D3DERR_INVALIDCALL;
  // References are taken before the old ones are released, so passing the current targets again
  // keeps them alive.
  color->AddRef();
  if (depth) depth->AddRef();
  if (renderTarget_) renderTarget_->Release();
  if (depthStencil_) depthStencil_->Release();
  renderTarget_ = color;
  depthStencil_ = depth;
  // Changing targets resets the viewport to the whole new target and marks the framebuffer,
  // transform and screen data as changed.
  viewport_ = {0, 0, color->width(), color->height(), 0.0f, 1.0f};
  dirty_ |= kDirtyTarget;
  ++transformVersion_;
  ++screenVersion_;
  return D3D_OK;
}

HRESULT DeviceGL::GetRenderTarget(IDirect3DSurface8** renderTarget) {
  if (!renderTarget) return D3DERR_INVALIDCALL;
  *renderTarget = renderTarget_;
  renderTarget_->AddRef();
  return D3D_OK;
}

HRESULT DeviceGL::GetDepthStencilSurface(IDirect3DSurface8** depthStencil) {
  if (!depthStencil) return D3DERR_INVALIDCALL;
  *depthStencil = depthStencil_;
  // With no depth surface, the out pointer is set to null and NOTFOUND is returned, taking no
  // reference.
  if (!depthStencil_) return D3DERR_NOTFOUND;
  depthStencil_->AddRef();
  return D3D_OK;
}

// Rebuilds drawFbo_ from the current targets. Clear calls it when kDirtyTarget is set, and it
// clears that flag first.
void DeviceGL::bindTarget() {
  dirty_ &= ~kDirtyTarget;
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  if (renderTarget_->kind() == SurfaceGL::Kind::textureLevel) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           renderTarget_->texture()->name(), GLint(renderTarget_->level()));
  } else {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              renderTarget_->renderbuffer());
  }
  // Detaching at the combined depth-stencil point clears both depth and stencil. This way a
  // previous D24S8 surface does not leave its stencil attached when a depth-only surface follows.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  if (depthStencil_) {
    // Only D24S8 has stencil bits, so only it attaches at the combined point.
    GLenum attachment = depthStencil_->format() == D3DFMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depthStencil_->renderbuffer());
  }
  // An incomplete framebuffer is remembered, and Clear refuses to work on it.
  targetComplete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!targetComplete_)
    std::fprintf(stderr, "d3d8: render target and depth surface cannot be drawn together\n");
  // Rows are stored top first, so Direct3D's viewport rectangle is GL's as it stands.
  glViewport(GLint(viewport_.X), GLint(viewport_.Y), GLsizei(viewport_.Width), GLsizei(viewport_.Height));
  // The viewport's MinZ and MaxZ map straight to GL's depth range; SetViewport keeps them within
  // 0..1.
  glDepthRange(viewport_.MinZ, viewport_.MaxZ);
}

HRESULT DeviceGL::GetViewport(D3DVIEWPORT8* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = viewport_;
  return D3D_OK;
}

HRESULT DeviceGL::SetViewport(const D3DVIEWPORT8* viewport) {
  // The viewport must be non-empty and fit within the current render target.
  if (!viewport || !renderTarget_ || viewport->Width == 0 || viewport->Height == 0) return D3DERR_INVALIDCALL;
  // Sums in 64 bits so a huge X or Y cannot wrap past the check. For example, X = 0xFFFFFFF0 with
  // a width of 0x20 would wrap to 0x10 in 32 bits.
  const uint64_t right = uint64_t(viewport->X) + viewport->Width, bottom = uint64_t(viewport->Y) + viewport->Height;
  if (right > renderTarget_->width() || bottom > renderTarget_->height()) return D3DERR_INVALIDCALL;
  // Written as a negated conjunction so that a NaN depth fails every comparison and is refused.
  if (!(viewport->MinZ >= 0.0f && viewport->MinZ <= viewport->MaxZ && viewport->MaxZ <= 1.0f)) return D3DERR_INVALIDCALL;
  viewport_ = *viewport;
  dirty_ |= kDirtyTarget;
  ++transformVersion_;
  ++screenVersion_;
  return D3D_OK;
}

HRESULT DeviceGL::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) {
  // Once termination is requested, clearing reports success and does nothing, as drawing does.
  if (terminationRequested()) return D3D_OK;   // see DrawPrimitive
  if (!makeCurrent()) return D3DERR_DEVICELOST;
  if (dirty_ & kDirtyTarget) bindTarget();
  // Nothing is cleared into a framebuffer that GL reports incomplete.
  if (!targetComplete_) return D3DERR_INVALIDCALL;
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    colorToFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    // Write masks also limit glClear, so they are opened fully here. kDirtyRaster is then set so
    // the raster state is applied again from the render states.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if ((flags & D3DCLEAR_ZBUFFER) && depthStencil_) {
    // Depth is clamped to 0..1; for example, a clear depth of 1.5 clears to 1.
    glClearDepth(std::min(std::max(z, 0.0f), 1.0f));
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  // Stencil is cleared only when the depth surface is D24S8, the one format here with stencil
  // bits.
  if ((flags & D3DCLEAR_STENCIL) && depthStencil_ && depthStencil_->format() == D3DFMT_D24S8) {
    glClearStencil(GLint(stencil));
    glStencilMask(0xff);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  if (mask) {
    // Clears cover the viewport, or the given rectangles within it.
    glEnable(GL_SCISSOR_TEST);
    LONG vx0 = LONG(viewport_.X), vy0 = LONG(viewport_.Y);
    LONG vx1 = vx0 + LONG(viewport_.Width), vy1 = vy0 + LONG(viewport_.Height);
    // No rectangles (a zero count or a null pointer) means the whole viewport.
    if (count == 0 || !rects) {
      glScissor(vx0, vy0, vx1 - vx0, vy1 - vy0);
      glClear(mask);
    } else {
      for (DWORD i = 0; i < count; ++i) {
        // Each rectangle is intersected with the viewport, and empty results are skipped. For
        // example, rect (-10,0)-(50,40) in a 32x32 viewport at the origin clears (0,0) to (32,32).
        LONG x0 = std::max(rects[i].x1, vx0), y0 = std::max(rects[i].y1, vy0);
        LONG x1 = std::min(rects[i].x2, vx1), y1 = std::min(rects[i].y2, vy1);
        if (x1 <= x0 || y1 <= y0) continue;
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glClear(mask);
      }
    }
    glDisable(GL_SCISSOR_TEST);
    dirty_ |= kDirtyRaster;
  }
  return D3D_OK;
}

// ---- state -------------------------------------------------------------------------------------------
HRESULT DeviceGL::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  // Only world, view and projection are kept. Other transform types are accepted and ignored, and
  // read back as identity.
  if (!matrix) return D3DERR_INVALIDCALL;
  switch (DWORD(state)) {
    case DWORD(D3DTS_WORLD): world_ = *matrix; break;
    case D3DTS_VIEW: view_ = *matrix; break;
    case D3DTS_PROJECTION: projection_ = *matrix; break;
    default: return D3D_OK;   // texture transforms are kept off
  }
  // One version covers all three transforms, so any change marks all transform data as changed.
  ++transformVersion_;
  return D3D_OK;
}

HRESULT DeviceGL::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  switch (DWORD(state)) {
    case DWORD(D3DTS_WORLD): *matrix = world_; break;
    case D3DTS_VIEW: *matrix = view_; break;
    case D3DTS_PROJECTION: *matrix = projection_; break;
    default: *matrix = identity(); break;
  }
  return D3D_OK;
}

HRESULT DeviceGL::SetMaterial(const D3DMATERIAL8* material) {
  if (!material) return D3DERR_INVALIDCALL;
  material_ = *material;
  ++lightingVersion_;
  return D3D_OK;
}

HRESULT DeviceGL::SetLight(DWORD index, const D3DLIGHT8* light) {
  // Only kMaxLights slots exist; a higher index is refused.
  if (!light || index >= kMaxLights) return D3DERR_INVALIDCALL;
  // A light's type shapes the generated program, so the program is dirtied only when the type
  // changes on an enabled light. Other changes only bump the lighting version.
  bool typeChanged = lights_[index].Type != light->Type;
  lights_[index] = *light;
  ++lightingVersion_;
  if (typeChanged && lightEnabled_[index]) dirty_ |= kDirtyPipeline;
  return D3D_OK;
}

HRESULT DeviceGL::LightEnable(DWORD index, BOOL enable) {
  if (index >= kMaxLights) return D3DERR_INVALIDCALL;
  // Re-enabling an enabled light does nothing. A real change affects both the program and the
  // lighting data.
  if (lightEnabled_[index] != bool(enable)) {
    lightEnabled_[index] = enable;
    ++lightingVersion_;
    dirty_ |= kDirtyPipeline;
  }
  return D3D_OK;
}

HRESULT DeviceGL::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Render states index a fixed table, so a state beyond its size is refused. An unchanged value
  // returns before anything is dirtied.
  if (DWORD(state) >= renderStates_.size()) return D3DERR_INVALIDCALL;
  if (renderStates_[state] == value) return D3D_OK;
  renderStates_[state] = value;
  switch (classify(state)) {
    case StateClass::pipeline: dirty_ |= kDirtyPipeline; break;
    case StateClass::raster: dirty_ |= kDirtyRaster; break;
    case StateClass::pixelUniform: ++pixelVersion_; break;
    case StateClass::lightingUniform: ++lightingVersion_; break;
    case StateClass::none: break;
  }
  return D3D_OK;
}

HRESULT DeviceGL::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!value || DWORD(state) >= renderStates_.size()) return D3DERR_INVALIDCALL;
  *value = renderStates_[state];
  return D3D_OK;
}

HRESULT DeviceGL::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (stage >= DWORD(kStateStages)) return D3DERR_INVALIDCALL;
  auto* gl = static_cast<TextureGL*>(texture);
  // Setting the same texture again does nothing.
  if (textures_[stage] == gl) return D3D_OK;
  // The program depends only on whether a stage has a texture, so it is dirtied only on a change
  // between empty and bound. A swap marks just the stage for rebinding.
  if ((textures_[stage] == nullptr) != (gl == nullptr)) dirty_ |= kDirtyPipeline;
  textures_[stage] = gl;
  textureDirtyMask_ |= 1u << stage;
  return D3D_OK;
}

HRESULT DeviceGL::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  // Stages beyond kStateStages and state types from 32 up are refused.
  if (stage >= DWORD(kStateStages) || DWORD(type) >= 32) return D3DERR_INVALIDCALL;
  DWORD& slot = stageStates_[stage][type];
  if (slot == value) return D3D_OK;
  slot = value;
  // Operation, argument and coordinate-index states shape the program. The others, such as
  // addressing and filtering, only mark the stage's texture and sampler for rebinding.
  switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAOP:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_TEXCOORDINDEX: dirty_ |= kDirtyPipeline; break;
    default: textureDirtyMask_ |= 1u << stage; break;
  }
  return D3D_OK;
}

// SetVertexShader and the other vertex-shader entry points are in vertex_shader_gl.cpp.

HRESULT DeviceGL::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  // Only stream 0 is kept; any other stream is refused.
  if (stream != 0) return D3DERR_INVALIDCALL;
  auto* gl = static_cast<VertexBufferGL*>(buffer);
  if (gl != stream_ || stride != streamStride_) {
    stream_ = gl;
    streamStride_ = stride;
    dirty_ |= kDirtyVertexInput;
  }
  return D3D_OK;
}

HRESULT DeviceGL::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  // Sets no dirty flag, because the index buffer is bound at each indexed draw and
  // baseVertexIndex_ is passed there as the base vertex.
  indices_ = static_cast<IndexBufferGL*>(buffer);
  baseVertexIndex_ = baseVertexIndex;
  return D3D_OK;
}

// A run that is ending (a signal, its window or its X server gone) draws nothing more, as a
// lost device draws nothing: the rest of the frame in progress then costs next to nothing, where
// it could otherwise take seconds (a first frame compiles every shader) before the orderly end.
HRESULT DeviceGL::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  GLenum mode;
  GLsizei vertices;
  // The type is checked before the count, so an unknown type is refused even with zero primitives.
  if (!primitiveMode(type, primitiveCount, mode, vertices)) return D3DERR_INVALIDCALL;
  if (primitiveCount == 0 || terminationRequested()) return D3D_OK;
  // prepareDraw brings the dirty state to GL and fails when nothing can be drawn.
  if (!prepareDraw()) return D3DERR_INVALIDCALL;
  // Never read past the end of the buffer.
  uint64_t end = (uint64_t(startVertex) + uint64_t(vertices)) * boundStride_;
  if (end > stream_->length()) return D3DERR_INVALIDCALL;
  glDrawArrays(mode, GLint(startVertex), vertices);
  stream_->markDrawn();
  return D3D_OK;
}

HRESULT DeviceGL::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                       UINT startIndex, UINT primitiveCount) {
  GLenum mode;
  GLsizei count;
  if (!primitiveMode(type, primitiveCount, mode, count)) return D3DERR_INVALIDCALL;
  if (primitiveCount == 0 || terminationRequested()) return D3D_OK;   // see DrawPrimitive
  if (!indices_ || !prepareDraw()) return D3DERR_INVALIDCALL;
  IndexBufferGL* ib = indices_;
  // Computes the index range in bytes. For example, 100 16-bit indices from index 50 end at (50 +
  // 100) * 2 = 300 bytes.
  uint64_t indexEnd = (uint64_t(startIndex) + uint64_t(count)) * ib->indexSize();
  // The vertex range runs from the base vertex past minIndex plus vertexCount vertices at the
  // bound stride, and is checked against the stream's length.
  uint64_t vertexEnd = (uint64_t(baseVertexIndex_) + minIndex + vertexCount) * boundStride_;
  if (indexEnd > ib->length() || vertexEnd > stream_->length()) return D3DERR_INVALIDCALL;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->name());
  // The offset is startIndex in bytes into the bound element buffer, and GL adds baseVertexIndex_
  // to each index.
  glDrawElementsBaseVertex(mode, count, ib->indexType(),
                           reinterpret_cast<void*>(uintptr_t(startIndex) * ib->indexSize()),
                           GLint(baseVertexIndex_));
  stream_->markDrawn();
  ib->markDrawn();
  return D3D_OK;
}

// ---- gamma -------------------------------------------------------------------------------------------
void DeviceGL::SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp) {
  // A null ramp is ignored, and the first argument is not used.
  if (!ramp) return;
  gamma_ = *ramp;
  // Records whether the ramp equals the identity ramp built in initialize, entry for entry on all
  // three channels. The loop stops at the first mismatch.
  gammaIdentity_ = true;
  for (int i = 0; i < 256 && gammaIdentity_; ++i)
    gammaIdentity_ = gamma_.red[i] == i * 256 && gamma_.green[i] == i * 256 && gamma_.blue[i] == i * 256;
  gammaLutDirty_ = true;
}

// Hands back the last ramp set, or the identity ramp from initialize.
void DeviceGL::GetGammaRamp(D3DGAMMARAMP* ramp) {
  if (ramp) *ramp = gamma_;
}

}  // namespace d3d8gl
