// bass_library_test.cpp — the audio library as the program gets it: a shared object with every
// listed name, output on SDL's dummy and disk drivers, a clean failure without a device, and an
// audio thread that BASS_Free ends.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/bass/bass_exports.h"
#include "sound_test_support.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each entry under /proc/self/task is one thread of this process, so comparing counts taken before
// and after BASS_Init or BASS_Free shows whether the library started or ended its audio thread.
size_t threadCount() {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) (void)entry, ++n;
  return n;
}

class BassLibrary : public ::testing::Test {
 protected:
  // Freeing here keeps a test that stops early from leaving the library initialised for the next
  // one; the driver goes back to dummy because tests set SDL_AUDIODRIVER for the whole process.
  void TearDown() override {
    BASS_Free();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

TEST_F(BassLibrary, ExportsEveryListedName) {
  // RTLD_NOW resolves every symbol while loading, so a library with an unresolved dependency fails
  // here and dlerror says why.
  void* library = dlopen(TARNWICK_BASS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  int found = 0;
// BASS_FUNCTION_LIST expands LOOK_UP once per listed function, looking each up by its stringised
// name; the count must equal bassFunctionCount, so the list and the constant agree.
#define LOOK_UP(kind, ret, name, params) \
  EXPECT_NE(dlsym(library, #name), nullptr) << #name; \
  ++found;
  BASS_FUNCTION_LIST(LOOK_UP)
#undef LOOK_UP
  EXPECT_EQ(found, bassFunctionCount);
  dlclose(library);
}

TEST_F(BassLibrary, NamesItDoesNotProvideFailWithNotAvailable) {
  // Unsupported calls return their failure value and set BASS_ERROR_NOTAVAIL; BASS_GetVersion
  // still reports BASS_VERSION_2_1.
  EXPECT_EQ(BASS_MusicLoad(TRUE, "x", 0, 1, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), static_cast<DWORD>(BASS_ERROR_NOTAVAIL));
  EXPECT_FALSE(BASS_RecordInit(-1));
  EXPECT_EQ(BASS_ErrorGetCode(), static_cast<DWORD>(BASS_ERROR_NOTAVAIL));
  EXPECT_EQ(BASS_StreamCreateURL("http://example.invalid/", 0, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ChannelGetData(1, nullptr, 100), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), static_cast<DWORD>(BASS_ERROR_NOTAVAIL));
  EXPECT_EQ(BASS_GetVersion(), static_cast<DWORD>(BASS_VERSION_2_1));
}

TEST_F(BassLibrary, InitFailsCleanlyWithoutAnAudioDevice) {
  // An unknown driver name makes the device fail to open: Init must return FALSE with
  // BASS_ERROR_DRIVER and leave the thread count unchanged.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const size_t threads = threadCount();
  EXPECT_FALSE(BASS_Init(1, 44100, BASS_DEVICE_3D, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), static_cast<DWORD>(BASS_ERROR_DRIVER));
  EXPECT_EQ(threadCount(), threads);
  // Everything after a failed start fails quietly.
  const std::string ogg = encodeOgg(sineFrames(1000, 440, 0.5f));
  EXPECT_EQ(BASS_SampleLoad(TRUE, ogg.data(), 0, static_cast<DWORD>(ogg.size()), 1, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), static_cast<DWORD>(BASS_ERROR_INIT));
  // With no device, GetVolume returns its error value (-1 as a DWORD) and Free returns FALSE
  // because nothing was started.
  EXPECT_EQ(BASS_GetVolume(), static_cast<DWORD>(-1));
  EXPECT_FALSE(BASS_Free());
  // Device 2 is refused with BASS_ERROR_DEVICE.
  EXPECT_FALSE(BASS_Init(2, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), static_cast<DWORD>(BASS_ERROR_DEVICE));
}

TEST_F(BassLibrary, RunsOnTheDummyDriverAndFreeEndsTheAudioThread) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const size_t threads = threadCount();
  ASSERT_TRUE(BASS_Init(1, 44100, BASS_DEVICE_3D, nullptr, nullptr)) << BASS_ErrorGetCode();
  EXPECT_GT(threadCount(), threads);
  // A second Init while running is refused with BASS_ERROR_ALREADY and leaves the first running.
  EXPECT_FALSE(BASS_Init(1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), static_cast<DWORD>(BASS_ERROR_ALREADY));
  EXPECT_TRUE(BASS_Start());
  EXPECT_EQ(BASS_GetVolume(), 100u);
  EXPECT_TRUE(BASS_SetVolume(40));
  EXPECT_EQ(BASS_GetVolume(), 40u);
  // The volume range ends at 100, so 101 is refused; config option 99 is unknown and is refused
  // too.
  EXPECT_FALSE(BASS_SetVolume(101));
  EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, 70));
  EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_GVOL_STREAM), 70u);
  EXPECT_FALSE(BASS_SetConfig(99, 1));
  EXPECT_TRUE(BASS_Set3DFactors(-1.0f, 1.0f, -1.0f));
  EXPECT_TRUE(BASS_Apply3D());

  // 44100 frames at 44100 Hz is one second of a 440 Hz tone; the loop flag keeps it playing
  // however long the check waits.
  const std::string ogg = encodeOgg(sineFrames(44100, 440, 0.5f));
  const HSTREAM stream = BASS_StreamCreateFile(TRUE, ogg.data(), 0, static_cast<DWORD>(ogg.size()), 0);
  ASSERT_NE(stream, 0u);
  EXPECT_TRUE(BASS_ChannelSetFlags(stream, BASS_SAMPLE_LOOP));
  EXPECT_TRUE(BASS_ChannelPlay(stream, TRUE));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
  // Free with the stream still playing: the thread is gone when it returns.
  EXPECT_TRUE(BASS_Free());
  EXPECT_EQ(threadCount(), threads);
  // Once freed, the stream's handle reads as stopped and the error code is BASS_ERROR_INIT.
  EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  EXPECT_EQ(BASS_ErrorGetCode(), static_cast<DWORD>(BASS_ERROR_INIT));
}

// The disk driver writes what the mixer made: a sample at volume 50, hard right.
TEST_F(BassLibrary, TheDiskDriverRecordsTheMix) {
  const test_support::TempFolder folder("tw-bass-");
  const fs::path dir = folder.path();
  const fs::path file = dir / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  // The disk driver writes its output to the file named in SDL_DISKAUDIOFILE, read back below as
  // interleaved stereo floats.
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
  const std::string ogg = encodeOgg(sineFrames(44100, 441, 0.8f));
  const HSAMPLE sample = BASS_SampleLoad(TRUE, ogg.data(), 0, static_cast<DWORD>(ogg.size()), 1, 0);
  ASSERT_NE(sample, 0u);
  EXPECT_TRUE(BASS_ChannelSetFlags(sample, BASS_SAMPLE_LOOP));
  const HCHANNEL channel = BASS_SampleGetChannel(sample, FALSE);
  ASSERT_NE(channel, 0u);
  // -1 leaves the frequency as it is; 50 is the volume and 100 pans hard right.
  EXPECT_TRUE(BASS_ChannelSetAttributes(channel, -1, 50, 100));
  EXPECT_TRUE(BASS_ChannelPlay(channel, TRUE));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(BASS_Free());
  // Unset so a later test using the disk driver does not write into this folder.
  unsetenv("SDL_DISKAUDIOFILE");

  std::vector<float> frames(fs::file_size(file) / sizeof(float));
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(frames.data()), static_cast<std::streamsize>(frames.size() * sizeof(float)));
  // More than 4410 stereo frames, that is over 0.1 s at 44100 Hz, must have been written.
  ASSERT_GT(frames.size(), 2u * 4410u);
  float left = 0, right = 0;
  for (size_t i = 0; i + 1 < frames.size(); i += 2) {
    left = std::max(left, std::fabs(frames[i]));
    right = std::max(right, std::fabs(frames[i + 1]));
  }
  // Hard right panning gives the left side a gain of zero, so every left sample must be exactly
  // silent.
  EXPECT_EQ(left, 0.0f);
  // 0.8 × volume 0.5 × pan gain 1: under the master bus's ceiling, so as mixed.
  EXPECT_NEAR(right, 0.4f, 0.03f);
}

}  // namespace
