// saver_settings.h — the user's options, their constant default block and the registry store.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/runtime.h"

// In memory as one 48-byte block; flags are 0/1 here and 2/1 in the registry.
struct SaverSettings {
  uint32_t showFrameCounter;    // "ShowFPS"
  uint32_t exitOnMouseMove;     // "ExitOnMouseMove"
  uint32_t showTime;            // "ShowTime"
  uint32_t music;               // "Music"
  uint32_t effects;             // "SFX"
  int32_t volume;               // "MusicVolume", 1…100
  int32_t width;                // "Width", pixels
  int32_t height;               // "Height", pixels
  int32_t bitCount;             // "BitCount", 16 or 32
  int32_t antialiasing;         // "FSAA", multisample type 0 or 2…16
  uint32_t useDesktopSettings;  // "UseDesktopSettings"
  uint8_t clock24Hour;          // "DigClock_24H"
  uint8_t gamma;                // "GmCntrl", percent
};
static_assert(sizeof(SaverSettings) == 48, "the settings block is 48 bytes");

extern const SaverSettings defaultSaverSettings;

// Controls of the configuration dialog (template 2003) that show an option.
namespace configControl {
constexpr int useDesktopSettings = 1012;
constexpr int volumeLabel = 1023;
constexpr int volume = 1020;
constexpr int music = 1021;
constexpr int effects = 1022;
constexpr int gammaLabel = 1106;
constexpr int gamma = 1046;
constexpr int showFps = 1044;
constexpr int showTime = 1043;
constexpr int clock24 = 1110;
constexpr int clock12 = 1111;
constexpr int exitOnMouseMove = 1045;
constexpr int visit = 1061;
constexpr int about = 1062;
constexpr int restoreDefaults = 1063;
constexpr int picture = 1070;   // the picture box, where the saver runs live while the dialog is open
}  // namespace configControl

// One row per option: its registry value and encoding, and how the dialog shows it. The
// registry code and the dialog both walk this table.
enum class SettingEncoding { flag32, flag8, number32, lowByte };
enum class SettingControl { checkBox, radioPair, trackbar, modeList, multisampleList };

struct SettingDescription {
  const char* valueName;      // registry value (REG_DWORD)
  size_t offset;              // field of SaverSettings
  SettingEncoding encoding;   // flags: 2 on, 1 off; numbers as they are
  SettingControl control;
  int controlId;              // check box, trackbar, list, or the radio button meaning "on"
  int partnerId;              // the radio button meaning "off"; a trackbar's label; else 0
  int low, high, pageSize;    // trackbar range and page size
};

constexpr size_t saverSettingCount = 13;
extern const SettingDescription saverSettingsTable[saverSettingCount];

// A field as a number (flags 0/1), and set from one (a byte field keeps the low byte).
uint32_t settingValue(const SaverSettings& settings, const SettingDescription& row);
void setSettingValue(SaverSettings& settings, const SettingDescription& row, uint32_t value);

// The registry key under HKEY_CURRENT_USER that holds every option.
extern const char* const saverSettingsKey;

// Reads every stored value over `settings`; values absent, zero or out of the encoding leave
// their field as it was. A key that cannot be opened leaves everything untouched.
void readSettings(SaverSettings& settings);
// Writes every value (flags as 2/1), flushes and closes the key. False when the key can't be
// opened or a value or the flush failed.
bool writeSettings(const SaverSettings& settings);

// One flag value under the same key with the same encoding (for the derived class's options).
void readSettingsFlag(const char* valueName, uint8_t& flag);
bool writeSettingsFlag(const char* valueName, uint8_t flag);

// The settings given for one run on the command line, laid over the stored ones in memory. The
// registry is never written from here: a saver run writes no settings at all.
void applySettingOverrides(SaverSettings& settings, const SettingOverrides& overrides);
