// win32_resources_test.cpp — FindResourceA and friends over an installed table of resources.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/win32/resource_table.h"
#include "platform/win32/windows.h"
#include "temp_folder.h"

namespace {

// Small distinct arrays whose addresses the tests compare with `LockResource`'s result, which
// shows the table's own bytes are handed out.
const unsigned char kBitmap[] = {'B', 'M', 1, 2, 3};
const unsigned char kMedia[] = {0, 1, 2, 3, 4, 5, 6, 7};
const unsigned char kOther[] = {9};
// A type string "#n" stands for integer type n: "#2" matches `RT_BITMAP` (2) and "#14" matches
// `RT_GROUP_ICON` (14). The last entry shares id 452 with MediaData under a different type.
const EmbeddedResource kTable[] = {
    {"#2", 432, kBitmap, sizeof kBitmap},
    {"MediaData", 452, kMedia, sizeof kMedia},
    {"MediaData", 453, kOther, sizeof kOther},
    {"#14", 452, kOther, sizeof kOther},   // same id, other type
};

class Resources : public ::testing::Test {
 protected:
  // Each test starts with `kTable` installed, and `TearDown` installs an empty table so none of
  // these entries stay active for later tests.
  void SetUp() override { installResourceTable(kTable, std::size(kTable)); }
  void TearDown() override { installResourceTable(nullptr, 0); }
};

TEST_F(Resources, FindsByIntegerOrStringNamesAndTypes) {
  struct Case {
    const char* label;
    LPCSTR name;
    LPCSTR type;
    const unsigned char* data;   // null: not found
    DWORD size;
  };
  // Integer and "#n" forms are interchangeable for both names and types. An integer type never
  // matches a named type such as MediaData, "#2x" is not a number, and 70000 is beyond the 16-bit
  // range of integer ids.
  const Case cases[] = {
      {"integer name and type", MAKEINTRESOURCEA(432), RT_BITMAP, kBitmap, sizeof kBitmap},
      {"#n type string", MAKEINTRESOURCEA(432), "#2", kBitmap, sizeof kBitmap},
      {"#n name string", "#452", "MediaData", kMedia, sizeof kMedia},
      {"type in other case", MAKEINTRESOURCEA(452), "mEDIAdATA", kMedia, sizeof kMedia},
      {"same id, other type", MAKEINTRESOURCEA(452), RT_GROUP_ICON, kOther, sizeof kOther},
      {"second id", MAKEINTRESOURCEA(453), "MEDIADATA", kOther, sizeof kOther},
      {"missing id", MAKEINTRESOURCEA(454), "MediaData", nullptr, 0},
      {"missing type", MAKEINTRESOURCEA(432), RT_DIALOG, nullptr, 0},
      {"integer type vs string table type", MAKEINTRESOURCEA(452), MAKEINTRESOURCEA(10), nullptr, 0},
      {"#n is not a string type", MAKEINTRESOURCEA(432), "#2x", nullptr, 0},
      {"string name", "MEDIA", "MediaData", nullptr, 0},
      {"# out of range", "#70000", "MediaData", nullptr, 0},
      {"bare #", "#", "MediaData", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HRSRC found = FindResourceA(nullptr, c.name, c.type);
    // For missing rows this also checks that `SizeofResource`, `LoadResource` and `LockResource`
    // pass a null handle through as 0 and null.
    EXPECT_EQ(found != nullptr, c.data != nullptr);
    EXPECT_EQ(SizeofResource(nullptr, found), c.size);
    HGLOBAL loaded = LoadResource(nullptr, found);
    EXPECT_EQ(LockResource(loaded), static_cast<const void*>(c.data));
  }
}

TEST_F(Resources, RefusesForeignHandlesAndEmptyTables) {
  EXPECT_EQ(FindResourceA(nullptr, nullptr, RT_BITMAP), nullptr);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(432), nullptr), nullptr);
  // A handle that FindResourceA did not give out reads as nothing.
  HRSRC bogus = reinterpret_cast<HRSRC>(reinterpret_cast<uintptr_t>(&kTable[1]) + 1);
  EXPECT_EQ(SizeofResource(nullptr, bogus), 0u);
  EXPECT_EQ(LoadResource(nullptr, bogus), nullptr);
  HRSRC past = reinterpret_cast<HRSRC>(const_cast<EmbeddedResource*>(&kTable[0] + std::size(kTable)));
  EXPECT_EQ(SizeofResource(nullptr, past), 0u);

  HRSRC valid = FindResourceA(nullptr, MAKEINTRESOURCEA(432), RT_BITMAP);
  ASSERT_NE(valid, nullptr);
  // A null table with a nonzero count counts as empty, and handles taken from the earlier table
  // stop resolving.
  installResourceTable(nullptr, 5);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(432), RT_BITMAP), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, valid), 0u);   // its table is gone
  // A real table with a count of zero is empty as well.
  installResourceTable(kTable, 0);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(432), RT_BITMAP), nullptr);
}


// --media: a file's bytes take the place of one resource; the others stay the linked-in ones.
// Only a regular file is read; a FIFO in its place is refused at once instead of waiting.
TEST_F(Resources, AFileReplacesOneResource) {
  const test_support::TempFolder folder("tw-resources-");
  ASSERT_TRUE(folder.made());
  const char* const dir = folder.path().c_str();
  const std::string file = std::string(dir) + "/scene.rar";
  const std::string bytes = "Rar!\x1a\x07 replaced";
  FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  const std::string fifo = std::string(dir) + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  // A non-empty string reports failure: a missing path, a directory and a FIFO are each refused.
  EXPECT_NE(replaceResourceWithFile("MediaData", 453, std::string(dir) + "/missing"), "");
  EXPECT_NE(replaceResourceWithFile("MediaData", 453, dir), "");
  EXPECT_NE(replaceResourceWithFile("MediaData", 453, fifo), "");
  HRSRC carried = FindResourceA(nullptr, MAKEINTRESOURCEA(453), "MediaData");
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, carried), sizeof kOther);   // failures change nothing

  ASSERT_EQ(replaceResourceWithFile("MediaData", 453, file), "");
  // The resource is still found after the file is deleted, so its bytes were copied into the
  // process.
  std::remove(file.c_str());   // read once: the bytes live on in the process
  HRSRC replaced = FindResourceA(nullptr, MAKEINTRESOURCEA(453), "mediadata");
  ASSERT_NE(replaced, nullptr);
  ASSERT_EQ(SizeofResource(nullptr, replaced), bytes.size());
  const void* data = LockResource(LoadResource(nullptr, replaced));
  EXPECT_EQ(std::string(static_cast<const char*>(data), bytes.size()), bytes);
  HRSRC other = FindResourceA(nullptr, MAKEINTRESOURCEA(452), "MediaData");
  ASSERT_NE(other, nullptr);
  // Entry 452 of the same type still points at the linked-in `kMedia` array.
  EXPECT_EQ(LockResource(LoadResource(nullptr, other)), kMedia);
  EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(432), RT_BITMAP), nullptr);
  std::remove(fifo.c_str());
  rmdir(dir);
}

}  // namespace
