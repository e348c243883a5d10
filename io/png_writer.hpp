// PNG files of pictures, written with libpng: 8-bit RGB, not interlaced, nothing but the
// picture (no gamma, colour profile or resolution chunks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace zimbor {

// libpng refused to encode the picture (too wide for it, say); the message says why.
class PngError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Encodes width x height colours (0xRRGGBB, row by row; the top byte is ignored), each pixel
// drawn as a square of scale x scale pixels. Throws std::invalid_argument when the sizes do not
// match the pixels or are not positive, PngError when libpng fails.
std::vector<std::uint8_t> EncodePng(std::span<const std::int32_t> pixels, int width, int height,
                                    int scale = 1);

// Encodes 8-bit RGB rows as they lie in memory: row y starts at byte y * rowBytes and holds
// width R, G, B triples (rowBytes >= 3 * width; padding after a row is skipped). Throws as
// EncodePng does.
std::vector<std::uint8_t> EncodeRgbPng(std::span<const std::uint8_t> rgb, int width, int height,
                                       std::size_t rowBytes);

}  // namespace zimbor
