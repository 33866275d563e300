// audio_library.h — the audio library carried as resource "BASS" 471: opened from an anonymous
// in-memory file (or, where those are refused, from a temporary file), every exported name
// looked up into one function table.
//
// A temporary file exists only between its creation and the library's opening: it is deleted as
// soon as the library is loaded (the mapping stays), so no way of ending the process leaves it
// behind.
#pragma once

#include <string>

#include "platform/bass/bass.h"
#include "platform/win32/windows.h"

// One pointer per exported name, null for a name the library does not export.
struct BassFunctions {
#define BASS_TABLE_SLOT(kind, ret, name, params) name##_fn name = nullptr;
  BASS_FUNCTION_LIST(BASS_TABLE_SLOT)
#undef BASS_TABLE_SLOT
};

// The exported names in lookup order, and each one's slot in a table.
extern const char* const bassFunctionNames[bassFunctionCount];
void** bassFunctionSlot(BassFunctions& table, int index);

// What the sound system needs of a loader; tests hand it a fake one with a table of their own.
class AudioLibraryLoader {
 public:
  virtual ~AudioLibraryLoader() = default;
  virtual void loadAudioLibrary() = 0;
  virtual void unloadAudioLibrary() = 0;
  virtual const BassFunctions& functions() const = 0;
  // Why the last load left no library, in one line; empty when it loaded.
  virtual std::string loadProblem() const { return {}; }
};

class AudioLibrary final : public AudioLibraryLoader {
 public:
  ~AudioLibrary() override;
  // Finds the resource and loads it from memory; where that is refused, writes it to "bas….tmp"
  // in the temporary directory, loads it from there and deletes the file. Then fills the table.
  // Any failure leaves the table empty, nothing on disk, and loadProblem() saying why.
  void loadAudioLibrary() override;
  // Frees the library and empties the table.
  void unloadAudioLibrary() override;
  const BassFunctions& functions() const override { return table_; }
  std::string loadProblem() const override { return problem_; }

  HMODULE module() const { return module_; }
  const char* tempFileName() const { return tempFileName_; }

 private:
  bool writeTempFile(const void* bytes, DWORD size);
  void deleteTempFile();
  void fillTable();

  HMODULE module_ = nullptr;
  char tempFileName_[MAX_PATH] = {};
  bool fileOnDisk_ = false;   // the name is ours to delete only while our file is there
  BassFunctions table_;
  std::string problem_;
};

// The process's one loader.
extern AudioLibrary theAudioLibrary;
