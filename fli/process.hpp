// The Process run: the stages of the conversion in their fixed order, as the window's "Process"
// button and the command line both run them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "colour/score.hpp"
#include "colour/tone.hpp"
#include "fli/convert.hpp"

namespace zimbor {

enum class DitherMode {
    Custom,     // error diffusion
    Forced,     // ordered, every pixel
    Selective,  // ordered, except pixels near a palette colour
    None,
    // Error diffusion in linear light with nearest colours in OKLab (colour/diffusion.hpp).
    FloydSteinberg,
    Atkinson,
    Jarvis,
    Stucki,
    Sierra,
    SierraLite,
    // Ordered dithers in linear light that keep the brightness (colour/threshold_dither.hpp).
    Bayer8,
    BlueNoise,
    // Every mode above with both settings of "YUV Distance", keeping the picture closest to the
    // crop by the quality score (colour/score.hpp), refined against that score at the end.
    Best,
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

inline constexpr std::array<DitherModeText, 13> kDitherModes = {{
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
    {DitherMode::FloydSteinberg, "floyd-steinberg", "Floyd-Steinberg",
     "Dithering image using C64 colors (Floyd-Steinberg)",
     "error diffusion in linear light to the nearest colour by eye (OKLab), Floyd and "
     "Steinberg's four neighbours, in a serpentine scan"},
    {DitherMode::Atkinson, "atkinson", "Atkinson", "Dithering image using C64 colors (Atkinson)",
     "error diffusion in linear light that hands on only three quarters of the error, to six "
     "neighbours: crisper, with lighter lights and darker darks"},
    {DitherMode::Jarvis, "jarvis", "Jarvis-Judice-Ninke",
     "Dithering image using C64 colors (Jarvis-Judice-Ninke)",
     "error diffusion in linear light over twelve neighbours in three lines: smooth, with "
     "fewer worms"},
    {DitherMode::Stucki, "stucki", "Stucki", "Dithering image using C64 colors (Stucki)",
     "error diffusion in linear light over twelve neighbours, weighted more closely than "
     "Jarvis-Judice-Ninke"},
    {DitherMode::Sierra, "sierra", "Sierra", "Dithering image using C64 colors (Sierra)",
     "error diffusion in linear light over ten neighbours in three lines"},
    {DitherMode::SierraLite, "sierra-lite", "Sierra Lite",
     "Dithering image using C64 colors (Sierra Lite)",
     "error diffusion in linear light over three neighbours: the finest pattern"},
    {DitherMode::Bayer8, "bayer8", "Bayer 8x8", "Ordered Dithering image using C64 colors (Bayer)",
     "each pixel shows one of two colours whose mix in linear light makes it, by a fixed 8 x 8 "
     "pattern: keeps the brightness, regular and calm in animation"},
    {DitherMode::BlueNoise, "blue-noise", "Blue Noise",
     "Ordered Dithering image using C64 colors (blue noise)",
     "as bayer8, with a 32 x 32 blue-noise pattern instead: no cross-hatch"},
    {DitherMode::Best, "best", "Best", "Trying every dither mode",
     "tries every mode with both settings of YUV Distance, converts those closest to the crop (by "
     "the quality score) and keeps the closest, refined against that score and the structure of "
     "its lightness"},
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
    // The mode and the "YUV Distance" setting that made the picture: those of the settings, or
    // with "best" the ones it chose; and whether best refined that picture against the score.
    DitherMode dither = DitherMode::Selective;
    bool yuvDistance = true;
    bool refined = false;
    // The quality score of the final picture (of the mapped one after a preview-only run) against
    // the crop after the tone sliders.
    PictureScore score{};
};

// The 168-line passes of a Process run with these settings: the tone, the dither (when there is
// one), the mapping and, after a full conversion, the 16 overlay trials and the final pass; with
// "best", those of every conversion it tries.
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
