// The blur of the picture-quality score: a Gaussian of sigma 1 pixel, cut off at 4 sigma (radius
// 4) and normalised to sum 1, run down the columns and then along the rows, with the picture
// mirrored at its edges and the edge sample repeated (d c b a | a b c d).
#pragma once

#include <algorithm>
#include <array>

#include "colour/float4.hpp"
#include "colour/planes.hpp"

namespace zimbor {

inline constexpr int kBlurRadius = 4;
inline constexpr int kBlurTaps = 2 * kBlurRadius + 1;

// The weights of the taps -4 .. 4.
const std::array<float, kBlurTaps>& BlurWeights();

// An index mirrored into 0..n-1 with the edge sample repeated: -1 -> 0, -2 -> 1, n -> n - 1.
// (Good for indices at most n away from the picture.)
constexpr int Mirror(int i, int n) {
    return i < 0 ? -i - 1 : (i >= n ? 2 * n - i - 1 : i);
}

// Blurs a 144 x 168 plane of floats (index y * 144 + x) in place; scratch holds as many. The
// widest build this processor runs.
void GaussianBlur(float* plane, float* scratch);

// The blur itself, to be built into loops of either vector build (colour/float4.hpp).
namespace blur_detail {

static_assert(kWidth % 8 == 0);
inline constexpr std::size_t kVectors = kWidth / 8;  // eight pixels of a row at a time

// Eight pixels of one pass: the kernel is symmetric, so the taps at the same distance to either
// side are added first and each sum takes its weight once. rows[t] is the row of tap t.
// w[d] is the weight at distance d, in every lane.
using Weights = std::array<Float8, kBlurRadius + 1>;

ZIMBOR_VECTOR_INLINE Float8 Taps(const std::array<const float*, kBlurTaps>& rows, std::size_t x,
                                 const Weights& w) {
    Float8 sum = w[0] * Load8(rows[kBlurRadius] + x);
    for (std::size_t d = 1; d <= kBlurRadius; ++d)
        sum += w[d] * (Load8(rows[kBlurRadius - d] + x) + Load8(rows[kBlurRadius + d] + x));
    return sum;
}

ZIMBOR_VECTOR_INLINE void Blur(float* plane, float* scratch,
                               const std::array<float, kBlurTaps>& weights) {
    // The weights in registers, where no store to the planes can change them.
    Weights w;
    for (std::size_t d = 0; d <= kBlurRadius; ++d) w[d] = Float8{} + weights[kBlurRadius + d];
    // Down the columns, into scratch: the rows above and below the picture are its own rows
    // mirrored.
    std::array<const float*, kBlurTaps> rows{};
    for (int y = 0; y < kHeight; ++y) {
        for (int t = 0; t < kBlurTaps; ++t) {
            rows[static_cast<std::size_t>(t)] =
                plane + Mirror(y + t - kBlurRadius, kHeight) * kWidth;
        }
        float* out = scratch + y * kWidth;
        for (std::size_t v = 0; v < kVectors; ++v) Store8(out + 8 * v, Taps(rows, 8 * v, w));
    }
    // Along the rows, back into the plane, from each row widened by its mirrored samples: tap t of
    // pixel x is the widened row at x + t.
    std::array<float, kWidth + 2 * kBlurRadius> padded{};
    for (int t = 0; t < kBlurTaps; ++t) rows[static_cast<std::size_t>(t)] = padded.data() + t;
    for (int y = 0; y < kHeight; ++y) {
        const float* row = scratch + y * kWidth;
        std::copy(row, row + kWidth, padded.begin() + kBlurRadius);
        for (int d = 1; d <= kBlurRadius; ++d) {
            padded[static_cast<std::size_t>(kBlurRadius - d)] = row[Mirror(-d, kWidth)];
            padded[static_cast<std::size_t>(kBlurRadius + kWidth - 1 + d)] =
                row[Mirror(kWidth - 1 + d, kWidth)];
        }
        float* out = plane + y * kWidth;
        for (std::size_t v = 0; v < kVectors; ++v) Store8(out + 8 * v, Taps(rows, 8 * v, w));
    }
}

}  // namespace blur_detail

}  // namespace zimbor
