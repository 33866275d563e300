// bass.h — the audio library's interface: every name the program looks up, with its constants.
//
// The library is a shared object of our own (platform/bass/), carried by the executable as the
// resource "BASS" 471 and opened at run time by name. It decodes Ogg Vorbis from memory (or from
// a file) and mixes samples and streams in float on SDL2's audio thread. What the sound system
// calls works for real: output start, stop and volume, global sample and stream volume, sample
// load, one playback per sample, streams, play, stop, loop flag, volume, pan and rate, the 3-D
// factors (kept; the mix is plain stereo), error codes. Every other name exists so a lookup
// finds it, and fails with BASS_ERROR_NOTAVAIL without touching its arguments.
//
// All calls may come from any thread; the mix runs on the audio thread and never calls back.
// Error codes are per calling thread.
#pragma once

#include "platform/win32/windows.h"

typedef DWORD HSAMPLE;    // a loaded sample
typedef DWORD HCHANNEL;   // a sample's playback
typedef DWORD HSTREAM;    // a stream decoding while it plays

// ---- error codes (BASS_ErrorGetCode) --------------------------------------------------------
#define BASS_OK 0
#define BASS_ERROR_MEM 1        // out of memory, or a sample longer than the library holds
#define BASS_ERROR_FILEOPEN 2   // a file could not be opened or read
#define BASS_ERROR_DRIVER 3     // no audio driver
#define BASS_ERROR_HANDLE 5     // not a handle of the right kind
#define BASS_ERROR_FORMAT 6     // rate or channel count not supported
#define BASS_ERROR_INIT 8       // BASS_Init has not succeeded
#define BASS_ERROR_ALREADY 14   // already initialised
#define BASS_ERROR_NOCHAN 18    // no playback free (onlynew and the sample still plays)
#define BASS_ERROR_ILLTYPE 19   // unknown config option
#define BASS_ERROR_ILLPARAM 20  // a value out of its range
#define BASS_ERROR_NO3D 21      // no 3-D support (never raised: 3-D requests are accepted)
#define BASS_ERROR_DEVICE 23    // no such device, or it could not be opened
#define BASS_ERROR_NOPLAY 24    // the channel is not playing
#define BASS_ERROR_FREQ 25      // rate out of range
#define BASS_ERROR_FILEFORM 41  // the bytes are not Ogg Vorbis
#define BASS_ERROR_NOTAVAIL 37  // not provided by this library
#define BASS_ERROR_UNKNOWN ((DWORD)-1)

// ---- flags and options -------------------------------------------------------------------
#define BASS_DEVICE_3D 4          // BASS_Init: ask for 3-D support (accepted; the mix stays stereo)
#define BASS_SAMPLE_LOOP 4        // loop the playback / stream from its start, seamlessly
#define BASS_CONFIG_GVOL_SAMPLE 4 // global volume of every sample playback, 0…100
#define BASS_CONFIG_GVOL_STREAM 5 // global volume of every stream, 0…100

#define BASS_ACTIVE_STOPPED 0
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_STALLED 2
#define BASS_ACTIVE_PAUSED 3

// Version reported by BASS_GetVersion: 2.1 in the high word.
#define BASS_VERSION_2_1 0x00010002

// ---- the exported names, in lookup order -------------------------------------------------
// X(kind, return type, name, parameter list): kind is `real` for what the library implements and
// `absent` for a name that only fails. The sound system's function table and the library's own
// definitions are both made from this one list.
#define BASS_FUNCTION_LIST(X)                                                                   \
  X(real, BOOL, BASS_SetConfig, (DWORD option, DWORD value))                                    \
  X(real, DWORD, BASS_GetConfig, (DWORD option))                                                \
  X(real, DWORD, BASS_GetVersion, ())                                                           \
  X(absent, const char*, BASS_GetDeviceDescription, (DWORD device))                             \
  X(real, DWORD, BASS_ErrorGetCode, ())                                                         \
  X(real, BOOL, BASS_Init, (int device, DWORD freq, DWORD flags, HWND window, const void* clsid)) \
  X(absent, BOOL, BASS_SetDevice, (DWORD device))                                               \
  X(real, DWORD, BASS_GetDevice, ())                                                            \
  X(real, BOOL, BASS_Free, ())                                                                  \
  X(absent, void*, BASS_GetDSoundObject, (DWORD object))                                        \
  X(absent, BOOL, BASS_GetInfo, (void* info))                                                   \
  X(absent, BOOL, BASS_Update, ())                                                              \
  X(real, float, BASS_GetCPU, ())                                                               \
  X(real, BOOL, BASS_Start, ())                                                                 \
  X(real, BOOL, BASS_Stop, ())                                                                  \
  X(real, BOOL, BASS_Pause, ())                                                                 \
  X(real, BOOL, BASS_SetVolume, (DWORD volume))                                                 \
  X(real, DWORD, BASS_GetVolume, ())                                                            \
  X(real, BOOL, BASS_Set3DFactors, (float distance, float rolloff, float doppler))             \
  X(real, BOOL, BASS_Get3DFactors, (float* distance, float* rolloff, float* doppler))          \
  X(absent, BOOL, BASS_Set3DPosition, (const void* pos, const void* vel, const void* front, const void* top)) \
  X(absent, BOOL, BASS_Get3DPosition, (void* pos, void* vel, void* front, void* top))          \
  X(real, BOOL, BASS_Apply3D, ())                                                               \
  X(absent, BOOL, BASS_SetEAXParameters, (int env, float vol, float decay, float damp))         \
  X(absent, BOOL, BASS_GetEAXParameters, (DWORD* env, float* vol, float* decay, float* damp))   \
  X(absent, DWORD, BASS_MusicLoad, (BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags, DWORD freq)) \
  X(absent, BOOL, BASS_MusicFree, (DWORD handle))                                               \
  X(absent, const char*, BASS_MusicGetName, (DWORD handle))                                     \
  X(absent, DWORD, BASS_MusicGetLength, (DWORD handle, BOOL playLength))                        \
  X(absent, BOOL, BASS_MusicSetAttribute, (DWORD handle, DWORD attribute, DWORD value))         \
  X(absent, DWORD, BASS_MusicGetAttribute, (DWORD handle, DWORD attribute))                     \
  X(real, HSAMPLE, BASS_SampleLoad, (BOOL mem, const void* file, DWORD offset, DWORD length, DWORD max, DWORD flags)) \
  X(absent, void*, BASS_SampleCreate, (DWORD length, DWORD freq, DWORD max, DWORD flags))       \
  X(absent, HSAMPLE, BASS_SampleCreateDone, ())                                                 \
  X(real, BOOL, BASS_SampleFree, (HSAMPLE sample))                                              \
  X(absent, BOOL, BASS_SampleGetInfo, (HSAMPLE sample, void* info))                             \
  X(absent, BOOL, BASS_SampleSetInfo, (HSAMPLE sample, const void* info))                       \
  X(real, HCHANNEL, BASS_SampleGetChannel, (HSAMPLE sample, BOOL onlyNew))                      \
  X(real, BOOL, BASS_SampleStop, (HSAMPLE sample))                                              \
  X(absent, HSTREAM, BASS_StreamCreate, (DWORD freq, DWORD flags, void* proc, void* user))      \
  X(real, HSTREAM, BASS_StreamCreateFile, (BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags)) \
  X(absent, HSTREAM, BASS_StreamCreateURL, (const char* url, DWORD offset, DWORD flags, void* proc, void* user)) \
  X(absent, HSTREAM, BASS_StreamCreateFileUser, (BOOL buffered, DWORD flags, void* procs, void* user)) \
  X(real, BOOL, BASS_StreamFree, (HSTREAM stream))                                              \
  X(absent, DWORD, BASS_StreamGetLength, (HSTREAM stream))                                      \
  X(absent, const char*, BASS_StreamGetTags, (HSTREAM stream, DWORD tags))                      \
  X(absent, DWORD, BASS_StreamGetFilePosition, (HSTREAM stream, DWORD mode))                    \
  X(absent, const char*, BASS_RecordGetDeviceDescription, (DWORD device))                       \
  X(absent, BOOL, BASS_RecordInit, (int device))                                                \
  X(absent, BOOL, BASS_RecordSetDevice, (DWORD device))                                         \
  X(absent, DWORD, BASS_RecordGetDevice, ())                                                    \
  X(absent, BOOL, BASS_RecordFree, ())                                                          \
  X(absent, BOOL, BASS_RecordGetInfo, (void* info))                                             \
  X(absent, const char*, BASS_RecordGetInputName, (int input))                                  \
  X(absent, BOOL, BASS_RecordSetInput, (int input, DWORD setting))                              \
  X(absent, DWORD, BASS_RecordGetInput, (int input))                                            \
  X(absent, DWORD, BASS_RecordStart, (DWORD freq, DWORD flags, void* proc, void* user))         \
  X(absent, float, BASS_ChannelBytes2Seconds, (DWORD handle, DWORD position))                   \
  X(absent, DWORD, BASS_ChannelSeconds2Bytes, (DWORD handle, float position))                   \
  X(absent, DWORD, BASS_ChannelGetDevice, (DWORD handle))                                       \
  X(real, DWORD, BASS_ChannelIsActive, (DWORD handle))                                          \
  X(absent, BOOL, BASS_ChannelGetInfo, (DWORD handle, void* info))                              \
  X(real, BOOL, BASS_ChannelSetFlags, (DWORD handle, DWORD flags))                              \
  X(absent, BOOL, BASS_ChannelPreBuf, (DWORD handle, DWORD length))                             \
  X(real, BOOL, BASS_ChannelPlay, (DWORD handle, BOOL restart))                                 \
  X(real, BOOL, BASS_ChannelStop, (DWORD handle))                                               \
  X(real, BOOL, BASS_ChannelPause, (DWORD handle))                                              \
  X(real, BOOL, BASS_ChannelSetAttributes, (DWORD handle, int freq, int volume, int pan))       \
  X(real, BOOL, BASS_ChannelGetAttributes, (DWORD handle, DWORD* freq, DWORD* volume, int* pan)) \
  X(absent, BOOL, BASS_ChannelSlideAttributes, (DWORD handle, int freq, int volume, int pan, DWORD time)) \
  X(absent, DWORD, BASS_ChannelIsSliding, (DWORD handle))                                       \
  X(absent, BOOL, BASS_ChannelSet3DAttributes, (DWORD handle, int mode, float min, float max, int iangle, int oangle, int outvol)) \
  X(absent, BOOL, BASS_ChannelGet3DAttributes, (DWORD handle, DWORD* mode, float* min, float* max, DWORD* iangle, DWORD* oangle, DWORD* outvol)) \
  X(absent, BOOL, BASS_ChannelSet3DPosition, (DWORD handle, const void* pos, const void* orient, const void* vel)) \
  X(absent, BOOL, BASS_ChannelGet3DPosition, (DWORD handle, void* pos, void* orient, void* vel)) \
  X(absent, BOOL, BASS_ChannelSetPosition, (DWORD handle, DWORD position))                      \
  X(absent, DWORD, BASS_ChannelGetPosition, (DWORD handle))                                     \
  X(absent, DWORD, BASS_ChannelGetLevel, (DWORD handle))                                        \
  X(absent, DWORD, BASS_ChannelGetData, (DWORD handle, void* buffer, DWORD length))             \
  X(absent, DWORD, BASS_ChannelSetSync, (DWORD handle, DWORD type, DWORD param, void* proc, void* user)) \
  X(absent, BOOL, BASS_ChannelRemoveSync, (DWORD handle, DWORD sync))                           \
  X(absent, DWORD, BASS_ChannelSetDSP, (DWORD handle, void* proc, void* user, int priority))    \
  X(absent, BOOL, BASS_ChannelRemoveDSP, (DWORD handle, DWORD dsp))                             \
  X(absent, DWORD, BASS_ChannelSetFX, (DWORD handle, DWORD type, int priority))                 \
  X(absent, BOOL, BASS_ChannelRemoveFX, (DWORD handle, DWORD fx))                               \
  X(absent, BOOL, BASS_ChannelSetEAXMix, (DWORD handle, float mix))                             \
  X(absent, BOOL, BASS_ChannelGetEAXMix, (DWORD handle, float* mix))                            \
  X(absent, BOOL, BASS_ChannelSetLink, (DWORD handle, DWORD channel))                           \
  X(absent, BOOL, BASS_ChannelRemoveLink, (DWORD handle, DWORD channel))                        \
  X(absent, BOOL, BASS_FXSetParameters, (DWORD fx, const void* params))                         \
  X(absent, BOOL, BASS_FXGetParameters, (DWORD fx, void* params))

// The type of each exported function, as a pointer: BASS_SetConfig_fn and so on.
#define BASS_DECLARE_POINTER_TYPE(kind, ret, name, params) typedef ret(*name##_fn) params;
BASS_FUNCTION_LIST(BASS_DECLARE_POINTER_TYPE)
#undef BASS_DECLARE_POINTER_TYPE

constexpr int bassFunctionCount = 91;

// Attribute ranges of BASS_ChannelSetAttributes: rate 100…100,000 Hz (0: the source's own rate,
// -1: unchanged), volume 0…100 (-1: unchanged), pan -100 (left)…100 (right) with constant power
// (-101: unchanged).
