// screen_overlay.cpp — the clock and frame-counter overlay: glyph layout, glyph loading, drawing.
#include "gfx/screen_overlay.h"

#include <cstdio>
#include <string>

#include "archive/archive_lookup.h"

// This one password is passed to every fetch from the interface archive, here and by the loading
// screen.
const char* const interfaceArchivePassword = "tarnwick-interface";

namespace {

// The shadow quad shares the glyph's top-left corner and is 7 % larger, so the darkening spreads
// right and down past the glyph.
constexpr float shadowScale = 1.07f;
constexpr D3DCOLOR shadowColour = 0xFFFFFFFF;

// The glyph a character of the counter selects: a digit its own, the letters of "fps" and '%'
// theirs, anything else (a minus sign) the dot.
int glyphForCharacter(char c) {
  // Digits map by their offset from '0', so '7' gives glyph 7.
  if (c >= '0' && c <= '9') return c - '0';
  switch (c) {
    case 'f': return glyphSmallF;
    case 'p': return glyphSmallP;
    case 's': return glyphSmallS;
    case '%': return glyphPercent;
    // Any other character, such as the minus of a negative count, uses the dot.
    default: return glyphDot;
  }
}

void drawGlyph(IDirect3DDevice8* device, const ScreenOverlay& overlay, TextureManager& textures,
               BufferPool& buffers, const OverlayGlyph& glyph, float originX, float originY) {
  const OverlayLayout& layout = overlay.layout;
  // Each position steps by glyph width × advance factor. In the base layout, position 3 of a text
  // at x = 0.7 starts at 0.7 + 3 × 0.037 = 0.811. In the landscape layout one step is 0.047 × 0.79
  // ≈ 0.0371.
  const float left = originX + static_cast<float>(glyph.position) * layout.glyphWidth * layout.advanceFactor;
  textures.bind(0, overlay.glyphs[glyph.glyph]);

  // Bright parts of the glyph darken the scene over a slightly larger rectangle...
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  // The result is destination × (1 − source colour), so brighter source pixels darken the scene
  // more.
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  buffers.fillScreenQuad(overlay.quad, left, originY, layout.glyphWidth * shadowScale,
                         layout.glyphHeight * shadowScale, shadowColour, 0.0f, 0.0f, 1.0f, 1.0f);
  // Both passes draw the same quad, so it must be refilled before each DrawPrimitive.
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);

  // ...then the glyph is added to the darkened spot in the overlay colour.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  // The result is destination + source × source alpha, which only adds light onto the darkened
  // spot.
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // colour[0], [1] and [2] become red, green and blue with full alpha; {255, 128, 0} gives
  // 0xFFFF8000.
  const D3DCOLOR colour = 0xFF000000u | (static_cast<D3DCOLOR>(overlay.colour[0]) << 16) |
                          (static_cast<D3DCOLOR>(overlay.colour[1]) << 8) | overlay.colour[2];
  buffers.fillScreenQuad(overlay.quad, left, originY, layout.glyphWidth, layout.glyphHeight, colour,
                         0.0f, 0.0f, 1.0f, 1.0f);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

}  // namespace

int clockGlyphs(int hour, int minute, int second, bool twentyFourHour, OverlayGlyph out[10]) {
  // The local time as "HH:MM:SS"; out-of-range fields are folded into range first.
  hour = ((hour % 24) + 24) % 24;
  minute = ((minute % 60) + 60) % 60;
  second = ((second % 60) + 60) % 60;
  int digits[8] = {hour / 10, hour % 10, glyphColon, minute / 10, minute % 10,
                   glyphColon, second / 10, second % 10};
  int count = 0;
  // In 24-hour style there are exactly 8 glyphs, at positions 0–7.
  if (twentyFourHour) {
    for (int i = 0; i < 8; ++i) out[count++] = {i, digits[i]};
    return count;
  }
  bool afternoon = false;
  int shown = hour;
  // Hour 0 shows as 12 AM, 12 as 12 PM and 13–23 as 1–11 PM. For 21:05:09 the result is
  // "9:05:09PM" with position 0 empty and 9 glyphs.
  if (hour == 0) {
    shown = 12;
  } else if (hour == 12) {
    afternoon = true;
  } else if (hour > 12) {
    shown = hour - 12;
    afternoon = true;
  }
  digits[0] = shown / 10;
  digits[1] = shown % 10;
  for (int i = 0; i < 8; ++i) {
    if (i == 0 && digits[0] == 0) continue;   // 9 o'clock leaves a blank, not a zero
    out[count++] = {i, digits[i]};
  }
  out[count++] = {8, afternoon ? glyphP : glyphA};
  out[count++] = {9, glyphM};
  return count;
}

// For 60 fps at 80 % the text is "60 fps 80%": 10 characters, two of them spaces. That gives 8
// glyphs at positions 0, 1, 3, 4, 5, 7, 8 and 9.
int counterGlyphs(int32_t framesPerSecond, int32_t scalePercent, OverlayGlyph out[counterGlyphCapacity]) {
  char text[counterGlyphCapacity + 4];
  const int length =
      scalePercent > 0
          ? std::snprintf(text, sizeof text, "%i fps %i%%", static_cast<int>(framesPerSecond), static_cast<int>(scalePercent))
          : std::snprintf(text, sizeof text, "%i", static_cast<int>(framesPerSecond));
  int count = 0;
  // snprintf returns the untruncated length, so the loop is also capped at capacity; characters
  // past 28 are dropped. A negative return draws nothing.
  for (int i = 0; i < length && i < counterGlyphCapacity; ++i)
    if (text[i] != ' ') out[count++] = {i, glyphForCharacter(text[i])};
  return count;
}

// One archive is opened for all the glyphs. Each name is the folder plus the glyph's file name,
// and a failed fetch leaves that slot as it was.
void loadDigitTextures(ScreenOverlay& overlay, TextureManager& textures, const OverlayLog& log) {
  MemoryFile archive;
  openMediaArchive(archive, kInterfaceArchiveId);
  const ArchiveFaultReport archiveFaults(log);   // damage to the archive itself, one line each
  for (int glyph = 0; glyph < overlayGlyphCount; ++glyph) {
    const std::string name = std::string(glyphFolder) + overlayGlyphFiles[glyph];
    ArchiveEntry entry;
    if (!fetchEntry(&entry, name.c_str(), archive, interfaceArchivePassword)) continue;
    overlay.glyphs[glyph] =
        textures.loadFromMemory(entry.data(), entry.size, overlayGlyphFiles[glyph], glyphFolder, true);
  }
  if (log) log("Load Digit textures complete");
}

// Afterwards the depth test is switched on and blending off, not restored to earlier values. The
// source and destination blend factors are left as the last glyph's second pass set them.
void drawOverlay(IDirect3DDevice8* device, const ScreenOverlay& overlay, TextureManager& textures,
                 BufferPool& buffers, const OverlayOptions& options, int32_t framesPerSecond,
                 int32_t scalePercent, const SYSTEMTIME& now) {
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  // The quad is bound to stream 0 once here; drawGlyph only refills it.
  buffers.useVertices(0, overlay.quad);

  const OverlayLayout& layout = overlay.layout;
  // One array serves both texts, since its 28 slots cover the clock's 10.
  OverlayGlyph glyphs[counterGlyphCapacity];
  if (options.showTime) {
    const int count = clockGlyphs(now.wHour, now.wMinute, now.wSecond, options.twentyFourHour, glyphs);
    float left = layout.clockLeft;
    // The 12-hour clock is two glyphs longer; it keeps the same right edge.
    if (!options.twentyFourHour) left -= 2.0f * layout.glyphWidth * layout.advanceFactor;
    for (int i = 0; i < count; ++i)
      drawGlyph(device, overlay, textures, buffers, glyphs[i], left, layout.clockTop);
  }
  if (options.showFrameCounter) {
    const int count = counterGlyphs(framesPerSecond, scalePercent, glyphs);
    for (int i = 0; i < count; ++i)
      drawGlyph(device, overlay, textures, buffers, glyphs[i], layout.counterLeft, layout.counterTop);
  }

  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
