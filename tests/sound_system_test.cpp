// sound_system_test.cpp — the sound system and the saver's sounds against a fake audio library:
// the calls made, their order and arguments, missing functions, indexes out of range, effects
// that are still playing, the volume put back, the settings that decide what starts.
#include <cstdarg>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/resource_table.h"
#include "sound/landscape_sounds.h"
#include "sound/sound_system.h"

namespace {

// What the fake library was asked, one line per call, and how it answers.
struct FakeState {
  // One formatted line per fake call, in the order made; takeCalls() empties it so each check sees
  // only the calls since the last take.
  std::vector<std::string> calls;
  // Post-decremented in BASS_Init: with 1, the first call fails and the second succeeds;
  // afterwards the counter goes negative and every later call succeeds.
  int initFailures = 0;        // the first n BASS_Init calls fail…
  // BASS_ErrorGetCode answers this whatever call failed, so a case picks the error by setting it
  // here.
  DWORD initError = BASS_ERROR_DRIVER;   // …with this code
  // Read at start and written back at shutdown; the value -1 stands for a volume that could not be
  // read and is not written back.
  DWORD volumeFound = 73;      // BASS_GetVolume's answer
  DWORD activeState = BASS_ACTIVE_STOPPED;
  // Shared by samples, streams and channels, so handles depend on load order: a sample then a
  // stream get 100 and 101, and the next channel gets 1000 + 102 = 1102.
  DWORD nextHandle = 100;
  // When set, both loaders return handle 0, the failed-load answer.
  bool failLoads = false;
};
// The table's lambdas capture nothing, so they reach the current test's state through this
// pointer; it is set only between SetUp and TearDown, and no fake function may run outside that
// span.
FakeState* fake = nullptr;

// Lets the compiler check each call's arguments against its format string.
void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void record(const char* format, ...) {
  // Lines longer than 159 characters are cut off by vsnprintf.
  char text[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  fake->calls.emplace_back(text);
}

// Each entry records its name and arguments in the exact text the expectations compare against,
// then answers from FakeState.
BassFunctions fakeTable() {
  BassFunctions f;
  f.BASS_Init = [](int device, DWORD freq, DWORD flags, HWND, const void*) -> BOOL {
    record("Init %d %u %u", device, freq, flags);
    return fake->initFailures-- > 0 ? FALSE : TRUE;
  };
  f.BASS_ErrorGetCode = []() -> DWORD { return fake->initError; };
  f.BASS_Start = []() -> BOOL { record("Start"); return TRUE; };
  f.BASS_Stop = []() -> BOOL { record("Stop"); return TRUE; };
  f.BASS_Free = []() -> BOOL { record("Free"); return TRUE; };
  f.BASS_GetVolume = []() -> DWORD { record("GetVolume"); return fake->volumeFound; };
  f.BASS_SetVolume = [](DWORD v) -> BOOL { record("SetVolume %u", v); return TRUE; };
  f.BASS_SetConfig = [](DWORD o, DWORD v) -> BOOL { record("SetConfig %u %u", o, v); return TRUE; };
  f.BASS_Set3DFactors = [](float a, float b, float c) -> BOOL {
    record("Set3DFactors %g %g %g", double(a), double(b), double(c));
    return TRUE;
  };
  f.BASS_Apply3D = []() -> BOOL { record("Apply3D"); return TRUE; };
  f.BASS_SampleLoad = [](BOOL mem, const void*, DWORD offset, DWORD length, DWORD max, DWORD flags) -> HSAMPLE {
    record("SampleLoad %d %u %u %u %u", mem, offset, length, max, flags);
    return fake->failLoads ? 0 : fake->nextHandle++;
  };
  f.BASS_SampleGetChannel = [](HSAMPLE s, BOOL onlyNew) -> HCHANNEL {
    record("SampleGetChannel %u %d", s, onlyNew);
    // Channels are offset by 1000 so records tell them apart from sample handles, yet they still
    // use up a number from the shared counter.
    return 1000 + fake->nextHandle++;
  };
  f.BASS_SampleStop = [](HSAMPLE s) -> BOOL { record("SampleStop %u", s); return TRUE; };
  f.BASS_SampleFree = [](HSAMPLE s) -> BOOL { record("SampleFree %u", s); return TRUE; };
  f.BASS_StreamCreateFile = [](BOOL mem, const void*, DWORD offset, DWORD length, DWORD flags) -> HSTREAM {
    record("StreamCreateFile %d %u %u %u", mem, offset, length, flags);
    return fake->failLoads ? 0 : fake->nextHandle++;
  };
  f.BASS_StreamFree = [](HSTREAM s) -> BOOL { record("StreamFree %u", s); return TRUE; };
  // A single answer for every channel: tests flip it to make an effect count as still sounding.
  f.BASS_ChannelIsActive = [](DWORD h) -> DWORD { record("ChannelIsActive %u", h); return fake->activeState; };
  f.BASS_ChannelPlay = [](DWORD h, BOOL restart) -> BOOL { record("ChannelPlay %u %d", h, restart); return TRUE; };
  f.BASS_ChannelSetFlags = [](DWORD h, DWORD flags) -> BOOL { record("ChannelSetFlags %u %u", h, flags); return TRUE; };
  f.BASS_ChannelSetAttributes = [](DWORD h, int freq, int volume, int pan) -> BOOL {
    record("ChannelSetAttributes %u %d %d %d", h, freq, volume, pan);
    return TRUE;
  };
  return f;
}

// The table is empty until loadAudioLibrary and again after unload, so code reading functions() at
// the wrong time sees only nulls; whenLoaded can be edited before start to drop functions.
class FakeLibrary final : public AudioLibraryLoader {
 public:
  BassFunctions whenLoaded = fakeTable();
  int loads = 0, unloads = 0;
  void loadAudioLibrary() override {
    ++loads;
    table_ = whenLoaded;
  }
  void unloadAudioLibrary() override {
    ++unloads;
    table_ = BassFunctions{};
  }
  const BassFunctions& functions() const override { return table_; }

 private:
  BassFunctions table_;
};

// Each test owns its FakeState; SetUp points the global fake at it.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { fake = &state; }
  void TearDown() override { fake = nullptr; }
  std::vector<std::string> takeCalls() {
    std::vector<std::string> calls;
    calls.swap(state.calls);
    return calls;
  }
  FakeState state;
  FakeLibrary library;
};

using Calls = std::vector<std::string>;
// The fake never reads the bytes, so only the length of 64 shows up in the records.
const unsigned char kBytes[64] = {};

// Init uses device 1 at 44,100 Hz with flag 4; the InitFailures cases show that 0 is the retry
// without 3-D.
TEST_F(SoundTest, StartsOutputAndShutdownPutsBackTheVolumeItFound) {
  SoundSystem sound(library);
  sound.outputVolume = 40;
  sound.start(nullptr);
  // GetVolume comes before SetVolume 40 so the volume found can be restored later.
  EXPECT_EQ(takeCalls(), (Calls{"Init 1 44100 4", "Start", "GetVolume", "SetVolume 40",
                                "Set3DFactors -1 1 -1", "Apply3D"}));
  EXPECT_EQ(sound.loadSampleFromMemory(kBytes, 64, 0), 0);
  EXPECT_EQ(sound.loadStreamFromMemory(kBytes, 64, 0), 0);
  takeCalls();
  sound.shutdown();
  // Shutdown order: the found volume first, then each sample stopped and freed, the stream freed,
  // output stopped, and the library freed and unloaded.
  EXPECT_EQ(takeCalls(), (Calls{"SetVolume 73", "SampleStop 100", "SampleFree 100", "StreamFree 101", "Stop", "Free"}));
  EXPECT_EQ(library.unloads, 1);
  EXPECT_FALSE(sound.available);
  // A second shutdown must make no call and must not unload again.
  sound.shutdown();   // once only
  EXPECT_TRUE(takeCalls().empty());
}

TEST_F(SoundTest, AVolumeThatCouldNotBeReadIsNotWrittenBack) {
  // With no readable volume, shutdown skips SetVolume; nothing was loaded here, so only Stop and
  // Free remain.
  state.volumeFound = static_cast<DWORD>(-1);
  SoundSystem sound(library);
  sound.start(nullptr);
  takeCalls();
  sound.shutdown();
  EXPECT_EQ(takeCalls(), (Calls{"Stop", "Free"}));
}

// Only BASS_ERROR_NO3D brings a retry with flags 0; other errors end at once with threeDAvailable
// left true, and a failed retry leaves the system unavailable.
TEST_F(SoundTest, InitFailures) {
  struct Case {
    const char* label;
    int failures;
    DWORD error;
    bool available, threeD;
    Calls calls;
  };
  const Case cases[] = {
      {"no 3-D: retried without", 1, BASS_ERROR_NO3D, true, false,
       {"Init 1 44100 4", "Init 1 44100 0", "Start", "GetVolume", "SetVolume 100", "Set3DFactors -1 1 -1", "Apply3D"}},
      {"no 3-D, and no device either", 2, BASS_ERROR_NO3D, false, false, {"Init 1 44100 4", "Init 1 44100 0"}},
      {"no driver", 1, BASS_ERROR_DRIVER, false, true, {"Init 1 44100 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Reset per case so the failure counter, the records and the handle numbers start again; a
    // fresh FakeLibrary keeps unload counts per case.
    state = FakeState{};
    state.initFailures = c.failures;
    state.initError = c.error;
    FakeLibrary lib;
    SoundSystem sound(lib);
    sound.start(nullptr);
    EXPECT_EQ(sound.available, c.available);
    EXPECT_EQ(sound.threeDAvailable, c.threeD);
    EXPECT_EQ(takeCalls(), c.calls);
    EXPECT_EQ(lib.unloads, c.available ? 0 : 1) << "a library that cannot play is unloaded at once";
    // An unavailable system loads nothing and plays nothing; its records are still made.
    EXPECT_EQ(sound.loadSampleFromMemory(kBytes, 64, 0), 0);
    // Even unavailable, loadSampleFromMemory returns the new slot's index; the slot is only marked
    // not loaded.
    if (!c.available) {
      EXPECT_FALSE(sound.samples[0].loaded);
      sound.playSample(0, true);
      sound.shutdown();
      EXPECT_TRUE(takeCalls().empty());
    }
  }
}

// The function table is checked before BASS_Init: one null entry means no call at all, not even
// Init, and the library is unloaded.
TEST_F(SoundTest, AMissingFunctionIsNeverCalled) {
  library.whenLoaded.BASS_ChannelSetAttributes = nullptr;
  SoundSystem sound(library);
  sound.start(nullptr);
  EXPECT_FALSE(sound.available);
  EXPECT_EQ(library.unloads, 1);
  sound.loadSampleFromMemory(kBytes, 64, 0);
  sound.setSampleAttributes(0, -1, 80, 10);
  sound.shutdown();
  EXPECT_TRUE(takeCalls().empty());
  // Nothing loaded at all (no resource, no library): the same.
  FakeLibrary empty;
  // An all-null table, as when nothing could be loaded, takes the same path.
  empty.whenLoaded = BassFunctions{};
  SoundSystem silent(empty);
  silent.start(nullptr);
  silent.shutdown();
  EXPECT_FALSE(silent.available);
  EXPECT_TRUE(takeCalls().empty());
}

TEST_F(SoundTest, IndexesOutsideTheListsOrOfFailedLoadsAreIgnored) {
  SoundSystem sound(library);
  sound.start(nullptr);
  sound.loadSampleFromMemory(kBytes, 64, 0);   // 0: loaded
  sound.loadStreamFromMemory(kBytes, 64, 0);   // 0: loaded
  state.failLoads = true;
  // A failed load still takes a slot and returns its index, so later indexes stay stable.
  EXPECT_EQ(sound.loadSampleFromMemory(kBytes, 64, 0), 1);   // 1: not loaded
  EXPECT_EQ(sound.loadStreamFromMemory(kBytes, 64, 0), 1);
  EXPECT_FALSE(sound.samples[1].loaded);
  takeCalls();
  // -1 and 1000 fall outside the lists, 2 lies just past their end, and 1 is a slot whose load
  // failed; none of them may reach the library.
  for (int index : {-1, 1, 2, 1000}) {
    EXPECT_FALSE(sound.playSample(index, false)) << index;
    sound.setSampleAttributes(index, -1, 70, 0);
    sound.playStream(index, true);
  }
  EXPECT_TRUE(takeCalls().empty());
}

TEST_F(SoundTest, PlayingSetsTheLoopFirstAndNeverRestartsASoundingEffect) {
  SoundSystem sound(library);
  sound.start(nullptr);
  sound.loadSampleFromMemory(kBytes, 64, 0);   // handle 100
  sound.loadStreamFromMemory(kBytes, 64, 0);   // handle 101
  takeCalls();
  EXPECT_TRUE(sound.playSample(0, true));
  // The loop flag (4) is set on the sample before a channel is taken; play is asked with restart
  // 1.
  EXPECT_EQ(takeCalls(), (Calls{"ChannelSetFlags 100 4", "SampleGetChannel 100 0", "ChannelPlay 1102 1"}));
  sound.setSampleAttributes(0, -1, 64, -20);
  EXPECT_EQ(takeCalls(), (Calls{"ChannelSetAttributes 1102 -1 64 -20"}));

  state.activeState = BASS_ACTIVE_PLAYING;
  // While the last channel is still playing, playSample only checks it and returns false.
  EXPECT_FALSE(sound.playSample(0, false));
  EXPECT_EQ(takeCalls(), (Calls{"ChannelIsActive 1102"}));
  state.activeState = BASS_ACTIVE_STOPPED;
  EXPECT_TRUE(sound.playSample(0, false));
  // Once stopped, the loop flag is set again (0 now) and a new channel, 1103, is taken.
  EXPECT_EQ(takeCalls(), (Calls{"ChannelIsActive 1102", "ChannelSetFlags 100 0", "SampleGetChannel 100 0",
                                "ChannelPlay 1103 1"}));
  sound.playStream(0, true);
  // A stream is played through its own handle, with no channel fetched.
  EXPECT_EQ(takeCalls(), (Calls{"ChannelSetFlags 101 4", "ChannelPlay 101 1"}));
}

// ---- the saver's sounds ----

const unsigned char kSound[] = {1, 2, 3, 4};
// Nine resources; with both settings on they become eight samples and one stream, as the settings
// test below expects.
const EmbeddedResource kAllSounds[] = {
    {"SOUND", 468, kSound, 4}, {"WAVE", 475, kSound, 4}, {"WAVE", 476, kSound, 4}, {"WAVE", 477, kSound, 4},
    {"WAVE", 478, kSound, 4},  {"WAVE", 479, kSound, 4}, {"SOUND", 485, kSound, 4}, {"WAVE", 483, kSound, 4},
    {"WAVE", 482, kSound, 4},
};
// Effect 477 and the music are missing; 478 is empty.
const EmbeddedResource kSomeSounds[] = {
    {"WAVE", 475, kSound, 4}, {"WAVE", 476, kSound, 4}, {"WAVE", 478, kSound, 0}, {"WAVE", 479, kSound, 4},
    {"SOUND", 485, kSound, 4}, {"WAVE", 483, kSound, 4}, {"WAVE", 482, kSound, 4},
};

// Installs the full resource table for each test and removes it afterwards; logger() gathers the
// saver's log lines in log.
class SaverSoundsTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    installResourceTable(kAllSounds, std::size(kAllSounds));
  }
  void TearDown() override {
    installResourceTable(nullptr, 0);
    SoundTest::TearDown();
  }
  std::vector<std::string> log;
  std::function<void(const char*)> logger() {
    return [this](const char* text) { log.emplace_back(text); };
  }
};

// With both settings off the library is never loaded, yet the start line is still logged.
TEST_F(SaverSoundsTest, WithMusicAndEffectsOffNothingIsLoaded) {
  LandscapeSounds sounds(library);
  sounds.startSound({false, false, 40}, nullptr, logger());
  EXPECT_FALSE(sounds.playEffect(0, false));
  sounds.stopSound();
  EXPECT_EQ(library.loads, 0);
  EXPECT_TRUE(takeCalls().empty());
  EXPECT_EQ(log, (Calls{"SoundSys Init Comlete."}));
}

// A sound system that did not start is never logged as started: one line says why.
TEST_F(SaverSoundsTest, AFailedStartIsLoggedAsSuch) {
  struct Case {
    const char* what;
    bool noLibrary;
    const char* line;
  };
  // The first line carries the code BASS_ErrorGetCode gave; the second comes from the
  // missing-function check, before any Init.
  const Case cases[] = {
      {"no output", false, "SoundSys: no sound: no sound output could be opened (BASS_Init error 3: no sound card or sound server)"},
      {"no library", true, "SoundSys: no sound: the audio library lacks a function the sound needs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = FakeState{};
    // The default error here is BASS_ERROR_DRIVER, so the second failure is not reached; it
    // matters only if the error were NO3D.
    state.initFailures = 2;   // also the retry without 3-D
    FakeLibrary lib;
    if (c.noLibrary) lib.whenLoaded = BassFunctions{};
    log.clear();
    LandscapeSounds sounds(lib);
    sounds.startSound({true, true, 50}, nullptr, logger());
    EXPECT_FALSE(sounds.soundSystem.available);
    EXPECT_EQ(log, (Calls{c.line}));
    sounds.stopSound();
  }
}

TEST_F(SaverSoundsTest, TheSettingsDecideWhatLoadsAndPlays) {
  struct Case {
    SoundSettings settings;
    int volumeGiven;
    size_t samples, streams;
    int loopsPlayed;
  };
  // Volume is clamped to 1 … 100: 40 stays, 0 becomes 1, 500 becomes 100. Effects give eight
  // samples, three of them played looping; music adds one stream and one more loop.
  const Case cases[] = {
      {{true, false, 40}, 40, 0, 1, 0},
      {{false, true, 0}, 1, 8, 0, 3},
      {{true, true, 500}, 100, 8, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volumeGiven);
    state = FakeState{};
    FakeLibrary lib;
    LandscapeSounds sounds(lib);
    sounds.startSound(c.settings, nullptr, logger());
    EXPECT_EQ(lib.loads, 1);
    EXPECT_EQ(sounds.soundSystem.outputVolume, c.volumeGiven);
    EXPECT_EQ(sounds.soundSystem.samples.size(), c.samples);
    EXPECT_EQ(sounds.soundSystem.streams.size(), c.streams);
    int loops = 0, musicPlays = 0;
    for (const std::string& call : state.calls) {
      // Counts loop-flag calls by their last digit, so case three expects 3 + 1 = 4.
      loops += call.rfind("ChannelSetFlags", 0) == 0 && call.back() == '4';
      // The music stream gets handle 100, so it is loaded before any sample.
      musicPlays += call == "ChannelPlay 100 1";
    }
    EXPECT_EQ(loops, c.loopsPlayed + (c.settings.music ? 1 : 0));
    EXPECT_EQ(musicPlays, c.settings.music ? 1 : 0);
    if (c.settings.effects) {
      // These hold slot indexes into the sample list, not resource numbers.
      EXPECT_EQ(sounds.ambientLoops[0], 5);
      EXPECT_EQ(sounds.ambientLoops[2], 7);
      EXPECT_EQ(sounds.randomEffects[4], 4);
    }
    takeCalls();
    sounds.stopSound();
    // Stopping ends with the library's Free, then exactly one unload.
    EXPECT_EQ(takeCalls().back(), "Free");
    EXPECT_EQ(lib.unloads, 1);
  }
}

TEST_F(SaverSoundsTest, MissingOrEmptySoundsKeepTheirSlots) {
  installResourceTable(kSomeSounds, std::size(kSomeSounds));
  LandscapeSounds sounds(library);
  sounds.startSound({true, true, 100}, nullptr, logger());
  EXPECT_EQ(sounds.musicIndex, -1);
  EXPECT_TRUE(sounds.soundSystem.streams.empty());
  // The missing effect and the empty one both keep their places as -1, so the third effect lands
  // in slot 2 and the ambient loops move down by two.
  const int effects[] = {0, 1, -1, -1, 2};
  for (int k = 0; k < randomEffectCount; ++k) EXPECT_EQ(sounds.randomEffects[k], effects[k]) << k;
  EXPECT_EQ(sounds.ambientLoops[0], 3);
  EXPECT_EQ(sounds.ambientLoops[2], 5);
}

TEST_F(SaverSoundsTest, EffectNumbersReachTheirSamplesAndNothingElse) {
  LandscapeSounds sounds(library);
  sounds.startSound({false, true, 100}, nullptr, logger());
  takeCalls();

  // Effect 2 plays once, then takes its volume and pan.
  ASSERT_TRUE(sounds.playEffect(2, false));
  sounds.setEffectAttributes(2, -1, 60, 49);
  const std::string effect2 = std::to_string(sounds.soundSystem.samples[2].handle);
  Calls calls = takeCalls();
  // Flags without loop, a channel, play and the attributes; only the first and last are checked by
  // text.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "ChannelSetFlags " + effect2 + " 0");
  EXPECT_EQ(calls[3], "ChannelSetAttributes " + std::to_string(sounds.soundSystem.samples[2].channel) + " -1 60 49");

  // While it still sounds it is not restarted.
  state.activeState = BASS_ACTIVE_PLAYING;
  EXPECT_FALSE(sounds.playEffect(2, false));
  EXPECT_EQ(takeCalls(), (Calls{"ChannelIsActive " + std::to_string(sounds.soundSystem.samples[2].channel)}));

  // Numbers outside 0 … 4 reach nothing.
  for (int effect : {-1, randomEffectCount, 1000}) {
    EXPECT_FALSE(sounds.playEffect(effect, false));
    sounds.setEffectAttributes(effect, -1, 100, 0);
  }
  EXPECT_TRUE(takeCalls().empty());
}

}  // namespace
