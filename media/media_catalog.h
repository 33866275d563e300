// media_catalog.h — names and numbers shared by the build of the media and the program: the
// resource ids of what the executable embeds, the file names of the overlay's glyphs, the scene
// archive's entries the program reads, and where the sun stands.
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
inline constexpr unsigned configDialogId = 2003;      // dialog template: the settings dialog
inline constexpr unsigned aboutDialogId = 235;        // dialog template: the About box

// ---- the overlay's glyphs, in the interface archive's "Digits\" folder, by glyph index ----
// The clock's fifteen (digits, colon, dot, A, M, P), then the frame counter's "f", "p", "s" and
// "%". Lookups ignore letter case, so the small letters have names of their own.
inline constexpr const char* glyphFolder = "Digits\\";
inline constexpr int overlayGlyphCount = 19;
inline constexpr const char* overlayGlyphFiles[overlayGlyphCount] = {
    "digit_0.JPG", "digit_1.JPG", "digit_2.JPG", "digit_3.JPG",    "digit_4.JPG",
    "digit_5.JPG", "digit_6.JPG", "digit_7.JPG", "digit_8.JPG",    "digit_9.JPG",
    "digit_ddot.JPG", "digit_dot.JPG", "digit_A.JPG", "digit_M.JPG", "digit_P.JPG",
    "small_f.JPG", "small_p.JPG", "small_s.JPG", "digit_percent.JPG"};

// ---- the scene archive's entries that the program reads by name ----
// Folders as the archive stores them; the lookup matches either slash and any letter case.
inline constexpr const char* sceneDataFolder = "Data\\";
inline constexpr const char* sceneTextureFolder = "Texture\\";
inline constexpr const char* cameraTracksEntry = "Data\\Cam_Tracks.evd";
inline constexpr const char* riverEntry = "Data\\Road.erd";
inline constexpr const char* terrainEntry = "Data\\Land.eld";
inline constexpr const char* grassPatchesEntry = "Data\\grass.egr";
inline constexpr const char* sceneMapEntry = "Data\\Map.emp";
inline constexpr const char* skyBoxEntry = "Data\\SkyBox.esb";
inline constexpr const char* riverShaderEntry = "shaders\\River.vsh";
inline constexpr const char* grassShaderEntry = "shaders\\grass.vsh";
// Pictures in sceneTextureFolder, by file name.
inline constexpr const char* grassTuftPicture = "grass5.tga";
inline constexpr const char* smokePicture = "smoke.tga";
inline constexpr const char* coronaPicture = "corona.tga";
inline constexpr const char* shadowPicture = "Shadow.jpg";

// ---- the sun ----
// Where the sun stands, in degrees: azimuth 0 along +x, 90 along +z; elevation above the horizon.
// The live light and corona and the shadows baked into shadowPicture all use these.
inline constexpr float sunAzimuthDegrees = 225.0f;
inline constexpr float sunElevationDegrees = 20.0f;
