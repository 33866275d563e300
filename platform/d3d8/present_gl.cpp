// present_gl.cpp — Present: resolve the back buffer, apply the gamma ramp, capture, show, pace.
//
// The gamma ramp is applied here, as a last pass over the presented picture through the
// 256-entry table (each entry's high byte is the output level), and never to the display
// hardware, so a crash cannot leave the desktop darkened; an identity ramp costs nothing.
// With --capture DIR presented frames are also written as PNG files (frame_capture.h).
#include "platform/d3d8/d3d8_gl.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/runtime.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace d3d8gl {
namespace {

const char* kGammaVertex =
    "#version 130\n"
    "void main() {\n"
    "  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";

const char* kGammaPixel =
    "#version 130\n"
    "uniform sampler2D u_image;\n"
    "uniform sampler2D u_ramp;\n"
    "out vec4 o_color;\n"
    "void main() {\n"
    "  vec4 c = texelFetch(u_image, ivec2(gl_FragCoord.xy), 0);\n"
    "  ivec3 i = ivec3(floor(clamp(c.rgb, 0.0, 1.0) * 255.0 + 0.5));\n"
    "  o_color = vec4(texelFetch(u_ramp, ivec2(i.r, 0), 0).r, texelFetch(u_ramp, ivec2(i.g, 0), 0).g,\n"
    "                 texelFetch(u_ramp, ivec2(i.b, 0), 0).b, 1.0);\n"
    "}\n";

void ensureColorTexture(GLuint& fbo, GLuint& texture, UINT width, UINT height) {
  if (!fbo) glGenFramebuffers(1, &fbo);
  if (!texture) glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0 + kMaxStages);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

}  // namespace

bool DeviceGL::ensureGammaProgram() {
  if (gammaProgram_) return true;
  GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(vs, 1, &kGammaVertex, nullptr);
  glShaderSource(fs, 1, &kGammaPixel, nullptr);
  glCompileShader(vs);
  glCompileShader(fs);
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glBindFragDataLocation(program, 0, "o_color");
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::fprintf(stderr, "d3d8: gamma program failed to link\n");
    glDeleteProgram(program);
    return false;
  }
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "u_image"), 0);
  glUniform1i(glGetUniformLocation(program, "u_ramp"), 1);
  gammaProgram_ = program;
  glGenTextures(1, &gammaLut_);
  return true;
}

HRESULT DeviceGL::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
  if (health_ != Health::ok || forcedLost_) return D3DERR_DEVICELOST;
  if (windowUnusable()) {
    health_ = Health::lost;
    return D3DERR_DEVICELOST;
  }
  if (!makeCurrent()) return D3DERR_DEVICELOST;
  presentFrame();
  return D3D_OK;
}

// Each present: resolve, gamma pass, capture, show, pace. The time spent waiting for the display
// is noted for the frame loop: the pacing sleep, and the swap when swaps wait for vertical sync
// (where they do not, the pacer sleeps instead and the swap's time is the rasteriser's work).
void DeviceGL::presentFrame() {
  const UINT w = backBuffer_->width(), h = backBuffer_->height();
  glDisable(GL_SCISSOR_TEST);
  GLuint source = resolveBackBuffer(w, h);
  if (applyGammaPass(w, h)) source = gammaFbo_;
  captureFrame(source, w, h);
  const double swapMs = showFrame(source, w, h);
  endLoadWhenIdle();
  dirty_ |= kDirtyTarget;
  ++frameNumber_;
  const double sleepMs = paceFrame();
  PresentTiming timing;
  timing.intervalMs = pacer_ && pacer_->periodMs() > 0 ? pacer_->periodMs() : presentIntervalMs_;
  timing.waitMs = sleepMs + (pacer_ && !pacer_->pacing() ? swapMs : 0.0);
  notePresentTiming(timing);
}

// A multisampled back buffer, or one the gamma pass reads, is first copied into a plain texture;
// returns the framebuffer that now holds the picture.
GLuint DeviceGL::resolveBackBuffer(UINT w, UINT h) {
  if (backBuffer_->samples() == 0 && gammaIdentity_) return backFbo_;
  if (resolveWidth_ != w || resolveHeight_ != h) {
    ensureColorTexture(resolveFbo_, resolveTexture_, w, h);
    ensureColorTexture(gammaFbo_, gammaTexture_, w, h);
    resolveWidth_ = w;
    resolveHeight_ = h;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
  glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, 0, GLint(w), GLint(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
  return resolveFbo_;
}

// Draws the resolved picture through the gamma table into gammaFbo_; false when the ramp is the
// identity (or its program cannot be made) and nothing was drawn.
bool DeviceGL::applyGammaPass(UINT w, UINT h) {
  if (gammaIdentity_ || !ensureGammaProgram()) return false;
  if (gammaLutDirty_) {
    uint8_t table[256 * 4];
    for (int i = 0; i < 256; ++i) {
      table[i * 4 + 0] = uint8_t(gamma_.red[i] >> 8);
      table[i * 4 + 1] = uint8_t(gamma_.green[i] >> 8);
      table[i * 4 + 2] = uint8_t(gamma_.blue[i] >> 8);
      table[i * 4 + 3] = 255;
    }
    glActiveTexture(GL_TEXTURE0 + kMaxStages);
    glBindTexture(GL_TEXTURE_2D, gammaLut_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, table);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gammaLutDirty_ = false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, gammaFbo_);
  glViewport(0, 0, GLsizei(w), GLsizei(h));
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glUseProgram(gammaProgram_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, resolveTexture_);
  glBindSampler(0, 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, gammaLut_);
  glBindSampler(1, 0);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // The drawing state mirror no longer matches GL.
  currentProgram_ = nullptr;
  dirty_ |= kDirtyPipeline | kDirtyRaster;
  boundTextures_[0] = boundTextures_[1] = ~0u;
  boundSamplers_[0] = boundSamplers_[1] = ~0u;
  textureDirtyMask_ |= 3;
  return true;
}

// With --capture, writes the presented picture when this frame is one to keep.
void DeviceGL::captureFrame(GLuint source, UINT w, UINT h) {
  if (!capture_.takeFrame()) return;
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  capture_.write(rgba, int(w), int(h));
}

// Copies the picture to the window (scaled when the sizes differ) and swaps; the milliseconds
// the swap took.
double DeviceGL::showFrame(GLuint source, UINT w, UINT h) {
  // A run that is ending shows nothing more: the window system may already be gone (a lost X
  // server), and a swap on a dead connection can crash inside the GL driver.
  if (terminationRequested()) return 0.0;
  int drawableWidth = 0, drawableHeight = 0;
  SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Rows are stored top first; the window's framebuffer has its bottom row first: flip here.
  bool sameSize = UINT(drawableWidth) == w && UINT(drawableHeight) == h;
  glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, drawableHeight, drawableWidth, 0, GL_COLOR_BUFFER_BIT,
                    sameSize ? GL_NEAREST : GL_LINEAR);
  using namespace std::chrono;
  const steady_clock::time_point swapStart = steady_clock::now();
  SDL_GL_SwapWindow(window_);
  return duration<double, std::milli>(steady_clock::now() - swapStart).count();
}

// Vertical sync in every mode unless the parameters ask for presents without waiting; runs on the
// virtual clock of --fixed-step draw as fast as they can, for repeatable captures. --max-fps N
// holds frames at least 1/N s apart in every case (a small preview needs no more), and
// --max-cpu P spaces them further where the frames cost more than P % of one core.
void DeviceGL::setPresentInterval(const D3DPRESENT_PARAMETERS& p) {
  const bool immediate = p.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ||
                         runtimeOptions().fixedStepMs >= 0;
  const int cap = runtimeOptions().maxFramesPerSecond;
  SDL_GL_SetSwapInterval(immediate ? 0 : 1);
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const int hertz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                        ? mode.refresh_rate
                        : 60;
  presentIntervalMs_ = 1000.0 / hertz;
  const double refresh = immediate ? 0.0 : presentIntervalMs_;
  const double cpuShare = runtimeOptions().maxCpuPercent / 100.0;
  const bool capped = (cap > 0 && 1000.0 / cap > refresh) || cpuShare > 0;
  const double period = cap > 0 ? std::max(refresh, 1000.0 / cap) : refresh;
  if (immediate && !capped) {
    pacer_.reset();
    return;
  }
  if (!pacer_ || pacer_->periodMs() != period || pacer_->capped() != capped || pacer_->cpuShare() != cpuShare)
    pacer_ = std::make_unique<FramePacer>(period, capped, cpuShare);
}

// The milliseconds slept.
double DeviceGL::paceFrame() {
  if (!pacer_) return 0.0;
  using namespace std::chrono;
  const double now = duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
  double cpu = 0;
  timespec used{};
  if (pacer_->cpuShare() > 0 && clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) == 0)
    cpu = double(used.tv_sec) * 1000.0 + double(used.tv_nsec) / 1e6;
  const double sleep = pacer_->presented(now, cpu);
  if (sleep > 0) std::this_thread::sleep_for(duration<double, std::milli>(sleep));
  return sleep > 0 ? sleep : 0.0;
}

bool DeviceGL::readRenderTarget(std::vector<uint32_t>& argb, UINT& width, UINT& height) {
  if (!makeCurrent()) return false;
  if (dirty_ & kDirtyTarget) bindTarget();
  if (!targetComplete_) return false;
  width = renderTarget_->width();
  height = renderTarget_->height();
  argb.assign(size_t(width) * height, 0);
  GLuint source = drawFbo_;
  GLuint tempFbo = 0, tempTexture = 0;
  glDisable(GL_SCISSOR_TEST);
  if (renderTarget_->samples() > 0) {
    ensureColorTexture(tempFbo, tempTexture, width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, tempFbo);
    glBlitFramebuffer(0, 0, GLint(width), GLint(height), 0, 0, GLint(width), GLint(height),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    source = tempFbo;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
  if (tempFbo) glDeleteFramebuffers(1, &tempFbo);
  if (tempTexture) glDeleteTextures(1, &tempTexture);
  dirty_ |= kDirtyTarget;
  return true;
}

}  // namespace d3d8gl

// ---- test hooks ------------------------------------------------------------------------------------
void d3d8TestForceDeviceState(IDirect3DDevice8* device, HRESULT state) {
  static_cast<d3d8gl::DeviceGL*>(device)->forceState(state);
}

bool d3d8TestReadRenderTarget(IDirect3DDevice8* device, std::vector<uint32_t>& argb, UINT& width,
                              UINT& height) {
  return static_cast<d3d8gl::DeviceGL*>(device)->readRenderTarget(argb, width, height);
}

bool d3d8TestPacingArmed(IDirect3DDevice8* device) {
  return static_cast<d3d8gl::DeviceGL*>(device)->pacer() != nullptr;
}

bool d3d8TestPacingNow(IDirect3DDevice8* device) {
  const d3d8gl::FramePacer* pacer = static_cast<d3d8gl::DeviceGL*>(device)->pacer();
  return pacer && pacer->pacing();
}

std::string d3d8TestGLDescription() {
  const d3d8gl::GLCapabilities& caps = d3d8gl::glCapabilities();
  return caps.vendor + " | " + caps.renderer + " | " + caps.version;
}

size_t d3d8TestProgramCount(IDirect3DDevice8* device) {
  return static_cast<d3d8gl::DeviceGL*>(device)->programCount();
}
