#include "fli/process.hpp"

#include <string>

#include "colour/dither.hpp"
#include "colour/mapping.hpp"
#include "fli/internal/conversion_tables.hpp"
#include "fli/run_progress.hpp"

namespace zimbor {

namespace {

ConversionResult Run(const CanvasImage& workingImage, const Settings& settings,
                     ConversionState& state, Reporter& reporter) {
    const ConversionTables& tables = state.palettes.TablesFor(settings.palette);
    const PaletteTables& palette = tables.palette;
    ColourPlanes& planes = state.planes;
    const Distance reduction = ReductionDistance(settings);

    SeparateChannels(workingImage, settings.tone, planes, reporter);
    switch (settings.dither) {
        case DitherMode::Custom:
            ErrorDiffusionDither(planes, reduction, reporter, palette);
            break;
        case DitherMode::Forced:
        case DitherMode::Selective:
            OrderedDither(planes, settings.dither == DitherMode::Selective, reporter, palette);
            break;
        case DitherMode::None:
            break;
    }
    MapToPalette(planes, reduction, reporter, palette);
    reporter.ShowPlane(Preview::Mapped, planes.MappedImage);

    if (settings.previewOnly) {
        reporter.ClearPreviews();
        reporter.ShowPlane(Preview::Mapped, planes.MappedImage);
        reporter.SetStatus(status::kPreviewOnly);
        return ConversionResult{};
    }
    const Distance mode = ConversionDistance(settings);
    const OverlayResult overlay =
        ConvertToHiresFli(state, tables, mode, settings.background, reporter);
    ConversionResult result{
        .fullConversion = true,
        .overlay = overlay.colour,
        .background = settings.background,
        .layerError = overlay.total,
        .differingPixels = DifferingPixels(planes),
    };
    result.pixelErrorPercent = PixelErrorPercent(result.differingPixels);
    reporter.SetPixelErrorText(std::to_string(result.pixelErrorPercent));
    reporter.SetStatus(status::kProcessed);
    return result;
}

}  // namespace

int ProcessPasses(const Settings& settings) {
    const int dither = settings.dither == DitherMode::None ? 0 : 1;
    const int conversion = settings.previewOnly ? 0 : kColourCount + 1;
    return 1 + dither + 1 + conversion;
}

ConversionResult Process(const CanvasImage& workingImage, const Settings& settings,
                         ConversionState& state, Reporter& reporter) {
    RunProgress progress(reporter, ProcessPasses(settings));
    try {
        return Run(workingImage, settings, state, progress);
    } catch (const RunCancelled&) {
        return ConversionResult{.cancelled = true};
    }
}

}  // namespace zimbor
