// live_settings_fuzz.cpp — libFuzzer target for the settings lines a running saver reads on stdin.
//
// The input is the byte stream, fed in two pieces (split where the first byte says). Every line
// the reader takes must be one the line parser takes alone; what it takes must read back from its
// options as the same settings; refusals stay bounded; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entry/entry_options.h"
#include "platform/entry/live_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  const size_t split = size ? data[0] % (size + 1) : 0;
  LiveSettingsReader reader;
  reader.feed(stream.substr(0, split));
  reader.feed(stream.substr(split));

  // The same lines parsed one by one: whole lines only, within the limit, later ones winning.
  SettingOverrides expected;
  bool any = false;
  size_t refused = 0;
  size_t at = 0, newline;
  while ((newline = stream.find('\n', at)) != std::string_view::npos) {
    std::string_view line = stream.substr(at, newline - at);
    at = newline + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    SettingOverrides given;
    if (line.size() > LiveSettingsReader::kMaxLine || !parseLiveSettingsLine(line, &given).empty()) {
      ++refused;
      continue;
    }
    // Only what a running saver shows, each in range, read back alike from its options.
    if (given.music || given.effects || given.volume || given.moreGrass || given.useDesktopSettings ||
        given.antialiasing)
      std::abort();
    if (given.gamma && (*given.gamma < 10 || *given.gamma > 200)) std::abort();
    std::vector<std::string> argv{"tarnwick3d"};
    const std::vector<std::string> words = settingOptionWords(given);
    argv.insert(argv.end(), words.begin(), words.end());
    const EntryArguments back = parseEntryArguments(argv, EntryEnvironment{});
    if (back.action != EntryArguments::Action::run || !(back.options.overrides == given)) std::abort();
    if (given.any()) {
      mergeSettings(expected, given);
      any = true;
    }
  }
  SettingOverrides got;
  if (reader.take(&got) != any || (any && !(got == expected))) std::abort();
  const std::vector<std::string> errors = reader.takeErrors();
  if (errors.size() > LiveSettingsReader::kMaxErrors + 1) std::abort();
  if (refused <= LiveSettingsReader::kMaxErrors && errors.size() != refused) std::abort();
  for (const std::string& error : errors)
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
  return 0;
}
