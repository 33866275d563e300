// emp_writer.h — the EMP scene-map file, byte for byte: the model list (EMD file, ESA file or
// "none", alpha reference) and the placements, 140 bytes each.
//
// The writer checks nothing: the program reads at most 50 models and 200 placements.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct EmpModel {
  std::string modelFile;               // in the archive's "Models\" folder
  std::string animationFile = "none";  // in "Models\"; "none" for a static model
  int32_t alphaReference = 150;        // alpha test reference of its cut-out parts
};

struct EmpPlacement {
  std::array<float, 3> position{0.0f, 0.0f, 0.0f};   // centre of the placed box (flying: see keepHeight)
  float height = 1.0f;                                // the model is scaled to this height
  std::array<float, 16> rotation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};   // rows in order
  float fogStart = 0.0f;
  float fogEnd = 0.0f;
  float maxDistance = -1.0f;           // −1: no limit
  float animationPhase = 0.0f;
  float spare = 0.0f;
  int32_t keepHeight = 0;              // 1: a flying placement keeps position.y
  float animationSpeed = 0.0f;
  std::array<float, 3> pivot{0.0f, 0.0f, 0.0f};   // subtracted from the track position
  int32_t trackIndex = -1;             // −1: static; else the track it flies
  int32_t spareInt = 0;
  int32_t mayBeWatched = 0;            // non-zero: the camera may watch it; drawn only while watched
  int32_t startSegment = 0;
  int32_t modelIndex = 0;
};

struct EmpFile {
  std::vector<EmpModel> models;
  std::vector<EmpPlacement> placements;
};

std::vector<uint8_t> writeEmp(const EmpFile& file);

}  // namespace content
