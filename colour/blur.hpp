// The blur of the picture-quality score: a Gaussian of sigma 1 pixel, cut off at 4 sigma (radius
// 4) and normalised to sum 1, run along the rows and then along the columns, with the picture
// mirrored at its edges and the edge sample repeated (d c b a | a b c d).
#pragma once

#include <array>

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

// Blurs a 144 x 168 plane of floats (index y * 144 + x) in place; scratch holds as many.
void GaussianBlur(float* plane, float* scratch);

}  // namespace zimbor
