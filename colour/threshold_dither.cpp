#include "colour/threshold_dither.hpp"

#include <cmath>

#include "colour/oklab.hpp"

namespace zimbor {

namespace {

// ---------------------------------------------------------------------------------------------
// Void-and-cluster (after Ulichney). Every set pixel of a binary pattern on the 32 x 32 torus
// spreads a Gaussian; the "tightest cluster" is the set pixel where the sum is highest, the
// "largest void" the empty pixel where it is lowest.
//   1. A pattern of 1/10 of the pixels, drawn from a fixed seed, is evened out: the pixel of the
//      tightest cluster moves to the largest void until it would move back to where it was.
//   2. Its pixels are taken out from the tightest cluster on, ranked from the top down.
//   3. From the evened pattern again, the largest void is filled, ranked upward, until every
//      pixel is set.
// ---------------------------------------------------------------------------------------------
constexpr int kSide = kBlueNoiseSize;
constexpr int kCount = kSide * kSide;
constexpr double kSigma = 1.5;
constexpr int kReach = 6;  // the Gaussian beyond 4 sigma adds nothing that changes an order

class Energy {
  public:
    Energy() {
        for (int d = -kReach; d <= kReach; ++d)
            weight_[static_cast<std::size_t>(d + kReach)] =
                std::exp(-d * d / (2 * kSigma * kSigma));
    }
    // Adds (sign 1) or takes away (-1) the Gaussian of pixel p.
    void Spread(int p, double sign) {
        const int px = p % kSide;
        const int py = p / kSide;
        for (int dy = -kReach; dy <= kReach; ++dy) {
            const int y = (py + dy + kSide) % kSide;
            const double wy = sign * weight_[static_cast<std::size_t>(dy + kReach)];
            for (int dx = -kReach; dx <= kReach; ++dx) {
                const int x = (px + dx + kSide) % kSide;
                sum_[static_cast<std::size_t>(y * kSide + x)] +=
                    wy * weight_[static_cast<std::size_t>(dx + kReach)];
            }
        }
    }
    // The set pixel with the highest sum, or the empty one with the lowest; the first in order
    // among equals.
    int Extreme(const std::array<bool, kCount>& set, bool ofSet) const {
        int best = -1;
        for (int p = 0; p < kCount; ++p) {
            if (set[static_cast<std::size_t>(p)] != ofSet) continue;
            const double e = sum_[static_cast<std::size_t>(p)];
            if (best < 0 || (ofSet ? e > sum_[static_cast<std::size_t>(best)]
                                   : e < sum_[static_cast<std::size_t>(best)])) {
                best = p;
            }
        }
        return best;
    }

  private:
    std::array<double, 2 * kReach + 1> weight_{};
    std::array<double, kCount> sum_{};
};

std::vector<std::uint16_t> MakeBlueNoise() {
    std::array<bool, kCount> initial{};
    Energy energy;
    // SplitMix64 from a fixed seed picks the first pixels.
    std::uint64_t state = 0x5EED0B1E;
    int placed = 0;
    while (placed < kCount / 10) {
        state += 0x9E3779B97F4A7C15u;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        z ^= z >> 31;
        const auto p = static_cast<int>(z % kCount);
        if (initial[static_cast<std::size_t>(p)]) continue;
        initial[static_cast<std::size_t>(p)] = true;
        energy.Spread(p, 1);
        ++placed;
    }
    for (;;) {
        const int cluster = energy.Extreme(initial, true);
        initial[static_cast<std::size_t>(cluster)] = false;
        energy.Spread(cluster, -1);
        const int voidPixel = energy.Extreme(initial, false);
        initial[static_cast<std::size_t>(voidPixel)] = true;
        energy.Spread(voidPixel, 1);
        if (voidPixel == cluster) break;
    }

    std::vector<std::uint16_t> ranks(kCount);
    {
        std::array<bool, kCount> pattern = initial;
        Energy e = energy;
        for (int rank = placed - 1; rank >= 0; --rank) {
            const int cluster = e.Extreme(pattern, true);
            pattern[static_cast<std::size_t>(cluster)] = false;
            e.Spread(cluster, -1);
            ranks[static_cast<std::size_t>(cluster)] = static_cast<std::uint16_t>(rank);
        }
    }
    std::array<bool, kCount> pattern = initial;
    for (int rank = placed; rank < kCount; ++rank) {
        const int voidPixel = energy.Extreme(pattern, false);
        pattern[static_cast<std::size_t>(voidPixel)] = true;
        energy.Spread(voidPixel, 1);
        ranks[static_cast<std::size_t>(voidPixel)] = static_cast<std::uint16_t>(rank);
    }
    return ranks;
}

float BlueThreshold(const std::vector<std::uint16_t>& ranks, int x, int y) {
    const auto rank = ranks[static_cast<std::size_t>((y % kSide) * kSide + x % kSide)];
    return (static_cast<float>(rank) + 0.5f) / static_cast<float>(kCount);
}

float BayerThreshold(int x, int y) {
    static constexpr auto kBayer = BayerMatrix8();
    const int level = kBayer[static_cast<std::size_t>(y % 8)][static_cast<std::size_t>(x % 8)];
    return (static_cast<float>(level) + 0.5f) / 64.0f;
}

}  // namespace

const std::vector<std::uint16_t>& BlueNoiseRanks() {
    static const std::vector<std::uint16_t> ranks = MakeBlueNoise();
    return ranks;
}

namespace {

// Eight pixels at a time: their colours in OKLab, and the nearest palette colour of each (the
// lowest index among equally near ones).
struct Lab8 {
    Float8 L, a, b;
};

ZIMBOR_VECTOR_INLINE Lab8 LinearToOklab8(Float8 r, Float8 g, Float8 b) {
    const std::array<Float8, 3> lms = OklabLms(r, g, b);
    const std::array<Float8, 3> lab =
        OklabOfRoots(CubeRoot8(lms[0]), CubeRoot8(lms[1]), CubeRoot8(lms[2]));
    return {lab[0], lab[1], lab[2]};
}

// The palette's colours in OKLab, each component in all eight lanes.
using PaletteLab8 = std::array<Lab8, kColourCount>;

ZIMBOR_VECTOR_INLINE Int8 Nearest8(const Lab8& c, const PaletteLab8& palette) {
    Float8 best = Float8{} + 1e30f;
    Int8 index{};
    for (int k = 0; k < kColourCount; ++k) {
        const Lab8& p = palette[static_cast<std::size_t>(k)];
        const Float8 dL = c.L - p.L;
        const Float8 da = c.a - p.a;
        const Float8 db = c.b - p.b;
        const Float8 d = dL * dL + da * da + db * db;
        const Int8 nearer = d < best;
        best = nearer ? d : best;
        index = nearer ? Int8{} + k : index;
    }
    return index;
}

ZIMBOR_VECTOR_INLINE Float8 Clamp01x8(Float8 v) {
    const Float8 zero{};
    const Float8 one = zero + 1.0f;
    v = v < zero ? zero : v;
    return v > one ? one : v;
}

// The rows of the dither, built for the baseline and for AVX2 (colour/float4.hpp).
ZIMBOR_VECTOR_INLINE void ThresholdRows(ColourPlanes& planes, const OklabPalette& colours,
                                        const std::vector<std::uint16_t>* blue, Reporter& reporter,
                                        const PaletteTables& palette) {
    PaletteLab8 lab;
    for (std::size_t k = 0; k < kColourCount; ++k) {
        lab[k] = {Float8{} + colours.lab[k].L, Float8{} + colours.lab[k].a,
                  Float8{} + colours.lab[k].b};
    }
    static_assert(kWidth % 8 == 0);
    for (int y = 0; y < kHeight; ++y) {
        reporter.SetProgress(y);
        for (int x0 = 0; x0 < kWidth; x0 += 8) {
            Float8 r;
            Float8 g;
            Float8 b;
            Float8 threshold;
            for (int n = 0; n < 8; ++n) {
                const std::size_t i = PixelSlot(x0 + n, y);
                r[n] = SrgbToLinear(planes.RedPlane[i]);
                g[n] = SrgbToLinear(planes.GreenPlane[i]);
                b[n] = SrgbToLinear(planes.BluePlane[i]);
                threshold[n] = blue ? BlueThreshold(*blue, x0 + n, y) : BayerThreshold(x0 + n, y);
            }
            const Int8 first = Nearest8(LinearToOklab8(r, g, b), lab);
            Float8 r1;
            Float8 g1;
            Float8 b1;
            for (int n = 0; n < 8; ++n) {
                const LinearRgb& c = colours.linear[static_cast<std::size_t>(first[n])];
                r1[n] = c.r;
                g1[n] = c.g;
                b1[n] = c.b;
            }
            const Int8 second = Nearest8(
                LinearToOklab8(Clamp01x8(2 * r - r1), Clamp01x8(2 * g - g1), Clamp01x8(2 * b - b1)),
                lab);
            Float8 dr;
            Float8 dg;
            Float8 db;
            for (int n = 0; n < 8; ++n) {
                const LinearRgb& c = colours.linear[static_cast<std::size_t>(second[n])];
                dr[n] = c.r - r1[n];
                dg[n] = c.g - g1[n];
                db[n] = c.b - b1[n];
            }
            const Float8 length = dr * dr + dg * dg + db * db;
            const Float8 zero{};
            const Int8 apart = length > zero;
            const Float8 mix = apart ? Clamp01x8(((r - r1) * dr + (g - g1) * dg + (b - b1) * db) /
                                                 (apart ? length : zero + 1.0f))
                                     : zero;
            const Int8 shown = threshold < mix ? second : first;
            for (int n = 0; n < 8; ++n) {
                const std::size_t i = PixelSlot(x0 + n, y);
                const std::int32_t c = palette.ColourOf(shown[n]);
                planes.RedPlane[i] = RedOf(c);
                planes.GreenPlane[i] = GreenOf(c);
                planes.BluePlane[i] = BlueOf(c);
            }
        }
    }
}

void ThresholdRowsBaseline(ColourPlanes& planes, const OklabPalette& colours,
                           const std::vector<std::uint16_t>* blue, Reporter& reporter,
                           const PaletteTables& palette) {
    ThresholdRows(planes, colours, blue, reporter, palette);
}

#ifdef ZIMBOR_AVX2_BUILD
ZIMBOR_TARGET_AVX2 void ThresholdRowsAvx2(ColourPlanes& planes, const OklabPalette& colours,
                                          const std::vector<std::uint16_t>* blue,
                                          Reporter& reporter, const PaletteTables& palette) {
    ThresholdRows(planes, colours, blue, reporter, palette);
}
#endif

}  // namespace

void ThresholdDither(ColourPlanes& planes, ThresholdMask mask, std::string_view status,
                     Reporter& reporter, const PaletteTables& palette) {
    reporter.SetStatus(status);
    const OklabPalette colours(palette);
    const std::vector<std::uint16_t>* blue =
        mask == ThresholdMask::BlueNoise ? &BlueNoiseRanks() : nullptr;
#ifdef ZIMBOR_AVX2_BUILD
    if (WidestVectorBuild() == VectorBuild::Avx2) {
        ThresholdRowsAvx2(planes, colours, blue, reporter, palette);
        reporter.SetProgress(0);
        return;
    }
#endif
    ThresholdRowsBaseline(planes, colours, blue, reporter, palette);
    reporter.SetProgress(0);
}

}  // namespace zimbor
