#include "colour/diffusion.hpp"

#include <vector>

#include "colour/oklab.hpp"

namespace zimbor {

namespace {

constexpr KernelTap kFloydSteinberg[] = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
constexpr KernelTap kAtkinson[] = {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1},
                                   {0, 1, 1}, {1, 1, 1}, {0, 2, 1}};
constexpr KernelTap kJarvisJudiceNinke[] = {{1, 0, 7},  {2, 0, 5}, {-2, 1, 3}, {-1, 1, 5},
                                            {0, 1, 7},  {1, 1, 5}, {2, 1, 3},  {-2, 2, 1},
                                            {-1, 2, 3}, {0, 2, 5}, {1, 2, 3},  {2, 2, 1}};
constexpr KernelTap kStucki[] = {{1, 0, 8},  {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4},
                                 {0, 1, 8},  {1, 1, 4}, {2, 1, 2},  {-2, 2, 1},
                                 {-1, 2, 2}, {0, 2, 4}, {1, 2, 2},  {2, 2, 1}};
constexpr KernelTap kSierra[] = {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5},
                                 {1, 1, 4}, {2, 1, 2}, {-1, 2, 2}, {0, 2, 3},  {1, 2, 2}};
constexpr KernelTap kSierraLite[] = {{1, 0, 2}, {-1, 1, 1}, {0, 1, 1}};

constexpr std::array<Kernel, 6> kKernels = {{
    {kFloydSteinberg, 16, kDiffusedError},
    {kAtkinson, 8, 1.0f},  // it drops a quarter of the error already
    {kJarvisJudiceNinke, 48, kDiffusedError},
    {kStucki, 42, kDiffusedError},
    {kSierra, 32, kDiffusedError},
    {kSierraLite, 4, kDiffusedError},
}};

// The kernels reach at most 2 pixels to either side and 2 lines down: the working planes have a
// margin that wide, where shares that fall off the picture land and are never read.
constexpr int kMargin = 2;
constexpr int kStride = kWidth + 2 * kMargin;
constexpr std::size_t kWorkSize = static_cast<std::size_t>(kStride * (kHeight + kMargin));

constexpr std::ptrdiff_t WorkIndex(int x, int y) {
    return y * kStride + x + kMargin;
}

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

const Kernel& KernelOf(DiffusionKernel kernel) {
    return kKernels[static_cast<std::size_t>(kernel)];
}

void LinearErrorDiffusion(ColourPlanes& planes, DiffusionKernel which, std::string_view status,
                          Reporter& reporter, const PaletteTables& palette) {
    reporter.SetStatus(status);
    const OklabPalette colours(palette);
    const Kernel& kernel = KernelOf(which);
    std::vector<float> red(kWorkSize, 0.0f);
    std::vector<float> green(kWorkSize, 0.0f);
    std::vector<float> blue(kWorkSize, 0.0f);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = PixelSlot(x, y);
            const auto w = static_cast<std::size_t>(WorkIndex(x, y));
            red[w] = SrgbToLinear(planes.RedPlane[i]);
            green[w] = SrgbToLinear(planes.GreenPlane[i]);
            blue[w] = SrgbToLinear(planes.BluePlane[i]);
        }
    }
    const float scale = kernel.carried / static_cast<float>(kernel.divisor);
    for (int y = 0; y < kHeight; ++y) {
        reporter.SetProgress(y);
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int n = 0; n < kWidth; ++n) {
            const int x = forward ? n : kWidth - 1 - n;
            const auto w = static_cast<std::size_t>(WorkIndex(x, y));
            const LinearRgb wanted{Clamp01(red[w]), Clamp01(green[w]), Clamp01(blue[w])};
            const int k = colours.Nearest(LinearToOklab(wanted));
            const LinearRgb& got = colours.linear[static_cast<std::size_t>(k)];
            const float er = (wanted.r - got.r) * scale;
            const float eg = (wanted.g - got.g) * scale;
            const float eb = (wanted.b - got.b) * scale;
            for (const KernelTap& tap : kernel.taps) {
                const auto t = static_cast<std::size_t>(WorkIndex(x + step * tap.dx, y + tap.dy));
                const auto weight = static_cast<float>(tap.weight);
                red[t] += er * weight;
                green[t] += eg * weight;
                blue[t] += eb * weight;
            }
            const std::int32_t c = palette.ColourOf(k);
            const std::size_t i = PixelSlot(x, y);
            planes.RedPlane[i] = RedOf(c);
            planes.GreenPlane[i] = GreenOf(c);
            planes.BluePlane[i] = BlueOf(c);
        }
    }
    reporter.SetProgress(0);
}

}  // namespace zimbor
