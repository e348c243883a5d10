// The command line's options as one table: every option's names, the value it takes, its help
// text and group, where it goes and what it sets. The parser, --help, the manual page and the
// bash completion are all made from it.
#pragma once

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.hpp"

namespace zimbor::cli {

// What follows an option on the command line.
enum class ValueKind {
    None,     // a switch
    Number,   // a whole number in the row's low..high
    File,     // a file name (not one that ends with "/")
    Folder,   // a folder name (not empty)
    Dither,   // a word of kDitherModes
    Colour,   // a C64 colour's name or index (ParseColour)
    Palette,  // a built-in palette's name or a VICE palette file
};

// The sections of --help and of the manual page, in their order there.
enum class OptionGroup { PictureAndCrop, Settings, Output, Batch, ReadBack, Messages };

struct OptionGroupText {
    std::string_view title;
    std::string_view note;  // said after the group's options; empty when there is nothing more
};

inline constexpr std::array<OptionGroupText, 6> kOptionGroups = {{
    {"Picture and crop", {}},
    {"Settings", {}},
    {"Output",
     "Give at least one. Missing folders are created. A FILE of - is standard output, which then "
     "carries that file alone: the messages go to stderr."},
    {"Batch", {}},
    {"Reading a saved file back", {}},
    {"Messages", {}},
}};

constexpr const OptionGroupText& TextOf(OptionGroup group) {
    return kOptionGroups[static_cast<std::size_t>(group)];
}

// The option that makes a batch: with it anywhere, --raw, --png and --d64 are switches.
inline constexpr std::string_view kOutDirOption = "--out-dir";

// Why an option does not go into a conversion (of one picture, or a batch), into a batch
// (--out-dir) or into a read-back (--render): the whole message; empty where it goes.
struct Refusals {
    std::string_view conversion{};
    std::string_view batch{};
    std::string_view readBack{};
};

inline constexpr std::string_view kReadBackTakesNoSettings =
    "--render shows a saved file as it is and takes no conversion settings";
inline constexpr std::string_view kReadBackWritesOnly = "--render writes only --png and --dump";

inline constexpr Refusals kAnywhere{};
// A setting that only a conversion reads.
inline constexpr Refusals kConversionSetting{.readBack = kReadBackTakesNoSettings};

// An option as the command line gives it, its value checked as its kind says.
struct GivenValue {
    std::string_view name;         // as given: "-j" or "--jobs"
    std::string_view text{};       // the value as given; empty for a switch
    int number = 0;                // a Number, within the row's range
    std::filesystem::path path{};  // a File or a Folder
    bool batch = false;            // --out-dir is among the options
};

struct OptionSpec {
    std::string_view shortName{};  // "-o"; empty when there is none
    std::string_view longName{};   // "--output"
    ValueKind kind = ValueKind::None;
    std::string_view metavar{};  // what --help calls the value ("FILE", "N"); empty for a switch
    int low = 0;                 // a Number's range
    int high = 0;
    OptionGroup group{};
    Refusals refused{};
    // One of the scales: at most one of the rows that say so may be given.
    bool scale = false;
    // In a batch the option names no file but adds DIR/NAME with this extension to what every
    // picture gives; a word after it that ends so is a file name given by mistake, and is
    // refused, unless the extension is a picture's and such a file exists.
    std::string_view batchExtension{};
    bool batchExtensionIsPicture = false;
    // --help's text, one paragraph. "{values}" stands for what the value may be (a Number's
    // range, the dither modes, the colour names, the built-in palettes), "{default}" for the
    // default dither mode, background or palette.
    std::string_view help{};
    // What the manual page says besides.
    std::string_view details{};
    // Puts the value into the options.
    void (*apply)(Options&, const GivenValue&) = nullptr;
};

// Every option: --help lists them group by group in this order. Of several options given where
// they do not go, the one of the earliest row is refused.
std::span<const OptionSpec> OptionTable();

// The row of "-o" or "--output", or nullptr.
const OptionSpec* FindOption(std::string_view name);

// "-o, --output FILE".
std::string OptionHeading(const OptionSpec& option);

// The words a value of this kind may be: the dither modes, the colour names ("l-grey"), the
// built-in palettes; empty for the other kinds.
std::vector<std::string> ValueWords(ValueKind kind);

// The row's help or details with "{values}" and "{default}" filled in.
std::string Expanded(const OptionSpec& option, std::string_view help);

}  // namespace zimbor::cli
