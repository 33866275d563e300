// reference_files.h — the reference files that live beside the clone (../shared/testdata/), not
// in it. A fresh clone may lack them: a test that needs one skips, naming the missing file.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace reference_files {

inline std::string path(const std::string& name) { return std::string(TARNWICK_TESTDATA_DIR) + "/" + name; }

// The whole file into `bytes`; false when it cannot be opened.
inline bool read(const std::string& name, std::vector<uint8_t>& bytes) {
  std::ifstream in(path(name), std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace reference_files

// Declares `var` with the reference file's bytes, or skips the test when the file is absent.
#define READ_REFERENCE_OR_SKIP(var, name)                                        \
  std::vector<uint8_t> var;                                                      \
  if (!reference_files::read(name, var))                                         \
  GTEST_SKIP() << "reference file " << reference_files::path(name) << " is absent"
