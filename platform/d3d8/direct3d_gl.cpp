// direct3d_gl.cpp — IDirect3D8 on SDL displays and OpenGL: adapters, modes, format checks,
// capabilities and device creation.
//
// Each SDL display is an adapter; its modes are the display's own (24/32-bit as X8R8G8B8,
// 16-bit as R5G6B5, refresh rates kept). The offscreen driver has no real modes, so it offers a
// fixed list of common ones. The Check* answers come from what the GL context really does,
// probed once with a hidden window.
#include "platform/d3d8/d3d8_gl.h"

#include <malloc.h>
#include <sys/mman.h>

#include "platform/runtime.h"
#include "platform/win32/window_access.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace d3d8gl {
namespace {

// Builds a throwaway 16x16 framebuffer with an RGBA8 colour renderbuffer plus a depth renderbuffer
// of the given format, and reports whether GL accepts that pair; every object it made is unbound
// or deleted before it returns, leaving framebuffer 0 bound.
bool probeDepthFormat(GLenum internalFormat) {
  GLuint fbo = 0, depth = 0, color = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, 16, 16);
  // GL_DEPTH24_STENCIL8 also carries stencil, so it attaches at the combined depth-stencil point;
  // other depth formats attach at the depth point only.
  GLenum attachment = internalFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depth);
  // An error raised by any call above counts as failure on its own, and the status is then not
  // checked, so a format the driver rejects at allocation is reported as unsupported.
  bool complete = glGetError() == GL_NO_ERROR &&
                  glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &depth);
  glDeleteRenderbuffers(1, &color);
  glDeleteFramebuffers(1, &fbo);
  return complete;
}

// Creates a hidden 16x16 OpenGL window and context only to read version strings and limits and to
// probe depth formats, then deletes both; if either cannot be made, caps come back with their
// default values.
GLCapabilities probe() {
  GLCapabilities caps;
  SDL_Window* window = SDL_CreateWindow("tarnwick-gl-probe", 0, 0, 16, 16,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) return caps;
  // Creating the probe context makes it current, so the caller's window and context are saved here
  // and made current again afterwards; when there was none, none is current once the probe context
  // is deleted.
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context) {
    // epoxy encodes the version as major*10+minor, so 33 splits into 3 and 3.
    caps.majorVersion = epoxy_gl_version() / 10;
    caps.minorVersion = epoxy_gl_version() % 10;
    auto text = [](GLenum name) {
      const GLubyte* s = glGetString(name);
      // glGetString can return null; an empty string is stored in that case.
      return std::string(s ? reinterpret_cast<const char*>(s) : "");
    };
    caps.vendor = text(GL_VENDOR);
    caps.renderer = text(GL_RENDERER);
    caps.version = text(GL_VERSION);
    glGetIntegerv(GL_MAX_SAMPLES, &caps.maxSamples);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxTextureSize);
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &caps.maxTextureUnits);
    caps.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    caps.depth32 = probeDepthFormat(GL_DEPTH_COMPONENT32);
    caps.depth24s8 = probeDepthFormat(GL_DEPTH24_STENCIL8);
    // Immutable texture storage is core from OpenGL 4.2 (reported as 42), otherwise it needs the
    // ARB extension.
    caps.textureStorage =
        epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
    // GLSL 1.30, framebuffer objects, sampler objects, base-vertex draws and copy-buffer
    // uploads: OpenGL 3.3 with any profile that keeps the default vertex array usable.
    caps.valid = epoxy_is_desktop_gl() && epoxy_gl_version() >= 33;
    SDL_GL_DeleteContext(context);
  }
  if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
  SDL_DestroyWindow(window);
  return caps;
}

// Offered by the offscreen driver, which has no modes of its own.
const struct { UINT width, height; } kCommonModes[] = {
    {640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 720}, {1280, 800},
    {1280, 1024}, {1366, 768}, {1440, 900}, {1600, 900}, {1680, 1050}, {1920, 1080},
};

// SDL reports both 24 and 32 bits for 8-bit-per-channel formats, so both map to X8R8G8B8; any
// other depth, e.g. 8-bit palettes, yields UNKNOWN so callers drop or replace it.
D3DFORMAT formatForBits(int bits) {
  if (bits == 24 || bits == 32) return D3DFMT_X8R8G8B8;
  if (bits == 16) return D3DFMT_R5G6B5;
  return D3DFMT_UNKNOWN;
}

// SDL_GetCurrentVideoDriver returns null while no video driver is initialised, and that case
// counts as not offscreen.
bool offscreenDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "offscreen") == 0;
}

// Keeps SDL's order and drops modes SDL fails to return, with a non-positive size, or with an
// unmapped depth; a negative refresh rate becomes 0, SDL's value for unknown.
std::vector<D3DDISPLAYMODE> displayModes(int display) {
  std::vector<D3DDISPLAYMODE> modes;
  if (!offscreenDriver()) {
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
      D3DFORMAT format = formatForBits(SDL_BITSPERPIXEL(mode.format));
      if (format == D3DFMT_UNKNOWN) continue;
      modes.push_back({UINT(mode.w), UINT(mode.h), UINT(std::max(mode.refresh_rate, 0)), format});
    }
  }
  // The offscreen driver, or a display none of whose modes survived, gets the fixed list at 60 Hz
  // X8R8G8B8, so every adapter ends up with at least twelve modes.
  if (modes.empty())
    for (const auto& m : kCommonModes) modes.push_back({m.width, m.height, 60, D3DFMT_X8R8G8B8});
  return modes;
}

}  // namespace

// Function-local static, so the probe runs once, on the first call, and every later call returns
// that same result; since probing needs a window, the first call must come after the SDL video
// subsystem is up, or the defaults stick for the rest of the process.
const GLCapabilities& glCapabilities() {
  static GLCapabilities caps = probe();
  return caps;
}

// Capture settings are read from the run options once, when the object is built, and later handed
// to each device.
Direct3D8GL::Direct3D8GL()
    : capture_{runtimeOptions().captureDir, runtimeOptions().captureEvery} {}

// Balances only the SDL_InitSubSystem call that initialize made, which SDL reference-counts, so
// other SDL users keep their video subsystem.
Direct3D8GL::~Direct3D8GL() {
  if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Order matters: video comes up first because the capability probe creates a window. A false
// return leaves the object to be released, and the destructor still quits video because the flag
// was already set.
bool Direct3D8GL::initialize() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reportCannotOpenDisplay(SDL_GetError());
    return false;
  }
  videoInitialised_ = true;
  const GLCapabilities& caps = glCapabilities();
  if (!caps.valid) {
    std::fprintf(stderr, "d3d8: no usable OpenGL context (need OpenGL 3.3 or later)\n");
    return false;
  }
  int displays = SDL_GetNumVideoDisplays();
  // One adapter per SDL display, with the adapter ordinal equal to the display index.
  for (int d = 0; d < displays; ++d) adapters_.push_back({d, displayModes(d)});
  return !adapters_.empty();
}

// Only HAL devices are offered; any other device type is an invalid call, like an out-of-range
// adapter.
bool Direct3D8GL::adapterValid(UINT adapter, D3DDEVTYPE type) const {
  return adapter < adapters_.size() && type == D3DDEVTYPE_HAL;
}

UINT Direct3D8GL::GetAdapterCount() { return UINT(adapters_.size()); }

// The flags argument is ignored. Zeroing first leaves every field not written below at 0.
HRESULT Direct3D8GL::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* identifier) {
  if (adapter >= adapters_.size() || !identifier) return D3DERR_INVALIDCALL;
  std::memset(identifier, 0, sizeof *identifier);
  const GLCapabilities& caps = glCapabilities();
  std::snprintf(identifier->Driver, sizeof identifier->Driver, "OpenGL %s", caps.version.c_str());
  const char* name = SDL_GetDisplayName(adapters_[adapter].display);
  std::snprintf(identifier->Description, sizeof identifier->Description, "%s on %s",
                caps.renderer.c_str(), name ? name : "display");
  // Major version in the top 16 bits, minor in the next 16: OpenGL 4.6 gives 0x0004000600000000.
  identifier->DriverVersion = (int64_t(caps.majorVersion) << 48) | (int64_t(caps.minorVersion) << 32);
  identifier->DeviceIdentifier[0] = BYTE(adapter);
  return D3D_OK;
}

// An out-of-range adapter reports zero modes rather than an error.
UINT Direct3D8GL::GetAdapterModeCount(UINT adapter) {
  return adapter < adapters_.size() ? UINT(adapters_[adapter].modes.size()) : 0;
}

HRESULT Direct3D8GL::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) {
  if (adapter >= adapters_.size() || !displayMode || mode >= adapters_[adapter].modes.size())
    return D3DERR_INVALIDCALL;
  *displayMode = adapters_[adapter].modes[mode];
  return D3D_OK;
}

// Unlike the cached mode list, this asks SDL for the current desktop mode on each call, so it
// follows desktop changes made after initialize.
HRESULT Direct3D8GL::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
  if (adapter >= adapters_.size() || !displayMode) return D3DERR_INVALIDCALL;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(adapters_[adapter].display, &mode) != 0 || mode.w <= 0)
    return D3DERR_NOTAVAILABLE;
  D3DFORMAT format = formatForBits(SDL_BITSPERPIXEL(mode.format));
  if (format == D3DFMT_UNKNOWN) format = D3DFMT_X8R8G8B8;   // offscreen: no pixel format
  *displayMode = {UINT(mode.w), UINT(mode.h), UINT(std::max(mode.refresh_rate, 0)), format};
  return D3D_OK;
}

HRESULT Direct3D8GL::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                     D3DFORMAT backBufferFormat, BOOL) {
  if (!adapterValid(adapter, type)) return D3DERR_INVALIDCALL;
  // The windowed flag is ignored; only the pairing of display and back-buffer format decides.
  return isBackBufferFormat(displayFormat, backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D8GL::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                       DWORD usage, D3DRESOURCETYPE resourceType,
                                       D3DFORMAT checkFormat) {
  if (!adapterValid(adapter, type)) return D3DERR_INVALIDCALL;
  if (!isDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  // Depth-stencil usage is answered only for surfaces, so depth textures are refused.
  if (usage & D3DUSAGE_DEPTHSTENCIL) {
    bool surface = resourceType == D3DRTYPE_SURFACE;
    return surface && isSupportedDepthFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  // Any resource type other than a plain texture or a surface, such as a cube or volume texture,
  // is refused.
  if (resourceType != D3DRTYPE_TEXTURE && resourceType != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
  const FormatInfo* info = formatInfo(checkFormat);
  if (!info) return D3DERR_NOTAVAILABLE;
  // A format with a nonzero block size is block-compressed and is offered only when the context
  // has S3TC.
  if (info->blockBytes && !glCapabilities().s3tc) return D3DERR_NOTAVAILABLE;
  if ((usage & D3DUSAGE_RENDERTARGET) && !info->colorRenderable) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

// The surface format must be renderable as depth or as colour; NONE then always succeeds, and the
// sample count must lie between 2 and 16. D3DMULTISAMPLE_n_SAMPLES equals n, so it compares
// directly with GL_MAX_SAMPLES: a maximum of 8 accepts 4 and 8 but refuses 16.
HRESULT Direct3D8GL::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                                BOOL, D3DMULTISAMPLE_TYPE multiSample) {
  if (!adapterValid(adapter, type)) return D3DERR_INVALIDCALL;
  const FormatInfo* info = formatInfo(surfaceFormat);
  bool depth = isSupportedDepthFormat(surfaceFormat);
  if (!depth && !(info && info->colorRenderable)) return D3DERR_NOTAVAILABLE;
  if (multiSample == D3DMULTISAMPLE_NONE) return D3D_OK;
  if (multiSample < D3DMULTISAMPLE_2_SAMPLES || multiSample > D3DMULTISAMPLE_16_SAMPLES)
    return D3DERR_INVALIDCALL;
  return int(multiSample) <= glCapabilities().maxSamples ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D8GL::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                            D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  if (!adapterValid(adapter, type)) return D3DERR_INVALIDCALL;
  const FormatInfo* target = formatInfo(renderTargetFormat);
  if (!isDisplayFormat(adapterFormat) || !target || !target->colorRenderable) return D3DERR_NOTAVAILABLE;
  // Framebuffer objects pair any colour format with any depth format.
  return isSupportedDepthFormat(depthStencilFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Zeroes the whole structure so every capability not set here reads as absent; no pixel shader
// version is offered, and the number of simultaneous textures is the lesser of kMaxStages and the
// GL texture units.
void Direct3D8GL::fillCaps(D3DCAPS8* caps) const {
  const GLCapabilities& gl = glCapabilities();
  std::memset(caps, 0, sizeof *caps);
  caps->DeviceType = D3DDEVTYPE_HAL;
  caps->Caps2 = D3DCAPS2_FULLSCREENGAMMA;
  caps->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                  D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                  D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP |
                  D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX |
                  D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
  caps->TextureCaps = D3DPTEXTURECAPS_MIPMAP;
  caps->MaxTextureWidth = DWORD(gl.maxTextureSize);
  caps->MaxTextureHeight = DWORD(gl.maxTextureSize);
  caps->MaxTextureBlendStages = kMaxStages;
  caps->MaxSimultaneousTextures = DWORD(std::min(kMaxStages, gl.maxTextureUnits));
  caps->MaxActiveLights = kMaxLights;
  caps->MaxPrimitiveCount = 0xFFFFF;
  caps->MaxVertexIndex = 0xFFFFFF;
  caps->MaxStreams = 1;
  caps->MaxStreamStride = 255;
  // Vertex shaders are translated to GLSL 3.30.
  bool glsl330 = gl.majorVersion > 3 || (gl.majorVersion == 3 && gl.minorVersion >= 3);
  caps->VertexShaderVersion = glsl330 ? D3DVS_VERSION(1, 1) : 0;
  caps->MaxVertexShaderConst = glsl330 ? 96 : 0;
  caps->PixelShaderVersion = 0;
}

HRESULT Direct3D8GL::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  if (!adapterValid(adapter, type) || !caps) return D3DERR_INVALIDCALL;
  fillCaps(caps);
  caps->AdapterOrdinal = adapter;
  return D3D_OK;
}

// Behaviour flags are ignored. *device is cleared before anything else can fail, so every failure
// after the null check leaves it null.
HRESULT Direct3D8GL::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD,
                                  D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (!adapterValid(adapter, type) || !parameters) return D3DERR_INVALIDCALL;
  // hDeviceWindow wins over the focus window; the handle must map to an SDL window created with
  // OpenGL support.
  HWND windowHandle = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
  SDL_Window* window = sdlWindowForHandle(windowHandle);
  if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return D3DERR_INVALIDCALL;
  auto* created = new DeviceGL(this, window, windowHandle);
  HRESULT result = created->initialize(*parameters);
  // A device that fails to initialise is released here and its own HRESULT is passed on.
  if (FAILED(result)) {
    created->Release();
    return result;
  }
  *parameters = created->presentParameters();
  *device = created;
  return D3D_OK;
}

// Texture loading allocates and frees picture-sized blocks one after another (decoded pictures,
// mip levels, lock copies). By default glibc gives blocks this large fresh pages from the kernel
// and returns them on free, so every load pays a page fault per 4 KiB, which costs more than the
// decoding itself on virtual machines. Keeping such blocks in the heap lets the next load reuse
// warm memory; the heap then stays at its high-water mark, which the loaded scene reaches anyway.
void keepFreedMemoryWarm() {
  // The static flag makes the tuning run once per process. Blocks under 64 MiB then come from the
  // heap instead of their own mappings, the top of the heap is given back only when more than 256
  // MiB of it is free, and setting the mmap threshold by hand also stops glibc from adjusting it
  // on its own.
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
  }();
  (void)done;
}

// The heap may carry huge-page advice from the start (the entry's heap reserve, large decoded
// pictures): once free pages go back, the kernel would fill the holes again by gathering the
// 2 MiB ranges around them into huge pages, so the advice is withdrawn first.
void releaseFreeMemory() {
#if defined(__GLIBC__)
  // Each [heap] line of /proc/self/maps starts with its hex begin-end range; "e" opens the file
  // close-on-exec.
  if (FILE* maps = std::fopen("/proc/self/maps", "re")) {
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
      unsigned long begin = 0, end = 0;
      if (std::strstr(line, "[heap]") && std::sscanf(line, "%lx-%lx", &begin, &end) == 2 && end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_NOHUGEPAGE);
    }
    std::fclose(maps);
  }
  // Returns free heap pages to the kernel, including free pages in the middle of the heap, not
  // only at its top.
  malloc_trim(0);
#endif
}

}  // namespace d3d8gl

// Any other SDK version gets null. The malloc tuning is applied before the object or any device
// allocates, and an object whose initialize fails is released and null returned.
IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  d3d8gl::keepFreedMemoryWarm();
  auto* direct3d = new d3d8gl::Direct3D8GL();
  if (!direct3d->initialize()) {
    direct3d->Release();
    return nullptr;
  }
  return direct3d;
}
