// shell_settings_test.cpp — the options' defaults and registry encodings through the real store.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/windows.h"
#include "shell/landscape_saver.h"
#include "shell/saver_settings.h"

namespace {

// Each test gets a new temporary folder as XDG_CONFIG_HOME, so the settings store starts empty and
// writes stay out of the user's own configuration.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tw-settings-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes one raw value of any type and size under saverSettingsKey, creating the key if needed;
  // a failed ASSERT returns only from this helper.
  void store(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, saverSettingsKey, 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Stores a four-byte REG_DWORD.
  void storeDword(const char* name, DWORD value) { store(name, REG_DWORD, &value, 4); }

  std::string dir_;
};

// readSettings must leave a default block unchanged byte for byte when nothing is stored; memcmp
// also compares padding, so the block starts as a copy of the defaults.
TEST_F(SettingsTest, MissingKeyGivesExactlyTheDefaultBlock) {
  SaverSettings s = defaultSaverSettings;
  readSettings(s);
  EXPECT_EQ(std::memcmp(&s, &defaultSaverSettings, sizeof s), 0);
  EXPECT_EQ(s.showTime, 1u);
  EXPECT_EQ(s.clock24Hour, 0);
  EXPECT_EQ(s.showFrameCounter, 0u);
  EXPECT_EQ(s.exitOnMouseMove, 1u);
  EXPECT_EQ(s.music, 1u);
  EXPECT_EQ(s.effects, 1u);
  EXPECT_EQ(s.volume, 100);
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.height, 600);
  EXPECT_EQ(s.bitCount, 32);
  EXPECT_EQ(s.antialiasing, 0);
  EXPECT_EQ(s.useDesktopSettings, 1u);
  EXPECT_EQ(s.gamma, 100);
  // With no stored value the extra setting useMoreGrass defaults to 1.
  LandscapeSaver saver;
  saver.readExtraSettings();
  EXPECT_EQ(saver.useMoreGrass, 1);
}

// Each flag row starts the field at startFps, so rows storing 0 or 3 show the field kept whether
// it began at 1 or 0.
TEST_F(SettingsTest, FlagAndNumberEncodings) {
  struct Case {
    const char* name;
    DWORD stored;
    uint32_t startFps;
    uint32_t expectFps;
  };
  // Flags: 2 on, 1 off, anything else keeps the field as it was.
  const Case flags[] = {{"ShowFPS", 0, 1, 1}, {"ShowFPS", 3, 1, 1}, {"ShowFPS", 3, 0, 0},
                        {"ShowFPS", 2, 0, 1}, {"ShowFPS", 1, 1, 0}};
  for (const Case& c : flags) {
    storeDword(c.name, c.stored);
    SaverSettings s = defaultSaverSettings;
    s.showFrameCounter = c.startFps;
    readSettings(s);
    EXPECT_EQ(s.showFrameCounter, c.expectFps) << "stored " << c.stored;
  }

  // 356 is 0x164, whose low byte 0x64 is 100; 256 is 0x100, non-zero so it is taken, and its low
  // byte gives 0.
  storeDword("GmCntrl", 356);
  SaverSettings s = defaultSaverSettings;
  readSettings(s);
  EXPECT_EQ(s.gamma, 100);   // low byte of 356
  storeDword("GmCntrl", 256);
  readSettings(s);
  EXPECT_EQ(s.gamma, 0);     // non-zero, low byte 0

  // A stored 0 keeps the current value: volume stays at the default 100 and antialiasing at the 4
  // set here.
  storeDword("MusicVolume", 0);
  storeDword("FSAA", 0);
  s = defaultSaverSettings;
  s.antialiasing = 4;
  readSettings(s);
  EXPECT_EQ(s.volume, 100);        // 0 keeps the current value
  EXPECT_EQ(s.antialiasing, 4);

  // s is not reset, so only these two change: DigClock_24H uses the flag encoding (2 gives 1) and
  // Width is taken as the number 1024.
  storeDword("DigClock_24H", 2);
  storeDword("Width", 1024);
  readSettings(s);
  EXPECT_EQ(s.clock24Hour, 1);
  EXPECT_EQ(s.width, 1024);
}

TEST_F(SettingsTest, ValuesOfOtherSizesAndTypes) {
  // Longer than four bytes: not read, the field stays.
  const unsigned char eight[8] = {2, 0, 0, 0, 9, 9, 9, 9};
  store("ShowFPS", REG_BINARY, eight, sizeof eight);
  // Another type of four bytes: its bytes are taken under the same rules.
  const unsigned char four[4] = {0x20, 0x03, 0, 0};   // 800
  store("Height", REG_BINARY, four, sizeof four);
  // Two bytes: taken into the zeroed buffer.
  const unsigned char two[2] = {2, 0};
  // {2, 0} read into a zeroed four-byte buffer is 2, the flag's on value, so music goes from 0 to
  // 1.
  store("Music", REG_BINARY, two, sizeof two);
  SaverSettings s = defaultSaverSettings;
  s.music = 0;
  readSettings(s);
  // The eight-byte value is skipped, so showFrameCounter keeps its default 0.
  EXPECT_EQ(s.showFrameCounter, 0u);
  EXPECT_EQ(s.height, 800);
  EXPECT_EQ(s.music, 1u);
}

// Every field is set away from its default before writing, so a value the writer drops shows on
// reading back.
TEST_F(SettingsTest, WriteThenReadRoundTrip) {
  SaverSettings written = defaultSaverSettings;
  written.showFrameCounter = 1;
  written.exitOnMouseMove = 0;
  written.showTime = 0;
  written.music = 0;
  written.effects = 0;
  written.volume = 37;
  written.width = 1280;
  written.height = 1024;
  written.bitCount = 16;
  written.antialiasing = 4;
  written.useDesktopSettings = 0;
  written.clock24Hour = 1;
  written.gamma = 150;
  ASSERT_TRUE(writeSettings(written));

  // Read into a block unlike both the defaults and what was written, in every field: a value the
  // reader skipped or mangled shows.
  SaverSettings read = defaultSaverSettings;
  read.showFrameCounter = 7;
  read.exitOnMouseMove = 7;
  read.showTime = 7;
  read.music = 7;
  read.effects = 7;
  read.volume = 7;
  read.width = 7;
  read.height = 7;
  read.bitCount = 7;
  read.antialiasing = 7;
  read.useDesktopSettings = 7;
  read.clock24Hour = 7;
  read.gamma = 7;
  readSettings(read);
  EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);

  // Flags are stored as 2 and 1.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, saverSettingsKey, 0, nullptr, 0, KEY_READ, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // size goes in as the buffer's four bytes and comes back as the length read; ShowTime written as
  // 0 must be stored as the flag's off value 1.
  DWORD value = 0, size = 4, type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "ShowTime", nullptr, &type,
                             reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 1u);
  RegCloseKey(key);

  // Writing 0, resetting to the default 1, then reading must bring back 0, proving the extra
  // setting went through the store.
  LandscapeSaver saver;
  saver.useMoreGrass = 0;
  saver.writeExtraSettings();
  saver.resetExtraSettings();
  EXPECT_EQ(saver.useMoreGrass, 1);
  saver.readExtraSettings();
  EXPECT_EQ(saver.useMoreGrass, 0);
}

// Per-run settings lie over the stored block in memory: each replaces its own field, the rest
// (mode, mouse) stays as stored.
TEST(SettingOverrides, ReplaceOnlyTheirOwnFields) {
  SaverSettings stored = defaultSaverSettings;
  stored.music = 0;
  stored.volume = 40;
  stored.clock24Hour = 1;
  stored.gamma = 150;
  stored.width = 1024;
  stored.antialiasing = 4;
  stored.exitOnMouseMove = 0;

  // An empty SettingOverrides must leave the block unchanged byte for byte.
  SaverSettings same = stored;
  applySettingOverrides(same, SettingOverrides{});
  EXPECT_EQ(std::memcmp(&same, &stored, sizeof same), 0);

  // width, clock24Hour and exitOnMouseMove are not overridden and must keep their stored values.
  SettingOverrides o;
  o.music = true;
  o.effects = false;
  o.volume = 7;
  o.showTime = false;
  o.showFrameCounter = true;
  o.gamma = 60;
  // Set to the opposite of the stored value so that the replacement can be seen.
  o.useDesktopSettings = !stored.useDesktopSettings;
  // An override of 0 replaces the stored 4, unlike a stored FSAA of 0, which keeps the current
  // value.
  o.antialiasing = 0;
  SaverSettings run = stored;
  applySettingOverrides(run, o);
  SaverSettings expected = stored;
  expected.music = 1;
  expected.effects = 0;
  expected.volume = 7;
  expected.showTime = 0;
  expected.showFrameCounter = 1;
  expected.gamma = 60;
  expected.useDesktopSettings = !stored.useDesktopSettings;
  expected.antialiasing = 0;
  EXPECT_EQ(std::memcmp(&run, &expected, sizeof run), 0);

  // clock24Hour set to false replaces the stored 1 with 0, and showTime set to true gives 1.
  SettingOverrides twelve;
  twelve.showTime = true;
  twelve.clock24Hour = false;
  applySettingOverrides(run, twelve);
  EXPECT_EQ(run.showTime, 1u);
  EXPECT_EQ(run.clock24Hour, 0);
}

}  // namespace
