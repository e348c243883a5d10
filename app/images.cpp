/*
 * Turns pixel spans into opaque RGB32 QImages and paints small framed colour pictures for list
 * items. PlaneImage and BgrImage both go through Opaque and differ only in how a pixel becomes
 * 0xRRGGBB. Swatch and PaletteStrip paint onto a transparent pixmap and finish with the same dark
 * frame on its outermost pixels.
 */
#include "app/images.hpp"

#include <QPainter>
#include <cassert>

#include "colour/palette.hpp"

namespace zimbor {
namespace {

// Fills an RGB32 picture row by row, each pixel as `rgb` makes it 0xRRGGBB, fully opaque.
template <typename Pixel, typename ToRgb>
QImage Opaque(std::span<const Pixel> pixels, int width, int height, ToRgb rgb) {
    // The span must hold exactly width x height pixels. The product is taken in size_t, so large
    // sides do not overflow int.
    assert(width >= 0 && height >= 0 &&
           pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    QImage image(width, height, QImage::Format_RGB32);
    const Pixel* from = pixels.data();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Bits above 0xFFFFFF in the mapped value are dropped and the alpha byte is set to 0xFF,
        // so 0x7F123456 becomes 0xFF123456.
        for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | (rgb(*from++) & 0xFFFFFFu);
    }
    return image;
}

}  // namespace

QImage PlaneImage(std::span<const std::int32_t> pixels, int width, int height) {
    return Opaque(pixels, width, height,
                  [](std::int32_t pixel) { return static_cast<QRgb>(pixel); });
}

QPixmap Swatch(QRgb colour, QSize size) {
    QPixmap swatch(size);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    // The fill stops one pixel inside each edge, leaving the outer ring for the frame drawn next.
    painter.fillRect(QRect(QPoint(0, 0), size).adjusted(1, 1, -1, -1), QColor(colour));
    painter.setPen(QColor(64, 64, 64));
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    return swatch;
}

QPixmap PaletteStrip(std::span<const std::int32_t, 16> colours, QSize size) {
    QPixmap strip(size);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    const QRect inside = QRect(QPoint(0, 0), size).adjusted(1, 1, -1, -1);
    const int count = static_cast<int>(colours.size());
    for (int i = 0; i < count; ++i) {
        // Edges come from integer division of the whole inner width, so the stripes tile it with
        // no gaps: a 94-pixel inside gives stripes 5 or 6 wide, the first from 1 to 6 and the
        // second from 6 to 12.
        const int left = inside.left() + inside.width() * i / count;
        const int right = inside.left() + inside.width() * (i + 1) / count;
        painter.fillRect(QRect(left, inside.top(), right - left, inside.height()),
                         QColor(static_cast<QRgb>(colours[static_cast<std::size_t>(i)])));
    }
    painter.setPen(QColor(64, 64, 64));
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    return strip;
}

QImage BgrImage(std::span<const std::uint32_t> pixels, int width, int height) {
    return Opaque(pixels, width, height,
                  [](std::uint32_t pixel) { return static_cast<QRgb>(SwapRedBlue(pixel)); });
}

}  // namespace zimbor
