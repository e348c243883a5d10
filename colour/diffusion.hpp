// Error diffusion in linear light: each pixel, visited in a serpentine scan (left to right on
// even lines, right to left on odd ones, so that the error does not drift one way), takes the
// palette colour nearest to it in OKLab, and what it missed, measured in linear light, is handed
// on to the pixels not yet visited by the weights of a kernel. Working in linear light keeps the
// brightness: a region dithered with two colours averages to the light of their mix, as the eye
// sees it, not to the mix of their sRGB numbers.
//
// A small palette cannot reach every colour: a saturated blue is far from every C64 colour, and
// the error it hands on would grow without end and bleed into streaks. Two bounds keep it in
// check: the value a pixel is matched with (its own colour plus what it was handed) is clamped to
// the range of light, 0..1, before its error is taken, and only a fraction of the error is handed
// on (kDiffusedError; measured on photographs, 0.9 beats both 0.8 and all of it).
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "colour/planes.hpp"
#include "colour/report.hpp"

namespace zimbor {

enum class DiffusionKernel {
    FloydSteinberg,
    Atkinson,
    JarvisJudiceNinke,
    Stucki,
    Sierra,
    SierraLite,
};

// One share of the error: to the pixel dx to the right (in the direction of the scan) and dy
// below, weight / divisor of it.
struct KernelTap {
    int dx;
    int dy;
    int weight;
};

// The fraction of each pixel's error that is handed on, for the kernels that hand on all of it.
inline constexpr float kDiffusedError = 0.9f;

struct Kernel {
    std::span<const KernelTap> taps;
    int divisor;
    float carried;  // the fraction of the error handed on
};

//                 X 7             X 1 1           X 7 5          X 8 4          X 5 3      X 2
//   Floyd-     3 5 1   Atkinson 1 1 1    Jarvis 3 5 7 5 3  Stucki 2 4 8 4 2  Sierra 2 4 5 4 2 Lite
//   1 1 Steinberg /16                1   /8  (JJN) 1 3 5 3 1 /48     1 2 4 2 1 /42    2 3 2 /32 /4
// Atkinson hands on only 6/8 of the error by design, which keeps the light parts light.
const Kernel& KernelOf(DiffusionKernel kernel);

// Dithers the channel planes in place: every pixel becomes the palette colour it was given.
void LinearErrorDiffusion(ColourPlanes& planes, DiffusionKernel kernel, std::string_view status,
                          Reporter& reporter, const PaletteTables& palette = kPaletteTables);

}  // namespace zimbor
