// Ordered dithers that keep the brightness: each pixel is a mix of two palette colours in linear
// light, and a fixed mask of thresholds decides, pixel by pixel, which of the two it shows, so
// that a region shows the two in the proportion of the mix.
//
// For a pixel of (linear) colour v, the first colour c1 is the palette colour nearest to v in
// OKLab, and the second c2 the one nearest to v + (v - c1), the point as far beyond v as c1 lies
// before it. The mix is the projection of v onto the segment from c1 to c2:
//     t = clamp((v - c1) . (c2 - c1) / |c2 - c1|^2, 0, 1),
// and the pixel shows c2 where its threshold is below t, c1 elsewhere. A colour of the palette
// (t = 0) stays itself everywhere.
//
// The masks, both 0..1 and centred on 1/2, tile the picture:
//   Bayer 8 x 8: the recursive ordered-dither matrix, entry (n + 1/2) / 64;
//   blue noise 32 x 32: made here by void-and-cluster (below), entry (rank + 1/2) / 1024. Its
//     thresholds have no low frequencies, so the dots of a mix spread evenly without the
//     cross-hatch of the Bayer matrix.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "colour/planes.hpp"
#include "colour/report.hpp"

namespace zimbor {

enum class ThresholdMask { Bayer8, BlueNoise };

// The 8 x 8 Bayer matrix, entry [y][x] 0..63: each 2 x 2 step of the recursion puts the next
// quarter of the levels where they are farthest from those before.
constexpr std::array<std::array<int, 8>, 8> BayerMatrix8() {
    std::array<std::array<int, 8>, 8> m{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            int v = 0;
            for (int bit = 0; bit < 3; ++bit) {
                const int xb = (x >> bit) & 1;
                const int yb = (y >> bit) & 1;
                // (0,0) -> 0, (1,1) -> 1, (1,0) -> 2, (0,1) -> 3 at each scale, finest first.
                const int level = (xb ^ yb) * 2 + yb;
                v |= level << (2 * (2 - bit));
            }
            m[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = v;
        }
    }
    return m;
}

inline constexpr int kBlueNoiseSize = 32;

// The blue-noise ranks, [y * 32 + x], a permutation of 0..1023. Made on first use by
// void-and-cluster with a Gaussian of sigma 1.5 on the torus, from a fixed seed: the same on
// every run.
const std::vector<std::uint16_t>& BlueNoiseRanks();

// Dithers the channel planes in place: every pixel becomes one of the palette's colours.
void ThresholdDither(ColourPlanes& planes, ThresholdMask mask, std::string_view status,
                     Reporter& reporter, const PaletteTables& palette = kPaletteTables);

}  // namespace zimbor
