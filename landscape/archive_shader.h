// archive_shader.h — a vertex shader made from vs.1.1 text in the scene archive: fetched,
// assembled with the D3DX assembler and created on the device with a given declaration.
#pragma once

#include "archive/memory_file.h"
#include "platform/d3d8/d3d8.h"

// The shader's handle, or 0 when the text is missing, does not assemble or the device refuses
// it (the caller then draws without it). The text and the assembled code are released here.
DWORD createArchiveShader(IDirect3DDevice8* device, MemoryFile& archive, const char* password, const char* path,
                          const DWORD* declaration);
