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

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

const std::vector<std::uint16_t>& BlueNoiseRanks() {
    static const std::vector<std::uint16_t> ranks = MakeBlueNoise();
    return ranks;
}

void ThresholdDither(ColourPlanes& planes, ThresholdMask mask, std::string_view status,
                     Reporter& reporter, const PaletteTables& palette) {
    reporter.SetStatus(status);
    const OklabPalette colours(palette);
    const std::vector<std::uint16_t>* blue =
        mask == ThresholdMask::BlueNoise ? &BlueNoiseRanks() : nullptr;
    for (int y = 0; y < kHeight; ++y) {
        reporter.SetProgress(y);
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = PixelSlot(x, y);
            const LinearRgb v{SrgbToLinear(planes.RedPlane[i]), SrgbToLinear(planes.GreenPlane[i]),
                              SrgbToLinear(planes.BluePlane[i])};
            const int first = colours.Nearest(LinearToOklab(v));
            const LinearRgb& c1 = colours.linear[static_cast<std::size_t>(first)];
            const int second = colours.Nearest(LinearToOklab(
                Clamp01(2 * v.r - c1.r), Clamp01(2 * v.g - c1.g), Clamp01(2 * v.b - c1.b)));
            const LinearRgb& c2 = colours.linear[static_cast<std::size_t>(second)];
            const float dr = c2.r - c1.r;
            const float dg = c2.g - c1.g;
            const float db = c2.b - c1.b;
            const float length = dr * dr + dg * dg + db * db;
            float mix = 0;
            if (length > 0) {
                mix = Clamp01(((v.r - c1.r) * dr + (v.g - c1.g) * dg + (v.b - c1.b) * db) / length);
            }
            const float threshold = blue ? BlueThreshold(*blue, x, y) : BayerThreshold(x, y);
            const std::int32_t c = palette.ColourOf(threshold < mix ? second : first);
            planes.RedPlane[i] = RedOf(c);
            planes.GreenPlane[i] = GreenOf(c);
            planes.BluePlane[i] = BlueOf(c);
        }
    }
    reporter.SetProgress(0);
}

}  // namespace zimbor
