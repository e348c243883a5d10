/*
 * Writes a binary P6 picture: an ASCII header of width, height and maximum 255, then three bytes
 * per colour, with the colour's top byte dropped.
 */
#include "io/ppm_writer.hpp"

#include <string>

namespace zimbor {

std::vector<std::uint8_t> EncodePpm(std::span<const std::int32_t> pixels, int width, int height) {
    const std::string header =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.reserve(out.size() + pixels.size() * 3);
    for (const std::int32_t colour : pixels) {
        // Made unsigned so that shifting a negative colour is well defined; each cast to uint8
        // keeps the low byte.
        const auto c = static_cast<std::uint32_t>(colour);
        out.push_back(static_cast<std::uint8_t>(c >> 16));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
    }
    return out;
}

}  // namespace zimbor
