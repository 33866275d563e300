// random_numbers.h — the scene's pseudo-random generator.
//
// Every random number of the scene (the camera director's shuffle, the grass, the ambient
// sounds, the smoke) comes from the scene's one generator, so one seed fixes them all: the scene
// seeds it once per run with the calendar time in whole seconds (or the --seed option). An object,
// not a process-wide state: a test makes a fresh one. Not thread-safe; the program runs on one
// thread.
#pragma once

#include <cstdint>

constexpr int32_t randomMaximum = 32767;

class RandomNumbers {
 public:
  // Restarts the sequence; the same seed gives the same sequence.
  void seedRandom(uint32_t seed) { state_ = seed; }

  // The next value, uniformly distributed over 0 … 32767.
  int32_t nextRandom();

  // nextRandom() / 32767: a fraction in 0 … 1, both ends included.
  float randomFraction();

  // ⌊randomFraction() · count⌋ limited to the last entry, count − 1; 0 when count ≤ 0. Draws one
  // value in every case.
  int32_t randomIndex(int32_t count);

 private:
  uint32_t state_ = 1;
};
