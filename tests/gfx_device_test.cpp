// gfx_device_test.cpp — device creation (present parameters, re-checks, vertex processing,
// safe mode), the gamma ramps, release, the frame's device check and the default frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/default_frame.h"
#include "gfx/device_error.h"
#include "gfx/device_restore.h"
#include "gfx/device_setup.h"
#include "gfx/gamma_ramp.h"
#include "gfx_fakes.h"

namespace {

// Has the shape of a Direct3D creation function taking an SDK version; it ignores the argument and
// returns whatever gScripted points at, which each Rig sets to its own FakeDirect3D.
FakeDirect3D* gScripted = nullptr;
IDirect3D8* WINAPI scriptedCreate(UINT) { return gScripted; }

// An enumerated list over one adapter (typical modes, D16/D24X8/D32, multisample 0 and 4) with
// 800 × 600 × 32 and 4 samples chosen.
struct Rig {
  FakeDirect3D d3d;
  FakeDevice device;
  DeviceList list;
  std::vector<std::string> log;
  D3DPRESENT_PARAMETERS parameters{};
  IDirect3DDevice8* created = nullptr;
  // Tests switch on useDesktopSettings or change gamma from these starting values; everything else
  // in the present parameters comes from the list's chosen mode.
  DeviceOptions options{false, 100, false};

  Rig() {
    FakeAdapter a = typicalAdapter();
    // Three depth formats are offered, and the list settles on D32 from them, as the present
    // parameters later show.
    a.depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32};
    a.multisampleTypes = {0, 4};
    // System-memory TL vertices plus vertex shader 1.1 make createDevice ask for hardware vertex
    // processing.
    a.caps.DevCaps = D3DDEVCAPS_TLVERTEXSYSTEMMEMORY;
    a.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    d3d.adapters = {a};
    d3d.device = &device;
    gScripted = &d3d;
    // Collects every line the device layer logs, so the tests can compare them word for word.
    list.log = [this](const char* text) { log.emplace_back(text); };
    // Enumeration runs here against the adapter set up above, so later edits to d3d.adapters only
    // reach the queries that createDevice itself makes.
    EXPECT_EQ(list.createDirect3D(scriptedCreate), 0);
    // Picks 800 × 600 at 32 bits, which the parameters carry as X8R8G8B8, with 4 samples.
    list.chooseMode(800, 600, 32, 4);
    // Drops the enumeration's lines so each test sees only what createDevice logs.
    log.clear();
  }
  // The window is null, hence a null hDeviceWindow; parameters and created are filled in by the
  // call.
  int create() { return createDevice(list, nullptr, options, parameters, &created); }
};

TEST(CreateDevice, FillsPresentParametersFromTheChosenMode) {
  Rig s;
  ASSERT_EQ(s.create(), deviceCreated);
  EXPECT_EQ(s.created, &s.device);
  ASSERT_EQ(s.d3d.creations.size(), 1u);
  const D3DPRESENT_PARAMETERS& p = s.d3d.creations[0].parameters;
  EXPECT_EQ(p.BackBufferWidth, 800u);
  EXPECT_EQ(p.BackBufferHeight, 600u);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(p.BackBufferCount, 1u);
  EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
  EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(p.hDeviceWindow, nullptr);
  EXPECT_EQ(p.Windowed, FALSE);
  EXPECT_EQ(p.EnableAutoDepthStencil, TRUE);
  EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D32);
  // Flags, refresh rate and presentation interval are all left at zero.
  EXPECT_EQ(p.Flags, 0u);
  EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(p.FullScreen_PresentationInterval, 0u);
  EXPECT_EQ(s.d3d.creations[0].flags, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));
  EXPECT_EQ(s.log, (std::vector<std::string>{"Create D3D_Device Complete"}));
}

TEST(CreateDevice, VertexProcessingNeedsSystemMemoryTLVerticesAndShaders) {
  struct Case {
    DWORD devCaps;
    DWORD shaderVersion;
    DWORD flags;
  } cases[] = {
      {D3DDEVCAPS_TLVERTEXSYSTEMMEMORY, D3DVS_VERSION(1, 0), D3DCREATE_HARDWARE_VERTEXPROCESSING},
      {D3DDEVCAPS_TLVERTEXSYSTEMMEMORY, 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVS_VERSION(1, 1), D3DCREATE_SOFTWARE_VERTEXPROCESSING},
  };
  // Rows: TL vertices in system memory with shader 1.0 give hardware; the same with no vertex
  // shader gives software; hardware T&L without the system-memory TL flag gives software, even
  // with shader 1.1.
  for (const Case& c : cases) {
    Rig s;
    // The caps stored in the list are edited after enumeration while the fake adapter's stay the
    // same, so the flags follow the list's copy.
    s.list.currentDevice().capabilities.DevCaps = c.devCaps;
    s.list.currentDevice().capabilities.VertexShaderVersion = c.shaderVersion;
    ASSERT_EQ(s.create(), deviceCreated);
    EXPECT_EQ(s.d3d.creations.at(0).flags, c.flags);
  }
}

// The adapter loses D32 and 4 samples after the mode was chosen, so createDevice must query again
// and drop to D16 and no multisampling.
TEST(CreateDevice, RechecksDepthAndMultisampleForTheFormatUsed) {
  Rig s;
  s.d3d.adapters[0].depthFormats = {D3DFMT_D16};
  s.d3d.adapters[0].multisampleTypes = {0};
  ASSERT_EQ(s.create(), deviceCreated);
  EXPECT_EQ(s.d3d.creations.at(0).parameters.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(s.d3d.creations.at(0).parameters.MultiSampleType, D3DMULTISAMPLE_NONE);
}

TEST(CreateDevice, DesktopSettingsUseTheDesktopFormatAndNeedTheDesktopMode) {
  {
    Rig s;
    s.options.useDesktopSettings = true;
    // An R8G8B8 desktop yields an R5G6B5 back buffer, and the device stays fullscreen.
    s.d3d.desktop.Format = D3DFMT_R8G8B8;
    ASSERT_EQ(s.create(), deviceCreated);
    EXPECT_EQ(s.d3d.creations.at(0).parameters.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(s.d3d.creations.at(0).parameters.Windowed, FALSE);
  }
  {
    Rig s;
    s.options.useDesktopSettings = true;
    // When the desktop mode cannot be read, creation stops before any CreateDevice call and leaves
    // created null.
    s.d3d.desktopReadable = false;
    EXPECT_EQ(s.create(), deviceNoDesktopMode);
    EXPECT_TRUE(s.d3d.creations.empty());
    EXPECT_EQ(s.created, nullptr);
    EXPECT_EQ(s.log, (std::vector<std::string>{"Cant get Desktop DisplayMode!"}));
  }
  {
    // With the chosen mode the desktop mode is not needed.
    Rig s;
    s.d3d.desktopReadable = false;
    EXPECT_EQ(s.create(), deviceCreated);
  }
}

TEST(CreateDevice, RefusedModeFallsBackToSafeModeThatLaterResetsKeep) {
  Rig s;
  // Only the first CreateDevice is refused; the second, safe-mode call succeeds.
  s.d3d.failCreations = 1;
  ASSERT_EQ(s.create(), deviceCreated);
  ASSERT_EQ(s.d3d.creations.size(), 2u);
  const CreateCall& safe = s.d3d.creations[1];
  EXPECT_EQ(safe.flags, static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
  EXPECT_EQ(safe.parameters.BackBufferWidth, 640u);
  EXPECT_EQ(safe.parameters.BackBufferHeight, 480u);
  EXPECT_EQ(safe.parameters.BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(safe.parameters.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(safe.parameters.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(safe.parameters.SwapEffect, D3DSWAPEFFECT_DISCARD);   // the rest as before
  EXPECT_EQ(safe.parameters.BackBufferCount, 1u);
  EXPECT_EQ(s.log, (std::vector<std::string>{"Cant create HAL D3D_Device, try use safe mode.",
                                             "Create D3D_Device Complete"}));

  // A reset after a loss asks for the safe-mode back buffer again.
  s.device.cooperativeLevels = {D3DERR_DEVICENOTRESET};
  DeviceRestore restore;
  // Now is 0 and no after-reset callback is given; the reset uses s.parameters, which createDevice
  // left holding the safe-mode values.
  checkDevice(s.created, s.parameters, restore, 0, s.list.log, nullptr);
  ASSERT_EQ(s.device.resets, 1);
  EXPECT_EQ(s.device.lastReset.BackBufferWidth, 640u);
  EXPECT_EQ(s.device.lastReset.BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(s.device.lastReset.AutoDepthStencilFormat, D3DFMT_D16);
}

TEST(CreateDevice, NoDeviceAtAllReturnsTwo) {
  Rig s;
  // Both the normal and the safe-mode attempt are refused.
  s.d3d.failCreations = 2;
  EXPECT_EQ(s.create(), deviceNotCreated);
  EXPECT_EQ(s.created, nullptr);
  // With no device, no gamma ramp is ever set.
  EXPECT_TRUE(s.device.gammaFlags.empty());
  EXPECT_EQ(s.log, (std::vector<std::string>{"Cant create HAL D3D_Device, try use safe mode.",
                                             "Cant create any HAL D3D_Device!"}));
}

// Each row lies on a line, entry255 = entry0 + 255 × step: for gamma 200, 38325 + 255 × 106 =
// 65355; for gamma 10, 0 + 255 × 76 = 19380. Rows above 100 end at 65355; rows up to 100 start at
// 0.
TEST(GammaRamp, WorkedValues) {
  struct Case {
    uint8_t gamma;
    WORD entry0, entry1, entry255;
  } cases[] = {
      {100, 0, 256, 65280},            // identity
      {10, 0, 76, 19380},              // step 76: dark
      {200, 38325, 38431, 65355},      // step 106: washed out
      {101, 585, 839, 65355},          // step 254
      {0, 0, 56, 14280},               // darkest: step 56
      {255, 59490, 59513, 65355},      // step 23 (23.5 truncated)
  };
  for (const Case& c : cases) {
    D3DGAMMARAMP ramp{};
    buildGammaRamp(c.gamma, ramp);
    EXPECT_EQ(ramp.red[0], c.entry0) << int(c.gamma);
    EXPECT_EQ(ramp.red[1], c.entry1) << int(c.gamma);
    EXPECT_EQ(ramp.red[255], c.entry255) << int(c.gamma);
    // Every entry has green and blue equal to red, and the ramp rises strictly with each step.
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(ramp.green[i], ramp.red[i]);
      ASSERT_EQ(ramp.blue[i], ramp.red[i]);
      if (i > 0) {
        ASSERT_GT(ramp.red[i], ramp.red[i - 1]) << int(c.gamma);
      }
    }
  }
}

TEST(GammaRamp, CreationSetsTheSettingAndLeavingRestoresIdentity) {
  Rig s;
  s.options.gamma = 10;
  ASSERT_EQ(s.create(), deviceCreated);
  // Creation sets the ramp exactly once, with D3DSGR_CALIBRATE.
  ASSERT_EQ(s.device.gammaFlags, (std::vector<DWORD>{D3DSGR_CALIBRATE}));
  // Blue matches the gamma-10 row's entry 255 because all three channels are equal.
  EXPECT_EQ(s.device.gamma.blue[255], 19380);

  restoreIdentityGamma(s.created);
  EXPECT_EQ(s.device.gammaFlags.back(), static_cast<DWORD>(D3DSGR_CALIBRATE));
  // Identity means 256 × i, so entry 255 is 65280.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(s.device.gamma.red[i], 256 * i);
}

TEST(ReleaseDevice, ReleasesDeviceThenDirect3DAndToleratesNulls) {
  Rig s;
  ASSERT_EQ(s.create(), deviceCreated);
  // Both references drop from the fakes' starting 1 to 0, and both pointers are nulled.
  releaseDevice(s.list, s.created);
  EXPECT_EQ(s.created, nullptr);
  EXPECT_EQ(s.list.direct3D, nullptr);
  EXPECT_EQ(s.device.references, 0u);
  EXPECT_EQ(s.d3d.references, 0u);
  releaseDevice(s.list, s.created);   // nothing left: nothing happens
}

TEST(CheckDevice, LostSkipsNotResetRestoresOtherFailuresPassThrough) {
  FakeDevice device;
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = 1024;
  std::vector<std::string> log;
  // Log sink for checkDevice; afterReset also writes a marker so its place among the log lines can
  // be checked.
  auto line = [&](const char* text) { log.emplace_back(text); };
  int reinitialised = 0;
  auto afterReset = [&] {
    ++reinitialised;
    log.emplace_back("<after reset>");
  };

  DeviceRestore restore;
  // One scripted answer per checkDevice call, in order.
  device.cooperativeLevels = {D3D_OK, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, E_FAIL};
  EXPECT_EQ(checkDevice(&device, parameters, restore, 0, line, afterReset), D3D_OK);
  // A lost device is only reported: no reset and no log line, because it cannot be reset yet.
  EXPECT_EQ(checkDevice(&device, parameters, restore, 0, line, afterReset), D3DERR_DEVICELOST);
  EXPECT_EQ(device.resets, 0);
  EXPECT_TRUE(log.empty());

  // Not-reset triggers an immediate reset with the given parameters; the callback runs between
  // "Try to restore." and the completion line, and an empty line ends the block.
  EXPECT_EQ(checkDevice(&device, parameters, restore, 0, line, afterReset), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device.resets, 1);
  EXPECT_EQ(device.lastReset.BackBufferWidth, 1024u);
  EXPECT_EQ(log, (std::vector<std::string>{"Device was lost.", "Try to restore.", "<after reset>",
                                           "Restore state to complete.", ""}));

  // Any other failure is passed back as it is, without a reset or a callback.
  EXPECT_EQ(checkDevice(&device, parameters, restore, 0, line, afterReset), E_FAIL);
  EXPECT_EQ(device.resets, 1);
  EXPECT_EQ(reinitialised, 1);
}

// A refused reset waits for the delay, measured on the wrapping clock; a reset that finds the
// device lost again waits too but is no refusal; the restore gives up after the last refusal
// allowed, with one line for it.
TEST(CheckDevice, RefusedResetsWaitForTheDelayAcrossTheClockWrapAndGiveUpAtTheLimit) {
  // Once the script is empty, every check reports not-reset, so each turn whose wait has run out
  // tries a reset.
  FakeDevice device;
  device.standing = D3DERR_DEVICENOTRESET;
  // In order: a refusal, a loss during the reset, then a second refusal.
  device.resetResults = {D3DERR_OUTOFVIDEOMEMORY, D3DERR_DEVICELOST, E_FAIL};
  D3DPRESENT_PARAMETERS parameters{};
  DeviceRestore restore;
  restore.retryDelayMs = 500;
  // Two refusals allowed: the second one ends the restore.
  restore.maxRefusals = 2;
  std::vector<std::string> log;
  auto line = [&](const char* text) { log.emplace_back(text); };
  int reinitialised = 0;
  auto afterReset = [&] { ++reinitialised; };

  struct Turn {
    DWORD now;
    HRESULT result;
    int resets;
  } turns[] = {
      {0xFFFFFF00u, D3DERR_DEVICENOTRESET, 1},   // refused: 1 of 2
      {0x000000F3u, D3DERR_DEVICENOTRESET, 1},   // 499 ms later, across the wrap: waits
      {0x000000F4u, D3DERR_DEVICELOST, 2},       // 500 ms: lost again, no refusal
      {0x000002E7u, D3DERR_DEVICENOTRESET, 2},
      {0x000002E8u, deviceErrorResetFailed, 3},  // refused: 2 of 2
  };
  // Traced: 0xFFFFFF00 to 0xF3 is 256 + 243 = 499 ms, so it waits; 0xF4 is 500 ms, so it resets
  // and is lost again; 0x2E7 is 499 ms after 0xF4, so it waits; 0x2E8 is 500 ms, so it resets and
  // is refused for the second time.
  for (const Turn& t : turns) {
    EXPECT_EQ(checkDevice(&device, parameters, restore, t.now, line, afterReset), t.result) << t.now;
    EXPECT_EQ(device.resets, t.resets) << t.now;
  }
  // No reset ever succeeds, so the after-reset callback never runs.
  EXPECT_EQ(reinitialised, 0);
  // The refusal line appears once, naming the delay, even though two refusals happen.
  EXPECT_EQ(log, (std::vector<std::string>{"Device was lost.", "Try to restore.",
                                           "Reset refused (0x8876017C); trying again every 500 ms.",
                                           "Could not reset the Direct3D device."}));
}

// The default frame is a blue clear; the application's frame around it begins, draws the
// overlay, ends and presents.
TEST(DefaultFrame, ClearsBlueAndSetsTheStandingState) {
  FakeDevice device;
  // The default frame only clears; beginning, ending and presenting are left to the caller.
  drawDefaultFrame(&device);
  EXPECT_EQ(std::vector<std::string>(device.events.begin(), device.events.end()), (std::vector<std::string>{"clear"}));
  // In D3DCOLOR's ARGB layout this is opaque, full blue.
  EXPECT_EQ(device.clearColour, 0xFF0000FFu);
  EXPECT_EQ(device.clearFlags, static_cast<DWORD>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
  // Depth is cleared to 1.0, the far end of the range.
  EXPECT_EQ(device.clearDepth, 1.0f);

  // Sets source-alpha plus one blending, an alpha test passing at 32 or more, no lighting, and a
  // modulate on stage 0.
  setDefaultDeviceState(&device);
  EXPECT_EQ(device.renderStates[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(device.renderStates[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(device.renderStates[D3DRS_ALPHAREF], 32u);
  EXPECT_EQ(device.renderStates[D3DRS_ALPHAFUNC], static_cast<DWORD>(D3DCMP_GREATEREQUAL));
  EXPECT_EQ(device.renderStates[D3DRS_LIGHTING], static_cast<DWORD>(FALSE));
  EXPECT_EQ((device.stageStates[{0, D3DTSS_COLOROP}]), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(device.material.Power, 50.0f);
  EXPECT_EQ(device.material.Diffuse.a, 1.0f);
  const D3DMATRIX& projection = device.transforms[D3DTS_PROJECTION];
  EXPECT_EQ(projection._34, 1.0f);   // perspective divide by view-space z
  EXPECT_EQ(projection._44, 0.0f);

  // The view from (0, 0, −1) puts the origin one unit in front of the eye.
  setDefaultView(&device);
  const D3DMATRIX& view = device.transforms[D3DTS_VIEW];
  // A translation of +1 in z moves the origin to one unit in front of the eye; the unit diagonal
  // means no rotation.
  EXPECT_EQ(view._43, 1.0f);
  EXPECT_EQ(view._11, 1.0f);
  EXPECT_EQ(view._22, 1.0f);
  EXPECT_EQ(view._33, 1.0f);
}

}  // namespace
