#include "app/images.hpp"

#include <cassert>

#include "colour/palette.hpp"

namespace zimbor {
namespace {

// Fills an RGB32 picture row by row, each pixel as `rgb` makes it 0xRRGGBB, fully opaque.
template <typename Pixel, typename ToRgb>
QImage Opaque(std::span<const Pixel> pixels, int width, int height, ToRgb rgb) {
    assert(width >= 0 && height >= 0 &&
           pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    QImage image(width, height, QImage::Format_RGB32);
    const Pixel* from = pixels.data();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | (rgb(*from++) & 0xFFFFFFu);
    }
    return image;
}

}  // namespace

QImage PlaneImage(std::span<const std::int32_t> pixels, int width, int height) {
    return Opaque(pixels, width, height,
                  [](std::int32_t pixel) { return static_cast<QRgb>(pixel); });
}

QImage BgrImage(std::span<const std::uint32_t> pixels, int width, int height) {
    return Opaque(pixels, width, height,
                  [](std::uint32_t pixel) { return static_cast<QRgb>(SwapRedBlue(pixel)); });
}

}  // namespace zimbor
