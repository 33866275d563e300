// temp_folder.h — folders the tests make under /tmp, removed with everything in them when they
// go (also after a failed assertion: a test that fails still ends its process normally).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

class TempFolder {
 public:
  // A new folder /tmp/<prefix>XXXXXX, mode 0700.
  explicit TempFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    // A test may have taken away our own permissions to see a refusal; give them back first.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// $XDG_RUNTIME_DIR for a test process that makes windows: a private folder made on the first
// call and removed when the process exits.
inline const std::string& useTestRuntimeFolder() {
  static TempFolder folder("tw-runtime-");
  if (folder.made()) setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
  return folder.path();
}

}  // namespace test_support
