// live_settings.cpp — the settings lines of --live-settings: splitting, checking, reading stdin.
#include "platform/entry/live_settings.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/entry/entry_options.h"

namespace {

// One entry of the table below: the option's name without its leading dashes, and whether the word
// after it is its value when the word itself holds no '='.
struct LiveOption {
  const char* name;
  bool takesValue;
};
// Only these four names pass the first check of a line; "gamma" and "clock" take a value, so
// "--gamma 120" is two words and "--gamma=120" one.
constexpr LiveOption kLiveOptions[] = {{"gamma", true}, {"clock", true}, {"fps", false}, {"no-fps", false}};

// A plain search of the table; a name it does not hold, the empty name included, gives null.
const LiveOption* liveOption(std::string_view name) {
  for (const LiveOption& o : kLiveOptions)
    if (name == o.name) return &o;
  return nullptr;
}

}  // namespace

std::string parseLiveSettingsLine(std::string_view line, SettingOverrides* out) {
  // A tab passes here because it separates words below; any other byte under 0x20, and 0x7F,
  // refuses the whole line before any word is read.
  for (unsigned char c : line)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return "a line with control characters";
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // For the last word find_first_of gives npos; min turns that into the line's size, so substr
    // takes the rest and the loop ends.
    const size_t end = std::min(line.find_first_of(" \t", start), line.size());
    words.emplace_back(line.substr(start, end - start));
    at = end;
  }
  // Each word is one of the live options, or the value that follows one of them.
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // "--gamma=120": find('=') is 7, so substr(2, 5) is "gamma"; "--fps": find gives npos, npos -
    // 2 is still past the end, so substr takes "fps". A word without "--" gives the empty name,
    // which the table never holds.
    const std::string name = word.compare(0, 2, "--") == 0 ? word.substr(2, word.find('=') - 2) : std::string();
    const LiveOption* option = liveOption(name);
    if (!option) return "'" + word + "' is not a setting a running saver takes (--gamma, --clock, --fps, --no-fps)";
    // The value word is stepped over so it is not taken for an option name: in "--clock 24 --fps",
    // i moves from 0 past "24" to 2.
    if (option->takesValue && word.find('=') == std::string::npos) ++i;
  }
  // The command line's own parser checks the values, so both read them alike.
  std::vector<std::string> argv{"tarnwick3d"};
  argv.insert(argv.end(), words.begin(), words.end());
  const EntryArguments parsed = parseEntryArguments(argv, EntryEnvironment{});
  if (parsed.action != EntryArguments::Action::run) return parsed.error;
  *out = parsed.options.overrides;
  return {};
}

// Every setting `later` has replaces the one in `settings`; unset ones leave it as it was.
// Example: settings {gamma 80}, later {showTime false} gives {gamma 80, showTime false}.
void mergeSettings(SettingOverrides& settings, const SettingOverrides& later) {
  auto take = [](auto& field, const auto& value) {
    if (value) field = value;
  };
  take(settings.music, later.music);
  take(settings.effects, later.effects);
  take(settings.volume, later.volume);
  take(settings.showTime, later.showTime);
  take(settings.clock24Hour, later.clock24Hour);
  take(settings.showFrameCounter, later.showFrameCounter);
  take(settings.moreGrass, later.moreGrass);
  take(settings.gamma, later.gamma);
  take(settings.useDesktopSettings, later.useDesktopSettings);
  take(settings.antialiasing, later.antialiasing);
}

void LiveSettingsReader::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t newline = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, newline);
    // partial_ keeps the unfinished line between calls. It may grow to kMaxLine + 1 (513) bytes;
    // past that overlong_ is set and partial_ is dropped, and every later piece of the same line
    // is dropped too until its '\n'.
    if (!overlong_ && partial_.size() + piece.size() <= kMaxLine + 1) {
      partial_.append(piece);   // one byte over the limit may still be the '\r' before '\n'
    } else {
      overlong_ = true;
      partial_.clear();
    }
    // No newline in what is left: the line goes on in a later feed.
    if (newline == std::string_view::npos) return;
    bytes.remove_prefix(newline + 1);
    std::string_view text = partial_;
    // Example: 513 bytes ending in '\r' become 512 and are parsed; 513 bytes without one are
    // refused below.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (overlong_ || text.size() > kMaxLine) {
      refuse("a line longer than " + std::to_string(kMaxLine) + " bytes");
    } else {
      line(text);
    }
    // Both are reset so the next line starts empty and counted afresh.
    partial_.clear();
    overlong_ = false;
  }
}

void LiveSettingsReader::line(std::string_view text) {
  SettingOverrides given;
  std::string error = parseLiveSettingsLine(text, &given);
  if (!error.empty()) {
    refuse(std::move(error));
    return;
  }
  // A line that gives nothing, such as an empty one, leaves pending_ as it was, so it alone does
  // not make take return true.
  if (!given.any()) return;
  mergeSettings(settings_, given);
  pending_ = true;
}

void LiveSettingsReader::refuse(std::string error) {
  // The first kMaxErrors texts are kept; later ones only count, so memory stays bounded.
  if (errors_.size() < kMaxErrors) {
    errors_.push_back(std::move(error));
  } else {
    ++moreErrors_;
  }
}

bool LiveSettingsReader::take(SettingOverrides* out) {
  if (!pending_) return false;
  *out = settings_;
  // Emptied after the hand-over, so each setting is handed on once and later lines start from
  // nothing.
  settings_ = SettingOverrides{};
  pending_ = false;
  return true;
}

std::vector<std::string> LiveSettingsReader::takeErrors() {
  std::vector<std::string> errors = std::move(errors_);
  // Cleared after the move so the member is known to be empty. Example: 20 refusals give 16 texts
  // and "4 more refused lines".
  errors_.clear();
  if (moreErrors_) errors.push_back(std::to_string(moreErrors_) + " more refused lines");
  moreErrors_ = 0;
  return errors;
}

namespace {
// One reader for the process's stdin, so a line split across two calls is joined.
LiveSettingsReader gReader;
// Once set, stdin is not read again, and every later call requests termination again.
bool gInputEnded = false;
}  // namespace

bool takeLiveSettings(SettingOverrides* out) {
  if (!runtimeOptions().liveSettings) return false;
  // A bounded number of reads per call: a host that writes without pause cannot hold up a frame.
  for (int reads = 0; reads < 16 && !gInputEnded; ++reads) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // A timeout of 0 makes poll return at once; 0 ready means nothing is waiting.
    const int ready = poll(&input, 1, 0);
    if (ready == 0) break;
    if (ready < 0) {
      if (errno == EINTR) continue;
      gInputEnded = true;
      break;
    }
    char buffer[4096];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got > 0) {
      gReader.feed(std::string_view(buffer, static_cast<size_t>(got)));
    } else if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      // A read of 0 bytes is the end of the input.
      gInputEnded = true;   // the end of the input, or a descriptor that cannot be read
    }
  }
  if (gInputEnded) requestTermination();
  // Errors are written even on calls that bring no settings.
  for (const std::string& error : gReader.takeErrors())
    std::fprintf(stderr, "tarnwick3d: live settings: %s; the line is ignored\n", error.c_str());
  return gReader.take(out);
}

void reportFirstFrameDrawn() {
  static bool reported = false;
  // Without --live-settings it returns without marking itself reported.
  if (reported || !runtimeOptions().liveSettings) return;
  reported = true;
  // sizeof counts the terminating NUL, so one is taken off for the write.
  static const char kDrawn[] = "drawn\n";
  // A host that is gone already cannot read it; SIGPIPE is ignored, so the write just fails.
  const ssize_t written = write(STDOUT_FILENO, kDrawn, sizeof kDrawn - 1);
  (void)written;
}
