// media_generator_test.cpp — tarnwick3d-content: every step writes exactly its files, the same
// bytes on every run (the valley's steps included), and bad command lines or a missing font fail
// cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "media/media_catalog.h"
#include "media_test_support.h"

namespace fs = std::filesystem;

namespace {

// Fixture giving each test a fresh directory from mkdtemp under the system temp path; TearDown
// removes it with everything the tool wrote there.
class ContentTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tarnwick-content-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX of the buffer in place, so root_ is taken from pattern
    // only after it succeeds.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the tool with `arguments`; returns its exit status (-1 when it did not exit normally).
  static int run(const std::string& arguments) {
    // Single quotes keep a tool path with spaces as one shell word; the tool's output is thrown
    // away, so only the exit status is checked.
    std::string command = std::string("'") + TARNWICK_CONTENT_TOOL + "' " + arguments + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // A tool killed by a signal gives -1, which never equals an expected status of 0, 1 or 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    // Only bare file names go in the set, so the listings of the two run directories compare
    // directly with each other and with the step's list.
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }

  fs::path root_;
};

TEST_F(ContentTool, EveryStepWritesItsFilesWithTheSameBytesOnEveryRun) {
  struct Step {
    const char* name;
    std::set<std::string> files;
  };
  const Step steps[] = {
      {"glyphs", {std::begin(overlayGlyphFiles), std::end(overlayGlyphFiles)}},
      {"loader", {"Loader.jpg"}},
      {"pictures", {"preview.bmp", "config.bmp", "about.bmp"}},
      {"icon", {"icon.bmp"}},
      {"tracks", {"Cam_Tracks.evd"}},
      {"terrain", {"Land.eld"}},
      {"ground", {"Black.bmp", "meadow.jpg", "earth.jpg", "rock.jpg", "bank.jpg", "riverbed.jpg"}},
      {"sky", {"SkyBox.esb", "evening_bk.jpg", "evening_ft.jpg", "evening_rt.jpg", "evening_lf.jpg",
               "evening_up.jpg", "evening_dn.jpg"}},
      {"shadow", {"Shadow.jpg"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Each step runs twice into separate directories so the two outputs can be compared byte for
    // byte.
    fs::path first = root_ / (std::string(step.name) + "-1"), second = root_ / (std::string(step.name) + "-2");
    for (const fs::path& out : {first, second})
      ASSERT_EQ(run(std::string(step.name) + " '" + out.string() + "' '" TARNWICK_FONT_DIR "'"), 0);
    // Set equality demands exactly the listed files: one missing or one extra fails.
    EXPECT_EQ(filesIn(first), step.files);
    EXPECT_EQ(filesIn(second), step.files);
    for (const std::string& file : step.files) {
      std::vector<uint8_t> a = media_test::readFile((first / file).string());
      EXPECT_FALSE(a.empty()) << file;
      EXPECT_TRUE(a == media_test::readFile((second / file).string())) << file << " differs between runs";
    }
  }
}

TEST_F(ContentTool, RefusesBadCommandLinesAndMissingFonts) {
  const fs::path out = root_ / "out";
  struct Case {
    const char* label;
    std::string arguments;
    int status;
  };
  // Status 2 marks a command line the tool rejects (no arguments, unknown step); status 1 marks a
  // run that fails (fonts absent, output directory impossible).
  const Case cases[] = {
      {"no arguments", "", 2},
      {"unknown step", "skies '" + out.string() + "' '" TARNWICK_FONT_DIR "'", 2},
      {"missing font folder", "glyphs '" + out.string() + "' '" + (root_ / "no-fonts").string() + "'", 1},
      {"output under a file", "terrain '" + (root_ / "file" / "x").string() + "' '" TARNWICK_FONT_DIR "'", 1},
  };
  // The plain file must exist before the cases run, so that "output under a file" asks for a
  // directory beneath a regular file.
  ASSERT_TRUE(std::system(("touch '" + (root_ / "file").string() + "'").c_str()) == 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(run(c.arguments), c.status);
  }
  EXPECT_EQ(run("--help"), 0);
}

}  // namespace
