// archive_shader.cpp — fetch, assemble and create a vertex shader from the scene archive.
#include "landscape/archive_shader.h"

#include "archive/archive_lookup.h"
#include "platform/d3dx8/d3dx8_shader.h"

DWORD createArchiveShader(IDirect3DDevice8* device, MemoryFile& archive, const char* password, const char* path,
                          const DWORD* declaration) {
  if (!device) return 0;
  ID3DXBuffer* code = nullptr;
  {
    ArchiveEntry text;
    // The entry's text lives only in this block and is released once it has been assembled.
    if (!fetchEntry(&text, path, archive, password)) return 0;
    if (D3DXAssembleShader(text.data(), text.size, 0, nullptr, &code, nullptr) < 0 || !code) return 0;
  }
  DWORD handle = 0;
  // The assembled code is released whether or not the device accepts it. A refusal returns 0, as a
  // missing entry or a failed assembly does.
  if (device->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()), &handle, 0) < 0)
    handle = 0;
  code->Release();
  return handle;
}
