// Framing: the scaled sizes and where the crop starts, the area-averaging resampler on tiny
// pictures worked out by hand, against ImageMagick on photographs, and the identity at 100%.
#include "intake/framing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>  // after <cstdio>: it uses FILE and size_t without including them
// clang-format on

#include "fixtures.hpp"
#include "framing_support.hpp"
#include "test_support.hpp"

namespace zimbor {
namespace {

using fixtures::Canvas;
using testsupport::Quoted;
using testsupport::ScratchDir;

constexpr Framing Percent(int percent, bool pal = false) {
    return Framing{.mode = ScaleMode::Percent, .percent = percent, .palAspect = pal};
}
constexpr Framing kFit{.mode = ScaleMode::Fit};
constexpr Framing kFill{.mode = ScaleMode::Fill};
constexpr Framing kFitPal{.mode = ScaleMode::Fit, .palAspect = true};
constexpr Framing kFillPal{.mode = ScaleMode::Fill, .palAspect = true};

std::string Describe(const Framing& framing) {
    std::string text = framing.mode == ScaleMode::Fit    ? "Fit"
                       : framing.mode == ScaleMode::Fill ? "Fill"
                                                         : std::to_string(framing.percent) + "%";
    return framing.palAspect ? text + "+PAL" : text;
}

SourcePicture Picture(int width, int height, std::vector<std::uint32_t> pixels) {
    SourcePicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels = std::move(pixels);
    return picture;
}

// Every channel of every pixel from a small deterministic generator.
SourcePicture Noise(int width, int height, unsigned seed) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height));
    std::uint32_t state = seed;
    for (auto& p : pixels) {
        state = state * 1664525u + 1013904223u;
        p = state >> 8;
    }
    return Picture(width, height, std::move(pixels));
}

// A grey picture from the red channel values given.
SourcePicture Greys(int width, int height, const std::vector<unsigned>& values) {
    std::vector<std::uint32_t> pixels;
    for (const unsigned v : values) pixels.push_back(Canvas(v, v, v));
    return Picture(width, height, std::move(pixels));
}

std::vector<unsigned> Reds(const SourcePicture& picture) {
    std::vector<unsigned> reds;
    for (const std::uint32_t p : picture.pixels) reds.push_back(p & 0xFF);
    return reds;
}

// ---------------------------------------------------------------------------------------------
// Sizes.
// ---------------------------------------------------------------------------------------------
struct GeometryCase {
    int width;
    int height;
    Framing framing;
    int scaledWidth;
    int scaledHeight;
    int cropLeft;  // where FramePicture starts the crop
    int cropTop;
};

// The arithmetic behind the less obvious rows:
//   400 x 300 PAL: the width counts as 400 * 125 / 117 = 427.35.
//     Fit:  s = 144 / 427.35, height 300 * s = 101.09 -> 101
//     Fill: s = 168 / 300, width 427.35 * s = 239.32 -> 239, crop (239 - 144) / 2 = 47
//   3 x 5 at 50%: 1.5 -> 2 and 2.5 -> 3, halves up.
//   117 x 10 at 100% PAL: exactly 125 wide.
//   16384 x 1 Fill: 168 high would be 2.75 million wide; the long side stops at 16384.
//   16384 x 1000 at 100% PAL: 17504.27 wide, lowered to 16384; height 1000 * 117 / 125 = 936.
const GeometryCase kGeometry[] = {
    // a landscape photo
    {400, 300, Percent(100), 400, 300, 0, 0},
    {400, 300, Percent(50), 200, 150, 0, 0},
    {400, 300, Percent(1), 4, 3, 0, 0},
    {400, 300, kFit, 144, 108, 0, 0},
    {400, 300, kFill, 224, 168, 40, 0},
    {400, 300, Percent(100, true), 427, 300, 0, 0},
    {400, 300, Percent(50, true), 214, 150, 0, 0},
    {400, 300, kFitPal, 144, 101, 0, 0},
    {400, 300, kFillPal, 239, 168, 47, 0},
    // a 24-megapixel phone photo, both ways up
    {6000, 4000, kFit, 144, 96, 0, 0},
    {6000, 4000, kFill, 252, 168, 54, 0},
    {4000, 6000, kFit, 112, 168, 0, 0},
    {4000, 6000, kFill, 144, 216, 0, 24},
    {4000, 6000, kFitPal, 120, 168, 0, 0},
    {4000, 6000, kFillPal, 144, 202, 0, 17},
    // the box's own aspect: Fit and Fill agree
    {144, 168, kFit, 144, 168, 0, 0},
    {144, 168, kFill, 144, 168, 0, 0},
    {288, 336, kFit, 144, 168, 0, 0},
    {288, 336, kFill, 144, 168, 0, 0},
    {144, 168, kFitPal, 144, 157, 0, 0},
    {144, 168, kFillPal, 154, 168, 5, 0},
    // smaller than the box: Fit and Fill enlarge
    {72, 84, kFit, 144, 168, 0, 0},
    {1, 1, kFit, 144, 144, 0, 0},
    {1, 1, kFill, 168, 168, 12, 0},
    {100, 10, kFit, 144, 14, 0, 0},
    {100, 10, kFill, 1680, 168, 768, 0},
    // rounding
    {3, 5, Percent(50), 2, 3, 0, 0},
    {50, 50, Percent(1), 1, 1, 0, 0},
    {49, 49, Percent(1), 1, 1, 0, 0},
    {149, 151, Percent(1), 1, 2, 0, 0},
    {117, 10, Percent(100, true), 125, 10, 0, 0},
    {1, 16384, kFit, 1, 168, 0, 0},
    // the longest side allowed
    {16384, 1, kFill, 16384, 1, 8120, 0},
    {1, 16384, kFill, 1, 16384, 0, 8108},
    {16384, 1000, Percent(100, true), 16384, 936, 0, 0},
    {16384, 16384, Percent(100), 16384, 16384, 0, 0},
};

TEST(FramingGeometryTest, ScaledSizeAndCropStart) {
    for (const GeometryCase& c : kGeometry) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " +
                     Describe(c.framing));
        const FrameSize size = ScaledSize(c.width, c.height, c.framing);
        EXPECT_EQ(size, (FrameSize{c.scaledWidth, c.scaledHeight}));
        if (std::int64_t{c.width} * c.height > 4'000'000 ||
            std::int64_t{c.scaledWidth} * c.scaledHeight > 4'000'000) {
            continue;
        }
        // A flat picture keeps the sizes cheap to frame; only the geometry is looked at here.
        SourcePicture flat =
            Picture(c.width, c.height,
                    std::vector<std::uint32_t>(
                        static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height),
                        0x00808080u));
        const FramedPicture framed = FramePicture(std::move(flat), c.framing);
        if (c.framing.mode == ScaleMode::Fit) {
            EXPECT_EQ(framed.picture.width, kWidth);
            EXPECT_EQ(framed.picture.height, kHeight);
        } else {
            EXPECT_EQ(framed.picture.width, c.scaledWidth);
            EXPECT_EQ(framed.picture.height, c.scaledHeight);
        }
        EXPECT_EQ(framed.cropLeft, c.cropLeft);
        EXPECT_EQ(framed.cropTop, c.cropTop);
    }
}

// Fit always fits and Fill always covers, keeping the aspect to within the rounding of a side,
// over a sweep of sizes (prime, tiny, extreme).
TEST(FramingGeometryTest, FitInsideFillCovers) {
    const int sides[] = {1, 2, 3, 7, 97, 143, 144, 145, 167, 168, 169, 431, 1000, 4093, 16384};
    for (const int w : sides) {
        for (const int h : sides) {
            for (const bool pal : {false, true}) {
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + (pal ? " PAL" : ""));
                const double aspect = w * (pal ? 125.0 / 117.0 : 1.0) / h;
                const FrameSize fit =
                    ScaledSize(w, h, Framing{.mode = ScaleMode::Fit, .palAspect = pal});
                EXPECT_TRUE(fit.width <= kWidth && fit.height <= kHeight);
                EXPECT_TRUE(fit.width == kWidth || fit.height == kHeight);
                const FrameSize fill =
                    ScaledSize(w, h, Framing{.mode = ScaleMode::Fill, .palAspect = pal});
                EXPECT_TRUE(fill.width <= kMaxPictureSide && fill.height <= kMaxPictureSide);
                if (fill.width < kMaxPictureSide && fill.height < kMaxPictureSide) {
                    EXPECT_TRUE(fill.width >= kWidth && fill.height >= kHeight);
                    EXPECT_TRUE(fill.width == kWidth || fill.height == kHeight);
                }
                for (const FrameSize s : {fit, fill}) {
                    // Each side is within half a pixel of the exact scale (or raised to 1).
                    if (s.width > 1 && s.height > 1) {
                        EXPECT_NEAR(s.width, s.height * aspect, 0.5 + 0.5 * aspect);
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The resampler on pictures small enough to work out by hand (grey, one value per pixel).
// ---------------------------------------------------------------------------------------------
struct HandCase {
    const char* name;
    int width;
    int height;
    std::vector<unsigned> pixels;
    int outWidth;
    int outHeight;
    std::vector<unsigned> want;
};

const HandCase kHandCases[] = {
    // halving: the mean of each pair, 10.5 rounds up
    {"HalfWidth", 4, 1, {10, 11, 20, 40}, 2, 1, {11, 30}},
    // 3 -> 2: each output pixel covers one source pixel and half of the middle one:
    // (2 * 0 + 90) / 3 and (90 + 2 * 180) / 3
    {"ThreeToTwo", 3, 1, {0, 90, 180}, 2, 1, {30, 150}},
    {"ThreeToTwoDown", 1, 3, {0, 90, 180}, 1, 2, {30, 150}},
    // 2 -> 3: the middle output pixel straddles the seam
    {"TwoToThree", 2, 1, {0, 90}, 3, 1, {0, 45, 90}},
    // 5 -> 2: 2.5 source pixels each; (0 + 10 + 0.5 * 20) / 2.5 = 8, (0.5 * 20 + 200 + 250) / 2.5
    {"FiveToTwo", 5, 1, {0, 10, 20, 200, 250}, 2, 1, {8, 184}},
    // everything into one pixel: the mean, 127.5 rounds up
    {"AllToOne", 2, 2, {0, 255, 255, 0}, 1, 1, {128}},
    // both axes at once, 4 x 2 -> 2 x 1
    {"Quarter",
     4,
     2,
     {
         0,
         40,
         100,
         100,  //
         80,
         120,
         100,
         104,
     },
     2,
     1,
     {60, 101}},
    // one pixel becomes a block
    {"OneToBlock", 1, 1, {77}, 3, 2, {77, 77, 77, 77, 77, 77}},
};

TEST(ResampleTest, WorkedByHand) {
    for (const HandCase& c : kHandCases) {
        SCOPED_TRACE(c.name);
        const SourcePicture out =
            ResamplePicture(Greys(c.width, c.height, c.pixels), c.outWidth, c.outHeight);
        EXPECT_EQ(out.width, c.outWidth);
        EXPECT_EQ(out.height, c.outHeight);
        EXPECT_EQ(Reds(out), c.want);
        for (const std::uint32_t p : out.pixels) {
            EXPECT_EQ(p, Canvas(p & 0xFF, p & 0xFF, p & 0xFF)) << "channels mixed";
        }
    }
}

// The channels stay apart, and a flat colour stays exactly that colour at any pair of sizes.
TEST(ResampleTest, FlatColourStaysFlat) {
    const std::uint32_t colour = Canvas(0xFF, 0x01, 0x80);
    const FrameSize sizes[] = {{1, 1}, {2, 3}, {7, 5}, {144, 168}, {151, 97}, {400, 300}};
    for (const FrameSize from : sizes) {
        for (const FrameSize to : sizes) {
            const SourcePicture out = ResamplePicture(
                Picture(from.width, from.height,
                        std::vector<std::uint32_t>(static_cast<std::size_t>(from.width) *
                                                       static_cast<std::size_t>(from.height),
                                                   colour)),
                to.width, to.height);
            EXPECT_TRUE(std::all_of(out.pixels.begin(), out.pixels.end(),
                                    [&](std::uint32_t p) { return p == colour; }))
                << from.width << " x " << from.height << " -> " << to.width << " x " << to.height;
        }
    }
}

// At a whole factor every output pixel is the rounded mean of its block, and the picture's
// overall mean is kept.
TEST(ResampleTest, WholeFactorIsTheBlockMean) {
    const SourcePicture source = Noise(60, 42, 7);
    for (const int factor : {2, 3, 6}) {
        const SourcePicture out = ResamplePicture(source, 60 / factor, 42 / factor);
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                for (const int shift : {0, 8, 16}) {
                    unsigned sum = 0;
                    for (int j = 0; j < factor; ++j) {
                        for (int i = 0; i < factor; ++i) {
                            sum += (source.At(x * factor + i, y * factor + j) >> shift) & 0xFF;
                        }
                    }
                    const unsigned n = static_cast<unsigned>(factor * factor);
                    ASSERT_EQ((out.At(x, y) >> shift) & 0xFF, (2 * sum + n) / (2 * n))
                        << "factor " << factor << " at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// 100% without the PAL aspect changes nothing.
// ---------------------------------------------------------------------------------------------
TEST(FramingIdentityTest, HundredPercentPassesThePictureThrough) {
    for (const FrameSize size :
         {FrameSize{1, 1}, FrameSize{144, 168}, FrameSize{400, 300}, FrameSize{3000, 7}}) {
        SourcePicture picture = Noise(size.width, size.height, 3);
        const std::vector<std::uint32_t> pixels = picture.pixels;
        const std::uint32_t* buffer = picture.pixels.data();
        const FramedPicture framed = FramePicture(std::move(picture), Framing{});
        EXPECT_EQ(framed.picture.pixels.data(), buffer) << "copied or resampled";
        EXPECT_EQ(framed.picture.width, size.width);
        EXPECT_EQ(framed.picture.height, size.height);
        EXPECT_EQ(framed.picture.pixels, pixels);
        EXPECT_EQ(framed.cropLeft, 0);
        EXPECT_EQ(framed.cropTop, 0);
        // Resampling to the same size is a plain copy as well.
        EXPECT_EQ(ResamplePicture(framed.picture, size.width, size.height).pixels, pixels);
    }
    EXPECT_TRUE(IsIdentity(Framing{}));
    for (const Framing framing : {Percent(99), Percent(100, true), kFit, kFill}) {
        EXPECT_FALSE(IsIdentity(framing)) << Describe(framing);
    }
    // Fit and Fill of a picture that is already 144 x 168 leave it as it is.
    for (const Framing framing : {kFit, kFill}) {
        const SourcePicture picture = Noise(kWidth, kHeight, 4);
        EXPECT_EQ(FramePicture(picture, framing).picture.pixels, picture.pixels);
    }
}

// Fit: the scaled picture in the middle of a black 144 x 168 picture.
TEST(FramingFitTest, CentredOnBlack) {
    const struct {
        int width;
        int height;
        Framing framing;
        int left;
        int top;
    } cases[] = {
        {400, 300, kFit, 0, 30},     // 144 x 108
        {4000, 6000, kFit, 16, 0},   // 112 x 168
        {400, 300, kFitPal, 0, 33},  // 144 x 101: 67 rows over, 33 above
        {3, 1, kFit, 0, 60},         // 144 x 48
        {1, 1000, kFit, 71, 0},      // 1 x 168... at least 1 wide: 143 columns over, 71 left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " +
                     Describe(c.framing));
        const SourcePicture source = Noise(c.width, c.height, 5);
        const FrameSize size = ScaledSize(c.width, c.height, c.framing);
        const SourcePicture scaled = ResamplePicture(source, size.width, size.height);
        const FramedPicture framed = FramePicture(source, c.framing);
        ASSERT_EQ(framed.picture.width, kWidth);
        ASSERT_EQ(framed.picture.height, kHeight);
        EXPECT_EQ(framed.cropLeft, 0);
        EXPECT_EQ(framed.cropTop, 0);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool inside =
                    x >= c.left && x < c.left + size.width && y >= c.top && y < c.top + size.height;
                const std::uint32_t want = inside ? scaled.At(x - c.left, y - c.top) : 0u;
                ASSERT_EQ(framed.picture.At(x, y), want) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

// A JPEG decoded at 1/2, 1/4 or 1/8 is framed to the sizes of its full size.
TEST(FramingTest, SizesFromTheFullSize) {
    const SourcePicture half = Noise(201, 150, 6);  // 401 x 300 decoded at 1/2
    const FrameSize full{401, 300};
    for (const Framing framing : {kFit, kFill, Percent(30), Percent(100, true), kFillPal}) {
        SCOPED_TRACE(Describe(framing));
        const FrameSize want = ScaledSize(full.width, full.height, framing);
        const FramedPicture framed = FramePicture(half, framing, full);
        const SourcePicture scaled = ResamplePicture(half, want.width, want.height);
        if (framing.mode == ScaleMode::Fit) {
            // Fit of a picture that already has the fitted size only centres it.
            EXPECT_EQ(framed.picture.pixels, FramePicture(scaled, kFit).picture.pixels);
        } else {
            EXPECT_EQ(framed.picture.width, want.width);
            EXPECT_EQ(framed.picture.height, want.height);
            EXPECT_EQ(framed.picture.pixels, scaled.pixels);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// libjpeg's scaled decoding.
// ---------------------------------------------------------------------------------------------
TEST(JpegScaleTest, LargestDenominatorStillAtLeastTheTarget) {
    const struct {
        FrameSize stored;
        FrameSize target;
        int denominator;
    } cases[] = {
        {{6000, 4000}, {144, 96}, 8},   // 750 x 500 is plenty
        {{6000, 4000}, {252, 168}, 8},  // Fill
        {{400, 300}, {144, 108}, 2},    // 200 x 150; 1/4 would be 100 x 75
        {{400, 300}, {224, 168}, 1},    // 1/2 is 200 wide, short of 224
        {{400, 300}, {427, 300}, 1},    // enlarging
        {{1152, 1344}, {144, 168}, 8},  // exactly the target at 1/8
        {{1153, 1344}, {145, 168}, 8},  // ceil(1153 / 8) = 145
        {{1151, 1344}, {144, 168}, 8},  // ceil(1151 / 8) = 144, just enough
        {{1143, 1344}, {144, 168}, 4},  // ceil(1143 / 8) = 143, one short
        {{4000, 6000}, {144, 216}, 8},  // portrait
        {{1000, 100}, {144, 14}, 4},    // 250 x 25 at 1/4; 125 x 13 at 1/8 falls short
        {{1, 1}, {144, 144}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JpegScaleDenominator(c.stored, c.target), c.denominator)
            << c.stored.width << " x " << c.stored.height << " for " << c.target.width << " x "
            << c.target.height;
    }
}

// The decoded size that the choice relies on is libjpeg's own: ceil(side / denominator).
TEST(JpegScaleTest, DecodedSizesAreLibjpegs) {
    const std::vector<std::uint8_t> rgb(8 * 8 * 3, 128);
    const fixtures::Bytes small = fixtures::EncodeJpeg(8, 8, rgb, {});
    for (const FrameSize size : {FrameSize{1, 1}, FrameSize{7, 9}, FrameSize{1151, 1344},
                                 FrameSize{1153, 863}, FrameSize{6000, 4000}}) {
        fixtures::Bytes jpeg = small;
        fixtures::SetJpegSize(jpeg, size.width, size.height);
        for (const int denominator : {1, 2, 4, 8}) {
            jpeg_decompress_struct cinfo{};
            jpeg_error_mgr errors{};
            cinfo.err = jpeg_std_error(&errors);
            jpeg_create_decompress(&cinfo);
            jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
            ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
            cinfo.scale_num = 1;
            cinfo.scale_denom = static_cast<unsigned>(denominator);
            jpeg_calc_output_dimensions(&cinfo);
            const FrameSize decoded{static_cast<int>(cinfo.output_width),
                                    static_cast<int>(cinfo.output_height)};
            jpeg_destroy_decompress(&cinfo);
            // Asking for exactly that size picks this denominator or a larger one that gives
            // the same size; asking for one more pixel never picks it.
            const int chosen = JpegScaleDenominator(size, decoded);
            EXPECT_GE(chosen, denominator);
            EXPECT_EQ((size.width + chosen - 1) / chosen, decoded.width) << denominator;
            EXPECT_EQ((size.height + chosen - 1) / chosen, decoded.height) << denominator;
            EXPECT_LT(JpegScaleDenominator(size, {decoded.width + 1, decoded.height}),
                      denominator == 1 ? 2 : denominator + 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Against ImageMagick's box filter, on photographs.
// ---------------------------------------------------------------------------------------------

// The cat photograph, and a larger picture made of it: 3 x 3 copies, every other one mirrored,
// so that the seams do not jump.
SourcePicture Cat() {
    const fixtures::Bytes bytes = fixtures::ReadBytes(testsupport::kExamplesDir / "cat.jpg");
    return DecodePicture(bytes, PictureFormat::Jpeg, "cat.jpg");
}

SourcePicture MirroredTiles(const SourcePicture& tile, int across, int down) {
    SourcePicture out;
    out.width = tile.width * across;
    out.height = tile.height * down;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height),
                      0u);
    for (int y = 0; y < out.height; ++y) {
        const int ty =
            (y / tile.height) % 2 == 0 ? y % tile.height : tile.height - 1 - y % tile.height;
        for (int x = 0; x < out.width; ++x) {
            const int tx =
                (x / tile.width) % 2 == 0 ? x % tile.width : tile.width - 1 - x % tile.width;
            out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                       static_cast<std::size_t>(x)] = tile.At(tx, ty);
        }
    }
    return out;
}

struct Difference {
    int largest = 0;
    int over = 0;  // channel values more than 2 apart
};

Difference Compare(const SourcePicture& a, const SourcePicture& b) {
    Difference d;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        for (const int shift : {0, 8, 16}) {
            const int diff = std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                                      static_cast<int>((b.pixels[i] >> shift) & 0xFF));
            d.largest = std::max(d.largest, diff);
            if (diff > 2) ++d.over;
        }
    }
    return d;
}

struct MagickCase {
    const char* picture;
    Framing framing;
    bool wholeFactor = false;  // the scale is 1 / n on both axes
};
void PrintTo(const MagickCase& c, std::ostream* out) {
    *out << c.picture << " " << Describe(c.framing);
}

const SourcePicture& TestPicture(const std::string& name) {
    static const SourcePicture cat = Cat();
    static const SourcePicture tiles = MirroredTiles(cat, 3, 3);
    static const SourcePicture photo =
        testsupport::ReadPpm(testsupport::kDataDir / "photo-crop.ppm");
    static const SourcePicture catCrop =
        testsupport::ReadPpm(testsupport::kDataDir / "cat-crop.ppm");
    if (name == "cat") return cat;
    if (name == "cat-tiles") return tiles;
    if (name == "photo-crop") return photo;
    return catCrop;
}

SourcePicture Magick(const ScratchDir& dir, const std::string& method, FrameSize size) {
    const std::string geometry = std::to_string(size.width) + "x" + std::to_string(size.height);
    const int status = testsupport::Run(testsupport::kConvert + " " + Quoted(dir / "in.ppm") + " " +
                                        method + " " + geometry + "! " + Quoted(dir / "out.ppm"));
    if (status != 0) throw std::runtime_error("convert " + method + " failed");
    return testsupport::ReadPpm(dir / "out.ppm");
}

// ImageMagick's -scale averages over the exact area that each output pixel covers, as we do.
// Its -filter Box -resize counts each source pixel whose centre lies inside the box fully and
// the others not at all: the same at whole factors only (at 99% it is close to picking the
// nearest pixel, and differs from an area average by up to 54 levels on the cat).
class MatchesImageMagick : public ::testing::TestWithParam<MagickCase> {};

TEST_P(MatchesImageMagick, WithinTwoLevels) {
    ZIMBOR_REQUIRE_TOOL(testsupport::kConvert, "convert", "imagemagick");
    const MagickCase& c = GetParam();
    const SourcePicture& source = TestPicture(c.picture);
    const FrameSize size = ScaledSize(source.width, source.height, c.framing);
    const SourcePicture ours = ResamplePicture(source, size.width, size.height);

    const ScratchDir dir;
    testsupport::WritePpm(dir / "in.ppm", source);
    std::vector<std::string> methods = {"-scale"};
    if (c.wholeFactor) methods.push_back("-filter Box -resize");
    for (const std::string& method : methods) {
        const SourcePicture theirs = Magick(dir, method, size);
        ASSERT_EQ(theirs.width, size.width) << method;
        ASSERT_EQ(theirs.height, size.height) << method;
        const Difference d = Compare(ours, theirs);
        EXPECT_EQ(d.over, 0) << method << ": largest difference " << d.largest;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Photographs, MatchesImageMagick,
    ::testing::Values(
        // the cat as it comes (400 x 300)
        MagickCase{"cat", kFit}, MagickCase{"cat", kFill}, MagickCase{"cat", Percent(50), true},
        MagickCase{"cat", Percent(37)}, MagickCase{"cat", Percent(99)}, MagickCase{"cat", kFitPal},
        MagickCase{"cat", kFillPal}, MagickCase{"cat", Percent(100, true)},
        MagickCase{"cat", Percent(60, true)},
        // 1200 x 900: larger factors
        MagickCase{"cat-tiles", kFit}, MagickCase{"cat-tiles", kFill},
        MagickCase{"cat-tiles", kFitPal}, MagickCase{"cat-tiles", kFillPal},
        MagickCase{"cat-tiles", Percent(13)}, MagickCase{"cat-tiles", Percent(25), true},
        // the 144 x 168 crops: small factors, and enlarging across with the PAL aspect
        MagickCase{"photo-crop", Percent(50), true}, MagickCase{"photo-crop", Percent(71)},
        MagickCase{"photo-crop", kFillPal}, MagickCase{"cat-crop", Percent(43)},
        MagickCase{"cat-crop", kFitPal}),
    [](const ::testing::TestParamInfo<MagickCase>& param) {
        std::string name = std::string(param.param.picture) + "_" + Describe(param.param.framing);
        for (char& ch : name) {
            if (ch == '-' || ch == '+' || ch == '%') ch = '_';
        }
        return name;
    });

}  // namespace
}  // namespace zimbor
