// Linear light and OKLab: what the picture-quality score measures in, and what the dithers that
// keep brightness work in.
//
//   sRGB -> linear light: the IEC 61966-2-1 transfer function, c = value / 255,
//       linear = c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055)^2.4
//   linear sRGB -> OKLab (Bjoern Ottosson, "A perceptual color space for image processing", 2020):
//       LMS = M1 * rgb, LMS' = cube root of each, Lab = M2 * LMS'
//
// L runs from 0 (black) to 1 (white); a and b are the green-red and blue-yellow axes. Euclidean
// distances in OKLab follow how different two colours look far better than distances in sRGB.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "colour/float4.hpp"
#include "colour/palette.hpp"

namespace zimbor {

// The linear light of every sRGB component value 0..255.
const std::array<float, 256>& SrgbToLinearTable();

inline float SrgbToLinear(int value) {
    return SrgbToLinearTable()[static_cast<std::size_t>(value & 0xFF)];
}

// A colour in linear light, each channel nominally 0..1.
struct LinearRgb {
    float r = 0;
    float g = 0;
    float b = 0;
};

inline LinearRgb PlaneToLinear(std::int32_t plane) {
    return {SrgbToLinear(RedOf(plane)), SrgbToLinear(GreenOf(plane)), SrgbToLinear(BlueOf(plane))};
}

// The cube root of x >= 0 to float precision (about 1e-7 relative), several times faster than
// std::cbrt: a first guess from the exponent bits, then three Newton steps. 0 and below give 0.
inline float CubeRoot(float x) {
    if (!(x > 0.0f)) return 0.0f;
    // Dividing the bit pattern by 3 divides the exponent by 3; the constant recentres the bias.
    float y = std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) / 3u + 709921077u);
    for (int step = 0; step < 3; ++step) y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
    return y;
}

struct Oklab {
    float L = 0;
    float a = 0;
    float b = 0;
};

// Ottosson's matrices: linear sRGB to LMS (M1), and the cube roots of LMS to Lab (M2).
inline constexpr float kOklabM1[3][3] = {{0.4122214708f, 0.5363325363f, 0.0514459929f},
                                         {0.2119034982f, 0.6806995451f, 0.1073969566f},
                                         {0.0883024619f, 0.2817188376f, 0.6299787005f}};
inline constexpr float kOklabM2[3][3] = {{0.2104542553f, 0.7936177850f, -0.0040720468f},
                                         {1.9779984951f, -2.4285922050f, 0.4505937099f},
                                         {0.0259040371f, 0.7827717662f, -0.8086757660f}};

// The two matrices, for one float or for a vector of them (Float4, Float8) lane by lane; each
// caller takes the cube roots in between with the root of its own width and precision.
template <typename V>
ZIMBOR_VECTOR_INLINE std::array<V, 3> OklabLms(V r, V g, V b) {
    const auto& m1 = kOklabM1;
    return {m1[0][0] * r + m1[0][1] * g + m1[0][2] * b, m1[1][0] * r + m1[1][1] * g + m1[1][2] * b,
            m1[2][0] * r + m1[2][1] * g + m1[2][2] * b};
}
template <typename V>
ZIMBOR_VECTOR_INLINE std::array<V, 3> OklabOfRoots(V l, V m, V s) {
    const auto& m2 = kOklabM2;
    return {m2[0][0] * l + m2[0][1] * m + m2[0][2] * s, m2[1][0] * l + m2[1][1] * m + m2[1][2] * s,
            m2[2][0] * l + m2[2][1] * m + m2[2][2] * s};
}

inline Oklab LinearToOklab(float r, float g, float b) {
    const std::array<float, 3> lms = OklabLms(r, g, b);
    const std::array<float, 3> lab =
        OklabOfRoots(CubeRoot(lms[0]), CubeRoot(lms[1]), CubeRoot(lms[2]));
    return {lab[0], lab[1], lab[2]};
}
// The same for four colours at once, by channel: r, g, b in; L, a, b out.
inline void LinearToOklab4(Float4 r, Float4 g, Float4 b, Float4& L, Float4& A, Float4& B) {
    const std::array<Float4, 3> lms = OklabLms(r, g, b);
    const std::array<Float4, 3> lab =
        OklabOfRoots(CubeRoot4(lms[0]), CubeRoot4(lms[1]), CubeRoot4(lms[2]));
    L = lab[0];
    A = lab[1];
    B = lab[2];
}

inline Oklab LinearToOklab(const LinearRgb& c) {
    return LinearToOklab(c.r, c.g, c.b);
}

inline float SquaredDistance(const Oklab& p, const Oklab& q) {
    const float dL = p.L - q.L;
    const float da = p.a - q.a;
    const float db = p.b - q.b;
    return dL * dL + da * da + db * db;
}

// A palette in linear light and in OKLab, for the dithers that choose colours by how they look.
struct OklabPalette {
    std::array<LinearRgb, kColourCount> linear{};
    std::array<Oklab, kColourCount> lab{};

    explicit OklabPalette(const PaletteTables& palette = kPaletteTables);

    // The palette index nearest to a colour in OKLab; of equally near colours the lowest index.
    int Nearest(const Oklab& c) const {
        int best = 0;
        float bestDistance = SquaredDistance(c, lab[0]);
        for (int i = 1; i < kColourCount; ++i) {
            const float d = SquaredDistance(c, lab[static_cast<std::size_t>(i)]);
            if (d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        return best;
    }
};

}  // namespace zimbor
