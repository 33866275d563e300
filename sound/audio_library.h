// audio_library.h — the audio library carried as resource "BASS" 471: written to a temporary
// file, opened from there, every exported name looked up into one function table.
//
// The file exists only between its creation and the library's opening: it is deleted as soon as
// the library is loaded (the mapping stays), so no way of ending the process leaves it behind.
#pragma once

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
};

class AudioLibrary final : public AudioLibraryLoader {
 public:
  ~AudioLibrary() override;
  // Finds the resource, writes it to "bas….tmp" in the temporary directory, loads it, deletes
  // the file and fills the table. Any failure leaves the table empty and nothing on disk.
  void loadAudioLibrary() override;
  // Frees the library and empties the table.
  void unloadAudioLibrary() override;
  const BassFunctions& functions() const override { return table_; }

  HMODULE module() const { return module_; }
  const char* tempFileName() const { return tempFileName_; }

 private:
  bool writeTempFile(const void* bytes, DWORD size);
  void deleteTempFile();

  HMODULE module_ = nullptr;
  char tempFileName_[MAX_PATH] = {};
  bool fileOnDisk_ = false;   // the name is ours to delete only while our file is there
  BassFunctions table_;
};

// The process's one loader.
extern AudioLibrary theAudioLibrary;
