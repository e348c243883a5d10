#include "intake/framing.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zimbor {
namespace {

// A positive rational number; every size is computed from one without floating point.
struct Ratio {
    std::int64_t num = 1;
    std::int64_t den = 1;
};

constexpr bool Less(Ratio a, Ratio b) {
    return a.num * b.den < b.num * a.den;
}

// num / den to the nearest integer, halves up; num >= 0, den > 0.
constexpr std::int64_t RoundedQuotient(std::int64_t num, std::int64_t den) {
    return (2 * num + den) / (2 * den);
}

int ScaledSide(std::int64_t num, std::int64_t den) {
    return static_cast<int>(std::max<std::int64_t>(1, RoundedQuotient(num, den)));
}

// ---------------------------------------------------------------------------------------------
// Area averaging along one axis. With the source n pixels long and the output m, measure the
// axis in units of 1 / m source pixel: source pixel j spans [j * m, (j + 1) * m) and output pixel
// i spans [i * n, (i + 1) * n). The weight of j in i is the length of their overlap, an integer;
// the weights of every output pixel add up to n. Pixels strictly inside the span weigh m each,
// so a tap only stores its two ends.
// ---------------------------------------------------------------------------------------------
struct Tap {
    int first = 0;              // first source pixel touched
    int count = 0;              // source pixels touched, >= 1
    std::uint32_t firstWeight;  // weight of the first (n when count is 1)
    std::uint32_t lastWeight;   // weight of the last (when count >= 2)
};

std::vector<Tap> AxisTaps(int n, int m) {
    std::vector<Tap> taps(static_cast<std::size_t>(m));
    const std::int64_t n64 = n;
    const std::int64_t m64 = m;
    for (int i = 0; i < m; ++i) {
        const std::int64_t lo = i * n64;
        const std::int64_t hi = lo + n64;
        const std::int64_t first = lo / m64;
        const std::int64_t last = (hi - 1) / m64;
        Tap& tap = taps[static_cast<std::size_t>(i)];
        tap.first = static_cast<int>(first);
        tap.count = static_cast<int>(last - first + 1);
        if (first == last) {
            tap.firstWeight = static_cast<std::uint32_t>(n64);
            tap.lastWeight = 0;
        } else {
            tap.firstWeight = static_cast<std::uint32_t>((first + 1) * m64 - lo);
            tap.lastWeight = static_cast<std::uint32_t>(hi - last * m64);
        }
    }
    return taps;
}

constexpr std::uint32_t Red(std::uint32_t canvas) {
    return canvas & 0xFFu;
}
constexpr std::uint32_t Green(std::uint32_t canvas) {
    return (canvas >> 8) & 0xFFu;
}
constexpr std::uint32_t Blue(std::uint32_t canvas) {
    return (canvas >> 16) & 0xFFu;
}

// One source row reduced horizontally: for each output column, the three channel sums weighted
// by the taps (at most 255 * source width each, well inside 32 bits), stored r, g, b in turn.
void ReduceRow(const std::uint32_t* row, const std::vector<Tap>& taps, std::uint32_t interior,
               std::uint32_t* sums) {
    for (const Tap& tap : taps) {
        const std::uint32_t* p = row + tap.first;
        std::uint32_t r = tap.firstWeight * Red(p[0]);
        std::uint32_t g = tap.firstWeight * Green(p[0]);
        std::uint32_t b = tap.firstWeight * Blue(p[0]);
        if (tap.count >= 2) {
            const std::uint32_t* end = p + tap.count - 1;
            std::uint32_t ir = 0;
            std::uint32_t ig = 0;
            std::uint32_t ib = 0;
            // The pixels inside, two channels to an addition: red and blue add up in the two
            // halves of one word, green in another; 257 pixels would carry red into blue, so
            // the halves are emptied every 256.
            for (const std::uint32_t* q = p + 1; q < end;) {
                const std::uint32_t* stop = end - q > 256 ? q + 256 : end;
                std::uint32_t redBlue = 0;
                std::uint32_t green = 0;
                for (; q < stop; ++q) {
                    redBlue += *q & 0x00FF00FFu;
                    green += *q & 0x0000FF00u;
                }
                ir += redBlue & 0xFFFFu;
                ib += redBlue >> 16;
                ig += green >> 8;
            }
            r += interior * ir + tap.lastWeight * Red(*end);
            g += interior * ig + tap.lastWeight * Green(*end);
            b += interior * ib + tap.lastWeight * Blue(*end);
        }
        sums[0] = r;
        sums[1] = g;
        sums[2] = b;
        sums += 3;
    }
}

}  // namespace

std::vector<std::string> FramingOptions(const Framing& framing) {
    std::vector<std::string> options;
    switch (framing.mode) {
        case ScaleMode::Percent:
            options.push_back("--resize " + std::to_string(framing.percent));
            break;
        case ScaleMode::Fit:
            options.emplace_back("--fit");
            break;
        case ScaleMode::Fill:
            options.emplace_back("--fill");
            break;
    }
    if (framing.palAspect) options.emplace_back("--pal-aspect");
    return options;
}

FrameSize ScaledSize(int width, int height, const Framing& framing) {
    assert(width >= 1 && width <= kMaxPictureSide && height >= 1 && height <= kMaxPictureSide);
    // The width as the scale sees it: width * wNum / wDen.
    const std::int64_t wNum = framing.palAspect ? std::int64_t{width} * kPalAspectNumerator : width;
    const std::int64_t wDen = framing.palAspect ? kPalAspectDenominator : 1;
    const std::int64_t h = height;

    // 144 / (wNum / wDen) and 168 / h: the factors that make each side exactly fit.
    const Ratio toWidth{std::int64_t{kWidth} * wDen, wNum};
    const Ratio toHeight{kHeight, h};
    Ratio scale;
    switch (framing.mode) {
        case ScaleMode::Percent:
            assert(framing.percent >= kMinPercent && framing.percent <= kMaxPercent);
            scale = Ratio{framing.percent, 100};
            break;
        case ScaleMode::Fit:
            scale = Less(toWidth, toHeight) ? toWidth : toHeight;
            break;
        case ScaleMode::Fill:
            scale = Less(toWidth, toHeight) ? toHeight : toWidth;
            break;
    }
    const Ratio widthLimit{std::int64_t{kMaxPictureSide} * wDen, wNum};
    const Ratio heightLimit{kMaxPictureSide, h};
    if (Less(widthLimit, scale)) scale = widthLimit;
    if (Less(heightLimit, scale)) scale = heightLimit;

    return FrameSize{ScaledSide(wNum * scale.num, wDen * scale.den),
                     ScaledSide(h * scale.num, scale.den)};
}

SourcePicture ResamplePicture(const SourcePicture& source, int width, int height) {
    assert(width >= 1 && width <= kMaxPictureSide && height >= 1 && height <= kMaxPictureSide);
    assert(source.width >= 1 && source.height >= 1);
    assert(source.pixels.size() ==
           static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height));
    const auto outWidth = static_cast<std::size_t>(width);
    SourcePicture out;
    out.width = width;
    out.height = height;
    if (width == source.width && height == source.height) {
        out.pixels = source.pixels;
        return out;
    }
    out.pixels.assign(outWidth * static_cast<std::size_t>(height), 0u);

    const std::vector<Tap> columns = AxisTaps(source.width, width);
    const std::vector<Tap> rows = AxisTaps(source.height, height);
    const auto interiorX = static_cast<std::uint32_t>(width);
    const auto interiorY = static_cast<std::uint64_t>(height);
    // Every output pixel's weights add up to source width x source height.
    const std::uint64_t total =
        static_cast<std::uint64_t>(source.width) * static_cast<std::uint64_t>(source.height);

    // Source rows are reduced one at a time; the last one is kept, since a row cut by an output
    // row's edge is also the first of the next output row (or, upscaling, of several).
    std::vector<std::uint32_t> rowSums(3 * outWidth);
    int reducedRow = -1;
    std::vector<std::uint64_t> acc(3 * outWidth);
    for (int y = 0; y < height; ++y) {
        const Tap& tap = rows[static_cast<std::size_t>(y)];
        std::fill(acc.begin(), acc.end(), std::uint64_t{0});
        for (int k = 0; k < tap.count; ++k) {
            const int j = tap.first + k;
            const std::uint64_t weight = k == 0               ? tap.firstWeight
                                         : k == tap.count - 1 ? tap.lastWeight
                                                              : interiorY;
            if (j != reducedRow) {
                ReduceRow(source.pixels.data() +
                              static_cast<std::size_t>(j) * static_cast<std::size_t>(source.width),
                          columns, interiorX, rowSums.data());
                reducedRow = j;
            }
            for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += weight * rowSums[i];
        }
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * outWidth;
        for (std::size_t x = 0; x < outWidth; ++x) {
            const std::uint64_t* a = acc.data() + 3 * x;
            const auto r = static_cast<std::uint32_t>((2 * a[0] + total) / (2 * total));
            const auto g = static_cast<std::uint32_t>((2 * a[1] + total) / (2 * total));
            const auto b = static_cast<std::uint32_t>((2 * a[2] + total) / (2 * total));
            dst[x] = r | (g << 8) | (b << 16);
        }
    }
    return out;
}

FramedPicture FramePicture(SourcePicture picture, const Framing& framing) {
    const FrameSize full{picture.width, picture.height};
    return FramePicture(std::move(picture), framing, full);
}

FramedPicture FramePicture(SourcePicture picture, const Framing& framing, FrameSize fullSize) {
    const FrameSize size = ScaledSize(fullSize.width, fullSize.height, framing);
    FramedPicture framed;
    if (size.width == picture.width && size.height == picture.height) {
        framed.picture = std::move(picture);
    } else {
        framed.picture = ResamplePicture(picture, size.width, size.height);
        framed.picture.warnings = std::move(picture.warnings);
    }

    switch (framing.mode) {
        case ScaleMode::Percent:
            break;
        case ScaleMode::Fit: {
            SourcePicture canvas;  // 144 x 168, black
            const int left = (kWidth - size.width) / 2;
            const int top = (kHeight - size.height) / 2;
            for (int y = 0; y < size.height; ++y) {
                const auto from =
                    framed.picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * size.width;
                std::copy(
                    from, from + size.width,
                    canvas.pixels.begin() + static_cast<std::ptrdiff_t>(top + y) * kWidth + left);
            }
            canvas.warnings = std::move(framed.picture.warnings);
            framed.picture = std::move(canvas);
            break;
        }
        case ScaleMode::Fill:
            framed.cropLeft = std::max(0, (size.width - kWidth) / 2);
            framed.cropTop = std::max(0, (size.height - kHeight) / 2);
            break;
    }
    return framed;
}

int JpegScaleDenominator(FrameSize stored, FrameSize target) {
    for (const int denominator : {8, 4, 2}) {
        // libjpeg's jdiv_round_up(side * 1, denominator)
        const int width = (stored.width + denominator - 1) / denominator;
        const int height = (stored.height + denominator - 1) / denominator;
        if (width >= target.width && height >= target.height) return denominator;
    }
    return 1;
}

}  // namespace zimbor
