#include "colour/refine.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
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

// OKLab to about 1e-5, enough for weights: the cube roots with two Newton steps.
ZIMBOR_VECTOR_INLINE void RoughOklab4(Float4 r, Float4 g, Float4 b, Float4& L, Float4& A,
                                      Float4& B) {
    const std::array<Float4, 3> lms = OklabLms(r, g, b);
    const std::array<Float4, 3> lab =
        OklabOfRoots(CubeRoot4(lms[0], 2), CubeRoot4(lms[1], 2), CubeRoot4(lms[2], 2));
    L = lab[0];
    A = lab[1];
    B = lab[2];
}

// A symmetric 3 x 3 matrix by its rows.
struct Matrix3 {
    Float4 x, y, z;
    Float4 operator*(Float4 v) const { return x * v[0] + y * v[1] + z * v[2]; }
};

// The squares of the blur's weights fall off twice as fast: the 3 x 3 around a pixel holds 96% of
// their sum, and N is taken over that alone (on photographs a wider window gained nothing).
constexpr int kSquareRadius = 1;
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

// The weights of four pixels, i .. i + 3: the six entries of M = J' J / max(error, floor), with
// the Jacobian J of the OKLab conversion taken between the source and the result (LMS kept above a
// floor, where the slope of the cube root would run off to infinity), and V = M E.
struct Metrics4 {
    std::array<Float4, 6> entry;  // xx, xy, xz, yy, yz, zz
    std::array<Float4, 3> v;
};

ZIMBOR_VECTOR_INLINE Metrics4 MetricsOf4(const Planes3& result, const Planes3& target,
                                         const Planes3& targetLab,
                                         const std::vector<float>& ssimSlope,
                                         const std::vector<float>& ssimBend, std::size_t i) {
    constexpr float kLmsFloor = 1e-5f;
    const auto& m1 = kOklabM1;
    const auto& m2 = kOklabM2;
    const Float4 r[3] = {Load4(&result.c[0][i]), Load4(&result.c[1][i]), Load4(&result.c[2][i])};
    const Float4 t[3] = {Load4(&target.c[0][i]), Load4(&target.c[1][i]), Load4(&target.c[2][i])};
    Float4 L;
    Float4 A;
    Float4 B;
    RoughOklab4(r[0], r[1], r[2], L, A, B);
    const Float4 dL = L - Load4(&targetLab.c[0][i]);
    const Float4 dA = A - Load4(&targetLab.c[1][i]);
    const Float4 dB = B - Load4(&targetLab.c[2][i]);
    const Float4 squared = dL * dL + dA * dA + dB * dB;
    Float4 weight;
    for (std::size_t lane = 0; lane < 4; ++lane)
        weight[lane] = 1.0f / std::max(std::sqrt(squared[lane]), kErrorFloor);
    Float4 at[3];
    for (std::size_t c = 0; c < 3; ++c) at[c] = t[c] + kTowardsResult * (r[c] - t[c]);
    Float4 slope[3];
    for (std::size_t k = 0; k < 3; ++k) {
        Float4 lms = m1[k][0] * at[0] + m1[k][1] * at[1] + m1[k][2] * at[2];
        lms = lms < kLmsFloor ? Float4{} + kLmsFloor : lms;
        const Float4 c = CubeRoot4(lms, 2);
        slope[k] = 1.0f / (3.0f * c * c);
    }
    Float4 j[3][3];
    for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t n = 0; n < 3; ++n) {
            j[k][n] = m2[k][0] * m1[0][n] * slope[0] + m2[k][1] * m1[1][n] * slope[1] +
                      m2[k][2] * m1[2][n] * slope[2];
        }
    }
    const Float4 bend = Load4(&ssimBend[i]);
    const auto jj = [&j, &weight, &bend](std::size_t p, std::size_t q) {
        return weight * (j[0][p] * j[0][q] + j[1][p] * j[1][q] + j[2][p] * j[2][q]) +
               bend * j[0][p] * j[0][q];
    };
    Metrics4 m;
    m.entry = {jj(0, 0), jj(0, 1), jj(0, 2), jj(1, 1), jj(1, 2), jj(2, 2)};
    const Float4 e[3] = {r[0] - t[0], r[1] - t[1], r[2] - t[2]};
    // The distance's part of V is M E with the distance's M alone; the SSIM's part is its slope.
    const auto dd = [&j, &weight](std::size_t p, std::size_t q) {
        return weight * (j[0][p] * j[0][q] + j[1][p] * j[1][q] + j[2][p] * j[2][q]);
    };
    const Float4 ssimHalfSlope = Load4(&ssimSlope[i]);
    for (std::size_t c = 0; c < 3; ++c)
        m.v[c] = dd(c, 0) * e[0] + dd(c, 1) * e[1] + dd(c, 2) * e[2] + ssimHalfSlope * j[0][c];
    return m;
}

// The colours pixel (x, y) may take: with an overlay, the overlay colour and the two colours the
// rest of its cell row holds besides it, or every colour when the rest holds fewer.
ZIMBOR_VECTOR_INLINE int AllowedColours(const IndexPicture& picture, int overlay, int x, int y,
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

bool Holds(const std::array<int, kColourCount>& allowed, int count, int colour) {
    for (int i = 0; i < count; ++i) {
        if (allowed[static_cast<std::size_t>(i)] == colour) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The SSIM term. The score's SSIM compares the blurred lightness y of the result with x of the
// source over 7 x 7 windows; each window's S = (2 ux uy + C1)(2 vxy + C2) / ((ux^2 + uy^2 + C1)
// (vx + vy + C2)) changes with y_p (p in the window) by
//     dS/dy_p = S/N (2 ux / A - 2 uy / C) - 2 S (y_p - uy) / (D (N - 1)) + 2 S (x_p - ux) / (B (N -
//     1))
// (A, B, C, D the four factors in that order). The slope of the sum over the windows is summed
// from every window that holds p; the bend is the main part of the second derivative, from the
// variance: -2 S (1 - 1/N) / (D (N - 1)) summed the same way (the rest is of a smaller order).
// ---------------------------------------------------------------------------------------------
constexpr int kWindow = 7;
constexpr int kInnerWidth = kWidth - kWindow + 1;    // 138
constexpr int kInnerHeight = kHeight - kWindow + 1;  // 162

// The sums over every 7 x 7 window of a plane, window (x, y) at y * 144 + x (x < 138).
void WindowSums(const float* plane, float* rows, float* out) {
    for (int y = 0; y < kHeight; ++y) {
        const float* in = plane + y * kWidth;
        float* row = rows + y * kWidth;
        for (int x = 0; x < kInnerWidth; ++x) {
            float sum = 0;
            for (int k = 0; k < kWindow; ++k) sum += in[x + k];
            row[x] = sum;
        }
    }
    for (int y = 0; y < kInnerHeight; ++y) {
        float* o = out + y * kWidth;
        std::fill(o, o + kWidth, 0.0f);
        for (int k = 0; k < kWindow; ++k) {
            const float* row = rows + (y + k) * kWidth;
            for (int x = 0; x < kInnerWidth; ++x) o[x] += row[x];
        }
    }
}

// The sums over the windows that hold each pixel: pixel (x, y) sums windows (x - 6 .. x,
// y - 6 .. y) that exist, from a plane of windows laid out as WindowSums lays them.
void SumsOverHoldingWindows(const float* windows, float* rows, float* out) {
    for (int y = 0; y < kInnerHeight; ++y) {
        const float* in = windows + y * kWidth;
        float* row = rows + y * kWidth;
        for (int x = 0; x < kWidth; ++x) {
            float sum = 0;
            for (int wx = std::max(0, x - kWindow + 1); wx <= std::min(kInnerWidth - 1, x); ++wx)
                sum += in[wx];
            row[x] = sum;
        }
    }
    for (int y = 0; y < kHeight; ++y) {
        float* o = out + y * kWidth;
        std::fill(o, o + kWidth, 0.0f);
        for (int wy = std::max(0, y - kWindow + 1); wy <= std::min(kInnerHeight - 1, y); ++wy) {
            const float* row = rows + wy * kWidth;
            for (int x = 0; x < kWidth; ++x) o[x] += row[x];
        }
    }
}

// The slope and bend of the SSIM term at every pixel, for a source lightness fixed once.
class SsimTerm {
  public:
    // x: the blurred lightness of the source; weight: what the cost gives up per unit of the sum
    // of SSIM over the windows.
    SsimTerm(const std::vector<float>& x, double weight) : weight_(static_cast<float>(weight)) {
        double sum = 0;
        for (const float v : x) sum += v;
        // Window moments are taken of the lightness less the source's mean, numbers near zero
        // that float squares and subtracts without losing the variance of smooth parts.
        centre_ = static_cast<float>(sum / static_cast<double>(kSize));
        for (std::size_t i = 0; i < kSize; ++i) {
            x_[i] = x[i] - centre_;
            a_[i] = x_[i] * x_[i];
        }
        WindowSums(x_.data(), rows_.data(), sumX_.data());
        WindowSums(a_.data(), rows_.data(), sumXX_.data());
    }

    // y: the blurred lightness of the result. The cost is the distance's less weight x the sum
    // of SSIM, and V holds half its slope: slope = -weight/2 dS/dy, bend = -weight/2 d2S/dy2.
    void Update(const std::vector<float>& y, std::vector<float>& slope, std::vector<float>& bend) {
        constexpr float kN = kWindow * kWindow;
        constexpr float kC1 = 1e-4f;
        constexpr float kC2 = 9e-4f;
        for (std::size_t i = 0; i < kSize; ++i) {
            y_[i] = y[i] - centre_;
            a_[i] = y_[i] * y_[i];
            b_[i] = x_[i] * y_[i];
        }
        WindowSums(y_.data(), rows_.data(), sumY_.data());
        WindowSums(a_.data(), rows_.data(), sumYY_.data());
        WindowSums(b_.data(), rows_.data(), sumXY_.data());
        for (int wy = 0; wy < kInnerHeight; ++wy) {
            for (int wx = 0; wx < kInnerWidth; ++wx) {
                const std::size_t w = PixelSlot(wx, wy);
                const float cx = sumX_[w] / kN;
                const float cy = sumY_[w] / kN;
                const float vx = (sumXX_[w] - kN * cx * cx) / (kN - 1);
                const float vy = (sumYY_[w] - kN * cy * cy) / (kN - 1);
                const float vxy = (sumXY_[w] - kN * cx * cy) / (kN - 1);
                const float ux = cx + centre_;
                const float uy = cy + centre_;
                const float a = 2 * ux * uy + kC1;
                const float b = 2 * vxy + kC2;
                const float c = ux * ux + uy * uy + kC1;
                const float d = vx + vy + kC2;
                const float ssim = a * b / (c * d);
                // dS/dy_p = alpha + beta y_p + gamma x_p, with y and x centred.
                alpha_[w] = ssim / kN * (2 * ux / a - 2 * uy / c) + 2 * ssim * cy / (d * (kN - 1)) -
                            2 * ssim * cx / (b * (kN - 1));
                beta_[w] = -2 * ssim / (d * (kN - 1));
                gamma_[w] = 2 * ssim / (b * (kN - 1));
            }
        }
        SumsOverHoldingWindows(alpha_.data(), rows_.data(), a_.data());
        SumsOverHoldingWindows(beta_.data(), rows_.data(), b_.data());
        SumsOverHoldingWindows(gamma_.data(), rows_.data(), sumY_.data());
        const float half = 0.5f * weight_;
        for (std::size_t i = 0; i < kSize; ++i) {
            slope[i] = -half * (a_[i] + b_[i] * y_[i] + sumY_[i] * x_[i]);
            bend[i] = -half * b_[i] * (1 - 1 / kN);
        }
    }

  private:
    using Floats = std::vector<float>;
    float weight_;
    float centre_ = 0;
    Floats x_ = Floats(kSize), y_ = Floats(kSize), a_ = Floats(kSize), b_ = Floats(kSize);
    Floats rows_ = Floats(kSize);
    Floats sumX_ = Floats(kSize), sumXX_ = Floats(kSize), sumY_ = Floats(kSize),
           sumYY_ = Floats(kSize), sumXY_ = Floats(kSize);
    Floats alpha_ = Floats(kSize), beta_ = Floats(kSize), gamma_ = Floats(kSize);
};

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

namespace {

ZIMBOR_VECTOR_INLINE void Refine(const Plane& source, IndexPicture& picture, int overlay,
                                 int sweeps, Reporter& reporter, const PaletteTables& palette,
                                 double ssimPerDistance) {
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
    Planes3 targetLab;
    for (std::size_t i = 0; i < kSize; i += 4) {
        Float4 L;
        Float4 A;
        Float4 B;
        RoughOklab4(Load4(&target.c[0][i]), Load4(&target.c[1][i]), Load4(&target.c[2][i]), L, A,
                    B);
        Store4(&targetLab.c[0][i], L);
        Store4(&targetLab.c[1][i], A);
        Store4(&targetLab.c[2][i], B);
    }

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
    // The six different entries xx, xy, xz, yy, yz, zz of M, made into those of N = the sum of
    // g^2 M over each window.
    std::array<std::vector<float>, 6> entries;
    for (auto& plane : entries) plane.resize(kSize);
    std::vector<Float4> weighted(kPaddedSize, Float4{});
    Planes3 result;
    // The SSIM term, in the units of the cost: the cost of the distance is about the sum over the
    // pixels of the OKLab error, 24192 / 100 x the score's distance, and the sum of SSIM is 22356
    // x the score's SSIM.
    const double ssimWeight = ssimPerDistance * static_cast<double>(kSize) / 100.0 /
                              static_cast<double>(kInnerWidth * kInnerHeight);
    std::vector<float> resultL(kSize);
    std::vector<float> ssimSlope(kSize, 0.0f);
    std::vector<float> ssimBend(kSize, 0.0f);
    std::unique_ptr<SsimTerm> ssimTerm;
    if (ssimWeight > 0) ssimTerm = std::make_unique<SsimTerm>(targetLab.c[0], ssimWeight);
    const auto twiceGAt = [&](int x, int y) {
        // G = the sum of g V over the window, in three sums that do not wait for each other.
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
        return 2.0f * (s0 + s1 + s2);
    };
    const auto nAt = [&](std::size_t q) {
        return Matrix3{Float4{entries[0][q], entries[1][q], entries[2][q], 0.0f},
                       Float4{entries[1][q], entries[3][q], entries[4][q], 0.0f},
                       Float4{entries[2][q], entries[4][q], entries[5][q], 0.0f}};
    };
    // The neighbours a pixel may swap with, the one to the right and the one below, and how
    // much of the blur two pixels one apart share: the sum of g(p - q) g(p - r) over p is
    // exp(-1/4) of the sum of g^2 for a Gaussian of sigma 1 (the diagonal neighbours, at
    // exp(-1/2), gained nothing more on photographs).
    struct Neighbour {
        int dx, dy;
    };
    constexpr Neighbour kNeighbours[] = {{1, 0}, {0, 1}};
    const float shared = std::exp(-0.25f);
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        // The blurred result, the weights M, V = M E and N.
        for (std::size_t i = 0; i < kSize; ++i) {
            const LinearRgb& c = colours.linear[picture[i]];
            result.c[0][i] = c.r;
            result.c[1][i] = c.g;
            result.c[2][i] = c.b;
        }
        for (auto& plane : result.c) GaussianBlur(plane.data(), scratch.data());
        if (ssimWeight > 0) {
            for (std::size_t i = 0; i < kSize; i += 4) {
                Float4 L;
                Float4 A;
                Float4 B;
                RoughOklab4(Load4(&result.c[0][i]), Load4(&result.c[1][i]), Load4(&result.c[2][i]),
                            L, A, B);
                Store4(&resultL[i], L);
            }
            ssimTerm->Update(resultL, ssimSlope, ssimBend);
        }
        for (std::size_t i = 0; i < kSize; i += 4) {
            Metrics4 m = MetricsOf4(result, target, targetLab, ssimSlope, ssimBend, i);
            for (std::size_t e = 0; e < 6; ++e) Store4(&entries[e][i], m.entry[e]);
            for (std::size_t lane = 0; lane < 4; ++lane) {
                const std::size_t p = i + lane;
                const auto x = static_cast<int>(p % kWidth);
                const auto y = static_cast<int>(p / kWidth);
                metric[p] =
                    Matrix3{Float4{m.entry[0][lane], m.entry[1][lane], m.entry[2][lane], 0.0f},
                            Float4{m.entry[1][lane], m.entry[3][lane], m.entry[4][lane], 0.0f},
                            Float4{m.entry[2][lane], m.entry[4][lane], m.entry[5][lane], 0.0f}};
                weighted[Padded(x, y)] = Float4{m.v[0][lane], m.v[1][lane], m.v[2][lane], 0.0f};
            }
        }
        // N, one of the six different entries of the symmetric matrices at a time.
        for (auto& plane : entries)
            ConvolveWithZeroEdges(plane.data(), squaredWeights, scratch.data());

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

                const Float4 twiceG = twiceGAt(x, y);
                const Matrix3 n = nAt(q);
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
                // Swaps with the pixel to the right and the one below: q takes r's colour and r
                // takes q's, which keeps the light of the two and moves it one pixel. The change
                // is that of q plus that of r less twice what their blurs share:
                //   2 d . (G_q - G_r) + (1 - shared) d' (N_q + N_r) d.
                int swapWith = -1;
                for (const Neighbour& o : kNeighbours) {
                    const int rx = x + o.dx;
                    const int ry = y + o.dy;
                    if (rx >= kWidth || ry >= kHeight) continue;
                    const std::size_t r = PixelSlot(rx, ry);
                    const int other = picture[r];
                    if (other == current) continue;
                    // In one cell row a swap keeps its colours; across two, each colour must be
                    // one that the other's cell row allows.
                    if (ry != y || rx / kCellWidth != x / kCellWidth) {
                        if (!Holds(allowed, count, other)) continue;
                        std::array<int, kColourCount> allowedThere;
                        const int countThere =
                            AllowedColours(picture, overlay, rx, ry, allowedThere);
                        if (!Holds(allowedThere, countThere, current)) continue;
                    }
                    const Float4 d = paletteLinear[static_cast<std::size_t>(other)] - now;
                    const Float4 nd = n * d + nAt(r) * d;
                    // r, visited just now or about to be, gains nothing by a change of its own;
                    // a swap whose change of q does not beat what the two share cannot gain, and
                    // is passed over before G at r is worked out.
                    if (Sum3(d * (twiceG + n * d - shared * nd)) >= bestChange) continue;
                    const float change =
                        Sum3(d * (twiceG - twiceGAt(rx, ry) + (1.0f - shared) * nd));
                    if (change < bestChange) {
                        bestChange = change;
                        best = other;
                        bestStep = d;
                        swapWith = static_cast<int>(r);
                    }
                }
                if (best == current) continue;
                const auto apply = [&](int px, int py, Float4 step) {
                    markAround(px, py);
                    // V_p += g(p - q) M_p d over the window.
                    for (int dy = -kBlurRadius; dy <= kBlurRadius; ++dy) {
                        const int yy = py + dy;
                        if (yy < 0 || yy >= kHeight) continue;
                        for (int dx = -kBlurRadius; dx <= kBlurRadius; ++dx) {
                            const int xx = px + dx;
                            if (xx < 0 || xx >= kWidth) continue;
                            const float k = kernel[static_cast<std::size_t>(
                                (dy + kBlurRadius) * kBlurTaps + dx + kBlurRadius)];
                            weighted[Padded(xx, yy)] += k * (metric[PixelSlot(xx, yy)] * step);
                        }
                    }
                };
                picture[q] = static_cast<std::uint8_t>(best);
                apply(x, y, bestStep);
                if (swapWith >= 0) {
                    picture[static_cast<std::size_t>(swapWith)] =
                        static_cast<std::uint8_t>(current);
                    apply(swapWith % kWidth, swapWith / kWidth, -bestStep);
                }
            }
        }
        reporter.SetProgress(0);
        active.swap(activeNext);
        std::fill(activeNext.begin(), activeNext.end(), std::uint8_t{0});
    }
}

void RefineBaseline(const Plane& source, IndexPicture& picture, int overlay, int sweeps,
                    Reporter& reporter, const PaletteTables& palette, double ssimPerDistance) {
    Refine(source, picture, overlay, sweeps, reporter, palette, ssimPerDistance);
}

#ifdef ZIMBOR_AVX2_BUILD
ZIMBOR_TARGET_AVX2 void RefineAvx2(const Plane& source, IndexPicture& picture, int overlay,
                                   int sweeps, Reporter& reporter, const PaletteTables& palette,
                                   double ssimPerDistance) {
    Refine(source, picture, overlay, sweeps, reporter, palette, ssimPerDistance);
}
#endif

}  // namespace

void RefineAgainstBlur(const Plane& source, IndexPicture& picture, int overlay, int sweeps,
                       Reporter& reporter, const PaletteTables& palette, double ssimPerDistance) {
#ifdef ZIMBOR_AVX2_BUILD
    if (WidestVectorBuild() == VectorBuild::Avx2) {
        RefineAvx2(source, picture, overlay, sweeps, reporter, palette, ssimPerDistance);
        return;
    }
#endif
    RefineBaseline(source, picture, overlay, sweeps, reporter, palette, ssimPerDistance);
}

}  // namespace zimbor
