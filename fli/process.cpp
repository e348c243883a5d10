#include "fli/process.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "colour/diffusion.hpp"
#include "colour/dither.hpp"
#include "colour/mapping.hpp"
#include "colour/palette_pixels.hpp"
#include "colour/refine.hpp"
#include "colour/threshold_dither.hpp"
#include "fli/internal/conversion_tables.hpp"
#include "fli/run_progress.hpp"

namespace zimbor {

namespace {

// The modes of error diffusion in linear light, and their kernels.
bool LinearDiffusionKernel(DitherMode mode, DiffusionKernel& kernel) {
    switch (mode) {
        case DitherMode::FloydSteinberg:
            kernel = DiffusionKernel::FloydSteinberg;
            return true;
        case DitherMode::Atkinson:
            kernel = DiffusionKernel::Atkinson;
            return true;
        case DitherMode::Jarvis:
            kernel = DiffusionKernel::JarvisJudiceNinke;
            return true;
        case DitherMode::Stucki:
            kernel = DiffusionKernel::Stucki;
            return true;
        case DitherMode::Sierra:
            kernel = DiffusionKernel::Sierra;
            return true;
        case DitherMode::SierraLite:
            kernel = DiffusionKernel::SierraLite;
            return true;
        default:
            return false;
    }
}

// The four modes of old choose nearest colours in the reduction distance; the others choose
// palette colours by eye, whatever the distance, and their mapping keeps them.
bool ChoosesColoursByEye(DitherMode mode) {
    return mode != DitherMode::Custom && mode != DitherMode::Forced &&
           mode != DitherMode::Selective && mode != DitherMode::None;
}

// The dither of one mode (not Best) and the mapping to the palette.
void DitherAndMap(DitherMode mode, ColourPlanes& planes, Distance reduction, Reporter& reporter,
                  const PaletteTables& palette) {
    const std::string_view status = TextOf(mode).status;
    DiffusionKernel kernel{};
    if (LinearDiffusionKernel(mode, kernel)) {
        LinearErrorDiffusion(planes, kernel, status, reporter, palette);
    } else if (mode == DitherMode::Bayer8 || mode == DitherMode::BlueNoise) {
        ThresholdDither(
            planes, mode == DitherMode::Bayer8 ? ThresholdMask::Bayer8 : ThresholdMask::BlueNoise,
            status, reporter, palette);
    } else if (mode == DitherMode::Custom) {
        ErrorDiffusionDither(planes, reduction, reporter, palette);
    } else if (mode == DitherMode::Forced || mode == DitherMode::Selective) {
        OrderedDither(planes, mode == DitherMode::Selective, reporter, palette);
    }
    if (ChoosesColoursByEye(mode)) {
        MapPaletteColours(planes, reduction, reporter, palette);
    } else {
        MapToPalette(planes, reduction, reporter, palette);
    }
}

// The planes a dither reads, after the tone: the three channels.
struct Channels {
    Plane red, green, blue;
};

void Restore(const Channels& c, ColourPlanes& planes) {
    planes.RedPlane = c.red;
    planes.GreenPlane = c.green;
    planes.BluePlane = c.blue;
}

// The end of a run, as the user sees it: the previews of the mapped picture and, after a full
// conversion, the pixel error and "Processed"; after a preview-only run the other previews
// cleared.
ConversionResult Finish(const ColourPlanes& planes, const Settings& settings,
                        const OverlayResult& overlay, Reporter& reporter) {
    if (settings.previewOnly) {
        reporter.ClearPreviews();
        reporter.ShowPlane(Preview::Mapped, planes.MappedImage);
        reporter.SetStatus(status::kPreviewOnly);
        return ConversionResult{.dither = settings.dither, .yuvDistance = settings.yuvDistance};
    }
    ConversionResult result{
        .fullConversion = true,
        .overlay = overlay.colour,
        .background = settings.background,
        .layerError = overlay.total,
        .differingPixels = DifferingPixels(planes),
        .dither = settings.dither,
        .yuvDistance = settings.yuvDistance,
    };
    result.pixelErrorPercent = PixelErrorPercent(result.differingPixels);
    reporter.SetPixelErrorText(std::to_string(result.pixelErrorPercent));
    reporter.SetStatus(status::kProcessed);
    return result;
}

ConversionResult Run(const CanvasImage& workingImage, const Settings& settings,
                     ConversionState& state, Reporter& reporter) {
    const ConversionTables& tables = state.palettes.TablesFor(settings.palette);
    const PaletteTables& palette = tables.palette;
    ColourPlanes& planes = state.planes;
    const Distance reduction = ReductionDistance(settings);

    SeparateChannels(workingImage, settings.tone, planes, reporter);
    Plane source;
    PackChannels(planes, source);
    DitherAndMap(settings.dither, planes, reduction, reporter, palette);
    reporter.ShowPlane(Preview::Mapped, planes.MappedImage);

    OverlayResult overlay;
    if (!settings.previewOnly) {
        overlay = ConvertToHiresFli(state, tables, ConversionDistance(settings),
                                    settings.background, reporter);
    }
    ConversionResult result = Finish(planes, settings, overlay, reporter);
    result.score =
        ScorePictures(source, settings.previewOnly ? planes.MappedImage : planes.FinalImage);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Best: every mode with both settings of "YUV Distance". The tone runs once; a mode whose dither
// and mapping do not depend on the distance dithers once for both; every mapped picture is scored
// against the toned crop, the closest few are converted (unless the run is preview-only) and
// scored again, and the state keeps the closest. At the end the best full conversion is refined
// against the score (its distance and the SSIM of its lightness, colour/refine.hpp) within what
// its overlay colour allows, converted once more, and kept if its distance is lower.
// ---------------------------------------------------------------------------------------------

// How many sweeps the refinement makes: on photographs the fourth still gains 0.03 of the mean
// distance and 0.003 of SSIM; the next two gain about twice that again, for half as much more
// time as the refinement takes.
constexpr int kRefineSweeps = 4;

// How many attempts are converted: those whose mapped pictures are closest to the crop. The
// conversion moves each picture only a little: on photographs (the crops of bench/photos and
// eighteen others) converting the closest five chose as converting all of them did, the closest
// four not always.
constexpr int kShortlist = 6;

struct Attempt {
    Settings settings;
    bool ditherAndMap;  // false: the mapped planes of the attempt before serve again
};

std::vector<Attempt> BestAttempts(const Settings& settings) {
    std::vector<Attempt> attempts;
    for (const DitherModeText& m : kDitherModes) {
        if (m.mode == DitherMode::Best) continue;
        bool first = true;
        Distance previous{};
        for (const bool yuv : {true, false}) {
            Settings s = settings;
            s.dither = m.mode;
            s.yuvDistance = yuv;
            const Distance reduction = ReductionDistance(s);
            const bool same = !first && (ChoosesColoursByEye(m.mode) || reduction == previous);
            attempts.push_back({s, !same});
            first = false;
            previous = reduction;
        }
    }
    return attempts;
}

int SinglePasses(const Settings& settings) {
    const int dither = settings.dither == DitherMode::None ? 0 : 1;
    const int conversion = settings.previewOnly ? 0 : kColourCount + 1;
    return 1 + dither + 1 + conversion;
}

int BestPasses(const Settings& settings) {
    int passes = 1;  // the tone
    const std::vector<Attempt> attempts = BestAttempts(settings);
    for (const Attempt& a : attempts) {
        if (a.ditherAndMap) passes += (a.settings.dither == DitherMode::None ? 0 : 1) + 1;
    }
    if (!settings.previewOnly)
        passes += std::min(kShortlist, static_cast<int>(attempts.size())) * (kColourCount + 1);
    if (!settings.previewOnly) passes += kRefineSweeps + 1 + kColourCount + 1;
    return passes;
}

// Passes the lines of the stages on to the run's progress; the stages' own status texts and
// previews are kept back (best names each attempt itself, and shows only the one it keeps).
class AttemptReporter final : public Reporter {
  public:
    explicit AttemptReporter(Reporter& run) : run_(run) {}
    void SetProgress(int position) override { run_.SetProgress(position); }
    bool Continue(double fraction) override { return run_.Continue(fraction); }

  private:
    Reporter& run_;
};

std::string AttemptStatus(const Settings& s) {
    return std::string(TextOf(DitherMode::Best).status) + ": " +
           std::string(TextOf(s.dither).caption) + (s.yuvDistance ? ", YUV" : ", RGB");
}

// What the best attempt left, kept aside.
struct Kept {
    std::unique_ptr<ConversionState> state = std::make_unique<ConversionState>();
    Settings settings;
    OverlayResult overlay;
    PictureScore score{};
    bool refined = false;
    bool any = false;

    void Take(const ConversionState& from, const Settings& s, const OverlayResult& o,
              const PictureScore& sc) {
        state->planes = from.planes;
        state->memory = from.memory;
        state->rawBuffer = from.rawBuffer;
        state->displayerTemplate = from.displayerTemplate;
        settings = s;
        overlay = o;
        score = sc;
        any = true;
    }
};

ConversionResult RunBest(const CanvasImage& workingImage, const Settings& settings,
                         ConversionState& state, Reporter& reporter) {
    const ConversionTables& tables = state.palettes.TablesFor(settings.palette);
    const PaletteTables& palette = tables.palette;

    SeparateChannels(workingImage, settings.tone, state.planes, reporter);
    reporter.SetStatus(TextOf(DitherMode::Best).status);
    auto toned = std::make_unique<Channels>(
        Channels{state.planes.RedPlane, state.planes.GreenPlane, state.planes.BluePlane});
    Plane source;
    PackChannels(state.planes, source);
    const ScoreReference reference(source);

    auto work = std::make_unique<ConversionState>();
    // The template of the state, so that the bytes a conversion does not write stay the state's.
    work->displayerTemplate = state.displayerTemplate;
    AttemptReporter quiet(reporter);
    Kept best;
    // The attempts' mapped pictures are scored, and only the closest few are converted. The
    // planes of the shortlisted ones are kept in buffers made once.
    struct Candidate {
        std::size_t order;
        Settings settings;
        double distance;
        std::unique_ptr<ColourPlanes> planes;
    };
    std::vector<Candidate> shortlist;
    std::unique_ptr<ColourPlanes> spare;
    const std::vector<Attempt> attempts = BestAttempts(settings);
    PictureScore mapped{};
    for (std::size_t n = 0; n < attempts.size(); ++n) {
        const Attempt& a = attempts[n];
        reporter.SetStatus(AttemptStatus(a.settings));
        if (a.ditherAndMap) {
            Restore(*toned, work->planes);
            DitherAndMap(a.settings.dither, work->planes, ReductionDistance(a.settings), quiet,
                         palette);
            mapped = reference.Score(work->planes.MappedImage);
        }
        // An attempt that shares its mapped picture with the one before shares its score.
        const PictureScore score = mapped;
        if (settings.previewOnly) {
            if (!best.any || score.distance < best.score.distance)
                best.Take(*work, a.settings, OverlayResult{}, score);
            continue;
        }
        // Kept in order of distance, the earlier attempt first among equals.
        auto at = std::find_if(shortlist.begin(), shortlist.end(),
                               [&](const Candidate& c) { return score.distance < c.distance; });
        if (at - shortlist.begin() >= kShortlist) continue;
        if (!spare) spare = std::make_unique<ColourPlanes>();
        *spare = work->planes;
        shortlist.insert(at, Candidate{n, a.settings, score.distance, std::move(spare)});
        if (static_cast<int>(shortlist.size()) > kShortlist) {
            spare = std::move(shortlist.back().planes);
            shortlist.pop_back();
        }
    }
    // The conversions, in the order of the attempts, so that of equally close ones the first is
    // kept.
    std::sort(shortlist.begin(), shortlist.end(),
              [](const Candidate& p, const Candidate& q) { return p.order < q.order; });
    for (Candidate& c : shortlist) {
        reporter.SetStatus(AttemptStatus(c.settings));
        work->planes = *c.planes;
        const OverlayResult overlay = ConvertToHiresFli(
            *work, tables, ConversionDistance(c.settings), settings.background, quiet);
        const PictureScore score = reference.Score(work->planes.FinalImage);
        if (!best.any || score.distance < best.score.distance)
            best.Take(*work, c.settings, overlay, score);
    }

    if (!settings.previewOnly) {
        // The refinement, from the best picture and its overlay colour; every cell row of that
        // picture shows at most its pair and the overlay colour, and keeps to that, so the
        // conversion shows the refined picture exactly.
        reporter.SetStatus(std::string(TextOf(DitherMode::Best).status) + ": refining");
        IndexPicture picture;
        for (std::size_t i = 0; i < picture.size(); ++i) {
            picture[i] =
                static_cast<std::uint8_t>(palette.IndexOf(best.state->planes.FinalImage[i]));
        }
        RefineAgainstBlur(source, picture, best.overlay.colour, kRefineSweeps, quiet, palette);
        for (std::size_t i = 0; i < picture.size(); ++i) {
            const std::int32_t c = palette.ColourOf(picture[i]);
            work->planes.RedPlane[i] = RedOf(c);
            work->planes.GreenPlane[i] = GreenOf(c);
            work->planes.BluePlane[i] = BlueOf(c);
        }
        MapPaletteColours(work->planes, ReductionDistance(best.settings), quiet, palette);
        const OverlayResult overlay = ConvertToHiresFli(
            *work, tables, ConversionDistance(best.settings), settings.background, quiet);
        const PictureScore score = reference.Score(work->planes.FinalImage);
        if (score.distance < best.score.distance) {
            best.Take(*work, best.settings, overlay, score);
            best.refined = true;
        }
    }

    state.planes = best.state->planes;
    if (!settings.previewOnly) {
        state.memory = best.state->memory;
        state.rawBuffer = best.state->rawBuffer;
        state.displayerTemplate = best.state->displayerTemplate;
        state.conversionDone = true;
    }
    const ColourPlanes& planes = state.planes;
    reporter.ShowPlane(Preview::Mapped, planes.MappedImage);
    if (!settings.previewOnly) {
        reporter.ShowPlane(Preview::Final, planes.FinalImage);
        reporter.ShowPlane(Preview::Sprite, planes.SpriteLayer);
        reporter.ShowPlane(Preview::Hires, planes.HiresLayer);
    }
    Settings shown = settings;
    shown.dither = best.settings.dither;
    shown.yuvDistance = best.settings.yuvDistance;
    ConversionResult result = Finish(planes, shown, best.overlay, reporter);
    result.refined = best.refined;
    result.score = best.score;
    return result;
}

}  // namespace

int ProcessPasses(const Settings& settings) {
    return settings.dither == DitherMode::Best ? BestPasses(settings) : SinglePasses(settings);
}

ConversionResult Process(const CanvasImage& workingImage, const Settings& settings,
                         ConversionState& state, Reporter& reporter) {
    RunProgress progress(reporter, ProcessPasses(settings));
    try {
        if (settings.dither == DitherMode::Best)
            return RunBest(workingImage, settings, state, progress);
        return Run(workingImage, settings, state, progress);
    } catch (const RunCancelled&) {
        return ConversionResult{.cancelled = true};
    }
}

}  // namespace zimbor
