// The dither modes beside the four of old, and best, end in the same hires FLI conversion: given
// the mapped planes that a production run left, the literal oracle's overlay search and final
// pass must leave every plane, the bank, the raw buffer, the template's colour bytes and the
// chosen overlay colour with its error exactly as the production run did. So what is saved is
// what the conversion of that mapped picture shows, whichever mode made it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "colour/palettes.hpp"
#include "fli/process.hpp"
#include "tests/oracle/harness.hpp"
#include "tests/oracle/oracle.hpp"
#include "tests/support/pictures.hpp"

namespace {

using zimbor::DitherMode;
using zimbor::Settings;

struct Case {
    std::string picture;
    Settings settings;
    std::string palette = "default";
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.picture << "_" << zimbor::TextOf(c.settings.dither).word;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string word(zimbor::TextOf(info.param.settings.dither).word);
    for (char& ch : word) {
        if (ch == '-') ch = '_';
    }
    return info.param.picture + "_" + word + (info.param.settings.yuvDistance ? "_yuv" : "_rgb") +
           "_" + info.param.palette;
}

zimbor::CanvasImage PictureNamed(const std::string& name) {
    using namespace zimbor::test;
    if (name == "noise") return NoisePicture(0xC64);
    if (name == "radial") return GradientPicture(Gradient::Radial);
    return LoadPpm(TestDataPath(name + "-crop.ppm"));
}

// Every new mode once, the distances taking turns, on the photographs and on pictures made by
// rule; best on a photograph, on noise and in another palette.
std::vector<Case> Cases() {
    const std::string pictures[] = {"photo", "cat", "radial"};
    std::vector<Case> cases;
    std::size_t n = 0;
    for (const zimbor::DitherModeText& m : zimbor::kDitherModes) {
        if (m.mode <= DitherMode::None) continue;
        if (m.mode == DitherMode::Best) continue;
        cases.push_back({pictures[n % 3],
                         Settings{.dither = m.mode, .yuvDistance = n % 2 == 0, .background = 6}});
        ++n;
    }
    cases.push_back({"cat", Settings{.dither = DitherMode::Best}});
    cases.push_back({"noise", Settings{.dither = DitherMode::Best, .yuvDistance = false}});
    Case pepto{"photo", Settings{.dither = DitherMode::Best}, "pepto"};
    pepto.settings.palette = zimbor::FindBuiltInPalette("pepto")->palette;
    cases.push_back(pepto);
    return cases;
}

class NewModes : public ::testing::TestWithParam<Case> {};

TEST_P(NewModes, EndInTheOraclesConversion) {
    const Case& c = GetParam();
    auto state = std::make_unique<zimbor::ConversionState>();
    zimbor::NullReporter quiet;
    const zimbor::ConversionResult result =
        zimbor::Process(PictureNamed(c.picture), c.settings, *state, quiet);
    ASSERT_TRUE(result.fullConversion);

    oracle::StartProgram();
    oracle::SelectPalette(c.settings.palette.colours.data());
    const zimbor::ColourPlanes& p = state->planes;
    for (std::size_t i = 0; i < zimbor::kPixels; ++i) {
        oracle::RedPlane[i] = p.RedPlane[i];
        oracle::GreenPlane[i] = p.GreenPlane[i];
        oracle::BluePlane[i] = p.BluePlane[i];
        oracle::MappedImage[i] = p.MappedImage[i];
        oracle::MappedY[i] = p.MappedY[i];
        oracle::MappedU[i] = p.MappedU[i];
        oracle::MappedV[i] = p.MappedV[i];
    }
    // The distance the conversion used: the chosen one, with best.
    zimbor::test::RunOracleConversion(
        result.yuvDistance ? zimbor::Distance::Yuv : zimbor::Distance::Rgb, result.background);
    EXPECT_EQ(zimbor::test::StateDifferences(*state), "");
    EXPECT_EQ(zimbor::test::OverlayDifferences({result.overlay, result.layerError}), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, NewModes, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
