// Sample images that the project makes itself, so that the main job, the
// tool tests and the examples need no third-party files.
#pragma once

#include <cstdint>
#include <vector>

namespace pvsample {

// A 24-bit BMP (96 x 64 unless asked otherwise), rows stored bottom-up: a
// colour gradient with bars.
std::vector<uint8_t> MakeBmp(uint32_t width = 96, uint32_t height = 64);

// A 64 x 48 animated GIF of five frames (delays 20, 10, 10, 30 and 50
// hundredths): a striped background, then a ball that moves over it in
// partial frames with a transparent surround.
std::vector<uint8_t> MakeGif();

}  // namespace pvsample
