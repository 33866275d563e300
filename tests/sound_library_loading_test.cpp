// sound_library_loading_test.cpp — the audio library from the resource "BASS" 471 to a loaded
// module: every name found, the temporary file gone as soon as it is open, and the temporary
// files made so that nothing planted in a shared directory is opened or followed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sound/audio_library.h"

namespace {

namespace fs = std::filesystem;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tw-load-XXXXXX";
    dir_ = mkdtemp(pattern);
    const char* old = getenv("TMPDIR");
    oldTmp_ = old ? old : "";
    hadTmp_ = old != nullptr;
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp_) setenv("TMPDIR", oldTmp_.c_str(), 1);
    else unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }
  size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }
  fs::path dir_;
  std::string oldTmp_;
  bool hadTmp_ = false;
};

TEST_F(TempDir, TheLibraryLoadsWithEveryNameAndLeavesNoFile) {
  AudioLibrary library;
  library.loadAudioLibrary();
  ASSERT_NE(library.module(), nullptr);
  const std::string name = library.tempFileName();
  EXPECT_EQ(fs::path(name).parent_path(), dir_);
  EXPECT_EQ(fs::path(name).filename().string().rfind("bas", 0), 0u) << name;
  EXPECT_EQ(fs::path(name).extension(), ".tmp");
  EXPECT_EQ(entries(), 0u) << "the file is deleted as soon as the library is open";
  BassFunctions table = library.functions();
  for (int i = 0; i < bassFunctionCount; ++i)
    EXPECT_NE(*bassFunctionSlot(table, i), nullptr) << bassFunctionNames[i];
  EXPECT_EQ(library.functions().BASS_GetVersion(), static_cast<DWORD>(BASS_VERSION_2_1));

  // A file of the same name made by someone else after ours was deleted is not touched at unload.
  std::ofstream(name) << "someone else's";
  library.unloadAudioLibrary();
  EXPECT_EQ(library.module(), nullptr);
  EXPECT_EQ(library.functions().BASS_Init, nullptr);
  EXPECT_TRUE(fs::exists(name));
}

TEST_F(TempDir, TempFileNamesAreNewFilesOfTheOwnerOnly) {
  char first[MAX_PATH], second[MAX_PATH];
  char directory[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, directory), 0u);
  EXPECT_EQ(std::string(directory), dir_.string() + "/");
  ASSERT_NE(GetTempFileNameA(directory, "bassy", 0, first), 0u);
  ASSERT_NE(GetTempFileNameA(directory, "bas", 0, second), 0u);
  EXPECT_STRNE(first, second);
  EXPECT_EQ(fs::path(first).filename().string().rfind("bas", 0), 0u) << "three letters of the prefix";
  struct stat info{};
  ASSERT_EQ(stat(first, &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 0);
  char tooSmall[4];
  EXPECT_GT(GetTempPathA(sizeof tooSmall, tooSmall), sizeof tooSmall);
}

// Every name but one is taken (by files and by links pointing elsewhere): the one free name is
// the one made, and nothing planted is opened or changed.
TEST_F(TempDir, TakenNamesAreNeverOpened) {
  const fs::path target = dir_ / "target";
  std::ofstream(target) << "keep";
  char name[MAX_PATH];
  for (unsigned n = 1; n <= 0xFFFF; ++n) {
    if (n == 0x1234) continue;
    GetTempFileNameA(dir_.c_str(), "bas", n, name);
    if (n % 2) fs::create_symlink(target, name);
    else std::ofstream(name).put('x');
  }
  ASSERT_EQ(GetTempFileNameA(dir_.c_str(), "bas", 0, name), 0x1234u);
  EXPECT_EQ(fs::path(name).filename(), "bas1234.tmp");
  EXPECT_EQ(GetTempFileNameA(dir_.c_str(), "bas", 0, name), 0u) << "no name left";

  // CreateFileA does not follow a link planted under a name either.
  GetTempFileNameA(dir_.c_str(), "bas", 1, name);
  EXPECT_EQ(CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr),
            INVALID_HANDLE_VALUE);
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
}

TEST_F(TempDir, WritesAndDeletesFiles) {
  const fs::path path = dir_ / "file.bin";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "abcdef", 6, &written, nullptr));
  EXPECT_EQ(written, 6u);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(fs::file_size(path), 0u) << "CREATE_ALWAYS truncates";
  EXPECT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
  EXPECT_EQ(LoadLibraryA((dir_ / "missing.so").c_str()), nullptr);
}

}  // namespace
