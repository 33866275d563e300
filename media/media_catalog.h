// media_catalog.h — names and numbers shared by the build of the media and the program: the
// resource ids of what the executable embeds and the file names of the overlay's glyphs.
//
// media/CMakeLists.txt reads the ids and the glyph names from this file, so keep each id on one
// line of the form `inline constexpr unsigned NAME = NUMBER;` and the glyph names as quoted
// strings inside the braces of overlayGlyphFiles.
#pragma once

// ---- resource ids ----
inline constexpr unsigned kInterfaceArchiveId = 452;  // MediaData: clock glyphs, loading picture; stored entries
inline constexpr unsigned kSceneArchiveId = 453;      // MediaData: data files, models, shaders, textures; compressed
inline constexpr unsigned previewPictureId = 432;     // bitmap: the preview still, 155 × 115
inline constexpr unsigned configPictureId = 434;      // bitmap: the settings dialog's picture
inline constexpr unsigned aboutPictureId = 437;       // bitmap: the About box's picture
inline constexpr unsigned windowIconId = 224;         // icon of the saver windows

// ---- the overlay's glyphs, in the interface archive's "Digits\" folder, by glyph index ----
inline constexpr const char* glyphFolder = "Digits\\";
inline constexpr int overlayGlyphCount = 15;
inline constexpr const char* overlayGlyphFiles[overlayGlyphCount] = {
    "digit_0.JPG", "digit_1.JPG", "digit_2.JPG", "digit_3.JPG",    "digit_4.JPG",
    "digit_5.JPG", "digit_6.JPG", "digit_7.JPG", "digit_8.JPG",    "digit_9.JPG",
    "digit_ddot.JPG", "digit_dot.JPG", "digit_A.JPG", "digit_M.JPG", "digit_P.JPG"};
