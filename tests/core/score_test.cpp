#include "colour/score.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "colour/oklab.hpp"
#include "fli/process.hpp"
#include "tests/support/pictures.hpp"

namespace zimbor {
namespace {

Plane Flat(std::int32_t colour) {
    Plane p;
    p.fill(colour);
    return p;
}

Plane FromCanvas(const CanvasImage& canvas) {
    Plane p;
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = CanvasToPlane(canvas[i]);
    return p;
}

// The OKLab lightness of a grey, straight from the definitions in double: a grey has equal L, M
// and S (the rows of M1 add up to 1), and the first row of M2 adds up to 1.
double GreyLightness(int value) {
    const double c = value / 255.0;
    const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    return std::cbrt(linear);
}

TEST(Score, OfAPictureAgainstItselfIsZeroAndOne) {
    const Plane photo = FromCanvas(test::LoadPpm(test::TestDataPath("photo-crop.ppm")));
    const PictureScore s = ScorePictures(photo, photo);
    EXPECT_NEAR(s.distance, 0.0, 1e-9);
    EXPECT_NEAR(s.ssim, 1.0, 1e-6);
}

// Flat pictures: the blur changes nothing, the distance is the difference of the lightness, and
// every window has no variance, so SSIM is (2 ux uy + C1) / (ux^2 + uy^2 + C1).
TEST(Score, FlatGreysByHand) {
    struct Case {
        int source;
        int result;
    };
    for (const Case c : {Case{0, 255}, Case{128, 64}, Case{200, 201}, Case{10, 0}}) {
        SCOPED_TRACE(std::to_string(c.source) + " against " + std::to_string(c.result));
        const double x = GreyLightness(c.source);
        const double y = GreyLightness(c.result);
        const PictureScore s = ScorePictures(Flat(PackPlaneColour(c.source, c.source, c.source)),
                                             Flat(PackPlaneColour(c.result, c.result, c.result)));
        EXPECT_NEAR(s.distance, 100.0 * std::abs(x - y), 1e-3);
        constexpr double kC1 = 1e-4;
        EXPECT_NEAR(s.ssim, (2 * x * y + kC1) / (x * x + y * y + kC1), 1e-5);
    }
}

// Black against white is 100 (white's lightness is 1) and SSIM C1 / (1 + C1).
TEST(Score, BlackAgainstWhite) {
    const PictureScore s = ScorePictures(Flat(0x000000), Flat(0xFFFFFF));
    EXPECT_NEAR(s.distance, 100.0, 1e-3);
    EXPECT_NEAR(s.ssim, 1e-4 / (1 + 1e-4), 1e-7);
}

// Conversions of the two test crops, scored by the independent reference (score.py in the
// project's shared quality folder) on the files that
//   zimbor-convert tests/data/CROP.ppm --dither MODE --dump DIR
// wrote: score.py DIR/crop.ppm DIR/final.ppm (and DIR/mapped.ppm), which printed the distance
// to 3 decimals and SSIM to 4.
TEST(Score, AgreesWithTheReferenceOnConversions) {
    struct Case {
        const char* crop;
        DitherMode dither;
        double distance, ssim;              // of the final picture
        double mappedDistance, mappedSsim;  // of the picture reduced to the palette
    };
    const Case cases[] = {
        {"photo-crop.ppm", DitherMode::Selective, 14.596, 0.7168, 14.587, 0.7230},
        {"photo-crop.ppm", DitherMode::None, 9.819, 0.6882, 9.800, 0.6906},
        {"cat-crop.ppm", DitherMode::Custom, 2.738, 0.9409, 2.325, 0.9589},
        {"cat-crop.ppm", DitherMode::Forced, 10.371, 0.9173, 10.608, 0.9256},
    };
    auto state = std::make_unique<ConversionState>();
    NullReporter quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.crop) + " " + std::string(TextOf(c.dither).word));
        const CanvasImage crop = test::LoadPpm(test::TestDataPath(c.crop));
        Process(crop, Settings{.dither = c.dither}, *state, quiet);
        const ScoreReference reference(FromCanvas(crop));
        const PictureScore final = reference.Score(state->planes.FinalImage);
        EXPECT_NEAR(final.distance, c.distance, 0.01);
        EXPECT_NEAR(final.ssim, c.ssim, 0.001);
        const PictureScore mapped = reference.Score(state->planes.MappedImage);
        EXPECT_NEAR(mapped.distance, c.mappedDistance, 0.01);
        EXPECT_NEAR(mapped.ssim, c.mappedSsim, 0.001);
    }
}

TEST(CubeRoot, IsExactToFloatPrecisionAcrossTheRange) {
    for (float x : {1e-9f, 1e-6f, 0.001f, 0.0123f, 0.5f, 0.999f, 1.0f, 1.7f}) {
        EXPECT_NEAR(CubeRoot(x), std::cbrt(x), 2e-7f * std::cbrt(x)) << x;
        const Float4 four = CubeRoot4(Float4{x, x, x, x});
        EXPECT_NEAR(four[2], std::cbrt(x), 2e-7f * std::cbrt(x)) << x;
        // The score's cube root, without a division, to a few units in the last place.
        const Float8 eight = CubeRoot8(Float8{} + x);
        EXPECT_NEAR(eight[5], std::cbrt(x), 5e-7f * std::cbrt(x)) << x;
    }
    EXPECT_EQ(CubeRoot(0.0f), 0.0f);
    EXPECT_EQ(CubeRoot8(Float8{})[0], 0.0f);
}

// A thread keeps the source it prepared last for its next score, and uses it as it is when the
// source is the same picture: the scores are those of a source prepared afresh.
TEST(Score, APreparedSourceIsKeptOnlyForTheSamePicture) {
    const Plane photo = FromCanvas(test::LoadPpm(test::TestDataPath("photo-crop.ppm")));
    const Plane cat = FromCanvas(test::LoadPpm(test::TestDataPath("cat-crop.ppm")));
    Plane changed = photo;
    changed[kPixels / 2] ^= 0x010000;
    const PictureScore first = ScorePictures(photo, cat);
    const PictureScore other = ScorePictures(changed, cat);
    const PictureScore again = ScorePictures(photo, cat);  // prepared again
    const PictureScore kept = ScorePictures(photo, cat);   // as kept
    EXPECT_NE(other.distance, first.distance);
    for (const PictureScore& s : {again, kept}) {
        EXPECT_EQ(s.distance, first.distance);
        EXPECT_EQ(s.ssim, first.ssim);
    }
    // Two prepared at once are two.
    const ScoreReference a(photo);
    const ScoreReference b(cat);
    EXPECT_EQ(a.Score(cat).distance, first.distance);
    EXPECT_NEAR(b.Score(cat).distance, 0.0, 1e-9);
}

// The score's loops run in the widest vector build the processor has; every build gives the
// same score to the last bit, so that best chooses the same picture on every machine.
TEST(Score, EveryVectorBuildGivesTheSameScore) {
    if (WidestVectorBuild() == VectorBuild::Baseline) GTEST_SKIP() << "only the baseline here";
    const CanvasImage crop = test::LoadPpm(test::TestDataPath("photo-crop.ppm"));
    auto state = std::make_unique<ConversionState>();
    NullReporter quiet;
    Process(crop, Settings{.dither = DitherMode::FloydSteinberg}, *state, quiet);
    const Plane source = FromCanvas(crop);
    const PictureScore wide =
        ScoreReference(source, WidestVectorBuild()).Score(state->planes.FinalImage);
    const PictureScore narrow =
        ScoreReference(source, VectorBuild::Baseline).Score(state->planes.FinalImage);
    EXPECT_EQ(wide.distance, narrow.distance);
    EXPECT_EQ(wide.ssim, narrow.ssim);
}

}  // namespace
}  // namespace zimbor
