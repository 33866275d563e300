// saver_settings.cpp — the options table and its registry encoding.
//
// Every option is one row: value name, field, encoding, dialog control. Reading and writing
// walk the value names in their own fixed orders through that table.
#include "shell/saver_settings.h"

#include <algorithm>
#include <cstring>

#include "gfx/device_list.h"
#include "platform/win32/windows.h"

// Fields a stored value leaves alone keep what the block held before readSettings, so a block
// copied from these defaults keeps them for every absent value; the flags hold 0 or 1 here, not
// the 2/1 of the registry.
const SaverSettings defaultSaverSettings = {
    /*showFrameCounter*/ 0, /*exitOnMouseMove*/ 1, /*showTime*/ 1, /*music*/ 1, /*effects*/ 1,
    /*volume*/ 100, /*width*/ 800, /*height*/ 600, /*bitCount*/ 32, /*antialiasing*/ 0,
    /*useDesktopSettings*/ 1, /*clock24Hour*/ 0, /*gamma*/ 100};

const char* const saverSettingsKey = "Software\\KELVANE Studio\\Tarnwick 3D Screensaver";

// Builds one row; offsetof gives the byte position that settingValue and setSettingValue add to
// the block's address, and the encoding and control are named by their bare enumerator.
#define TW_ROW(name, field, encoding, control, id, partner, low, high, page)                    \
  {name, offsetof(SaverSettings, field), SettingEncoding::encoding, SettingControl::control, id, \
   partner, low, high, page}
// Rows follow the field order of SaverSettings; Width, Height and BitCount share the one mode list
// control, and only the two trackbar rows carry a label partner, a range and a page size (volume
// 1…100 by 10, gamma 10…200 by 1).
const SettingDescription saverSettingsTable[saverSettingCount] = {
    TW_ROW("ShowFPS", showFrameCounter, flag32, checkBox, configControl::showFps, 0, 0, 0, 0),
    TW_ROW("ExitOnMouseMove", exitOnMouseMove, flag32, checkBox, configControl::exitOnMouseMove, 0, 0, 0, 0),
    TW_ROW("ShowTime", showTime, flag32, checkBox, configControl::showTime, 0, 0, 0, 0),
    TW_ROW("Music", music, flag32, checkBox, configControl::music, 0, 0, 0, 0),
    TW_ROW("SFX", effects, flag32, checkBox, configControl::effects, 0, 0, 0, 0),
    TW_ROW("MusicVolume", volume, number32, trackbar, configControl::volume, configControl::volumeLabel, 1, 100, 10),
    TW_ROW("Width", width, number32, modeList, modeListControl, 0, 0, 0, 0),
    TW_ROW("Height", height, number32, modeList, modeListControl, 0, 0, 0, 0),
    TW_ROW("BitCount", bitCount, number32, modeList, modeListControl, 0, 0, 0, 0),
    TW_ROW("FSAA", antialiasing, number32, multisampleList, multisampleListControl, 0, 0, 0, 0),
    TW_ROW("UseDesktopSettings", useDesktopSettings, flag32, checkBox, configControl::useDesktopSettings, 0, 0, 0, 0),
    TW_ROW("DigClock_24H", clock24Hour, flag8, radioPair, configControl::clock24, configControl::clock12, 0, 0, 0),
    TW_ROW("GmCntrl", gamma, lowByte, trackbar, configControl::gamma, configControl::gammaLabel, 10, 200, 1),
};
#undef TW_ROW

// Finds the field by its row offset; byte encodings read one byte and 32-bit ones four bytes. With
// eleven 4-byte fields first, clock24Hour sits at offset 44 and gamma at 45, so those rows read
// single bytes.
uint32_t settingValue(const SaverSettings& settings, const SettingDescription& row) {
  const char* field = reinterpret_cast<const char*>(&settings) + row.offset;
  switch (row.encoding) {
    case SettingEncoding::flag8:
    case SettingEncoding::lowByte:
      return *reinterpret_cast<const uint8_t*>(field);
    case SettingEncoding::flag32:
    case SettingEncoding::number32: {
      uint32_t value;
      // memcpy reads the four bytes whatever the field's alignment and signedness, so int32_t
      // fields such as volume come back as their raw bit pattern.
      std::memcpy(&value, field, sizeof value);
      return value;
    }
  }
  // Reached only by an encoding outside the four enumerators.
  return 0;
}

void setSettingValue(SaverSettings& settings, const SettingDescription& row, uint32_t value) {
  char* field = reinterpret_cast<char*>(&settings) + row.offset;
  switch (row.encoding) {
    case SettingEncoding::flag8:
    case SettingEncoding::lowByte:
      *reinterpret_cast<uint8_t*>(field) = static_cast<uint8_t>(value & 0xFF);
      break;
    case SettingEncoding::flag32:
    case SettingEncoding::number32:
      std::memcpy(field, &value, sizeof value);
      break;
  }
}

namespace {

// Each list names all 13 rows exactly once, so a read or write touches every option; the order
// only sets the sequence of registry calls.
const char* const readOrder[] = {"ShowFPS", "DigClock_24H", "GmCntrl", "ShowTime",
                                 "ExitOnMouseMove", "SFX", "Music", "MusicVolume",
                                 "UseDesktopSettings", "Height", "Width", "BitCount", "FSAA"};
const char* const writeOrder[] = {"ShowFPS", "DigClock_24H", "ShowTime", "ExitOnMouseMove",
                                  "SFX", "Music", "UseDesktopSettings", "GmCntrl", "Height",
                                  "Width", "BitCount", "FSAA", "MusicVolume"};

// Linear strcmp over the 13 rows, run once per name on each read or write.
const SettingDescription& rowNamed(const char* name) {
  for (const SettingDescription& row : saverSettingsTable)
    if (std::strcmp(row.valueName, name) == 0) return row;
  return saverSettingsTable[0];  // every order lists only names of the table
}

// A value read as a zeroed 4-byte buffer: absent or over-long values read as 0.
DWORD readDword(HKEY key, const char* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
      ERROR_SUCCESS)
    return 0;
  return value;
}

// Always writes four bytes as REG_DWORD; true only when the registry call succeeds.
bool writeDword(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value) == ERROR_SUCCESS;
}

// Flags: 2 sets, 1 clears, anything else keeps. Numbers: non-zero replaces.
void applyStored(SaverSettings& settings, const SettingDescription& row, DWORD stored) {
  switch (row.encoding) {
    case SettingEncoding::flag32:
    case SettingEncoding::flag8:
      // A stored 0 (absent or unreadable) and any value other than 1 or 2 leave the flag as it
      // was; 2 becomes 1 and 1 becomes 0.
      if (stored == 2 || stored == 1) setSettingValue(settings, row, stored == 2 ? 1 : 0);
      break;
    case SettingEncoding::number32:
    case SettingEncoding::lowByte:
      // Zero doubles as "absent", so a stored 0 keeps the current value; a stored 300 for the
      // byte-wide gamma ends up as 44 through setSettingValue.
      if (stored != 0) setSettingValue(settings, row, stored);
      break;
  }
}

DWORD encodeStored(const SaverSettings& settings, const SettingDescription& row) {
  const uint32_t value = settingValue(settings, row);
  switch (row.encoding) {
    case SettingEncoding::flag32:
    // Flags are written as 2 or 1 and never 0, so readDword's 0 for a missing value can't be taken
    // for "off".
    case SettingEncoding::flag8: return value ? 2 : 1;
    case SettingEncoding::number32:
    case SettingEncoding::lowByte: return value;
  }
  return 0;
}

HKEY openKey(REGSAM access) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // RegCreateKeyExA creates the key when it is missing, even for a read; any failure gives
  // nullptr, which every caller checks before touching values.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, saverSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      access, nullptr, &key, &disposition) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

}  // namespace

void readSettings(SaverSettings& settings) {
  HKEY key = openKey(KEY_READ);
  if (!key) return;
  for (const char* name : readOrder) applyStored(settings, rowNamed(name), readDword(key, name));
  RegCloseKey(key);
}

bool writeSettings(const SaverSettings& settings) {
  HKEY key = openKey(KEY_WRITE);
  if (!key) return false;
  bool written = true;
  for (const char* name : writeOrder)
    written = writeDword(key, name, encodeStored(settings, rowNamed(name))) && written;
  // The flush is attempted whatever the writes returned, and its failure also makes the result
  // false.
  written = RegFlushKey(key) == ERROR_SUCCESS && written;
  RegCloseKey(key);
  return written;
}

void readSettingsFlag(const char* valueName, uint8_t& flag) {
  HKEY key = openKey(KEY_READ);
  if (!key) return;
  const DWORD stored = readDword(key, valueName);
  // Same 2/1 encoding as the table's flags; 0 or any other value leaves flag unchanged.
  if (stored == 2) flag = 1;
  if (stored == 1) flag = 0;
  RegCloseKey(key);
}

bool writeSettingsFlag(const char* valueName, uint8_t flag) {
  HKEY key = openKey(KEY_WRITE);
  if (!key) return false;
  bool written = writeDword(key, valueName, flag ? 2 : 1);
  written = RegFlushKey(key) == ERROR_SUCCESS && written;
  RegCloseKey(key);
  return written;
}

void applySettingOverrides(SaverSettings& settings, const SettingOverrides& overrides) {
  // The generic lambda serves both the 32-bit flag fields and the byte-wide clock24Hour, writing 1
  // or 0 only when the option was given.
  auto flag = [](const std::optional<bool>& value, auto& field) {
    if (value) field = *value ? 1 : 0;
  };
  flag(overrides.music, settings.music);
  flag(overrides.effects, settings.effects);
  flag(overrides.showTime, settings.showTime);
  flag(overrides.clock24Hour, settings.clock24Hour);
  flag(overrides.showFrameCounter, settings.showFrameCounter);
  // Clamped to the volume trackbar's range, so 0 becomes 1 and 150 becomes 100.
  if (overrides.volume) settings.volume = std::clamp(*overrides.volume, 1, 100);
  // Clamping to 10…200 before the cast keeps the value inside a byte: 250 becomes 200 rather than
  // wrapping.
  if (overrides.gamma) settings.gamma = static_cast<uint8_t>(std::clamp(*overrides.gamma, 10, 200));
  flag(overrides.useDesktopSettings, settings.useDesktopSettings);
  // Limited to 0…16, the header's span of multisample types.
  if (overrides.antialiasing) settings.antialiasing = std::clamp(*overrides.antialiasing, 0, 16);
}
