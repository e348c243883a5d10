// Four floats in one vector register, for the loops over the picture that convert colours and
// measure errors (GCC's and Clang's vector extension: the arithmetic operators work lane by lane,
// and a float operand stands for four equal lanes).
#pragma once

#include <cstdint>
#include <cstring>

namespace zimbor {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

inline Float4 Load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(float* p, Float4 v) {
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

}  // namespace zimbor
