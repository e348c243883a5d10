#include "colour/mapping.hpp"

// The helpers below pass 64-byte vectors, whose calling convention would differ with AVX-512;
// they are internal to this file, so no code compiled otherwise ever calls them. (GCC says so at
// the end of the file, hence for all of it.)
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zimbor {

namespace {

// The 16 palette colours side by side, one per lane, so that a pixel is measured against all of
// them at once. Each lane's distance becomes the key distance * 16 + index: the smallest key is
// the nearest colour, and of equally near colours the lowest index, as the search in palette
// order finds it.
using Lanes = std::int32_t __attribute__((vector_size(16 * sizeof(std::int32_t))));

constexpr Lanes kIndices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

[[gnu::always_inline]] inline Lanes Min(Lanes a, Lanes b) {
    const Lanes aSmaller = a < b;  // -1 where a is smaller, else 0
    return b + ((a - b) & aSmaller);
}

[[gnu::always_inline]] inline Lanes Abs(Lanes a) {
    const Lanes negative = a < 0;
    return (a ^ negative) - negative;
}

// The smallest key's index.
[[gnu::always_inline]] inline int SmallestKeysIndex(Lanes keys) {
    keys = Min(keys, __builtin_shufflevector(keys, keys, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3,
                                             4, 5, 6, 7));
    keys = Min(keys,
               __builtin_shufflevector(keys, keys, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3));
    keys = Min(keys,
               __builtin_shufflevector(keys, keys, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1));
    keys = Min(keys,
               __builtin_shufflevector(keys, keys, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0));
    return keys[0] & 15;
}

struct PaletteLanes {
    Lanes y{}, u{}, v{};  // RgbToYuv of each colour
    Lanes r{}, g{}, b{};  // its bytes
};

PaletteLanes LanesOf(const PaletteTables& palette) {
    PaletteLanes lanes;
    for (int i = 0; i < kColourCount; ++i) {
        const Yuv yuv = palette.YuvOf(i);
        const std::int32_t c = palette.ColourOf(i);
        lanes.y[i] = yuv.y;
        lanes.u[i] = yuv.u;
        lanes.v[i] = yuv.v;
        lanes.r[i] = RedOf(c);
        lanes.g[i] = GreenOf(c);
        lanes.b[i] = BlueOf(c);
    }
    return lanes;
}

// NearestPaletteIndex, all colours at once: the same distances (YuvDistance halved, which keeps
// their order), the same answer.
[[gnu::always_inline]] inline int NearestIndex(std::int32_t colour, Distance mode,
                                               const PaletteLanes& palette) {
    Lanes distance;
    if (mode == Distance::Yuv) {
        const Yuv yuv = RgbToYuv(colour);
        const Lanes dy = yuv.y - palette.y;
        const Lanes du = yuv.u - palette.u;
        const Lanes dv = yuv.v - palette.v;
        distance = dy * dy + du * du + dv * dv;
    } else {
        distance = Abs(RedOf(colour) - palette.r) + Abs(GreenOf(colour) - palette.g) +
                   Abs(BlueOf(colour) - palette.b);
    }
    return SmallestKeysIndex(distance * 16 + kIndices);
}

// One line of MapToPalette; built twice, for AVX2 and for any x86-64, and the one the processor
// runs chosen when the program starts.
[[gnu::target_clones("avx2", "default")]] void MapLine(ColourPlanes& planes, Distance mode,
                                                       const PaletteTables& palette,
                                                       const PaletteLanes& lanes, int y) {
    for (int x = 0; x < kWidth; ++x) {
        const std::size_t i = PixelSlot(x, y);
        const int index = NearestIndex(ChannelColour(planes, i), mode, lanes);
        const Yuv yuv = palette.YuvOf(index);
        planes.MappedImage[i] = palette.ColourOf(index);
        planes.MappedY[i] = yuv.y;
        planes.MappedU[i] = yuv.u;
        planes.MappedV[i] = yuv.v;
    }
}

}  // namespace

int NearestPaletteIndex(std::int32_t colour, Distance mode, const PaletteTables& palette) {
    const Yuv yuv = mode == Distance::Yuv ? RgbToYuv(colour) : Yuv{};
    auto distance = [&](int i) {
        return mode == Distance::Yuv ? YuvDistance(yuv, palette.YuvOf(i))
                                     : RgbDistance(colour, palette.ColourOf(i));
    };
    int best = 0;
    std::uint32_t bestDistance = distance(0);
    for (int i = 1; i < kColourCount; ++i) {
        const std::uint32_t d = distance(i);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void MapToPalette(ColourPlanes& planes, Distance mode, Reporter& reporter,
                  const PaletteTables& palette) {
    reporter.SetStatus(status::kMapping);
    const PaletteLanes lanes = LanesOf(palette);
    for (int y = 0; y < kHeight; ++y) {
        reporter.SetProgress(y);
        MapLine(planes, mode, palette, lanes, y);
    }
    reporter.SetProgress(0);
}

}  // namespace zimbor
