#include "colour/blur.hpp"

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

namespace {

void BlurBaseline(float* plane, float* scratch) {
    blur_detail::Blur(plane, scratch, BlurWeights());
}

#ifdef ZIMBOR_AVX2_BUILD
ZIMBOR_TARGET_AVX2 void BlurAvx2(float* plane, float* scratch) {
    blur_detail::Blur(plane, scratch, BlurWeights());
}
#endif

}  // namespace

void GaussianBlur(float* plane, float* scratch) {
#ifdef ZIMBOR_AVX2_BUILD
    if (WidestVectorBuild() == VectorBuild::Avx2) {
        BlurAvx2(plane, scratch);
        return;
    }
#endif
    BlurBaseline(plane, scratch);
}

}  // namespace zimbor
