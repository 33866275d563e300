// texture_manager.cpp — loading pictures into textures, render targets, binding and teardown.
#include "assets/texture_manager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/d3dx8/d3dx8.h"

namespace {

// entry() returns this for an index naming no entry, so callers always get a reference; its
// texture is null and present is 0.
const TextureEntry kNoEntry{};

// Copies up to 127 characters and always terminates; null copies as empty.
void copyText(char (&to)[textureNameSize], const char* from) {
  // Zeroing the whole buffer first guarantees the terminator, because strncpy leaves none when the
  // source has 127 or more characters.
  std::memset(to, 0, sizeof to);
  if (from) std::strncpy(to, from, textureNameSize - 1);
}

// Names ending in 'a' or 's' (.tga, .dds) keep the file's own format.
bool keepsOwnFormat(const char* name) {
  // A null or empty name counts as not keeping its format, so it takes the compressed format when
  // one exists.
  const size_t length = name ? std::strlen(name) : 0;
  if (length == 0) return false;
  const char last = name[length - 1];
  // Only the last character is checked: "x.tga" and "y.dds" keep their format, while "z.bmp" or
  // "w.png" may be compressed.
  return last == 'a' || last == 'A' || last == 's' || last == 'S';
}

// init probes the formats in this order and keeps the first the device accepts.
const D3DFORMAT kCompressedProbeOrder[] = {D3DFMT_DXT5, D3DFMT_DXT4, D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3};

}  // namespace

TextureManager::TextureManager() : entries_(textureTableSize) {}

void TextureManager::init(IDirect3D8* direct3d, IDirect3DDevice8* device, D3DFORMAT displayFormat,
                          HWND window) {
  // A null device returns before any field changes, so an earlier init stays in force.
  if (!device) return;
  window_ = window;
  device_ = device;
  displayFormat_ = displayFormat;
  D3DCAPS8 caps{};
  // A failed caps query leaves the width at 0, which fallbackSize treats as no limit.
  maxTextureWidth_ = SUCCEEDED(device->GetDeviceCaps(&caps)) ? caps.MaxTextureWidth : 0;

  // The defaults are set before the direct3d check, so a null direct3d leaves R5G6B5 and no
  // compression.
  fallbackFormat_ = D3DFMT_R5G6B5;
  compressedFormat_ = D3DFMT_UNKNOWN;
  compressionAvailable_ = false;
  if (!direct3d) return;
  // Each format is checked as a texture on the default adapter's HAL device against the display
  // format.
  auto usable = [&](D3DFORMAT format) {
    return SUCCEEDED(direct3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, displayFormat, 0,
                                                 D3DRTYPE_TEXTURE, format));
  };
  if (usable(D3DFMT_A1R5G5B5)) fallbackFormat_ = D3DFMT_A1R5G5B5;
  for (D3DFORMAT format : kCompressedProbeOrder) {
    if (usable(format)) {
      compressedFormat_ = format;
      compressionAvailable_ = true;
      break;
    }
  }
}

const TextureEntry& TextureManager::entry(int32_t index) const {
  // The bound is count_, not the table size, so entries that were never appended read as empty.
  return index >= 0 && index < count_ ? entries_[size_t(index)] : kNoEntry;
}

// Index of a fresh entry at the end of the table, or −1 when the table is full.
int32_t TextureManager::appendEntry() {
  // count_ grows only here and never shrinks, which keeps every returned index valid.
  if (count_ >= textureTableSize) return -1;
  entries_[size_t(count_)] = TextureEntry{};
  return count_++;
}

// The side of the square of the second attempt: `limit`, or less when the device's textures
// are narrower (a device that reports no width is taken at its word for nothing and gets `limit`).
UINT TextureManager::fallbackSize(UINT limit) const {
  // For example, a limit of 256 with a maximum width of 128 gives 128, and a maximum width of 0
  // gives 256.
  return maxTextureWidth_ ? std::min<UINT>(limit, maxTextureWidth_) : limit;
}

void TextureManager::warn(HRESULT code, const char* name) const {
  // The system's warning texts, kept as they are ("enought", "There why").
  const std::string text = code == D3DERR_OUTOFVIDEOMEMORY
                               ? "Not enought video memory to load " + std::string(name) +
                                     ". There why some objects will be white color."
                               : "Texture " + std::string(name) + " not loaded. There why some objects will be white color.";
  // The box is modal and blocks until it is dismissed; the cursor is then hidden.
  MessageBoxA(window_, text.c_str(), "Warning!", MB_OK | MB_ICONWARNING);
  SetCursor(nullptr);
}

TextureSlot TextureManager::loadFromMemory(const void* bytes, uint32_t byteCount, const char* name,
                                           const char* group, bool reuse) {
  TextureSlot slot;
  copyText(slot.name, name);
  if (!device_) return slot;

  char groupText[textureNameSize];
  copyText(groupText, group);
  // Reuse needs both name and group to match, compared after truncation to 127 characters.
  if (reuse) {
    for (int32_t i = 0; i < count_; ++i) {
      const TextureEntry& e = entries_[size_t(i)];
      if (std::strcmp(e.name, slot.name) == 0 && std::strcmp(e.group, groupText) == 0) {
        slot.index = i;
        return slot;
      }
    }
  }

  // The entry is taken before creation is tried, so a picture that fails still occupies an entry,
  // and its index is returned with no texture.
  const int32_t index = appendEntry();
  if (index < 0) return slot;   // table full: refused, nothing made
  TextureEntry& e = entries_[size_t(index)];
  copyText(e.name, name);
  copyText(e.group, group);

  const bool compress = !keepsOwnFormat(name);
  // D3DFMT_UNKNOWN makes D3DX keep the file's format. This happens for .tga and .dds names, and
  // for any name when compression is unavailable.
  const D3DFORMAT format = compress && compressionAvailable_ ? compressedFormat_ : D3DFMT_UNKNOWN;
  IDirect3DTexture8* texture = nullptr;
  // Zero width, height and mip count ask D3DX for the file's size and a full mip chain.
  HRESULT result = D3DXCreateTextureFromFileInMemoryEx(device_, bytes, byteCount, 0, 0, 0, 0, format,
                                                       D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                       nullptr, nullptr, &texture);
  if (FAILED(result)) {
    texture = nullptr;
    // The retry squeezes the picture into a square of at most 256 (less on narrower devices) in
    // the 16-bit fallback format.
    const UINT side = fallbackSize(256);
    result = D3DXCreateTextureFromFileInMemoryEx(device_, bytes, byteCount, side, side, 0, 0, fallbackFormat_,
                                                 D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                 nullptr, &texture);
  }
  if (SUCCEEDED(result) && texture) {
    e.texture = texture;
    e.present = 1;
  } else {
    e.texture = nullptr;
    e.present = 0;
    warn(result, slot.name);
  }
  // Loaded pictures record size 0; only created targets store a size.
  e.width = 0;
  e.height = 0;
  e.kind = TextureKind::loaded;
  slot.index = index;
  return slot;
}

int32_t TextureManager::findTarget(int width, int height, TextureKind kind) const {
  for (int32_t i = 0; i < count_; ++i) {
    const TextureEntry& e = entries_[size_t(i)];
    if (e.kind != kind) continue;
    // A depth-stencil surface at least as large as asked is accepted, since a larger depth buffer
    // can serve a smaller target; render targets must match exactly. The first match in table
    // order wins.
    const bool fits = kind == TextureKind::depthStencil ? e.width >= width && e.height >= height
                                               : e.width == width && e.height == height;
    if (fits) return i;
  }
  return -1;
}

// Makes the entry's object at the asked size, then once more as a square of at most 128.
HRESULT TextureManager::makeTarget(TextureEntry& e, int width, int height, TextureKind kind) {
  // Render targets are made in the display format in the default pool, with one mip level.
  auto attempt = [&](UINT w, UINT h) {
    if (kind == TextureKind::renderTarget)
      return D3DXCreateTexture(device_, w, h, 1, D3DUSAGE_RENDERTARGET, displayFormat_, D3DPOOL_DEFAULT,
                               &e.texture);
    return device_->CreateDepthStencilSurface(w, h, D3DFMT_D16, D3DMULTISAMPLE_NONE, &e.surface);
  };
  const bool validSize = width > 0 && height > 0;
  // A zero or negative size skips the first attempt and goes straight to the square fallback.
  HRESULT result = validSize ? attempt(UINT(width), UINT(height)) : D3DERR_INVALIDCALL;
  if (FAILED(result)) {
    // Both outputs are cleared before the retry so that nothing from the failed call is kept.
    e.texture = nullptr;
    e.surface = nullptr;
    // For example, a device whose textures are at most 64 wide gets 64×64; otherwise 128×128. The
    // entry keeps the size first asked.
    const UINT side = fallbackSize(128);
    result = attempt(side, side);
  }
  if (FAILED(result)) {
    e.texture = nullptr;
    e.surface = nullptr;
  }
  return result;
}

TextureSlot TextureManager::createTarget(int width, int height, TextureKind kind, bool reuse) {
  TextureSlot slot;
  if (!device_ || (kind != TextureKind::renderTarget && kind != TextureKind::depthStencil)) return slot;

  // A reused entry whose object is gone is remade in place rather than appended again.
  int32_t index = reuse ? findTarget(width, height, kind) : -1;
  if (index >= 0 && entries_[size_t(index)].present) {
    slot.index = index;
    return slot;
  }
  if (index < 0) index = appendEntry();
  if (index < 0) return slot;   // table full

  TextureEntry& e = entries_[size_t(index)];
  // The entry is reset, so created targets have no name or group.
  e = TextureEntry{};
  e.width = width;
  e.height = height;
  e.kind = kind;
  const HRESULT result = makeTarget(e, width, height, kind);
  const bool made = SUCCEEDED(result) && (kind == TextureKind::renderTarget ? e.texture != nullptr : e.surface != nullptr);
  e.present = made ? 1 : 0;
  // The warning carries an empty name.
  if (!made) warn(result, "");
  slot.index = index;
  return slot;
}

void TextureManager::bind(DWORD stage, const TextureSlot& slot) {
  if (!device_ || stage >= 8) return;
  // Index −1 clears the stage; an index in range binds its texture, which is null for a picture
  // that failed to load.
  if (slot.index == -1) {
    device_->SetTexture(stage, nullptr);
  } else if (slot.index >= 0 && slot.index < count_) {
    device_->SetTexture(stage, entries_[size_t(slot.index)].texture);
  }
}

bool TextureManager::restoreTarget(const TextureSlot& slot) {
  if (!device_ || slot.index < 0 || slot.index >= count_) return false;
  TextureEntry& e = entries_[size_t(slot.index)];
  if (e.kind != TextureKind::renderTarget && e.kind != TextureKind::depthStencil) return false;
  // An existing object is kept; only a missing one is remade, at the stored size first asked.
  if (e.present) return true;
  const HRESULT result = makeTarget(e, e.width, e.height, e.kind);
  const bool made = SUCCEEDED(result) && (e.kind == TextureKind::renderTarget ? e.texture != nullptr : e.surface != nullptr);
  e.present = made ? 1 : 0;
  return made;
}

IDirect3DSurface8* TextureManager::surface(const TextureSlot& slot, UINT level) {
  if (slot.index < 0 || slot.index >= count_) return nullptr;
  TextureEntry& e = entries_[size_t(slot.index)];
  if (!e.present) return nullptr;
  if (e.kind == TextureKind::depthStencil) {
    // AddRef matches GetSurfaceLevel's added reference, so the caller's Release never frees the
    // table's own surface.
    if (e.surface) e.surface->AddRef();
    return e.surface;
  }
  IDirect3DSurface8* surface = nullptr;
  if (!e.texture || FAILED(e.texture->GetSurfaceLevel(level, &surface))) return nullptr;
  return surface;
}

void TextureManager::releaseAll() {
  for (int32_t i = 0; i < count_; ++i) {
    TextureEntry& e = entries_[size_t(i)];
    // Only objects marked present are released, and their entries stay for restoreTarget. A
    // depth-stencil entry has no texture and is released through its surface below.
    if (e.texture && e.present) {
      e.texture->Release();
      e.texture = nullptr;
      e.present = 0;
    }
    if (e.kind == TextureKind::depthStencil && e.present && e.surface) {
      e.surface->Release();
      e.surface = nullptr;
      e.present = 0;
    }
  }
}
