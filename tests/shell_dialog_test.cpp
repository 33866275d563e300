// shell_dialog_test.cpp — the configuration dialog on the scripted view: what it shows, every
// command and trackbar code, the lists, Restore Defaults, OK and Cancel against the registry
// file, the settings the saver running in the picture box is given, the run log, the About box,
// "Visit...", and the single-instance rule with the real executable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gfx_fakes.h"
#include "platform/win32/dialog_driver.h"
#include "platform/win32/windows.h"
#include "shell/config_dialog.h"
#include "shell/landscape_saver.h"

namespace {

namespace fs = std::filesystem;
using namespace configControl;

// Set by SetUp before the device list is built, so that scriptedCreate hands the fixture's fake
// with its scripted adapter to createDirect3D in place of a real Direct3D object.
FakeDirect3D* gScripted = nullptr;
IDirect3D8* WINAPI scriptedCreate(UINT) { return gScripted; }

// Makes the saver's protected members public so the tests can read the settings and run log, build
// the device list and open the dialog directly.
class TestSaver : public LandscapeSaver {
 public:
  using SaverApp::graphics;
  using SaverApp::runLog;
  using SaverApp::settings;
  using SaverApp::showConfigDialog;
  using SaverApp::switches;
  using SaverApp::windows;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which is why
// the tests check existence separately with fs::exists.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Looks up a control through the dialog driver. If the lookup fails, it records a test failure
// naming the control id but still returns a default state, so the caller's own expectations keep
// running.
DialogControlState state(HWND dialog, int id) {
  DialogControlState s;
  EXPECT_TRUE(dialogControlState(dialog, id, &s)) << "control " << id;
  return s;
}

// The names of every value the dialog stores under the settings key; storedBlock reads each one so
// that a whole block can be compared in one expectation.
const char* const allValues[] = {"ShowFPS", "DigClock_24H", "ShowTime", "ExitOnMouseMove", "SFX",
                                 "Music", "UseDesktopSettings", "GmCntrl", "Height", "Width",
                                 "BitCount", "FSAA", "MusicVolume", "UseMoreGrass"};

class ConfigDialogTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary tree. XDG_CONFIG_HOME decides where the registry file lands
  // (see registryFile), and the runtime directory is set to mode 0700 as the XDG base directory
  // rules expect. The adapter's multisample types 0, 2 and 4 are what become the "None", "2
  // samples" and "4 samples" entries of the list.
  void SetUp() override {
    char pattern[] = "/tmp/tw-dialog-XXXXXX";
    dir_ = mkdtemp(pattern);
    fs::create_directories(dir_ / "config");
    fs::create_directories(dir_ / "runtime");
    chmod((dir_ / "runtime").c_str(), 0700);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    FakeAdapter adapter = typicalAdapter();
    adapter.multisampleTypes = {0, 2, 4};
    d3d_.adapters = {adapter};
    gScripted = &d3d_;
    // The device list must be built here, after gScripted points at d3d_, or the dialog would find
    // no adapter and no modes.
    ASSERT_EQ(saver_.graphics.deviceList.createDirect3D(scriptedCreate), 0);
  }
  // Clears the script before the fixture goes away, because the script's lambda captures this
  // fixture by reference.
  void TearDown() override {
    setDialogScript({});
    fs::remove_all(dir_);
  }

  // Runs the dialog with `script` playing the user; returns what showConfigDialog said.
  bool runDialog(std::function<void(HWND)> script) {
    // Only the configuration dialog runs the test's script; any other template opened meanwhile,
    // such as the About box, gets no scripted input. The script is cleared right after the call so
    // a later dialog never reaches the captured lambda.
    setDialogScript([script](HWND dialog, unsigned templateId) {
      if (templateId == configDialogTemplate) script(dialog);
    });
    const bool shown = saver_.showConfigDialog();
    setDialogScript({});
    return shown;
  }

  fs::path registryFile() const { return dir_ / "config" / "tarnwick3d" / "registry.reg"; }

  // Writes one DWORD through the registry API, which persists it to registryFile(). A failed
  // create ends only this helper, through the ASSERT, while the test carries on.
  static void store(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, saverSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  // Returns nullopt both when the key is missing and when the value is missing, so a test can tell
  // "never written" apart from a stored zero.
  static std::optional<DWORD> stored(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, saverSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return std::nullopt;
    DWORD value = 0, size = sizeof value;
    const bool found = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                                        &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found ? std::optional<DWORD>(value) : std::nullopt;
  }
  static std::map<std::string, std::optional<DWORD>> storedBlock() {
    std::map<std::string, std::optional<DWORD>> block;
    for (const char* name : allValues) block[name] = stored(name);
    return block;
  }
  // A full stored block far from the defaults (but in a mode the adapter has).
  static void storeNonDefaults() {
    // On/off options are stored as 2 for on and 1 for off: the default block below has ShowTime 2
    // with the box checked and ShowFPS 1 with it unchecked. 640 x 480 at 16 bits is one of the
    // adapter's modes, so the stored mode can be found in the list.
    const std::pair<const char*, DWORD> values[] = {
        {"ShowFPS", 2}, {"DigClock_24H", 2}, {"ShowTime", 1}, {"ExitOnMouseMove", 1}, {"SFX", 1},
        {"Music", 2}, {"UseDesktopSettings", 1}, {"GmCntrl", 150}, {"Height", 480}, {"Width", 640},
        {"BitCount", 16}, {"FSAA", 4}, {"MusicVolume", 35}, {"UseMoreGrass", 1}};
    for (const auto& [name, value] : values) store(name, value);
  }

  // Returns the position of the label in the mode list. A missing label gives the list's size,
  // which never matches a valid selection.
  int modeIndex(HWND dialog, const char* label) {
    const std::vector<std::string> items = state(dialog, modeListControl).items;
    return static_cast<int>(std::find(items.begin(), items.end(), label) - items.begin());
  }

  fs::path dir_;
  FakeDirect3D d3d_;
  TestSaver saver_;
};

TEST_F(ConfigDialogTest, FreshMachineShowsTheDefaultsAndTheDeviceLists) {
  ASSERT_TRUE(runDialog([&](HWND d) {
    EXPECT_EQ(dialogTitle(d), configDialogTitle);
    EXPECT_EQ(saver_.windows.mainWindow, d);

    // typicalAdapter yields four modes. The selection is 800 x 600 at 32 bits, matching the
    // default Width, Height and BitCount shown in the default block.
    const DialogControlState modes = state(d, modeListControl);
    EXPECT_EQ(modes.items.size(), 4u);
    EXPECT_EQ(modes.selection, modeIndex(d, "800 x 600 32 bits"));
    EXPECT_FALSE(modes.enabled);   // desktop settings are on
    const DialogControlState samples = state(d, multisampleListControl);
    EXPECT_EQ(samples.items, (std::vector<std::string>{"None", "2 samples", "4 samples"}));
    EXPECT_EQ(samples.selection, 0);

    const DialogControlState volume = state(d, configControl::volume);
    // Volume runs 1 to 100 with a page of 10, and gamma runs 10 to 200 with a page of 1. The
    // trackbar test's expected values follow from these ranges.
    EXPECT_EQ(std::vector<int>({volume.low, volume.high, volume.position, volume.pageSize}),
              std::vector<int>({1, 100, 100, 10}));
    EXPECT_TRUE(volume.enabled);
    const DialogControlState gamma = state(d, configControl::gamma);
    EXPECT_EQ(std::vector<int>({gamma.low, gamma.high, gamma.position, gamma.pageSize}),
              std::vector<int>({10, 200, 100, 1}));
    EXPECT_EQ(state(d, gammaLabel).text, "Gamma Control: 100%");

    const std::pair<int, unsigned> checks[] = {
        {music, BST_CHECKED},   {effects, BST_CHECKED}, {showTime, BST_CHECKED},
        {clock24, BST_UNCHECKED}, {clock12, BST_CHECKED}, {showFps, BST_UNCHECKED},
        {exitOnMouseMove, BST_CHECKED}, {useDesktopSettings, BST_CHECKED}};
    for (const auto& [id, checked] : checks) EXPECT_EQ(state(d, id).checked, checked) << id;
    EXPECT_TRUE(state(d, clock24).enabled);
    EXPECT_TRUE(state(d, effects).visible);
    // Escape cancels, so the dialog closes with nothing written and the saver's main window is
    // reset to null.
    dialogKey(d, VK_ESCAPE);
  }));
  EXPECT_EQ(saver_.windows.mainWindow, nullptr);
  EXPECT_FALSE(fs::exists(registryFile()));   // opening and cancelling wrote nothing
}

TEST_F(ConfigDialogTest, CommandsChangeTheSettingsAndTheControlsThatDependOnThem) {
  ASSERT_TRUE(runDialog([&](HWND d) {
    // Check boxes: each press toggles its option and the box follows.
    const std::pair<int, const uint32_t*> toggles[] = {
        {showFps, &saver_.settings.showFrameCounter}, {exitOnMouseMove, &saver_.settings.exitOnMouseMove}};
    // Each box is pressed once. The field must flip between 0 and 1 and the box's check state must
    // follow it.
    for (const auto& [id, field] : toggles) {
      const uint32_t before = *field;
      ASSERT_TRUE(dialogPress(d, id));
      EXPECT_EQ(*field, before ? 0u : 1u) << id;
      EXPECT_EQ(state(d, id).checked, before ? BST_UNCHECKED : BST_CHECKED) << id;
    }

    // Show time off disables both clock styles and keeps their state; on enables them again.
    ASSERT_TRUE(dialogPress(d, showTime));
    EXPECT_EQ(saver_.settings.showTime, 0u);
    EXPECT_FALSE(state(d, clock24).enabled);
    EXPECT_FALSE(state(d, clock12).enabled);
    EXPECT_EQ(state(d, clock12).checked, BST_CHECKED);
    // dialogPress returns false when the control is disabled, which proves the clock style buttons
    // cannot be pressed while show time is off.
    EXPECT_FALSE(dialogPress(d, clock24));   // nobody can press a disabled button
    ASSERT_TRUE(dialogPress(d, showTime));
    EXPECT_TRUE(state(d, clock24).enabled);

    ASSERT_TRUE(dialogPress(d, clock24));
    EXPECT_EQ(saver_.settings.clock24Hour, 1);
    EXPECT_EQ(state(d, clock24).checked, BST_CHECKED);
    EXPECT_EQ(state(d, clock12).checked, BST_UNCHECKED);
    ASSERT_TRUE(dialogPress(d, clock12));
    EXPECT_EQ(saver_.settings.clock24Hour, 0);
    EXPECT_EQ(state(d, clock24).checked, BST_UNCHECKED);

    // Music and effects both off disable the volume and its label; either on enables them.
    ASSERT_TRUE(dialogPress(d, effects));
    EXPECT_TRUE(state(d, configControl::volume).enabled);
    ASSERT_TRUE(dialogPress(d, music));
    EXPECT_EQ(saver_.settings.music, 0u);
    EXPECT_EQ(saver_.settings.effects, 0u);
    EXPECT_FALSE(state(d, configControl::volume).enabled);
    EXPECT_FALSE(state(d, volumeLabel).enabled);
    ASSERT_TRUE(dialogPress(d, effects));
    EXPECT_TRUE(state(d, configControl::volume).enabled);
    EXPECT_TRUE(state(d, volumeLabel).enabled);

    // The mode list is usable only with desktop settings off, on the current mode.
    const int mode640x16 = modeIndex(d, "640 x 480 16 bits");
    // This choice is refused while desktop settings are on, because the mode list is disabled
    // then.
    EXPECT_FALSE(dialogChoose(d, modeListControl, mode640x16));
    ASSERT_TRUE(dialogPress(d, useDesktopSettings));
    EXPECT_EQ(saver_.settings.useDesktopSettings, 0u);
    EXPECT_TRUE(state(d, modeListControl).enabled);
    EXPECT_EQ(state(d, modeListControl).selection, modeIndex(d, "800 x 600 32 bits"));
    ASSERT_TRUE(dialogChoose(d, modeListControl, mode640x16));
    EXPECT_EQ(std::vector<int>({saver_.settings.width, saver_.settings.height, saver_.settings.bitCount}),
              std::vector<int>({640, 480, 16}));
    // Index 2 is "4 samples", so the stored antialiasing becomes the sample count 4 and not the
    // list index.
    ASSERT_TRUE(dialogChoose(d, multisampleListControl, 2));
    EXPECT_EQ(saver_.settings.antialiasing, 4);
    ASSERT_TRUE(dialogChoose(d, multisampleListControl, 0));
    EXPECT_EQ(saver_.settings.antialiasing, 0);

    dialogCloseBox(d);   // the close box is Cancel
  }));
  EXPECT_FALSE(fs::exists(registryFile()));
}

TEST_F(ConfigDialogTest, EveryTrackbarCodeLeavesTheSettingAtThePosition) {
  struct Step {
    int code;
    int position;   // for the thumb codes
    int volume;     // expected afterwards (range 1…100, page 10)
    int gamma;      // expected afterwards (range 10…200, page 1)
  };
  // Traced from volume 100 and gamma 100. LINEUP moves toward the minimum (99, 99). PAGEUP moves
  // by each page (100 − 10 = 90, 100 − 1 = 99). TOP and BOTTOM go to the ends (1/10, then
  // 100/200). ENDTRACK changes nothing. A thumb at 500 clamps to 100/200, and LINEDOWN at the
  // maximum stays there. A thumb at 3 gives volume 3 but clamps gamma to 10.
  const Step steps[] = {
      {TB_LINEUP, 0, 99, 99},       {TB_LINEDOWN, 0, 100, 100},   {TB_PAGEUP, 0, 90, 99},
      {TB_PAGEDOWN, 0, 100, 100},   {TB_THUMBTRACK, 42, 42, 42},  {TB_THUMBPOSITION, 57, 57, 57},
      {TB_TOP, 0, 1, 10},           {TB_BOTTOM, 0, 100, 200},     {TB_LINEUP, 0, 99, 199},
      {TB_ENDTRACK, 0, 99, 199},    {TB_THUMBTRACK, 500, 100, 200}, {TB_LINEDOWN, 0, 100, 200},
      {TB_THUMBPOSITION, 3, 3, 10},
  };
  ASSERT_TRUE(runDialog([&](HWND d) {
    for (const Step& s : steps) {
      ASSERT_TRUE(dialogScroll(d, configControl::volume, s.code, s.position));
      EXPECT_EQ(saver_.settings.volume, s.volume) << "volume, code " << s.code;
      ASSERT_TRUE(dialogScroll(d, configControl::gamma, s.code, s.position));
      EXPECT_EQ(saver_.settings.gamma, s.gamma) << "gamma, code " << s.code;
      EXPECT_EQ(state(d, gammaLabel).text, "Gamma Control: " + std::to_string(s.gamma) + "%");
    }
    dialogPress(d, IDOK);
  }));
  // OK stores the final step's values, so MusicVolume is 3 and GmCntrl is 10.
  EXPECT_EQ(stored("MusicVolume"), 3u);
  EXPECT_EQ(stored("GmCntrl"), 10u);
}

TEST_F(ConfigDialogTest, RestoreDefaultsThenCancelLeavesTheRegistryFileAsItWas) {
  storeNonDefaults();
  const std::string before = readFile(registryFile());
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(runDialog([&](HWND d) {
    EXPECT_EQ(state(d, showFps).checked, BST_CHECKED);
    // The stored UseMoreGrass of 1 means off. Restore Defaults turns it on at once, before OK or
    // Cancel.
    EXPECT_EQ(saver_.useMoreGrass, 0);
    ASSERT_TRUE(dialogPress(d, restoreDefaults));
    EXPECT_EQ(state(d, showFps).checked, BST_UNCHECKED);
    EXPECT_EQ(state(d, clock12).checked, BST_CHECKED);
    EXPECT_EQ(state(d, configControl::gamma).position, 100);
    EXPECT_EQ(state(d, multisampleListControl).selection, 0);
    EXPECT_EQ(state(d, modeListControl).selection, modeIndex(d, "800 x 600 32 bits"));
    EXPECT_EQ(saver_.useMoreGrass, 1);
    ASSERT_TRUE(dialogPress(d, IDCANCEL));
  }));
  // Cancel after Restore Defaults must leave the file byte for byte as it was, not merely hold
  // equal values.
  EXPECT_EQ(readFile(registryFile()), before);
}

TEST_F(ConfigDialogTest, RestoreDefaultsThenOkWritesTheDefaultBlock) {
  storeNonDefaults();
  ASSERT_TRUE(runDialog([&](HWND d) {
    ASSERT_TRUE(dialogPress(d, restoreDefaults));
    dialogKey(d, VK_RETURN);   // Enter is OK
  }));
  // This is the full default block. The on/off values use the 2-on, 1-off form, and FSAA 0
  // corresponds to "None".
  const std::map<std::string, std::optional<DWORD>> expected = {
      {"ShowFPS", 1},    {"DigClock_24H", 1}, {"ShowTime", 2}, {"ExitOnMouseMove", 2},
      {"SFX", 2},        {"Music", 2},        {"UseDesktopSettings", 2}, {"GmCntrl", 100},
      {"Height", 600},   {"Width", 800},      {"BitCount", 32}, {"FSAA", 0},
      {"MusicVolume", 100}, {"UseMoreGrass", 2}};
  EXPECT_EQ(storedBlock(), expected);
}

// The saver in the picture box shows the dialog's values as they stand, saved or not: the stored
// ones at opening, then every change of the gamma, the clock, the counter and Restore Defaults
// (the grass too); Cancel still leaves the registry file byte for byte.
TEST_F(ConfigDialogTest, ThePictureBoxRunsTheSaverWithTheDialogsCurrentValues) {
  storeNonDefaults();
  const std::string before = readFile(registryFile());
  // Reports "(nothing)" when the picture box has no live preview, so a failing comparison shows
  // that case plainly rather than as an empty list.
  auto shown = [](HWND d) {
    const std::optional<SettingOverrides> given = state(d, picture).livePreview;
    return given ? settingOptionWords(*given) : std::vector<std::string>{"(nothing)"};
  };
  using Words = std::vector<std::string>;
  ASSERT_TRUE(runDialog([&](HWND d) {
    // Stored ShowTime 1 gives "--clock off", ShowFPS 2 gives "--fps", UseMoreGrass 1 gives
    // "--less-grass", and GmCntrl 150 gives "--gamma 150".
    EXPECT_EQ(shown(d), (Words{"--clock", "off", "--fps", "--less-grass", "--gamma", "150"}));
    ASSERT_TRUE(dialogScroll(d, configControl::gamma, TB_THUMBTRACK, 60));
    EXPECT_EQ(shown(d), (Words{"--clock", "off", "--fps", "--less-grass", "--gamma", "60"}));
    ASSERT_TRUE(dialogPress(d, showTime));
    // Turning show time on shows the stored 24-hour style, because DigClock_24H was 2.
    EXPECT_EQ(shown(d), (Words{"--clock", "24", "--fps", "--less-grass", "--gamma", "60"}));
    ASSERT_TRUE(dialogPress(d, clock12));
    ASSERT_TRUE(dialogPress(d, showFps));
    EXPECT_EQ(shown(d), (Words{"--clock", "12", "--no-fps", "--less-grass", "--gamma", "60"}));
    ASSERT_TRUE(dialogPress(d, restoreDefaults));
    EXPECT_EQ(shown(d), (Words{"--clock", "12", "--no-fps", "--more-grass", "--gamma", "100"}));
    ASSERT_TRUE(dialogPress(d, IDCANCEL));
  }));
  EXPECT_EQ(readFile(registryFile()), before);
}

TEST_F(ConfigDialogTest, OkWritesOnlyWhatChangedAndLogsEachStep) {
  storeNonDefaults();
  const auto before = storedBlock();
  const fs::path cwd = fs::current_path();
  // The log is opened by a relative name, so the working directory is moved into the temporary
  // tree first and restored after the dialog closes.
  fs::current_path(dir_);
  saver_.runLog.enabled = true;
  saver_.runLog.open("Config_Log.txt");
  ASSERT_TRUE(runDialog([&](HWND d) {
    ASSERT_TRUE(dialogPress(d, exitOnMouseMove));
    ASSERT_TRUE(dialogPress(d, IDOK));
  }));
  fs::current_path(cwd);
  EXPECT_FALSE(saver_.runLog.isOpen());   // OK closes the log

  auto expected = before;
  // The only change is exit-on-mouse-move going from stored 1 (off) to 2 (on). Every other value
  // must read back as it was before.
  expected["ExitOnMouseMove"] = 2;
  EXPECT_EQ(storedBlock(), expected);

  const std::string log = readFile(dir_ / "Config_Log.txt");
  size_t at = 0;
  for (const char* line : {"Read settings from reg complete.", "Video mode controls init complete.",
                           "Dialog controls init complete.", "Def Dialog controls init complete.",
                           "Create Config Window complete.", "Write settings to reg complete."}) {
    // Each search starts where the previous line was found, so the log lines must appear in this
    // order.
    const size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " (in order) in:\n" << log;
    if (found != std::string::npos) at = found;
  }
}

TEST_F(ConfigDialogTest, AFailedWriteOnOkIsReportedAndTheDialogStaysOpen) {
  // A plain file used as the configuration home means the registry folder cannot be created
  // beneath it, so the write on OK fails.
  std::ofstream(dir_ / "not-a-folder") << "x";
  setenv("XDG_CONFIG_HOME", (dir_ / "not-a-folder").c_str(), 1);
  testing::internal::CaptureStderr();
  bool stayedOpen = false;
  ASSERT_TRUE(runDialog([&](HWND d) {
    ASSERT_TRUE(dialogPress(d, showFps));
    ASSERT_TRUE(dialogPress(d, IDOK));
    stayedOpen = IsWindow(d) && dialogTitle(d) == configDialogTitle;
    EXPECT_EQ(saver_.settings.showFrameCounter, 1u);   // the edit is still there
    dialogKey(d, VK_ESCAPE);
  }));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(stayedOpen);
  EXPECT_NE(err.find("Error!: The settings could not be saved."), std::string::npos) << err;
  // The refused values stay pending in this process: let them land somewhere harmless.
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  RegFlushKey(HKEY_CURRENT_USER);
}

TEST_F(ConfigDialogTest, AboutBoxAndTheMakersPage) {
  // "Visit..." runs xdg-open from PATH: a stand-in records its arguments, one per line.
  fs::create_directories(dir_ / "bin");
  // An executable script placed first on PATH catches the xdg-open call and writes each of its
  // arguments on its own line to opened.txt.
  const fs::path opener = dir_ / "bin" / "xdg-open";
  std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << (dir_ / "opened.txt").string() << "\"\n";
  fs::permissions(opener, fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath).c_str(), 1);

  std::vector<std::string> aboutTexts;
  HWND aboutOwner = nullptr;
  // A single script serves both templates. Pressing About opens the About box, whose branch runs
  // and closes it before the press returns. Visit and Cancel then run on the configuration dialog.
  setDialogScript([&](HWND dialog, unsigned templateId) {
    if (templateId == configDialogTemplate) {
      ASSERT_TRUE(dialogPress(dialog, about));
      ASSERT_TRUE(dialogPress(dialog, visit));
      ASSERT_TRUE(dialogPress(dialog, IDCANCEL));
    } else if (templateId == aboutBoxTemplate) {
      EXPECT_EQ(dialogTitle(dialog), "About");
      // The saver's main window read while the About box is open shows which window owns it.
      aboutOwner = saver_.windows.mainWindow;
      aboutTexts = dialogControlTexts(dialog);
      ASSERT_TRUE(dialogPress(dialog, IDOK));
    }
  });
  EXPECT_TRUE(saver_.showConfigDialog());
  setDialogScript({});
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_NE(aboutOwner, nullptr);   // the configuration dialog owns the About box
  EXPECT_NE(std::find(aboutTexts.begin(), aboutTexts.end(), "Tarnwick 3D  Screensaver"), aboutTexts.end());
  EXPECT_EQ(readFile(dir_ / "opened.txt"), std::string(makerWebAddress) + "\n");
}

// Runs the real executable with /c and no display; returns its exit code and stderr.
std::pair<int, std::string> runSecondConfig(const fs::path& dir) {
  // The child process sends stderr to a file and stdout to /dev/null, exiting 126 if either
  // redirect fails and 127 if execl fails. It clears the display variables and selects SDL's
  // offscreen driver so that no display can be found. The parent reports the exit code, or 128
  // plus the signal number if the child was killed.
  const std::string binary = std::string(TARNWICK_BINARY_DIR) + "/tarnwick3d";
  const fs::path errPath = dir / "second-err.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(errPath.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(binary.c_str(), binary.c_str(), "/c", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readFile(errPath)};
}

TEST_F(ConfigDialogTest, ASecondStartEndsQuietlyWhileTheDialogIsOpen) {
  std::pair<int, std::string> whileOpen;
  ASSERT_TRUE(runDialog([&](HWND d) {
    // Runs while the dialog is still open inside the script, so the second instance sees the first
    // one's dialog and must exit 0 with nothing on stderr.
    whileOpen = runSecondConfig(dir_);
    dialogKey(d, VK_ESCAPE);
  }));
  EXPECT_EQ(whileOpen.first, 0);
  EXPECT_EQ(whileOpen.second, "");

  // Without the dialog the second start goes on, finds no display and says so.
  const auto alone = runSecondConfig(dir_);
  // With the dialog closed, the second instance goes on to try to show its own dialog, finds no
  // display and exits with an error.
  EXPECT_NE(alone.first, 0);
  EXPECT_NE(alone.second.find("Cannot show the settings dialog"), std::string::npos) << alone.second;
}

}  // namespace
