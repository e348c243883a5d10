#include "colour/palette_pixels.hpp"

#include "colour/mapping.hpp"

namespace zimbor {

void MapPaletteColours(ColourPlanes& planes, Distance mode, Reporter& reporter,
                       const PaletteTables& palette) {
    reporter.SetStatus(status::kMapping);
    for (int y = 0; y < kHeight; ++y) {
        reporter.SetProgress(y);
        int last = 0;  // neighbours are often alike: try the colour of the pixel before first
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = PixelSlot(x, y);
            const std::int32_t colour = ChannelColour(planes, i);
            int index = palette.ColourOf(last) == colour ? last : palette.IndexOf(colour);
            if (index < 0) index = NearestPaletteIndex(colour, mode, palette);
            last = index;
            const Yuv yuv = palette.YuvOf(index);
            planes.MappedImage[i] = palette.ColourOf(index);
            planes.MappedY[i] = yuv.y;
            planes.MappedU[i] = yuv.u;
            planes.MappedV[i] = yuv.v;
        }
    }
    reporter.SetProgress(0);
}

}  // namespace zimbor
