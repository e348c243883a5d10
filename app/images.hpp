// The conversion's pictures as Qt pictures: the one place where pixels in the core's and the
// intake's layouts become opaque RGB32 QImages, for the previews, the overview, the C64 screen
// and Export PNG.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <cstdint>
#include <span>

namespace zimbor {

// width x height pixels, row by row, each 0xRRGGBB as the planes and the C64 screen hold them.
QImage PlaneImage(std::span<const std::int32_t> pixels, int width, int height);

// width x height pixels, row by row, each 0x00BBGGRR (blue in the high byte) as the crop's canvas
// and a decoded picture hold them.
QImage BgrImage(std::span<const std::uint32_t> pixels, int width, int height);

// A colour as a small picture for a box's item: the colour in a thin dark frame.
QPixmap Swatch(QRgb colour, QSize size);
// A palette as a strip of its 16 colours, side by side.
QPixmap PaletteStrip(std::span<const std::int32_t, 16> colours, QSize size);

}  // namespace zimbor
