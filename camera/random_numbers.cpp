// random_numbers.cpp — a linear congruential generator with 15-bit outputs.
#include "camera/random_numbers.h"

#include <cmath>

namespace {

uint32_t state = 1;

}  // namespace

void seedRandom(uint32_t seed) { state = seed; }

int32_t nextRandom() {
  // Multiplier and increment of the classic 32-bit generator; the high bits are the good ones.
  state = state * 214013u + 2531011u;
  return int32_t((state >> 16) & 0x7fffu);
}

float randomFraction() { return float(nextRandom()) / float(randomMaximum); }

int32_t randomIndex(int32_t count) {
  float r = randomFraction();
  if (count <= 0) return 0;
  int32_t index = int32_t(std::floor(double(r) * count));   // ≤ count: r ≤ 1
  return index < count - 1 ? index : count - 1;
}
