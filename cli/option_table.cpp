#include "cli/option_table.hpp"

#include <cctype>
#include <stdexcept>
#include <system_error>

#include "c64/d64.hpp"
#include "c64/files.hpp"
#include "colour/palette.hpp"
#include "colour/palettes.hpp"
#include "colour/tone.hpp"
#include "colour/vpl.hpp"
#include "intake/palette_file.hpp"
#include "intake/picture.hpp"

namespace zimbor::cli {

namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
}

DitherMode ParseDither(std::string_view text) {
    if (const DitherModeText* m = FindDitherWord(text)) return m->mode;
    throw UsageError("--dither: " + Quoted(text) + " is not one of " +
                     Joined(ValueWords(ValueKind::Dither)));
}

// A built-in palette by its name, else a VICE palette file.
Palette ParsePalette(std::string_view text) {
    if (const NamedPalette* builtIn = FindBuiltInPalette(text)) return builtIn->palette;
    if (text.empty()) throw UsageError("--palette needs a palette name or a file name");
    const std::filesystem::path path{std::string(text)};
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        throw UsageError("--palette: " + Quoted(text) + " is neither a built-in palette (" +
                         Joined(ValueWords(ValueKind::Palette)) + ") nor a palette file");
    }
    try {
        return ReadVicePaletteFile(path);
    } catch (const PaletteFileError& e) {
        throw UsageError("--palette: " + std::string(e.what()));
    }
}

// --help and the manual page list the rows group by group, each group in the order here. Of
// several options given where they do not go, the earliest row is named: so the files that only a
// conversion writes come first, then --out-dir, then --run, then the settings only a conversion
// reads; in a batch -o, --dump, --run and then --preview-only.
constexpr OptionSpec kTable[] = {
    // Output (--run after --out-dir).
    {.shortName = "-o",
     .longName = "--output",
     .kind = ValueKind::File,
     .metavar = "FILE",
     .group = OptionGroup::Output,
     .refused = {.batch = "-o names one file; with --out-dir every picture gives DIR/NAME.prg",
                 .readBack = kReadBackWritesOnly},
     .help = "the C64 program file (\".prg\" appended when missing)",
     .details = "The extension is appended unless the name ends with it, in any case.",
     .apply = [](Options& o, const GivenValue& v) { o.program = v.path; }},
    {.longName = "--raw",
     .kind = ValueKind::File,
     .metavar = "FILE",
     .group = OptionGroup::Output,
     .refused = {.readBack = kReadBackWritesOnly},
     .batchExtension = kRawExtension,
     .help = "the 16384-byte bank $4000-$7FFF (\".raw\" appended when missing)",
     .apply =
         [](Options& o, const GivenValue& v) {
             if (v.batch)
                 o.batchRaw = true;
             else
                 o.raw = v.path;
         }},
    {.longName = "--png",
     .kind = ValueKind::File,
     .metavar = "FILE",
     .group = OptionGroup::Output,
     .batchExtension = ".png",
     .batchExtensionIsPicture = true,
     .help = "the final picture (with --preview-only the colour-reduced one) as PNG (\".png\" "
             "appended when missing)",
     .apply =
         [](Options& o, const GivenValue& v) {
             if (v.batch)
                 o.batchPng = true;
             else
                 o.png = v.path;
         }},
    {.longName = "--d64",
     .kind = ValueKind::File,
     .metavar = "FILE",
     .group = OptionGroup::Output,
     .refused = {.readBack = kReadBackWritesOnly},
     .batchExtension = kDiskImageExtension,
     .help = "a 1541 disk image holding the program file, named after the picture (\".d64\" "
             "appended when missing)",
     .details = "A picture from standard input takes the disk image's name.",
     .apply =
         [](Options& o, const GivenValue& v) {
             if (v.batch)
                 o.batchD64 = true;
             else
                 o.d64 = v.path;
         }},
    {.longName = "--scale",
     .kind = ValueKind::Number,
     .metavar = "N",
     .low = 1,
     .high = 16,
     .group = OptionGroup::Output,
     .help = "PNG pixel size, {values} (default 2)",
     .apply = [](Options& o, const GivenValue& v) { o.scale = v.number; }},
    {.longName = "--dump",
     .kind = ValueKind::Folder,
     .metavar = "DIR",
     .group = OptionGroup::Output,
     .refused = {.batch = "--dump is for one picture, not with --out-dir"},
     .help = "crop.ppm (the crop converted), mapped.ppm, final.ppm, hires.ppm, sprite.ppm and "
             "info.txt",
     .details = "crop.ppm is the 144 x 168 crop that the conversion started from, framed: "
                "converting it again with the same settings gives the same files. final.ppm, "
                "hires.ppm, sprite.ppm and info.txt (overlay N, background N, layer_error N, "
                "pixel_error N) come only from a full conversion.",
     .apply = [](Options& o, const GivenValue& v) { o.dump = v.path; }},
    // Batch (--jobs and --memory after the settings).
    {.longName = kOutDirOption,
     .kind = ValueKind::Folder,
     .metavar = "DIR",
     .group = OptionGroup::Batch,
     .refused = {.readBack = kReadBackWritesOnly},
     .help = "convert every PICTURE into DIR/NAME.prg; with it, --raw, --png and --d64 take no "
             "file name and add DIR/NAME.raw, DIR/NAME.png and DIR/NAME.d64",
     .details = "The pictures are converted in parallel; one that fails is reported and the "
                "others still convert. Pictures of the same name (a/pic.jpg, b/pic.png) would "
                "write the same files: each of them fails, named with the others. A batch takes "
                "neither -, -o, --dump, --preview-only nor --run.",
     .apply = [](Options& o, const GivenValue& v) { o.outDir = v.path; }},
    {.longName = "--run",
     .group = OptionGroup::Output,
     .refused = {.batch = "--run starts one program file; it does not go with --out-dir",
                 .readBack =
                     "--run starts a conversion's program file; it does not go with --render"},
     .help = "start the program file in a C64 emulator (see ZIMBOR_EMULATOR) and wait for it to "
             "end: the file of -o, or else one in a temporary folder that is removed afterwards",
     .details = "The temporary folder is removed also when SIGINT, SIGTERM or SIGHUP comes "
                "meanwhile: the signal is held until then.",
     .apply = [](Options& o, const GivenValue&) { o.run = true; }},

    // Picture and crop.
    {.longName = "--fit",
     .group = OptionGroup::PictureAndCrop,
     .refused = kConversionSetting,
     .scale = true,
     .help = "scale the whole picture into the 144 x 168 crop, keeping its aspect, centred on "
             "black",
     .apply = [](Options& o, const GivenValue&) { o.intake.framing.mode = ScaleMode::Fit; }},
    {.longName = "--fill",
     .group = OptionGroup::PictureAndCrop,
     .refused = kConversionSetting,
     .scale = true,
     .help = "scale the picture to cover the crop, keeping its aspect; the crop starts centred",
     .apply = [](Options& o, const GivenValue&) { o.intake.framing.mode = ScaleMode::Fill; }},
    {.longName = "--resize",
     .kind = ValueKind::Number,
     .metavar = "PERCENT",
     .low = kMinPercent,
     .high = kMaxPercent,
     .group = OptionGroup::PictureAndCrop,
     .refused = kConversionSetting,
     .scale = true,
     .help = "scale the picture to {values}% of its size (default 100); give at most one of "
             "--fit, --fill and --resize",
     .apply =
         [](Options& o, const GivenValue& v) {
             o.intake.framing.mode = ScaleMode::Percent;
             o.intake.framing.percent = v.number;
         }},
    {.longName = "--pal-aspect",
     .group = OptionGroup::PictureAndCrop,
     .refused = kConversionSetting,
     .help = "stretch the picture across by 1 / 0.936 before it is scaled, so that circles stay "
             "round on a PAL screen",
     .details = "The stretch is exactly 125/117: a C64 pixel on a PAL screen is 117/125 as wide "
                "as it is high.",
     .apply = [](Options& o, const GivenValue&) { o.intake.framing.palAspect = true; }},
    {.longName = "--ignore-orientation",
     .group = OptionGroup::PictureAndCrop,
     .refused = kConversionSetting,
     .help = "keep a JPEG's pixels as stored instead of turning them upright as its Exif "
             "Orientation tag says",
     .apply = [](Options& o, const GivenValue&) { o.intake.ignoreOrientation = true; }},
    {.longName = "--x",
     .kind = ValueKind::Number,
     .metavar = "N",
     .low = 0,
     .high = kMaxPictureSide,
     .group = OptionGroup::PictureAndCrop,
     .refused = kConversionSetting,
     .help = "left edge of the 144 x 168 crop in the scaled picture, 0..width-144 (default 0, "
             "or centred with --fill)",
     .details = "The scaled picture is the picture turned upright, stretched and scaled. A "
                "picture smaller than the crop sits in its top-left corner on black.",
     .apply = [](Options& o, const GivenValue& v) { o.cropX = v.number; }},
    {.longName = "--y",
     .kind = ValueKind::Number,
     .metavar = "N",
     .low = 0,
     .high = kMaxPictureSide,
     .group = OptionGroup::PictureAndCrop,
     .refused = kConversionSetting,
     .help = "top edge of the crop in the scaled picture, 0..height-168 (default 0, or centred "
             "with --fill)",
     .apply = [](Options& o, const GivenValue& v) { o.cropY = v.number; }},
    {.longName = "--strict",
     .group = OptionGroup::PictureAndCrop,
     .refused = kConversionSetting,
     .help = "a damaged picture is an error (exit 2, nothing written), not a warning",
     .details = "A damaged picture is one whose data ends early or is corrupt; without --strict "
                "it converts with grey for what could not be read.",
     .apply = [](Options& o, const GivenValue&) { o.strict = true; }},

    // Settings.
    {.longName = "--red",
     .kind = ValueKind::Number,
     .metavar = "N",
     .low = kSliderMin,
     .high = kSliderMax,
     .group = OptionGroup::Settings,
     .refused = kConversionSetting,
     .help = "added to every pixel's red, {values} (default 0)",
     .apply = [](Options& o, const GivenValue& v) { o.settings.tone.red = v.number; }},
    {.longName = "--green",
     .kind = ValueKind::Number,
     .metavar = "N",
     .low = kSliderMin,
     .high = kSliderMax,
     .group = OptionGroup::Settings,
     .refused = kConversionSetting,
     .help = "added to every pixel's green, {values} (default 0)",
     .apply = [](Options& o, const GivenValue& v) { o.settings.tone.green = v.number; }},
    {.longName = "--blue",
     .kind = ValueKind::Number,
     .metavar = "N",
     .low = kSliderMin,
     .high = kSliderMax,
     .group = OptionGroup::Settings,
     .refused = kConversionSetting,
     .help = "added to every pixel's blue, {values} (default 0)",
     .apply = [](Options& o, const GivenValue& v) { o.settings.tone.blue = v.number; }},
    {.longName = "--brightness",
     .kind = ValueKind::Number,
     .metavar = "N",
     .low = kSliderMin,
     .high = kSliderMax,
     .group = OptionGroup::Settings,
     .refused = kConversionSetting,
     .help = "added to every channel, {values} (default 0)",
     .apply = [](Options& o, const GivenValue& v) { o.settings.tone.brightness = v.number; }},
    {.longName = "--contrast",
     .kind = ValueKind::Number,
     .metavar = "N",
     .low = kSliderMin,
     .high = kSliderMax,
     .group = OptionGroup::Settings,
     .refused = kConversionSetting,
     .help = "scales every channel by (N + 100) / 100 about 128, {values} (default 0)",
     .details = "The channel offsets and the brightness are added first; the result is clamped "
                "to 0..255.",
     .apply = [](Options& o, const GivenValue& v) { o.settings.tone.contrast = v.number; }},
    {.longName = "--dither",
     .kind = ValueKind::Dither,
     .metavar = "MODE",
     .group = OptionGroup::Settings,
     .refused = kConversionSetting,
     .help = "one of {values} (default {default})",
     .apply = [](Options& o, const GivenValue& v) { o.settings.dither = ParseDither(v.text); }},
    {.longName = "--rgb",
     .group = OptionGroup::Settings,
     .refused = kConversionSetting,
     .help = "measure colour distance in R, G, B instead of Y, U, V",
     .apply = [](Options& o, const GivenValue&) { o.settings.yuvDistance = false; }},
    {.longName = "--skip-yuv-reduction",
     .group = OptionGroup::Settings,
     .refused = kConversionSetting,
     .help = "reduce to the palette in R, G, B even with Y, U, V distance",
     .apply = [](Options& o, const GivenValue&) { o.settings.skipYuvReduction = true; }},
    {.longName = "--preview-only",
     .group = OptionGroup::Settings,
     .refused = {.batch = "--preview-only makes no full conversion: there is no program file to "
                          "write",
                 .readBack = kReadBackTakesNoSettings},
     .help = "stop after the reduction to the C64 colours",
     .apply = [](Options& o, const GivenValue&) { o.settings.previewOnly = true; }},
    {.longName = "--bg",
     .kind = ValueKind::Colour,
     .metavar = "COLOUR",
     .group = OptionGroup::Settings,
     .refused = kConversionSetting,
     .help = "background: a colour name ({values}) or an index 0..15 (default {default})",
     .details = "A name is read in any case, with a space, a hyphen or an underscore between "
                "its words (\"D Grey\", d-grey, D_GREY).",
     .apply =
         [](Options& o, const GivenValue& v) {
             const std::optional<int> colour = ParseColour(v.text);
             if (!colour) {
                 throw UsageError("--bg: " + Quoted(v.text) +
                                  " is not a colour name or an index 0..15");
             }
             o.settings.background = *colour;
         }},
    {.longName = "--palette",
     .kind = ValueKind::Palette,
     .metavar = "NAME|FILE",
     .group = OptionGroup::Settings,
     .help = "the C64 colours to match and draw in: {values}, or a VICE palette file (.vpl); "
             "also for --render",
     .details = "Without it the palette is the built-in {default}. A built-in name wins over a "
                "file of that name: "
                "write ./pepto for the file. The program and raw files hold colour numbers "
                "only; the palette changes the colours matched against and those of the PNG "
                "and PPM files.",
     .apply = [](Options& o, const GivenValue& v) { o.settings.palette = ParsePalette(v.text); }},

    // Batch.
    {.shortName = "-j",
     .longName = "--jobs",
     .kind = ValueKind::Number,
     .metavar = "N",
     .low = 1,
     .high = 256,
     .group = OptionGroup::Batch,
     .refused = kConversionSetting,
     .help = "pictures converted at once, {values} (default: one per core)",
     .apply = [](Options& o, const GivenValue& v) { o.jobs = v.number; }},
    {.longName = "--memory",
     .kind = ValueKind::Number,
     .metavar = "MB",
     .low = 1,
     .high = 1 << 24,
     .group = OptionGroup::Batch,
     .refused = kConversionSetting,
     .help = "memory for the pictures decoded at once, in MiB, estimated from their headers "
             "(default: 1024 or a quarter of the memory, if less)",
     .apply = [](Options& o, const GivenValue& v) { o.memoryMb = v.number; }},

    // Reading a saved file back.
    {.longName = "--render",
     .kind = ValueKind::File,
     .metavar = "FILE",
     .group = OptionGroup::ReadBack,
     .help = "a program file, or a raw file with --overlay N; writes what it shows through --png "
             "and --dump (final.ppm)",
     .details = "A FILE of - is read from standard input.",
     .apply = [](Options& o, const GivenValue& v) { o.render = v.path; }},
    {.longName = "--overlay",
     .kind = ValueKind::Number,
     .metavar = "N",
     .low = 0,
     .high = 15,
     .group = OptionGroup::ReadBack,
     .refused = {.conversion = "--overlay goes with --render of a raw file"},
     .help = "the overlay colour of a raw file, {values}",
     .apply = [](Options& o, const GivenValue& v) { o.overlay = v.number; }},
    {.longName = "--screen",
     .group = OptionGroup::ReadBack,
     .refused = {.conversion = "--screen goes with --render"},
     .help = "the whole 320 x 200 screen instead of the 144 x 168 picture",
     .details = "The background colour fills the screen around the picture, as the C64 shows it.",
     .apply = [](Options& o, const GivenValue&) { o.screen = true; }},

    // Messages.
    {.shortName = "-q",
     .longName = "--quiet",
     .group = OptionGroup::Messages,
     .help = "say nothing but errors: no summary, no list of files, no progress (the progress is "
             "shown only when stderr is a terminal)",
     .apply = [](Options& o, const GivenValue&) { o.quiet = true; }},
    {.shortName = "-h",
     .longName = "--help",
     .group = OptionGroup::Messages,
     .help = "print this help and exit",
     .apply = [](Options& o, const GivenValue&) { o.help = true; }},
    {.longName = "--version",
     .group = OptionGroup::Messages,
     .help = "print the version and exit",
     .apply = [](Options& o, const GivenValue&) { o.version = true; }},
};

constexpr bool IsOptionName(std::string_view name, std::string_view dashes) {
    return name.size() > dashes.size() && name.starts_with(dashes) &&
           name.find_first_of("= ") == std::string_view::npos &&
           (dashes == "--" || name.size() == 2);
}

// Every row is whole, and no name is given twice.
static_assert([] {
    for (const OptionSpec& a : kTable) {
        if (!IsOptionName(a.longName, "--")) return false;
        if (!a.shortName.empty() && !IsOptionName(a.shortName, "-")) return false;
        if ((a.kind == ValueKind::None) != a.metavar.empty() || a.help.empty() || !a.apply) {
            return false;
        }
        if (a.kind == ValueKind::Number && a.low > a.high) return false;
        if (!a.batchExtension.empty() && a.kind != ValueKind::File) return false;
        for (const OptionSpec& b : kTable) {
            if (&a == &b) continue;
            if (a.longName == b.longName || (!a.shortName.empty() && a.shortName == b.shortName))
                return false;
        }
    }
    return true;
}());

std::string Lowered(std::string_view text) {
    std::string out;
    for (char c : text) {
        out += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

void Replace(std::string& text, std::string_view what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

std::string DefaultWord(ValueKind kind) {
    const Settings defaults{};
    switch (kind) {
        case ValueKind::Dither:
            return std::string(TextOf(defaults.dither).word);
        case ValueKind::Colour:
            return ValueWords(kind).at(static_cast<std::size_t>(defaults.background));
        case ValueKind::Palette:
            for (const NamedPalette& p : kBuiltInPalettes) {
                if (p.palette == defaults.palette) return std::string(p.name);
            }
            break;
        default:
            break;
    }
    throw std::logic_error("no default to show for this kind of value");
}

}  // namespace

std::span<const OptionSpec> OptionTable() {
    return kTable;
}

const OptionSpec* FindOption(std::string_view name) {
    for (const OptionSpec& o : kTable) {
        if (name == o.longName || (!o.shortName.empty() && name == o.shortName)) return &o;
    }
    return nullptr;
}

std::string OptionHeading(const OptionSpec& option) {
    std::string out;
    if (!option.shortName.empty()) out = std::string(option.shortName) + ", ";
    out += option.longName;
    if (!option.metavar.empty()) out += " " + std::string(option.metavar);
    return out;
}

std::vector<std::string> ValueWords(ValueKind kind) {
    std::vector<std::string> words;
    switch (kind) {
        case ValueKind::Dither:
            for (const DitherModeText& m : kDitherModes) words.emplace_back(m.word);
            break;
        case ValueKind::Colour:
            for (std::string_view name : C64ColourNames) words.push_back(Lowered(name));
            break;
        case ValueKind::Palette:
            for (const NamedPalette& p : kBuiltInPalettes) words.emplace_back(p.name);
            break;
        default:
            break;
    }
    return words;
}

std::string Expanded(const OptionSpec& option, std::string_view help) {
    std::string text(help);
    if (text.find("{values}") != std::string::npos) {
        Replace(text, "{values}",
                option.kind == ValueKind::Number
                    ? std::to_string(option.low) + ".." + std::to_string(option.high)
                    : Joined(ValueWords(option.kind)));
    }
    if (text.find("{default}") != std::string::npos) {
        Replace(text, "{default}", DefaultWord(option.kind));
    }
    return text;
}

}  // namespace zimbor::cli
