// Framing: scaling the decoded picture before the 144 x 168 crop is taken from it.
//
// A picture is scaled by a rational factor that depends on the mode, optionally after a
// horizontal stretch for the PAL pixel aspect, and then resampled by area averaging. At 100%
// without the PAL aspect nothing is resampled: the picture's pixels are used exactly as decoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "intake/picture.hpp"

namespace zimbor {

enum class ScaleMode {
    Percent,  // the picture at `percent` of its size (100: as decoded)
    Fit,      // the whole picture inside 144 x 168, keeping its aspect, centred on black
    Fill,     // the picture covers 144 x 168, keeping its aspect; the crop pans over the rest
};

struct Framing {
    ScaleMode mode = ScaleMode::Percent;
    int percent = 100;       // 1..100, used by ScaleMode::Percent
    bool palAspect = false;  // stretch horizontally by 1 / 0.936 before scaling
};

// A C64 pixel on a PAL screen is 0.936 times as wide as it is high (117 / 125), so a picture
// shown 1:1 looks squeezed; stretching it by 125 / 117 horizontally keeps circles round.
inline constexpr int kPalAspectNumerator = 125;
inline constexpr int kPalAspectDenominator = 117;

inline constexpr int kMinPercent = 1;
inline constexpr int kMaxPercent = 100;

// True for the settings that leave the decoded picture as it is (100% without the PAL aspect).
constexpr bool IsIdentity(const Framing& framing) {
    return framing.mode == ScaleMode::Percent && framing.percent == 100 && !framing.palAspect;
}

// zimbor-convert's options that give this framing, one word or option with its value each: the
// scale (--fit, --fill or --resize PERCENT, also --resize 100), then --pal-aspect when set.
std::vector<std::string> FramingOptions(const Framing& framing);

// A width and height in pixels, of a picture before or after framing.
struct FrameSize {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const FrameSize&, const FrameSize&) = default;
};

// The size a picture of width x height (each 1..kMaxPictureSide) is scaled to. With the PAL
// aspect the width counts as width * 125 / 117 throughout. The scale factor s is exact:
//   Percent  s = percent / 100                   (1..100; the caller checks the range)
//   Fit      s = min(144 / width, 168 / height)  the whole picture inside 144 x 168
//   Fill     s = max(144 / width, 168 / height)  144 x 168 covered
// and is then lowered, when needed, so that neither side exceeds kMaxPictureSide (only an
// extreme panorama filled, or a picture near the largest width at 100% with the PAL aspect).
// Each side is width * s and height * s rounded to the nearest integer, halves up, and at least
// 1. The side that s was chosen from comes out exactly 144 or 168, so Fit's size is at most
// 144 x 168 and Fill's at least that, whatever the rounding of the other side.
FrameSize ScaledSize(int width, int height, const Framing& framing);

// Resamples by area averaging, separably: every output pixel is the mean of the source over the
// exact rectangle it covers, source pixels cut by its edges weighted by the part inside. Every
// source pixel contributes, so nothing aliases. Upscaling (the PAL stretch, or a small picture
// fitted or filled) uses the same rule: a source pixel becomes a block of output pixels and
// only the blocks' seams are blended, by coverage, without the blur of interpolation. The
// arithmetic is exact in integers; each channel is rounded to nearest, halves up. The same
// size gives the same pixels. `width` and `height` are 1..kMaxPictureSide.
SourcePicture ResamplePicture(const SourcePicture& source, int width, int height);

// A picture ready for the crop, and where the crop starts, in its pixels (>= 0).
struct FramedPicture {
    SourcePicture picture;
    int cropLeft = 0;
    int cropTop = 0;
};

// Scales the picture as ScaledSize says, with ResamplePicture.
//   Percent: the scaled picture; the crop starts at (0, 0) as it does unscaled. At 100% without
//            the PAL aspect the picture is passed through untouched (moved, not copied).
//   Fit:     a 144 x 168 black picture with the scaled one centred on it (left and top margins
//            rounded down); the crop covers all of it.
//   Fill:    the scaled picture; the crop starts centred, at ((w - 144) / 2, (h - 168) / 2)
//            rounded down.
// The picture's warnings go with it.
FramedPicture FramePicture(SourcePicture picture, const Framing& framing);

// As above, for a picture decoded smaller than its full size (a JPEG decoded at 1/2, 1/4 or
// 1/8): the sizes come from the full size, so that they do not depend on how it was decoded.
FramedPicture FramePicture(SourcePicture picture, const Framing& framing, FrameSize fullSize);

// libjpeg's scaled decoding: the largest denominator of 1, 2, 4 and 8 whose decode (each side
// ceil(side / denominator), as libjpeg computes it) is still at least the target in both
// directions. Sizes are in the file's stored orientation. 1 when the target is not smaller.
int JpegScaleDenominator(FrameSize stored, FrameSize target);

}  // namespace zimbor
