// Binary PPM (P6) files of pictures, as --dump writes them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zimbor {

// A P6 picture of width x height colours (0xRRGGBB, row by row), maximum value 255.
std::vector<std::uint8_t> EncodePpm(std::span<const std::int32_t> pixels, int width, int height);

}  // namespace zimbor
