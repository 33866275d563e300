// block_decode.h — DXT1/DXT3/DXT5 blocks decoded to 8-bit texels: the program's one block
// decoder, used for the GL copy of a texture and by the picture decoders (DDS) alike.
//
// A block-compressed texture keeps its blocks for Lock and hands GL plain 8-bit texels: Mesa's
// software rasterisers decode a compressed texel on every fetch, which made sampling such a
// texture several times dearer than sampling plain texels. The palette arithmetic is the one
// llvmpipe's sampler uses (chosen so, and tested against the device's sampling), so the texels
// are the ones it fetched from the blocks, wherever a block is decoded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d8/d3d8.h"

namespace d3d8gl {

// One block's 16 texels, row by row, each the word R | G << 8 | B << 16 | A << 24 (bytes R, G,
// B, A in memory). Formats other than DXT1, DXT3 and DXT5 give 16 zero texels.
void decodeBlock(D3DFORMAT format, const uint8_t* block, uint32_t texels[16]);

// Decodes the blocks of a `width` × `height` level (rows of ⌈width/4⌉ blocks, ⌈height/4⌉ rows)
// into `rgba`: width × height texels of 4 bytes, red first (the byte order of GL's RGBA8
// storage, so the upload converts nothing), rows top first. Formats other than DXT1, DXT3 and
// DXT5 write nothing and return false.
bool decodeBlockLevel(D3DFORMAT format, const uint8_t* blocks, UINT width, UINT height, uint8_t* rgba);

// The same for block rows firstRow … endRow − 1 of such a level only, with rows of blocks `pitch`
// bytes apart: `blocks` and `rgba` are the level's starts, and only texel rows 4 × firstRow …
// 4 × endRow − 1 (within the height) are written. Lets a block writer emit the texels of the
// rows it has just made while they are still in its cache.
bool decodeBlockRows(D3DFORMAT format, const uint8_t* blocks, size_t pitch, UINT width, UINT height, UINT firstRow,
                     UINT endRow, uint8_t* rgba);

}  // namespace d3d8gl
