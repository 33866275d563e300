// audio_predictor.cpp — prediction, error bookkeeping and coefficient adjustment of one audio channel.
#include "archive/audio_predictor.h"

#include <cstdlib>

// Shifts the delta history: d2 becomes the change between the last two deltas. It then weights the
// deltas and 8 times the last byte. The shift divides by 8, and the mask keeps the low byte.
int32_t AudioPredictor::predict(AudioChannel& v, int32_t channelDelta) {
  v.byteCount++;
  v.d4 = v.d3;
  v.d3 = v.d2;
  v.d2 = v.lastDelta - v.d1;
  v.d1 = v.lastDelta;
  // The prediction is a 32-bit sum that may wrap: summed unsigned so the wrap is defined.
  uint32_t p = uint32_t(8 * v.lastByte) + uint32_t(v.k1 * v.d1) + uint32_t(v.k2 * v.d2) +
               uint32_t(v.k3 * v.d3) + uint32_t(v.k4 * v.d4) + uint32_t(v.k5 * channelDelta);
  return (int32_t(p) >> 3) & 0xFF;
}

void AudioPredictor::adapt(AudioChannel& v, int32_t& channelDelta, uint32_t symbol, int32_t c) {
  // The symbol is taken as a signed byte and scaled by 8, so 0xFE gives e = -16.
  int32_t e = int32_t(int8_t(uint8_t(symbol))) * 8;
  const int32_t candidates[11] = {e,         e - v.d1, e + v.d1, e - v.d2,          e + v.d2, e - v.d3,
                                  e + v.d3,  e - v.d4, e + v.d4, e - channelDelta, e + channelDelta};
  // errors[0] tracks the error with coefficients unchanged. Each later pair tracks one coefficient
  // lowered (odd index) or raised (even index).
  for (int i = 0; i < 11; ++i) v.errors[i] += uint32_t(std::abs(candidates[i]));

  channelDelta = v.lastDelta = int32_t(int8_t(uint8_t(c - v.lastByte)));
  v.lastByte = c;

  // Every 32nd byte, the index with the lowest summed error wins and all sums restart. The
  // matching coefficient moves one step, kept within -17 to 16.
  if ((v.byteCount & 0x1F) != 0) return;
  uint32_t best = v.errors[0];
  int bestIndex = 0;
  for (int i = 1; i < 11; ++i) {
    if (v.errors[i] < best) {
      best = v.errors[i];
      bestIndex = i;
    }
  }
  for (uint32_t& err : v.errors) err = 0;
  int32_t* k[5] = {&v.k1, &v.k2, &v.k3, &v.k4, &v.k5};
  if (bestIndex == 0) return;
  int32_t& coefficient = *k[(bestIndex - 1) / 2];
  if (bestIndex & 1) {
    if (coefficient >= -16) coefficient--;
  } else {
    if (coefficient < 16) coefficient++;
  }
}

uint8_t AudioPredictor::decode(AudioChannel& v, int32_t& channelDelta, uint32_t symbol) {
  int32_t p = predict(v, channelDelta);
  int32_t c = p - int32_t(symbol);
  adapt(v, channelDelta, symbol, c);
  return uint8_t(c & 0xFF);
}

// The symbol is chosen so that p minus symbol gives back the byte modulo 256. Running the same
// adapt keeps encoder and decoder states identical.
uint32_t AudioPredictor::encode(AudioChannel& v, int32_t& channelDelta, uint8_t byte) {
  int32_t p = predict(v, channelDelta);
  uint32_t symbol = uint32_t(p - byte) & 0xFF;
  int32_t c = p - int32_t(symbol);
  adapt(v, channelDelta, symbol, c);
  return symbol;
}
