// emd_model_fuzz.cpp — libFuzzer target for the EMD loader: any bytes as a model file. What loads
// must index only its own device vertices; it is then placed, skinned with a one-key animation
// for every bone and drawn on the recording device.
#include <cstdint>
#include <vector>

#include "fuzz/model_fuzz_support.h"
#include "platform/little_endian.h"

using model_fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  model_fuzz::Bench bench;
  Model model;
  if (model.loadModel(*bench.pool, data, uint32_t(size)) != S_OK) {
    check(model.empty() && model.loadError());
    return 0;
  }
  model_fuzz::checkModel(model, *bench.pool);
  model.scaleToHeight(3.0f);
  model.setAngleOrder(5);
  model.setRotationAngles(10.0f, 20.0f, 30.0f);

  // An animation of two keys per bone: a quarter turn and a shift over 100 ms.
  std::vector<uint8_t> esa = {'e', 's', 'a', 0};
  put16(esa, 0x0300);
  put32(esa, 100);
  put32(esa, 100);
  for (size_t b = 0; b < model.bones().size(); ++b) {
    put32(esa, 2);
    for (uint32_t key : {0u, 100u}) {
      put32(esa, key);
      for (uint32_t v : {0x3F800000u, 0u, key ? 0x40000000u : 0u}) put32(esa, v);
    }
    put32(esa, 2);
    for (uint32_t key : {0u, 100u}) {
      put32(esa, key);
      for (uint32_t v : {0u, key ? 0x3F3504F3u : 0u, 0u, key ? 0x3F3504F3u : 0x3F800000u}) put32(esa, v);
    }
  }
  check(model.loadAnimation(esa.data(), uint32_t(esa.size())) == S_OK);   // made for its bones
  for (float dt : {0.0f, 30.0f, 70.0f, 250.0f}) model.animate(*bench.pool, dt);
  check(model.clock() >= 0.0f && model.clock() <= 100.0f);
  static TextureManager textures;   // no device: materials bind nothing
  model.drawModel(bench.context(textures));
  return 0;
}
