// audio_library.cpp — the audio library from its resource to a loaded module and function table.
#include "sound/audio_library.h"

#include <cstring>

AudioLibrary theAudioLibrary;

const char* const bassFunctionNames[bassFunctionCount] = {
#define BASS_NAME(kind, ret, name, params) #name,
    BASS_FUNCTION_LIST(BASS_NAME)
#undef BASS_NAME
};

void** bassFunctionSlot(BassFunctions& table, int index) {
  // The table is the list's pointers in list order, with nothing between them.
  static_assert(sizeof(BassFunctions) == bassFunctionCount * sizeof(void*));
  if (index < 0 || index >= bassFunctionCount) return nullptr;
  return reinterpret_cast<void**>(&table) + index;
}

AudioLibrary::~AudioLibrary() { unloadAudioLibrary(); }

bool AudioLibrary::writeTempFile(const void* bytes, DWORD size) {
  char directory[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, directory);
  if (length == 0 || length >= MAX_PATH) return false;
  if (GetTempFileNameA(directory, "bas", 0, tempFileName_) == 0) return false;
  fileOnDisk_ = true;
  HANDLE file = CreateFileA(tempFileName_, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool wrote = WriteFile(file, bytes, size, &written, nullptr) && written == size;
  const bool closed = CloseHandle(file);
  return wrote && closed;
}

void AudioLibrary::deleteTempFile() {
  if (fileOnDisk_) DeleteFileA(tempFileName_);
  fileOnDisk_ = false;
}

void AudioLibrary::loadAudioLibrary() {
  if (module_) return;
  problem_.clear();
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(471), "BASS");
  const DWORD size = resource ? SizeofResource(nullptr, resource) : 0;
  const void* bytes = resource ? LockResource(LoadResource(nullptr, resource)) : nullptr;
  if (!bytes || size == 0) {
    problem_ = "the audio library is not in the executable (resource BASS 471)";
    return;
  }

  // From memory first: that needs no folder where programs may run. The temporary file (made
  // exclusively, deleted as soon as it is opened) is the way where memory files are refused.
  module_ = LoadLibraryFromMemory(bytes, size, "bass");
  if (module_) {
    fillTable();
    return;
  }
  const std::string fromMemory = LastLoadLibraryError();
  std::string fromFile;
  if (writeTempFile(bytes, size)) {
    module_ = LoadLibraryA(tempFileName_);
    if (!module_) fromFile = std::string(tempFileName_) + ": " + LastLoadLibraryError();
  } else {
    fromFile = "no temporary file could be written";
  }
  // Loaded or not, the file has served its purpose.
  deleteTempFile();
  if (!module_) {
    problem_ = "the audio library did not load, from memory (" + fromMemory + ") nor from a temporary file (" +
               fromFile + ")";
    return;
  }
  fillTable();
}

void AudioLibrary::fillTable() {
  for (int i = 0; i < bassFunctionCount; ++i)
    *bassFunctionSlot(table_, i) = reinterpret_cast<void*>(GetProcAddress(module_, bassFunctionNames[i]));
}

void AudioLibrary::unloadAudioLibrary() {
  if (!module_) return;
  table_ = BassFunctions{};   // nothing may call into the freed library
  FreeLibrary(module_);
  module_ = nullptr;
  deleteTempFile();
}
