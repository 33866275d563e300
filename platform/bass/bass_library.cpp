// bass_library.cpp — the exported functions: output on SDL2's audio thread, the mixer behind it,
// per-thread error codes, and the names the library only lists (they fail with NOTAVAIL).
#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/bass/bass_exports.h"
#include "platform/bass/mixer.h"

namespace {

thread_local DWORD tError = BASS_OK;
constexpr DWORD kNoValue = static_cast<DWORD>(-1);   // what a query answers when it fails

// 2,048 frames a period (46 ms at 44.1 kHz): the saver needs no low latency, and longer periods
// cost less CPU per second.
constexpr Uint16 kPeriodFrames = 2048;

// ALSA reports what it cannot find (no sound card: eight lines of "Unknown PCM default") on
// stderr by itself. While SDL opens and uses the output, its reports go nowhere instead: the
// sound system says in the run log, in one line, when the output could not start. The handler is
// put back before this library can be unloaded, as ALSA may stay loaded after it.
class QuietAlsa {
 public:
  void quieten() {
    if (!setHandler_) {
      alsa_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
      if (alsa_) setHandler_ = reinterpret_cast<SetHandler>(dlsym(alsa_, "snd_lib_error_set_handler"));
    }
    if (setHandler_) setHandler_(&ignore);
  }
  void restore() {
    if (setHandler_) setHandler_(nullptr);
  }
  ~QuietAlsa() {
    restore();
    if (alsa_) dlclose(alsa_);
  }

 private:
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  static void ignore(const char*, int, const char*, int, const char*, ...) {}
  void* alsa_ = nullptr;
  SetHandler setHandler_ = nullptr;
};

struct Library {
  std::mutex mutex;   // one API call at a time; the audio thread only takes the mixer's lock
  QuietAlsa quietAlsa;
  std::unique_ptr<bass::Mixer> mixer;
  SDL_AudioDeviceID device = 0;
  DWORD sampleVolume = 100;
  DWORD streamVolume = 100;
  float distance = 1.0f, rolloff = 1.0f, doppler = 1.0f;
  std::atomic<float> cpu{0.0f};

  // Closes the output (its thread has ended when SDL_CloseAudioDevice returns), then the sounds.
  void shutDown() {
    if (device) SDL_CloseAudioDevice(device);
    device = 0;
    if (mixer) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mixer.reset();
    cpu = 0.0f;
    quietAlsa.restore();
  }
  // The library may be unloaded without BASS_Free: the audio thread must not outlive its code.
  ~Library() { shutDown(); }
};

Library gLibrary;

template <typename T>
T fail(DWORD code) {
  tError = code;
  return T{};
}

BOOL result(DWORD code) {
  tError = code;
  return code == BASS_OK ? TRUE : FALSE;
}

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// SDL's audio thread: one period of the mix, with the share of the period it took.
void SDLCALL fillPeriod(void* user, Uint8* stream, int bytes) {
  auto* mixer = static_cast<bass::Mixer*>(user);
  const double start = threadSeconds();
  const size_t frames = static_cast<size_t>(bytes) / (2 * sizeof(float));
  mixer->render(reinterpret_cast<float*>(stream), frames);
  const double used = threadSeconds() - start;
  const double period = static_cast<double>(frames) / mixer->outputRate();
  const float share = static_cast<float>(100.0 * used / period);
  gLibrary.cpu = gLibrary.cpu * 0.9f + share * 0.1f;
}

// The bytes of a file, or an empty vector when it cannot be read.
std::vector<unsigned char> readFile(const char* path, DWORD offset, DWORD length) {
  std::vector<unsigned char> bytes;
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return bytes;
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0) {
    unsigned char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
      bytes.insert(bytes.end(), chunk, chunk + got);
      if (length && bytes.size() >= length) {
        bytes.resize(length);
        break;
      }
    }
  }
  std::fclose(file);
  return bytes;
}

}  // namespace

// ---- general -------------------------------------------------------------------------------

BOOL BASS_SetConfig(DWORD option, DWORD value) {
  std::lock_guard lock(gLibrary.mutex);
  if (option != BASS_CONFIG_GVOL_SAMPLE && option != BASS_CONFIG_GVOL_STREAM) return result(BASS_ERROR_ILLTYPE);
  if (value > 100) return result(BASS_ERROR_ILLPARAM);
  const bool streams = option == BASS_CONFIG_GVOL_STREAM;
  (streams ? gLibrary.streamVolume : gLibrary.sampleVolume) = value;
  if (gLibrary.mixer) gLibrary.mixer->setGroupVolume(streams, value);
  return result(BASS_OK);
}

DWORD BASS_GetConfig(DWORD option) {
  std::lock_guard lock(gLibrary.mutex);
  if (option == BASS_CONFIG_GVOL_SAMPLE) return tError = BASS_OK, gLibrary.sampleVolume;
  if (option == BASS_CONFIG_GVOL_STREAM) return tError = BASS_OK, gLibrary.streamVolume;
  tError = BASS_ERROR_ILLTYPE;
  return kNoValue;
}

DWORD BASS_GetVersion() { return BASS_VERSION_2_1; }

DWORD BASS_ErrorGetCode() { return tError; }

BOOL BASS_Init(int device, DWORD freq, DWORD, HWND, const void*) {
  std::lock_guard lock(gLibrary.mutex);
  if (gLibrary.mixer) return result(BASS_ERROR_ALREADY);
  if (device != -1 && device != 1) return result(BASS_ERROR_DEVICE);
  if (freq < 8000 || freq > 192000) return result(BASS_ERROR_FREQ);
  gLibrary.quietAlsa.quieten();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    gLibrary.quietAlsa.restore();
    return result(BASS_ERROR_DRIVER);
  }
  auto mixer = std::make_unique<bass::Mixer>(freq);
  mixer->setGroupVolume(false, gLibrary.sampleVolume);
  mixer->setGroupVolume(true, gLibrary.streamVolume);
  if (!SDL_GetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME))
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tarnwick 3D Screensaver");
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(freq);
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = kPeriodFrames;
  wanted.callback = fillPeriod;
  wanted.userdata = mixer.get();
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the device takes, so the mix stays float stereo.
  const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (opened == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gLibrary.quietAlsa.restore();
    return result(BASS_ERROR_DEVICE);
  }
  gLibrary.mixer = std::move(mixer);
  gLibrary.device = opened;
  SDL_PauseAudioDevice(opened, 0);
  return result(BASS_OK);
}

DWORD BASS_GetDevice() {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return fail<DWORD>(BASS_ERROR_INIT), kNoValue;
  tError = BASS_OK;
  return 1;
}

BOOL BASS_Free() {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return result(BASS_ERROR_INIT);
  gLibrary.shutDown();
  return result(BASS_OK);
}

float BASS_GetCPU() { return gLibrary.cpu.load(); }

namespace {
BOOL pauseOutput(bool paused) {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return result(BASS_ERROR_INIT);
  SDL_PauseAudioDevice(gLibrary.device, paused ? 1 : 0);
  return result(BASS_OK);
}
}  // namespace

BOOL BASS_Start() { return pauseOutput(false); }
BOOL BASS_Stop() { return pauseOutput(true); }
BOOL BASS_Pause() { return pauseOutput(true); }

BOOL BASS_SetVolume(DWORD volume) {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return result(BASS_ERROR_INIT);
  if (volume > 100) return result(BASS_ERROR_ILLPARAM);
  gLibrary.mixer->setOutputVolume(volume);
  return result(BASS_OK);
}

DWORD BASS_GetVolume() {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return fail<DWORD>(BASS_ERROR_INIT), kNoValue;
  tError = BASS_OK;
  return gLibrary.mixer->outputVolume();
}

// ---- 3-D: the factors are kept and reported; the mix itself is stereo --------------------

BOOL BASS_Set3DFactors(float distance, float rolloff, float doppler) {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return result(BASS_ERROR_INIT);
  // Negative values leave a factor as it is.
  if (distance >= 0.0f) gLibrary.distance = distance;
  if (rolloff >= 0.0f) gLibrary.rolloff = rolloff;
  if (doppler >= 0.0f) gLibrary.doppler = doppler;
  return result(BASS_OK);
}

BOOL BASS_Get3DFactors(float* distance, float* rolloff, float* doppler) {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return result(BASS_ERROR_INIT);
  if (distance) *distance = gLibrary.distance;
  if (rolloff) *rolloff = gLibrary.rolloff;
  if (doppler) *doppler = gLibrary.doppler;
  return result(BASS_OK);
}

BOOL BASS_Apply3D() {
  std::lock_guard lock(gLibrary.mutex);
  return result(gLibrary.mixer ? BASS_OK : BASS_ERROR_INIT);
}

// ---- samples and streams -------------------------------------------------------------------

HSAMPLE BASS_SampleLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD max, DWORD flags) {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return fail<HSAMPLE>(BASS_ERROR_INIT);
  if (!file) return fail<HSAMPLE>(BASS_ERROR_ILLPARAM);
  HSAMPLE sample = 0;
  if (mem) {
    if (length == 0) return fail<HSAMPLE>(BASS_ERROR_ILLPARAM);
    tError = gLibrary.mixer->loadSample(static_cast<const unsigned char*>(file) + offset, length, max, flags, sample);
  } else {
    const std::vector<unsigned char> bytes = readFile(static_cast<const char*>(file), offset, length);
    if (bytes.empty()) return fail<HSAMPLE>(BASS_ERROR_FILEOPEN);
    tError = gLibrary.mixer->loadSample(bytes.data(), bytes.size(), max, flags, sample);
  }
  return sample;
}

BOOL BASS_SampleFree(HSAMPLE sample) {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return result(BASS_ERROR_INIT);
  return result(gLibrary.mixer->freeSample(sample));
}

HCHANNEL BASS_SampleGetChannel(HSAMPLE sample, BOOL onlyNew) {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return fail<HCHANNEL>(BASS_ERROR_INIT);
  HCHANNEL channel = 0;
  tError = gLibrary.mixer->sampleChannel(sample, onlyNew != FALSE, channel);
  return channel;
}

BOOL BASS_SampleStop(HSAMPLE sample) {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return result(BASS_ERROR_INIT);
  return result(gLibrary.mixer->stopSample(sample));
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags) {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return fail<HSTREAM>(BASS_ERROR_INIT);
  if (!file) return fail<HSTREAM>(BASS_ERROR_ILLPARAM);
  HSTREAM stream = 0;
  if (mem) {
    if (length == 0) return fail<HSTREAM>(BASS_ERROR_ILLPARAM);
    tError = gLibrary.mixer->createStream(static_cast<const unsigned char*>(file) + offset, length, {}, flags, stream);
  } else {
    std::vector<unsigned char> bytes = readFile(static_cast<const char*>(file), offset, length);
    if (bytes.empty()) return fail<HSTREAM>(BASS_ERROR_FILEOPEN);
    tError = gLibrary.mixer->createStream(nullptr, 0, std::move(bytes), flags, stream);
  }
  return stream;
}

BOOL BASS_StreamFree(HSTREAM stream) {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return result(BASS_ERROR_INIT);
  return result(gLibrary.mixer->freeStream(stream));
}

// ---- channels ------------------------------------------------------------------------------

DWORD BASS_ChannelIsActive(DWORD handle) {
  std::lock_guard lock(gLibrary.mutex);
  if (!gLibrary.mixer) return fail<DWORD>(BASS_ERROR_INIT);
  DWORD state = BASS_ACTIVE_STOPPED;
  tError = gLibrary.mixer->isActive(handle, state);
  return state;
}

#define BASS_CHANNEL_CALL(call)                                \
  std::lock_guard lock(gLibrary.mutex);                        \
  if (!gLibrary.mixer) return result(BASS_ERROR_INIT);         \
  return result(gLibrary.mixer->call)

BOOL BASS_ChannelSetFlags(DWORD handle, DWORD flags) { BASS_CHANNEL_CALL(setFlags(handle, flags)); }
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) { BASS_CHANNEL_CALL(play(handle, restart != FALSE)); }
BOOL BASS_ChannelStop(DWORD handle) { BASS_CHANNEL_CALL(stop(handle)); }
BOOL BASS_ChannelPause(DWORD handle) { BASS_CHANNEL_CALL(pause(handle)); }
BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan) {
  BASS_CHANNEL_CALL(setAttributes(handle, freq, volume, pan));
}
BOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan) {
  BASS_CHANNEL_CALL(getAttributes(handle, freq, volume, pan));
}
#undef BASS_CHANNEL_CALL

// ---- listed only ---------------------------------------------------------------------------

#pragma GCC diagnostic ignored "-Wunused-parameter"
#define BASS_DEFINE_real(ret, name, params)
#define BASS_DEFINE_absent(ret, name, params) \
  ret name params { return fail<ret>(BASS_ERROR_NOTAVAIL); }
#define BASS_DEFINE(kind, ret, name, params) BASS_DEFINE_##kind(ret, name, params)
BASS_FUNCTION_LIST(BASS_DEFINE)
#undef BASS_DEFINE

// Every definition above has the type the list gives it.
#define BASS_CHECK_TYPE(kind, ret, name, params) \
  static_assert(std::is_same_v<decltype(&name), name##_fn>, #name " does not match its declaration");
BASS_FUNCTION_LIST(BASS_CHECK_TYPE)
#undef BASS_CHECK_TYPE
