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
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(471), "BASS");
  if (!resource) return;
  const DWORD size = SizeofResource(nullptr, resource);
  const void* bytes = LockResource(LoadResource(nullptr, resource));
  if (!bytes || size == 0) return;

  if (writeTempFile(bytes, size)) module_ = LoadLibraryA(tempFileName_);
  // Loaded or not, the file has served its purpose.
  deleteTempFile();
  if (!module_) return;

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
