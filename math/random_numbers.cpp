// random_numbers.cpp — a linear congruential generator with 15-bit outputs.
#include "math/random_numbers.h"

#include <cmath>

int32_t RandomNumbers::nextRandom() {
  // Multiplier and increment of the classic 32-bit generator; the high bits are the good ones.
  state_ = state_ * 214013u + 2531011u;
  return int32_t((state_ >> 16) & 0x7fffu);
}

float RandomNumbers::randomFraction() { return float(nextRandom()) / float(randomMaximum); }

int32_t RandomNumbers::randomIndex(int32_t count) {
  float r = randomFraction();
  if (count <= 0) return 0;
  int32_t index = int32_t(std::floor(double(r) * count));   // ≤ count: r ≤ 1
  return index < count - 1 ? index : count - 1;
}
