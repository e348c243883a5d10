#include "fli/process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zimbor {
namespace {

// Keeps the status texts, the preview events and the last progress position.
class StageLog final : public Reporter {
  public:
    std::vector<std::string> events;
    int progress = -1;
    std::string pixelError;

    void SetStatus(std::string_view text) override {
        if (events.empty() || events.back() != text) events.emplace_back(text);
    }
    void SetProgress(int position) override { progress = position; }
    void ShowPlane(Preview which, const Plane&) override {
        static constexpr const char* kNames[] = {"show mapped", "show final", "show sprite",
                                                 "show hires"};
        events.emplace_back(kNames[static_cast<int>(which)]);
    }
    void ClearPreviews() override { events.emplace_back("clear"); }
    void SetPixelErrorText(std::string_view text) override { pixelError = text; }
};

std::unique_ptr<CanvasImage> Gradient() {
    auto crop = std::make_unique<CanvasImage>();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            (*crop)[PixelSlot(x, y)] = static_cast<std::uint32_t>(x + (y << 8) + ((x ^ y) << 16));
        }
    }
    return crop;
}

struct ModeCase {
    const char* name;
    DitherMode dither;
    std::vector<std::string> stages;  // status texts up to the mapping
};

class ProcessStages : public testing::TestWithParam<ModeCase> {};

TEST_P(ProcessStages, PreviewOnlyStopsAfterTheMapping) {
    const ModeCase& c = GetParam();
    auto state = std::make_unique<ConversionState>();
    StageLog log;
    const ConversionResult result =
        Process(*Gradient(), Settings{.dither = c.dither, .previewOnly = true}, *state, log);
    std::vector<std::string> expected = c.stages;
    expected.insert(expected.end(),
                    {"show mapped", "clear", "show mapped", std::string(status::kPreviewOnly)});
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(log.progress, 0);
    EXPECT_FALSE(state->conversionDone);
    EXPECT_FALSE(result.fullConversion);
}

TEST_P(ProcessStages, FullRunConvertsAndReportsThePixelError) {
    const ModeCase& c = GetParam();
    auto state = std::make_unique<ConversionState>();
    StageLog log;
    const ConversionResult result = Process(*Gradient(), Settings{.dither = c.dither}, *state, log);
    std::vector<std::string> expected = c.stages;
    expected.emplace_back("show mapped");
    for (int n = 0; n < 16; ++n) {
        expected.push_back(std::string(status::kTrialPrefix) + std::to_string(n));
        expected.emplace_back("show final");
    }
    expected.push_back(std::string(status::kFinalPrefix) + std::to_string(result.overlay));
    expected.insert(expected.end(),
                    {"show final", "show sprite", "show hires", std::string(status::kProcessed)});
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(log.progress, 0);
    EXPECT_EQ(log.pixelError, std::to_string(result.pixelErrorPercent));
    EXPECT_TRUE(state->conversionDone);
    EXPECT_EQ(CopyBank(state->memory), state->rawBuffer);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ProcessStages,
    testing::Values(ModeCase{"custom",
                             DitherMode::Custom,
                             {std::string(status::kSeparating),
                              std::string(status::kErrorDiffusion), std::string(status::kMapping)}},
                    ModeCase{"forced",
                             DitherMode::Forced,
                             {std::string(status::kSeparating), std::string(status::kOrdered),
                              std::string(status::kMapping)}},
                    ModeCase{"selective",
                             DitherMode::Selective,
                             {std::string(status::kSeparating), std::string(status::kOrdered),
                              std::string(status::kMapping)}},
                    ModeCase{"none",
                             DitherMode::None,
                             {std::string(status::kSeparating), std::string(status::kMapping)}}),
    [](const testing::TestParamInfo<ModeCase>& row) { return row.param.name; });

// The result is what the conversion left behind: the colours the program file carries, the
// error of the final picture against the mapped one, and the label's percentage.
TEST(Process, ResultDescribesTheFinishedConversion) {
    struct Case {
        const char* name;
        Settings settings;
    };
    const Case cases[] = {
        {"selective, yuv, black", Settings{}},
        {"custom, rgb, blue",
         Settings{.dither = DitherMode::Custom, .yuvDistance = false, .background = 6}},
        {"none, no item selected", Settings{.dither = DitherMode::None, .background = -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = std::make_unique<ConversionState>();
        NullReporter reporter;
        const ConversionResult r = Process(*Gradient(), c.settings, *state, reporter);
        EXPECT_TRUE(r.fullConversion);
        EXPECT_EQ(r.overlay, state->displayerTemplate[kOverlayColourByte]);
        EXPECT_EQ(r.background, c.settings.background);
        EXPECT_EQ(state->displayerTemplate[kBackgroundColourByte], c.settings.background & 0xFF);
        EXPECT_EQ(r.layerError, LayerError(state->planes, ConversionDistance(c.settings)));
        int differing = 0;
        for (std::size_t p = 0; p < kPixels; ++p) {
            differing += state->planes.FinalImage[p] != state->planes.MappedImage[p] ? 1 : 0;
        }
        EXPECT_GT(differing, 0);
        EXPECT_EQ(r.differingPixels, differing);
        EXPECT_EQ(r.pixelErrorPercent, differing * 100 / kPixels);
    }
}

TEST(Process, PreviewOnlyReportsNoConversion) {
    auto state = std::make_unique<ConversionState>();
    NullReporter reporter;
    Process(*Gradient(), Settings{.background = 6}, *state, reporter);
    const ConversionResult r =
        Process(*Gradient(), Settings{.previewOnly = true, .background = 6}, *state, reporter);
    EXPECT_FALSE(r.fullConversion);
    EXPECT_EQ(r.overlay, 0);
    EXPECT_EQ(r.background, 0);
    EXPECT_EQ(r.layerError, 0u);
    EXPECT_EQ(r.differingPixels, 0);
    EXPECT_EQ(r.pixelErrorPercent, 0);
}

TEST(Process, PreviewOnlyAfterAFullRunKeepsTheBankAndTheFiles) {
    auto state = std::make_unique<ConversionState>();
    NullReporter reporter;
    Process(*Gradient(), Settings{.background = 6}, *state, reporter);
    const auto before = std::make_unique<ConversionState>(*state);
    auto other = std::make_unique<CanvasImage>();
    other->fill(0x00FFFFFFu);
    Process(*other, Settings{.dither = DitherMode::None, .previewOnly = true, .background = 3},
            *state, reporter);
    EXPECT_EQ(state->memory, before->memory);
    EXPECT_EQ(state->rawBuffer, before->rawBuffer);
    EXPECT_EQ(state->displayerTemplate, before->displayerTemplate);
    EXPECT_TRUE(state->conversionDone);
    EXPECT_NE(state->planes.MappedImage, before->planes.MappedImage);
}

TEST(Process, TwoRunsGiveTheSameResult) {
    auto first = std::make_unique<ConversionState>();
    auto second = std::make_unique<ConversionState>();
    NullReporter reporter;
    const Settings settings{
        .tone = {.contrast = 40}, .dither = DitherMode::Custom, .background = 11};
    Process(*Gradient(), settings, *first, reporter);
    Process(*Gradient(), Settings{.dither = DitherMode::Forced, .yuvDistance = false}, *second,
            reporter);
    Process(*Gradient(), settings, *second, reporter);
    EXPECT_EQ(first->memory, second->memory);
    EXPECT_EQ(first->rawBuffer, second->rawBuffer);
    EXPECT_EQ(first->displayerTemplate, second->displayerTemplate);
    EXPECT_EQ(first->planes.FinalImage, second->planes.FinalImage);
    EXPECT_EQ(first->planes.SpriteLayer, second->planes.SpriteLayer);
    EXPECT_EQ(first->planes.HiresLayer, second->planes.HiresLayer);
}

// The table of the dither modes names the status text each mode's dither shows, and every
// word and caption once.
TEST(DitherModes, StatusTextsAreTheDithersOwn) {
    for (const DitherModeText& m : kDitherModes) {
        SCOPED_TRACE(m.word);
        auto state = std::make_unique<ConversionState>();
        StageLog log;
        Process(*Gradient(), Settings{.dither = m.mode, .previewOnly = true}, *state, log);
        ASSERT_GE(log.events.size(), 3u);
        EXPECT_EQ(log.events[0], status::kSeparating);
        EXPECT_EQ(log.events[1], m.status.empty() ? status::kMapping : m.status);
        EXPECT_EQ(FindDitherWord(m.word), &m);
        EXPECT_EQ(&TextOf(m.mode), &m);
        for (const DitherModeText& other : kDitherModes) {
            if (&other == &m) continue;
            EXPECT_NE(other.word, m.word);
            EXPECT_NE(other.caption, m.caption);
        }
    }
    EXPECT_EQ(FindDitherWord("Custom"), nullptr);
    EXPECT_EQ(FindDitherWord(""), nullptr);
}

// Keeps every fraction the run reports and says stop once it has passed `stopAt`.
class FractionLog final : public Reporter {
  public:
    explicit FractionLog(double stopAt = 2.0) : stopAt_(stopAt) {}
    std::vector<double> fractions;
    int shown = 0;

    void ShowPlane(Preview, const Plane&) override { ++shown; }
    bool Continue(double fraction) override {
        fractions.push_back(fraction);
        return fraction < stopAt_;
    }

  private:
    double stopAt_;
};

// The run reports one fraction that only rises, line by line, and reaches 1 at its end, whatever
// stages the settings choose.
TEST(Process, ProgressIsOneRisingFractionOfTheWholeRun) {
    struct Case {
        const char* name;
        Settings settings;
    };
    const Case cases[] = {
        {"full, selective", Settings{}},
        {"full, no dither", Settings{.dither = DitherMode::None}},
        {"preview only, custom", Settings{.dither = DitherMode::Custom, .previewOnly = true}},
        {"full, best", Settings{.dither = DitherMode::Best}},
        {"preview only, best", Settings{.dither = DitherMode::Best, .previewOnly = true}},
        {"full, best, skip YUV reduction",
         Settings{.dither = DitherMode::Best, .skipYuvReduction = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = std::make_unique<ConversionState>();
        FractionLog log;
        Process(*Gradient(), c.settings, *state, log);
        ASSERT_FALSE(log.fractions.empty());
        EXPECT_TRUE(std::is_sorted(log.fractions.begin(), log.fractions.end()));
        EXPECT_GE(log.fractions.front(), 0.0);
        EXPECT_EQ(log.fractions.back(), 1.0);
        // Every line of every pass moves it on: one step per line at least.
        const auto distinct = std::unique(log.fractions.begin(), log.fractions.end());
        EXPECT_GE(distinct - log.fractions.begin(), ProcessPasses(c.settings) * (kHeight - 1));
    }
}

// A reporter that says stop ends the run before its next line: the run says it was cancelled,
// reports nothing more, and a run after it on the same state converts as if none had been cut.
TEST(Process, ACancelledRunStopsAtOnceAndTheNextRunIsWhole) {
    for (const double stopAt : {0.01, 0.5, 0.99}) {
        SCOPED_TRACE(stopAt);
        {
            // best stops as soon, wherever it is among its attempts.
            auto state = std::make_unique<ConversionState>();
            FractionLog log(stopAt);
            const Settings best{.dither = DitherMode::Best};
            EXPECT_TRUE(Process(*Gradient(), best, *state, log).cancelled);
            EXPECT_LT(log.fractions.back(), stopAt + 1.0 / (ProcessPasses(best) * kHeight) + 1e-9);
        }
        auto state = std::make_unique<ConversionState>();
        FractionLog log(stopAt);
        const ConversionResult cut = Process(*Gradient(), Settings{}, *state, log);
        EXPECT_TRUE(cut.cancelled);
        EXPECT_FALSE(cut.fullConversion);
        EXPECT_GE(log.fractions.back(), stopAt);
        EXPECT_LT(log.fractions.back(),
                  stopAt + 1.0 / (ProcessPasses(Settings{}) * kHeight) + 1e-9);

        NullReporter quiet;
        const ConversionResult whole = Process(*Gradient(), Settings{}, *state, quiet);
        auto fresh = std::make_unique<ConversionState>();
        const ConversionResult expected = Process(*Gradient(), Settings{}, *fresh, quiet);
        EXPECT_FALSE(whole.cancelled);
        EXPECT_EQ(whole.overlay, expected.overlay);
        EXPECT_EQ(state->rawBuffer, fresh->rawBuffer);
        EXPECT_EQ(state->planes.FinalImage, fresh->planes.FinalImage);
    }
}

TEST(Settings, WhichDistanceEachStepUses) {
    struct Case {
        bool yuv, skip;
        Distance reduction, conversion;
    };
    const Case cases[] = {
        {true, false, Distance::Yuv, Distance::Yuv},
        {true, true, Distance::Rgb, Distance::Yuv},
        {false, false, Distance::Rgb, Distance::Rgb},
        {false, true, Distance::Rgb, Distance::Rgb},
    };
    for (const Case& c : cases) {
        const Settings s{.yuvDistance = c.yuv, .skipYuvReduction = c.skip};
        EXPECT_EQ(ReductionDistance(s), c.reduction);
        EXPECT_EQ(ConversionDistance(s), c.conversion);
    }
}

}  // namespace
}  // namespace zimbor
