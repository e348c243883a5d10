#include "colour/blur.hpp"

#include <algorithm>
#include <cmath>

namespace zimbor {

const std::array<float, kBlurTaps>& BlurWeights() {
    static const std::array<float, kBlurTaps> weights = [] {
        std::array<double, kBlurTaps> w{};
        double sum = 0;
        for (int t = 0; t < kBlurTaps; ++t) {
            const double x = t - kBlurRadius;
            w[static_cast<std::size_t>(t)] = std::exp(-0.5 * x * x);
            sum += w[static_cast<std::size_t>(t)];
        }
        std::array<float, kBlurTaps> f{};
        for (std::size_t t = 0; t < f.size(); ++t) f[t] = static_cast<float>(w[t] / sum);
        return f;
    }();
    return weights;
}

void GaussianBlur(float* plane, float* scratch) {
    // The sums are made in local rows, which nothing else can point into, so that the compiler
    // is free to run the loops over x in vector registers.
    const std::array<float, kBlurTaps>& w = BlurWeights();
    std::array<float, kWidth + 2 * kBlurRadius> padded{};
    std::array<float, kWidth> sum{};
    for (int y = 0; y < kHeight; ++y) {
        const float* row = plane + y * kWidth;
        for (int x = -kBlurRadius; x < kWidth + kBlurRadius; ++x)
            padded[static_cast<std::size_t>(x + kBlurRadius)] = row[Mirror(x, kWidth)];
        sum.fill(0.0f);
        for (std::size_t t = 0; t < kBlurTaps; ++t) {
            const float weight = w[t];
            for (std::size_t x = 0; x < kWidth; ++x) sum[x] += weight * padded[x + t];
        }
        std::copy(sum.begin(), sum.end(), scratch + y * kWidth);
    }
    for (int y = 0; y < kHeight; ++y) {
        sum.fill(0.0f);
        for (int t = 0; t < kBlurTaps; ++t) {
            const float weight = w[static_cast<std::size_t>(t)];
            const float* in = scratch + Mirror(y + t - kBlurRadius, kHeight) * kWidth;
            for (std::size_t x = 0; x < kWidth; ++x) sum[x] += weight * in[x];
        }
        std::copy(sum.begin(), sum.end(), plane + y * kWidth);
    }
}

}  // namespace zimbor
