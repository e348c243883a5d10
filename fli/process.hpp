// The Process run: the stages of the conversion in their fixed order, as the window's "Process"
// button and the command line both run them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "colour/tone.hpp"
#include "fli/convert.hpp"

namespace zimbor {

enum class DitherMode {
    Custom,     // error diffusion
    Forced,     // ordered, every pixel
    Selective,  // ordered, except pixels near a palette colour
    None,
};

// What each dither mode is called: the word that names it on the command line (--dither), the
// caption of its button in the window, the status text while its dither runs ("None" runs
// none) and what it does in plain words. In the order of the enumeration.
struct DitherModeText {
    DitherMode mode;
    std::string_view word;
    std::string_view caption;
    std::string_view status;
    std::string_view summary;
};

inline constexpr std::array<DitherModeText, 4> kDitherModes = {{
    {DitherMode::Custom, "custom", "Custom Dither", status::kErrorDiffusion,
     "each pixel takes its nearest C64 colour and passes what it missed on to the pixels right "
     "of it and below it (error diffusion)"},
    {DitherMode::Forced, "forced", "Forced Ordered", status::kOrdered,
     "every pixel is dithered with a fixed 4 x 4 pattern"},
    {DitherMode::Selective, "selective", "Selective Ordered", status::kOrdered,
     "colours close to a C64 colour are snapped to it, the rest are dithered"},
    {DitherMode::None,
     "none",
     "None",
     {},
     "each pixel takes its nearest C64 colour, without dithering"},
}};

constexpr const DitherModeText& TextOf(DitherMode mode) {
    return kDitherModes[static_cast<std::size_t>(mode)];
}

// The mode a command-line word names, or nullptr.
constexpr const DitherModeText* FindDitherWord(std::string_view word) {
    for (const DitherModeText& m : kDitherModes) {
        if (m.word == word) return &m;
    }
    return nullptr;
}

static_assert([] {
    for (std::size_t n = 0; n < kDitherModes.size(); ++n) {
        if (static_cast<std::size_t>(kDitherModes[n].mode) != n) return false;
    }
    return true;
}());

// The settings of one run, read from the controls when Process starts.
struct Settings {
    Tone tone{};
    DitherMode dither = DitherMode::Selective;
    bool yuvDistance = true;        // "YUV Distance"
    bool skipYuvReduction = false;  // "Skip YUV Color reduction"
    bool previewOnly = false;       // "Preview Only"
    int background = 0;             // "BG Col": palette index, "Black"
    Palette palette{};              // the colours the C64 colour numbers stand for
};

// The reduction to the palette (and the error diffusion inside it) measures in YUV only when
// "YUV Distance" is on and "Skip YUV Color reduction" is off; the pair search, the rendering and
// the error totals look at "YUV Distance" alone.
constexpr Distance ReductionDistance(const Settings& s) {
    return s.yuvDistance && !s.skipYuvReduction ? Distance::Yuv : Distance::Rgb;
}
constexpr Distance ConversionDistance(const Settings& s) {
    return s.yuvDistance ? Distance::Yuv : Distance::Rgb;
}

// What one Process run found, for its caller to report: read this rather than the planes or the
// template's bytes.
struct ConversionResult {
    bool fullConversion = false;   // false after a preview-only run: the rest is then zero
    int overlay = 0;               // the chosen overlay colour, palette index
    int background = 0;            // the background colour, palette index
    std::uint32_t layerError = 0;  // LayerError of the final picture
    int differingPixels = 0;       // pixels in which FinalImage differs from MappedImage
    int pixelErrorPercent = 0;     // PixelErrorPercent(differingPixels), as the label shows it
    bool cancelled = false;        // the reporter said not to go on: the rest is then zero, and
                                   // the state holds a run cut short
};

// The 168-line passes of a Process run with these settings: the tone, the dither (when there is
// one), the mapping and, after a full conversion, the 16 overlay trials and the final pass.
int ProcessPasses(const Settings& settings);

// One Process run from the crop: tone, dither, palette mapping, then either the preview-only
// ending or the full conversion with its pixel-error percentage. Every run starts again from the
// crop; a preview-only run leaves the bank, the file buffers and conversionDone as they were.
// Besides the stages' own reports, the reporter's Continue() hears the whole run's progress as one
// fraction after every line; when it answers false the run stops there and returns `cancelled`.
// The state then holds a run cut short: its planes and bank are of no use until the next run.
// A palette that cannot be converted with (PaletteProblem) throws std::invalid_argument before
// anything changes.
ConversionResult Process(const CanvasImage& workingImage, const Settings& settings,
                         ConversionState& state, Reporter& reporter);

}  // namespace zimbor
