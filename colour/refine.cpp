#include "colour/refine.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "colour/blur.hpp"
#include "colour/float4.hpp"
#include "colour/oklab.hpp"

namespace zimbor {

namespace {

constexpr std::size_t kSize = kPixels;
constexpr int kCellWidth = 8;

// The weights: 1 / max(OKLab error, kErrorFloor), so that pixels already right do not weigh
// without bound; and the Jacobian is taken this far from the source towards the result (between
// the two it follows the cube root's bend better than at either end).
constexpr float kErrorFloor = 0.01f;
constexpr float kTowardsResult = 0.75f;

// Colours in linear light are Float4s: red, green, blue and a lane that stays zero.
float Sum3(Float4 v) {
    return v[0] + v[1] + v[2];
}

// The cube root to about 1e-5, enough for weights: the first guess of CubeRoot and two Newton
// steps.
float RoughCubeRoot(float x) {
    if (!(x > 0.0f)) return 0.0f;
    float y = std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) / 3u + 709921077u);
    for (int step = 0; step < 2; ++step) y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
    return y;
}

Oklab RoughOklab(Float4 c) {
    const auto& m1 = kOklabM1;
    const auto& m2 = kOklabM2;
    const float l = RoughCubeRoot(m1[0][0] * c[0] + m1[0][1] * c[1] + m1[0][2] * c[2]);
    const float m = RoughCubeRoot(m1[1][0] * c[0] + m1[1][1] * c[1] + m1[1][2] * c[2]);
    const float s = RoughCubeRoot(m1[2][0] * c[0] + m1[2][1] * c[1] + m1[2][2] * c[2]);
    return {m2[0][0] * l + m2[0][1] * m + m2[0][2] * s, m2[1][0] * l + m2[1][1] * m + m2[1][2] * s,
            m2[2][0] * l + m2[2][1] * m + m2[2][2] * s};
}

// A symmetric 3 x 3 matrix by its rows.
struct Matrix3 {
    Float4 x, y, z;
    Float4 operator*(Float4 v) const { return x * v[0] + y * v[1] + z * v[2]; }
    Float4& Row(std::size_t n) { return n == 0 ? x : (n == 1 ? y : z); }
};

// J' J of the OKLab conversion at a linear colour, times a weight. LMS is kept above a floor,
// where the slope of the cube root would run off to infinity.
Matrix3 OklabMetric(float r, float g, float b, float weight) {
    constexpr float kFloor = 1e-5f;
    const auto& m1 = kOklabM1;
    const auto& m2 = kOklabM2;
    const float in[3] = {r, g, b};
    float slope[3];
    for (int i = 0; i < 3; ++i) {
        const float lms = std::max(kFloor, m1[i][0] * in[0] + m1[i][1] * in[1] + m1[i][2] * in[2]);
        const float c = RoughCubeRoot(lms);
        slope[i] = 1.0f / (3.0f * c * c);
    }
    float j[3][3];
    for (int k = 0; k < 3; ++k) {
        for (int n = 0; n < 3; ++n) {
            j[k][n] = m2[k][0] * slope[0] * m1[0][n] + m2[k][1] * slope[1] * m1[1][n] +
                      m2[k][2] * slope[2] * m1[2][n];
        }
    }
    const auto jj = [&j, weight](int p, int q) {
        return weight * (j[0][p] * j[0][q] + j[1][p] * j[1][q] + j[2][p] * j[2][q]);
    };
    return {Float4{jj(0, 0), jj(0, 1), jj(0, 2), 0.0f}, Float4{jj(1, 0), jj(1, 1), jj(1, 2), 0.0f},
            Float4{jj(2, 0), jj(2, 1), jj(2, 2), 0.0f}};
}

// The squares of the blur's weights fall off twice as fast: beyond 2 pixels they are below 1e-4
// of the centre's, and are left out.
constexpr int kSquareRadius = 2;
constexpr int kSquareTaps = 2 * kSquareRadius + 1;

// Convolves a 144 x 168 plane with the separable kernel weights x weights, as if the picture were
// zero beyond its edges.
void ConvolveWithZeroEdges(float* plane, const std::array<float, kSquareTaps>& weights,
                           float* scratch) {
    std::array<float, kWidth + 2 * kSquareRadius> padded{};
    std::array<float, kWidth> sum{};
    for (int y = 0; y < kHeight; ++y) {
        std::copy(plane + y * kWidth, plane + (y + 1) * kWidth, padded.begin() + kSquareRadius);
        sum.fill(0.0f);
        for (std::size_t t = 0; t < kSquareTaps; ++t) {
            for (std::size_t x = 0; x < kWidth; ++x) sum[x] += weights[t] * padded[x + t];
        }
        std::copy(sum.begin(), sum.end(), scratch + y * kWidth);
    }
    for (int y = 0; y < kHeight; ++y) {
        sum.fill(0.0f);
        for (int t = 0; t < kSquareTaps; ++t) {
            const int from = y + t - kSquareRadius;
            if (from < 0 || from >= kHeight) continue;
            const float* in = scratch + from * kWidth;
            const float weight = weights[static_cast<std::size_t>(t)];
            for (std::size_t x = 0; x < kWidth; ++x) sum[x] += weight * in[x];
        }
        std::copy(sum.begin(), sum.end(), plane + y * kWidth);
    }
}

// Three planes of floats.
struct Planes3 {
    std::array<std::vector<float>, 3> c = {std::vector<float>(kSize), std::vector<float>(kSize),
                                           std::vector<float>(kSize)};
    Float4 At(std::size_t i) const { return Float4{c[0][i], c[1][i], c[2][i], 0.0f}; }
};

// The planes of V = M E, with a margin of the blur's radius on every side that stays zero, so
// that a window never runs out of it.
constexpr int kStride = kWidth + 2 * kBlurRadius;
constexpr std::size_t kPaddedSize = static_cast<std::size_t>(kStride * (kHeight + 2 * kBlurRadius));
constexpr std::size_t Padded(int x, int y) {
    return static_cast<std::size_t>((y + kBlurRadius) * kStride + x + kBlurRadius);
}

// The colours pixel (x, y) may take: with an overlay, the overlay colour and the two colours the
// rest of its cell row holds besides it, or every colour when the rest holds fewer.
int AllowedColours(const IndexPicture& picture, int overlay, int x, int y,
                   std::array<int, kColourCount>& allowed) {
    if (overlay >= 0) {
        int a = -1;
        int b = -1;
        const std::size_t q = PixelSlot(x, y);
        const std::size_t first = q - static_cast<std::size_t>(x % kCellWidth);
        for (std::size_t i = first; i < first + kCellWidth; ++i) {
            const int c = picture[i];
            if (i == q || c == overlay || c == a || c == b) continue;
            (a < 0 ? a : b) = c;
        }
        if (b >= 0) {
            allowed = {a, b, overlay};
            return 3;
        }
    }
    for (int c = 0; c < kColourCount; ++c) allowed[static_cast<std::size_t>(c)] = c;
    return kColourCount;
}

}  // namespace

bool FitsCellRows(const IndexPicture& picture, int overlay) {
    for (std::size_t first = 0; first < kSize; first += kCellWidth) {
        int a = -1;
        int b = -1;
        for (std::size_t i = first; i < first + kCellWidth; ++i) {
            const int c = picture[i];
            if (c == overlay || c == a || c == b) continue;
            if (a < 0) {
                a = c;
            } else if (b < 0) {
                b = c;
            } else {
                return false;
            }
        }
    }
    return true;
}

void RefineAgainstBlur(const Plane& source, IndexPicture& picture, int overlay, int sweeps,
                       Reporter& reporter, const PaletteTables& palette) {
    const OklabPalette colours(palette);
    std::array<Float4, kColourCount> paletteLinear{};
    for (std::size_t c = 0; c < kColourCount; ++c) {
        const LinearRgb& l = colours.linear[c];
        paletteLinear[c] = Float4{l.r, l.g, l.b, 0.0f};
    }
    std::vector<float> scratch(kSize);

    // The blurred source in linear light.
    Planes3 target;
    for (std::size_t i = 0; i < kSize; ++i) {
        const LinearRgb c = PlaneToLinear(source[i]);
        target.c[0][i] = c.r;
        target.c[1][i] = c.g;
        target.c[2][i] = c.b;
    }
    for (auto& plane : target.c) GaussianBlur(plane.data(), scratch.data());
    std::vector<Oklab> targetLab(kSize);
    for (std::size_t i = 0; i < kSize; ++i) targetLab[i] = RoughOklab(target.At(i));

    // The weights of the 9 x 9 blur, and the squares of the row weights.
    const std::array<float, kBlurTaps>& w = BlurWeights();
    std::array<float, kBlurTaps * kBlurTaps> kernel{};
    for (std::size_t a = 0; a < kBlurTaps; ++a) {
        for (std::size_t b = 0; b < kBlurTaps; ++b) kernel[a * kBlurTaps + b] = w[a] * w[b];
    }
    std::array<float, kSquareTaps> squaredWeights{};
    for (std::size_t t = 0; t < kSquareTaps; ++t) {
        const float v = w[t + kBlurRadius - kSquareRadius];
        squaredWeights[t] = v * v;
    }

    // Which 8 x 8 blocks to visit: a pixel whose decision cannot have changed since its last visit
    // (no pixel within the 17 x 17 that a change reaches has changed since) is passed over.
    constexpr int kBlock = 8;
    constexpr int kBlocksAcross = kWidth / kBlock;  // 18
    constexpr int kBlocksDown = kHeight / kBlock;   // 21
    std::vector<std::uint8_t> active(kBlocksAcross * kBlocksDown, 1);
    std::vector<std::uint8_t> activeNext(active.size(), 0);
    const auto markAround = [&](int x, int y) {
        constexpr int kReach = 2 * kBlurRadius;
        const int bx0 = std::max(0, x - kReach) / kBlock;
        const int bx1 = std::min(kWidth - 1, x + kReach) / kBlock;
        const int by0 = std::max(0, y - kReach) / kBlock;
        const int by1 = std::min(kHeight - 1, y + kReach) / kBlock;
        for (int by = by0; by <= by1; ++by) {
            for (int bx = bx0; bx <= bx1; ++bx) {
                const auto b = static_cast<std::size_t>(by * kBlocksAcross + bx);
                active[b] = 1;
                activeNext[b] = 1;
            }
        }
    };
    std::vector<Matrix3> metric(kSize);
    std::vector<Matrix3> spread(kSize);  // N = the sum of g^2 M over each window
    std::vector<Float4> weighted(kPaddedSize, Float4{});
    Planes3 result;
    std::vector<float> spreadPlane(kSize);
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        // The blurred result, the weights M, V = M E and N.
        for (std::size_t i = 0; i < kSize; ++i) {
            const LinearRgb& c = colours.linear[picture[i]];
            result.c[0][i] = c.r;
            result.c[1][i] = c.g;
            result.c[2][i] = c.b;
        }
        for (auto& plane : result.c) GaussianBlur(plane.data(), scratch.data());
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t i = PixelSlot(x, y);
                const Float4 r = result.At(i);
                const Float4 t = target.At(i);
                const float error = std::sqrt(SquaredDistance(RoughOklab(r), targetLab[i]));
                const float weight = 1.0f / std::max(error, kErrorFloor);
                const Float4 at = t + kTowardsResult * (r - t);
                metric[i] = OklabMetric(at[0], at[1], at[2], weight);
                weighted[Padded(x, y)] = metric[i] * (r - t);
            }
        }
        // N, one of the six different entries of the symmetric matrices at a time.
        constexpr std::size_t kEntries[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
        for (const auto& [row, col] : kEntries) {
            for (std::size_t i = 0; i < kSize; ++i) spreadPlane[i] = metric[i].Row(row)[col];
            ConvolveWithZeroEdges(spreadPlane.data(), squaredWeights, scratch.data());
            for (std::size_t i = 0; i < kSize; ++i) {
                spread[i].Row(row)[col] = spreadPlane[i];
                spread[i].Row(col)[row] = spreadPlane[i];
            }
        }

        for (int y = 0; y < kHeight; ++y) {
            reporter.SetProgress(y);
            for (int x = 0; x < kWidth; ++x) {
                if (active[static_cast<std::size_t>((y / kBlock) * kBlocksAcross + x / kBlock)] ==
                    0) {
                    x += kBlock - 1;
                    continue;
                }
                const std::size_t q = PixelSlot(x, y);
                const int current = picture[q];
                std::array<int, kColourCount> allowed;
                const int count = AllowedColours(picture, overlay, x, y, allowed);

                // G_q = the sum of g V over the window, in three sums that do not wait for each
                // other.
                Float4 s0{};
                Float4 s1{};
                Float4 s2{};
                for (std::size_t dy = 0; dy < kBlurTaps; ++dy) {
                    const Float4* v =
                        weighted.data() + Padded(x - kBlurRadius, y - kBlurRadius) + dy * kStride;
                    const float* k = kernel.data() + dy * kBlurTaps;
                    s0 += k[0] * v[0] + k[3] * v[3] + k[6] * v[6];
                    s1 += k[1] * v[1] + k[4] * v[4] + k[7] * v[7];
                    s2 += k[2] * v[2] + k[5] * v[5] + k[8] * v[8];
                }
                const Float4 twiceG = 2.0f * (s0 + s1 + s2);
                const Matrix3& n = spread[q];
                const Float4 now = paletteLinear[static_cast<std::size_t>(current)];
                float bestChange = 0;
                int best = current;
                Float4 bestStep{};
                for (int i = 0; i < count; ++i) {
                    const int c = allowed[static_cast<std::size_t>(i)];
                    if (c == current) continue;
                    const Float4 d = paletteLinear[static_cast<std::size_t>(c)] - now;
                    const float change = Sum3(d * (twiceG + n * d));
                    if (change < bestChange) {
                        bestChange = change;
                        best = c;
                        bestStep = d;
                    }
                }
                if (best == current) continue;
                picture[q] = static_cast<std::uint8_t>(best);
                markAround(x, y);
                // V_p += g(p - q) M_p d over the window.
                for (int dy = -kBlurRadius; dy <= kBlurRadius; ++dy) {
                    const int yy = y + dy;
                    if (yy < 0 || yy >= kHeight) continue;
                    for (int dx = -kBlurRadius; dx <= kBlurRadius; ++dx) {
                        const int xx = x + dx;
                        if (xx < 0 || xx >= kWidth) continue;
                        const float k = kernel[static_cast<std::size_t>(
                            (dy + kBlurRadius) * kBlurTaps + dx + kBlurRadius)];
                        weighted[Padded(xx, yy)] += k * (metric[PixelSlot(xx, yy)] * bestStep);
                    }
                }
            }
        }
        reporter.SetProgress(0);
        active.swap(activeNext);
        std::fill(activeNext.begin(), activeNext.end(), std::uint8_t{0});
    }
}

}  // namespace zimbor
