// Four floats in one vector register, for the loops over the picture that convert colours and
// measure errors (GCC's and Clang's vector extension: the arithmetic operators work lane by lane,
// and a float operand stands for four equal lanes). Eight floats (Float8) are one AVX register,
// or two SSE registers where the code is built for SSE alone: the lanes give the same results
// either way, since every lane goes through the same operations in the same order.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE__)
#include <immintrin.h>
#endif

// Float8 values go to and from functions that are always inlined, never across a call between
// code built with and without AVX (hence -Wno-psabi in the warnings).
#define ZIMBOR_VECTOR_INLINE [[gnu::always_inline]] inline

namespace zimbor {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));
using Float8 = float __attribute__((vector_size(32)));
using Int8 = std::int32_t __attribute__((vector_size(32)));

inline Float4 Load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(float* p, Float4 v) {
    std::memcpy(p, &v, sizeof v);
}

ZIMBOR_VECTOR_INLINE Float8 Load8(const float* p) {
    Float8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

ZIMBOR_VECTOR_INLINE void Store8(float* p, Float8 v) {
    std::memcpy(p, &v, sizeof v);
}

// The cube roots of four values >= 0, to float precision: a first guess that divides the
// exponent by 3 (the bit pattern times 1/3, recentred on the bias), then Newton steps. 0 gives a
// value below 1e-12.
inline Float4 CubeRoot4(Float4 x, int steps = 3) {
    Int4 bits;
    std::memcpy(&bits, &x, sizeof bits);
    const Int4 guessBits =
        __builtin_convertvector(__builtin_convertvector(bits, Float4) * (1.0f / 3.0f), Int4) +
        709921077;
    Float4 y;
    std::memcpy(&y, &guessBits, sizeof y);
    for (int step = 0; step < steps; ++step) y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
    return y;
}

// The square roots of eight values >= 0, the upper four added to the lower four (one register
// of four square roots, computed in the width that every x86-64 has, is never put together
// into eight through memory, which would stall).
ZIMBOR_VECTOR_INLINE Float4 SquareRootPairs(Float8 x) {
    Float4 half[2];
    std::memcpy(half, &x, sizeof half);
#if defined(__SSE__)
    return _mm_sqrt_ps(half[0]) + _mm_sqrt_ps(half[1]);
#else
    for (Float4& h : half) {
        for (int lane = 0; lane < 4; ++lane) h[lane] = std::sqrt(h[lane]);
    }
    return half[0] + half[1];
#endif
}

// The cube roots of values >= 0 without a division, lane by lane, to about 5e-7 relative (a few
// units in the last place): the inverse cube root r = x^(-1/3), first guessed from the exponent
// bits (the bit pattern times -1/3, recentred on the bias: within 3.5%), then three Newton steps
// r <- r (4 - x r^3) / 3, each of which squares the error; the cube root is x r^2. 0 gives 0.
template <typename Floats, typename Ints>
ZIMBOR_VECTOR_INLINE Floats CubeRootLanes(Floats x) {
    Ints bits;
    std::memcpy(&bits, &x, sizeof bits);
    const Ints guessBits =
        1419920000 -
        __builtin_convertvector(__builtin_convertvector(bits, Floats) * (1.0f / 3.0f), Ints);
    Floats r;
    std::memcpy(&r, &guessBits, sizeof r);
    for (int step = 0; step < 3; ++step) {
        // (x r) (r r) rather than x r r r: two products that do not wait for each other.
        r = (r * (1.0f / 3.0f)) * (4.0f - (x * r) * (r * r));
    }
    return (x * r) * r;
}

ZIMBOR_VECTOR_INLINE Float8 CubeRoot8(Float8 x) {
    return CubeRootLanes<Float8, Int8>(x);
}

// The loops that blur and score a picture are built twice: for the baseline (a Float8 in two SSE
// registers) and for AVX2 (in one register), and the widest that the processor runs is used.
// Neither build contracts a product and a sum into one step (AVX2 comes without FMA here), so
// both give the same results to the last bit.
enum class VectorBuild { Baseline, Avx2 };

#if defined(__x86_64__) && defined(__GNUC__)
#define ZIMBOR_AVX2_BUILD 1
#define ZIMBOR_TARGET_AVX2 [[gnu::target("avx2")]]
#endif

inline VectorBuild WidestVectorBuild() {
#ifdef ZIMBOR_AVX2_BUILD
    static const VectorBuild widest = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? VectorBuild::Avx2 : VectorBuild::Baseline;
    }();
    return widest;
#else
    return VectorBuild::Baseline;
#endif
}

}  // namespace zimbor
