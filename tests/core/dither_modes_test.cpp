// The dither modes in linear light (error diffusion and the ordered ones that keep brightness),
// and best.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "colour/diffusion.hpp"
#include "colour/mapping.hpp"
#include "colour/oklab.hpp"
#include "colour/palette_pixels.hpp"
#include "colour/palettes.hpp"
#include "colour/refine.hpp"
#include "colour/threshold_dither.hpp"
#include "fli/process.hpp"
#include "tests/support/pictures.hpp"

namespace zimbor {
namespace {

// The modes added beside the four of old.
std::vector<DitherMode> NewModes() {
    std::vector<DitherMode> modes;
    for (const DitherModeText& m : kDitherModes) {
        if (m.mode > DitherMode::None && m.mode != DitherMode::Best) modes.push_back(m.mode);
    }
    return modes;
}

std::string Word(DitherMode mode) {
    return std::string(TextOf(mode).word);
}

const DiffusionKernel kKernels[] = {
    DiffusionKernel::FloydSteinberg, DiffusionKernel::Atkinson, DiffusionKernel::JarvisJudiceNinke,
    DiffusionKernel::Stucki,         DiffusionKernel::Sierra,   DiffusionKernel::SierraLite};

std::unique_ptr<ColourPlanes> Toned(const CanvasImage& crop) {
    auto planes = std::make_unique<ColourPlanes>();
    NullReporter quiet;
    SeparateChannels(crop, Tone{}, *planes, quiet);
    return planes;
}

std::int32_t ChannelColourAt(const ColourPlanes& p, int x, int y) {
    const std::size_t i = PixelSlot(x, y);
    return PackPlaneColour(p.RedPlane[i], p.GreenPlane[i], p.BluePlane[i]);
}

double LinearMean(const ColourPlanes& planes, int x0, int x1, int y0, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) sum += SrgbToLinear(planes.GreenPlane[PixelSlot(x, y)]);
    }
    return sum / ((x1 - x0) * (y1 - y0));
}

// A palette colour is its own nearest colour and its own mix: a flat picture of it stays flat,
// in every mode and for every palette colour.
TEST(NewDitherModes, AFlatPaletteColourStaysFlat) {
    auto state = std::make_unique<ConversionState>();
    NullReporter quiet;
    for (const DitherMode mode : NewModes()) {
        for (int c = 0; c < kColourCount; ++c) {
            SCOPED_TRACE(Word(mode) + ", colour " + std::to_string(c));
            Process(test::FlatPaletteColour(c), Settings{.dither = mode, .previewOnly = true},
                    *state, quiet);
            const std::int32_t colour = C64Palette[static_cast<std::size_t>(c)];
            EXPECT_EQ(std::count(state->planes.MappedImage.begin(), state->planes.MappedImage.end(),
                                 colour),
                      kPixels);
        }
    }
}

// The new modes leave palette colours in the channel planes and rely on the mapping to keep them:
// in every built-in palette, each colour is its own nearest colour in both distances, and the
// fast mapping gives what MapToPalette gives.
TEST(NewDitherModes, PaletteColoursMapToThemselvesInBothDistances) {
    for (const NamedPalette& named : kBuiltInPalettes) {
        const PaletteTables tables = BuildPaletteTables(named.palette);
        for (const Distance mode : {Distance::Yuv, Distance::Rgb}) {
            for (int c = 0; c < kColourCount; ++c) {
                EXPECT_EQ(NearestPaletteIndex(tables.ColourOf(c), mode, tables), c)
                    << named.name << " colour " << c;
            }
        }
    }
    auto fast = std::make_unique<ColourPlanes>();
    auto slow = std::make_unique<ColourPlanes>();
    NullReporter quiet;
    for (std::size_t i = 0; i < kPixels; ++i) {
        const std::int32_t c = C64Palette[i % kColourCount];
        fast->RedPlane[i] = slow->RedPlane[i] = RedOf(c);
        fast->GreenPlane[i] = slow->GreenPlane[i] = GreenOf(c);
        fast->BluePlane[i] = slow->BluePlane[i] = BlueOf(c);
    }
    fast->RedPlane[5] = slow->RedPlane[5] = 0x13;  // and one pixel that is no palette colour
    for (const Distance mode : {Distance::Yuv, Distance::Rgb}) {
        MapPaletteColours(*fast, mode, quiet);
        MapToPalette(*slow, mode, quiet);
        EXPECT_EQ(fast->MappedImage, slow->MappedImage);
        EXPECT_EQ(fast->MappedY, slow->MappedY);
        EXPECT_EQ(fast->MappedU, slow->MappedU);
        EXPECT_EQ(fast->MappedV, slow->MappedV);
    }
}

// A flat grey between dark grey (4A) and medium grey (75) comes out as a mix of the two whose
// light, averaged, is the grey's light: linear light is what is kept, not the sRGB number (the
// grey 60 is 0.117 in linear light, nearer 4A's 0.069 than 75's 0.178 in light, though nearly
// halfway in sRGB).
TEST(NewDitherModes, AFlatGreyBecomesTheRightMixOfItsNeighbours) {
    auto state = std::make_unique<ConversionState>();
    NullReporter quiet;
    const double wanted = SrgbToLinear(0x60);
    for (const DitherMode mode : NewModes()) {
        SCOPED_TRACE(Word(mode));
        Process(test::FlatPicture(test::Canvas(0x60, 0x60, 0x60)),
                Settings{.dither = mode, .previewOnly = true}, *state, quiet);
        std::set<std::int32_t> used(state->planes.MappedImage.begin(),
                                    state->planes.MappedImage.end());
        EXPECT_EQ(used, (std::set<std::int32_t>{0x4A4A4A, 0x757575}));
        // Away from the edges, where the error has nowhere to go.
        const double got = LinearMean(state->planes, 8, kWidth - 8, 8, kHeight - 8);
        // Error diffusion hands on 0.9 of the error and so keeps a little to the nearer grey.
        EXPECT_NEAR(got, wanted, 0.004);
    }
}

// Row 1 runs from right to left: with row 0 black (which passes on no error), a ramp in row 1
// comes out as the mirror image of the same ramp mirrored in row 0, which runs left to right.
TEST(LinearErrorDiffusion, OddRowsRunFromRightToLeft) {
    CanvasImage first{};
    CanvasImage mirrored{};
    for (int x = 0; x < kWidth; ++x) {
        const int v = 40 + x;  // between dark and light grey, every column different
        first[PixelSlot(x, 1)] = test::Canvas(v, v / 2, 255 - v);
        mirrored[PixelSlot(kWidth - 1 - x, 0)] = test::Canvas(v, v / 2, 255 - v);
    }
    NullReporter quiet;
    for (const DiffusionKernel kernel : kKernels) {
        SCOPED_TRACE(static_cast<int>(kernel));
        auto a = Toned(first);
        auto b = Toned(mirrored);
        LinearErrorDiffusion(*a, kernel, "", quiet);
        LinearErrorDiffusion(*b, kernel, "", quiet);
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(ChannelColourAt(*a, x, 1), ChannelColourAt(*b, kWidth - 1 - x, 0)) << x;
        }
    }
}

// A colour far outside the palette (pure blue) hands on a large error that cannot be worked off;
// the bound keeps it from running into what lies beside it: right of a blue block, a grey keeps
// its own light and its own greys.
TEST(LinearErrorDiffusion, TheErrorOfAnUnreachableColourDoesNotBleed) {
    CanvasImage crop{};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            crop[PixelSlot(x, y)] =
                x < kWidth / 2 ? test::Canvas(0, 0, 255) : test::Canvas(0x60, 0x60, 0x60);
        }
    }
    NullReporter quiet;
    for (const DiffusionKernel kernel : kKernels) {
        SCOPED_TRACE(static_cast<int>(kernel));
        auto planes = Toned(crop);
        LinearErrorDiffusion(*planes, kernel, "", quiet);
        // From 8 pixels past the edge on, the grey side is grey.
        for (int y = 0; y < kHeight; ++y) {
            for (int x = kWidth / 2 + 8; x < kWidth; ++x) {
                const std::int32_t c = ChannelColourAt(*planes, x, y);
                ASSERT_TRUE(c == 0x4A4A4A || c == 0x757575) << x << ", " << y;
            }
        }
        EXPECT_NEAR(LinearMean(*planes, kWidth / 2 + 8, kWidth - 8, 8, kHeight - 8),
                    SrgbToLinear(0x60), 0.004);
    }
}

TEST(ThresholdMasks, AreAllTheirLevelsOnce) {
    std::set<int> bayer;
    for (const auto& row : BayerMatrix8()) bayer.insert(row.begin(), row.end());
    EXPECT_EQ(bayer.size(), 64u);
    EXPECT_EQ(*bayer.rbegin(), 63);
    // The rows of the textbook matrix: neighbours are far apart in level.
    EXPECT_EQ(BayerMatrix8()[0], (std::array<int, 8>{0, 32, 8, 40, 2, 34, 10, 42}));
    EXPECT_EQ(BayerMatrix8()[1], (std::array<int, 8>{48, 16, 56, 24, 50, 18, 58, 26}));
    EXPECT_EQ(BayerMatrix8()[4], (std::array<int, 8>{3, 35, 11, 43, 1, 33, 9, 41}));

    const std::vector<std::uint16_t>& blue = BlueNoiseRanks();
    EXPECT_EQ(std::set<std::uint16_t>(blue.begin(), blue.end()).size(), blue.size());
    EXPECT_EQ(blue.size(), std::size_t{kBlueNoiseSize * kBlueNoiseSize});
}

// Blue noise: the first eighth of the levels, as dots, lies evenly: no two of them touch, not
// even diagonally.
TEST(ThresholdMasks, BlueNoiseSpreadsItsLowLevels) {
    const std::vector<std::uint16_t>& blue = BlueNoiseRanks();
    constexpr int n = kBlueNoiseSize;
    const auto low = [&](int x, int y) {
        return blue[static_cast<std::size_t>(((y + n) % n) * n + (x + n) % n)] < n * n / 8;
    };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (!low(x, y)) continue;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx != 0 || dy != 0) {
                        EXPECT_FALSE(low(x + dx, y + dy)) << x << ", " << y;
                    }
                }
            }
        }
    }
}

// A crop converted with Floyd-Steinberg: what the refinement starts from.
struct RefineStart {
    Plane source;
    IndexPicture picture;
    ConversionResult result;
};

RefineStart FloydSteinbergStart(const char* cropFile) {
    const CanvasImage crop = test::LoadPpm(test::TestDataPath(cropFile));
    auto state = std::make_unique<ConversionState>();
    NullReporter quiet;
    RefineStart start;
    start.result = Process(crop, Settings{.dither = DitherMode::FloydSteinberg}, *state, quiet);
    for (std::size_t i = 0; i < kPixels; ++i) {
        start.source[i] = CanvasToPlane(crop[i]);
        start.picture[i] = static_cast<std::uint8_t>(PaletteIndexOf(state->planes.FinalImage[i]));
    }
    return start;
}

// The refinement keeps a picture to what its overlay colour allows, and does not make the score
// worse.
TEST(Refine, KeepsToTheCellRowsAndImprovesTheScore) {
    auto [source, picture, r] = FloydSteinbergStart("cat-crop.ppm");
    NullReporter quiet;
    ASSERT_TRUE(FitsCellRows(picture, r.overlay));
    RefineAgainstBlur(source, picture, r.overlay, 2, quiet);
    EXPECT_TRUE(FitsCellRows(picture, r.overlay));
    Plane refined;
    for (std::size_t i = 0; i < kPixels; ++i) refined[i] = C64Palette[picture[i]];
    EXPECT_LT(ScorePictures(source, refined).distance, r.score.distance - 0.2);
}

// The SSIM term of the refinement keeps the structure of the lightness that the distance alone
// gives away, for little distance.
TEST(Refine, TheSsimTermRaisesSsimForLittleDistance) {
    const auto [source, start, r] = FloydSteinbergStart("photo-crop.ppm");
    NullReporter quiet;
    const auto refined = [&](double ssimPerDistance) {
        IndexPicture picture = start;
        RefineAgainstBlur(source, picture, r.overlay, 4, quiet, kPaletteTables, ssimPerDistance);
        Plane plane;
        for (std::size_t i = 0; i < kPixels; ++i) plane[i] = C64Palette[picture[i]];
        return ScorePictures(source, plane);
    };
    const PictureScore alone = refined(0);
    const PictureScore withSsim = refined(kRefineSsimPerDistance);
    EXPECT_GT(withSsim.ssim, alone.ssim + 0.003);
    EXPECT_LT(withSsim.distance, alone.distance + 0.2);
}

TEST(NewDitherModes, TheSameCropGivesTheSameConversion) {
    const CanvasImage crop = test::LoadPpm(test::TestDataPath("photo-crop.ppm"));
    NullReporter quiet;
    std::vector<DitherMode> modes = NewModes();
    modes.push_back(DitherMode::Best);
    for (const DitherMode mode : modes) {
        SCOPED_TRACE(Word(mode));
        auto first = std::make_unique<ConversionState>();
        auto second = std::make_unique<ConversionState>();
        Process(crop, Settings{.dither = mode}, *first, quiet);
        Process(crop, Settings{.dither = mode}, *second, quiet);
        EXPECT_EQ(first->rawBuffer, second->rawBuffer);
        EXPECT_EQ(first->planes.FinalImage, second->planes.FinalImage);
    }
}

// Best keeps the conversion with the lowest distance of all it tries, says which, and leaves the
// state as that conversion (refined or not) left it.
TEST(Best, KeepsTheClosestConversionAndSaysWhichItIs) {
    const CanvasImage crop = test::LoadPpm(test::TestDataPath("cat-crop.ppm"));
    NullReporter quiet;
    auto state = std::make_unique<ConversionState>();
    const ConversionResult best =
        Process(crop, Settings{.dither = DitherMode::Best, .background = 6}, *state, quiet);
    ASSERT_TRUE(best.fullConversion);
    EXPECT_NE(best.dither, DitherMode::Best);
    EXPECT_EQ(best.background, 6);

    auto other = std::make_unique<ConversionState>();
    double lowest = 1e9;
    for (const DitherModeText& m : kDitherModes) {
        if (m.mode == DitherMode::Best) continue;
        for (const bool yuv : {true, false}) {
            const ConversionResult r =
                Process(crop, Settings{.dither = m.mode, .yuvDistance = yuv, .background = 6},
                        *other, quiet);
            lowest = std::min(lowest, r.score.distance);
            if (m.mode == best.dither && yuv == best.yuvDistance) {
                // The choice itself, before the refinement.
                EXPECT_EQ(r.score.distance <= best.score.distance, !best.refined);
            }
        }
    }
    EXPECT_LE(best.score.distance, lowest);

    // The state holds the picture scored, converted as any picture is.
    Plane source;
    for (std::size_t i = 0; i < kPixels; ++i) source[i] = CanvasToPlane(crop[i]);
    const PictureScore again = ScorePictures(source, state->planes.FinalImage);
    EXPECT_DOUBLE_EQ(again.distance, best.score.distance);
    EXPECT_EQ(state->planes.FinalImage, state->planes.MappedImage);  // refined pictures fit exactly
    EXPECT_TRUE(state->conversionDone);
    EXPECT_EQ(state->displayerTemplate[kOverlayColourByte], best.overlay);
}

// A preview-only best leaves the bank alone, as any preview-only run does.
TEST(Best, PreviewOnlyKeepsTheBank) {
    const CanvasImage crop = test::LoadPpm(test::TestDataPath("photo-crop.ppm"));
    NullReporter quiet;
    auto state = std::make_unique<ConversionState>();
    Process(crop, Settings{}, *state, quiet);
    const RawBuffer raw = state->rawBuffer;
    const ConversionResult r =
        Process(crop, Settings{.dither = DitherMode::Best, .previewOnly = true}, *state, quiet);
    EXPECT_FALSE(r.fullConversion);
    EXPECT_EQ(state->rawBuffer, raw);
    Plane source;
    for (std::size_t i = 0; i < kPixels; ++i) source[i] = CanvasToPlane(crop[i]);
    EXPECT_DOUBLE_EQ(ScorePictures(source, state->planes.MappedImage).distance, r.score.distance);
}

}  // namespace
}  // namespace zimbor
