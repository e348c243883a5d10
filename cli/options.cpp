/*
 * Turns the words after the program name into an Options value in two passes. A first scan,
 * stopped by "--", looks for --out-dir so that the options with a batch extension take no file
 * name. The main pass then makes each word a picture or finds its row in the option table, checks
 * the value by the row's kind and hands it to the row's apply. A flag per table row records what
 * was given, so refusals run after all words are read and in table order. The checks that need the
 * whole command come last, and every failure throws UsageError.
 */
#include "cli/options.hpp"

#include <cctype>
#include <charconv>
#include <system_error>
#include <vector>

#include "cli/option_table.hpp"
#include "colour/palette.hpp"

namespace zimbor::cli {

namespace {

[[noreturn]] void Fail(const std::string& message) {
    throw UsageError(message);
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// from_chars must use every character, so "12x", " 12" and "+5" fail as not a number. With a range
// of 1..64, "70" gives "out of range 1..64", and a value too large for int is reported the same
// way.
int ParseInt(std::string_view option, std::string_view text, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ptr != end || ec == std::errc::invalid_argument) {
        Fail(std::string(option) + ": " + Quoted(text) + " is not a whole number");
    }
    if (ec == std::errc::result_out_of_range || value < low || value > high) {
        Fail(std::string(option) + ": " + std::string(text) + " is out of range " +
             std::to_string(low) + ".." + std::to_string(high));
    }
    return value;
}

// Lower case, with hyphens and underscores read as spaces.
std::string Normalised(std::string_view text) {
    // "L_Grey" and "l-grey" both become "l grey", so the two compare equal.
    std::string out;
    for (char c : text) {
        out += (c == '-' || c == '_')
                   ? ' '
                   : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// "Pic.PNG" ends with ".png"; a text shorter than the ending never does.
bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) !=
            std::tolower(static_cast<unsigned char>(ending[i]))) {
            return false;
        }
    }
    return true;
}

// "--fit, --fill and --resize": the scales, of which one at most may be given.
std::string ScaleNames() {
    // The names come from the table's scale rows, so the message follows the table. With three
    // rows the text is "a, b and c", with two "a and b".
    std::vector<std::string_view> names;
    for (const OptionSpec& row : OptionTable()) {
        if (row.scale) names.push_back(row.longName);
    }
    std::string out;
    for (std::size_t n = 0; n < names.size(); ++n) {
        out += (n == 0 ? "" : n + 1 == names.size() ? " and " : ", ") + std::string(names[n]);
    }
    return out;
}

}  // namespace

// Compares the whole path text, so "./-" is a file named "-" and not a standard stream.
bool IsStandardStream(const std::filesystem::path& path) {
    return path.native() == kStandardStream;
}

// A word read wholly as a number is only an index: "16" or "-1" gives nullopt and is not then
// tried as a name.
std::optional<int> ParseColour(std::string_view text) {
    int index = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, index);
    if (!text.empty() && ptr == end && ec == std::errc{}) {
        if (index >= 0 && index < kColourCount) return index;
        return std::nullopt;
    }
    const std::string wanted = Normalised(text);
    for (int i = 0; i < kColourCount; ++i) {
        if (Normalised(C64ColourNames[static_cast<std::size_t>(i)]) == wanted) return i;
    }
    return std::nullopt;
}

Options ParseOptions(std::span<const std::string_view> args) {
    const std::span<const OptionSpec> table = OptionTable();
    Options o;
    // With --out-dir, --raw, --png and --d64 name no file of their own: look for it first.
    bool batch = false;
    for (std::string_view a : args) {
        // The index is in range: a word equal to the option is caught by the first test, and one
        // that only starts with it is longer.
        if (a == kOutDirOption || (a.starts_with(kOutDirOption) && a[kOutDirOption.size()] == '='))
            batch = true;
        if (a == "--") break;
    }

    bool onlyPictures = false;
    std::vector<bool> given(table.size());
    const OptionSpec* scaleGiven = nullptr;  // the one of --fit, --fill and --resize given
    for (std::size_t k = 0; k < args.size(); ++k) {
        std::string_view arg = args[k];
        // A lone "-" is a picture read from standard input, not an option. After "--" every word
        // is a picture, even one that starts with "-".
        if (onlyPictures || arg == kStandardStream || !arg.starts_with("-")) {
            o.pictures.emplace_back(std::string(arg));
            continue;
        }
        if (arg == "--") {
            onlyPictures = true;
            continue;
        }
        // --name=value or --name value.
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        // Only a long option is split at '='. A short one keeps the whole word as its name, so
        // "-o=x" is looked up as written.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const OptionSpec* option = FindOption(name);
        if (!option) Fail("unknown option " + Quoted(name));
        // Takes the next word even when it starts with "-", so "-o -" writes to standard output.
        // Advancing k keeps the loop from reading that word again as a picture.
        auto value = [&]() -> std::string_view {
            if (inlineValue) return *inlineValue;
            if (k + 1 >= args.size()) Fail(std::string(name) + " needs a value");
            return args[++k];
        };

        // Carries the first scan's result to the row's apply.
        GivenValue v{.name = name, .batch = batch};
        if (batch && !option->batchExtension.empty()) {
            // In a batch every picture gives DIR/NAME.raw, DIR/NAME.png and DIR/NAME.d64. A file
            // name given is refused rather than read as a picture: an inline value, or a next
            // word that ends with the option's extension (after --png only when no such file
            // exists, as a PNG may be one of the pictures).
            const std::string_view extension = option->batchExtension;
            // An inline value such as "--raw=a.raw" is always a file name given by mistake.
            std::optional<std::string_view> fileName = inlineValue;
            if (!fileName && k + 1 < args.size() && EndsWithIgnoringCase(args[k + 1], extension)) {
                // With the error_code overload a failed check does not throw. It reads as "no such
                // file", so the word is refused.
                std::error_code ec;
                if (!option->batchExtensionIsPicture ||
                    !std::filesystem::exists(std::string(args[k + 1]), ec))
                    fileName = args[k + 1];
            }
            if (fileName) {
                Fail(std::string(name) + " " + Quoted(*fileName) +
                     ": with --out-dir every picture gives DIR/NAME" + std::string(extension) +
                     ", so " + std::string(name) + " takes no file name");
            }
        } else {
            switch (option->kind) {
                case ValueKind::None:
                    if (inlineValue) Fail(std::string(name) + " takes no value");
                    break;
                case ValueKind::Number:
                    v.text = value();
                    v.number = ParseInt(name, v.text, option->low, option->high);
                    break;
                case ValueKind::File:
                    v.text = value();
                    v.path = std::string(v.text);
                    // "out/" and an empty text have no file name and fail here.
                    if (!v.path.has_filename())
                        Fail(std::string(name) + " needs a file name, not " + Quoted(v.text));
                    break;
                case ValueKind::Folder:
                    v.text = value();
                    // Catches "--out-dir=" with nothing after it.
                    if (v.text.empty()) Fail(std::string(name) + " needs a folder name");
                    v.path = std::string(v.text);
                    break;
                case ValueKind::Dither:
                case ValueKind::Colour:
                case ValueKind::Palette:
                    v.text = value();  // the row's apply reads it
                    break;
            }
        }
        // The scale is one of Fit, Fill and a percentage; the same option again replaces its
        // value, as every other option does.
        if (option->scale) {
            // "--fit --fill" fails and names both, but "--fit --fit" passes: the second apply
            // replaces the first.
            if (scaleGiven && scaleGiven != option) {
                Fail("give only one of " + ScaleNames() + " (" + std::string(scaleGiven->longName) +
                     " and " + std::string(name) + " given)");
            }
            scaleGiven = option;
        }
        option->apply(o, v);
        // The row's index is found by subtraction, which needs option to point into this same
        // table.
        given[static_cast<std::size_t>(option - table.data())] = true;
    }

    // --help and --version return before any refusal or output check, so "--help --render x" still
    // prints the help.
    if (o.help || o.version) return o;

    // The options given where they do not go, in the order of the table.
    auto refuse = [&](std::string_view Refusals::*place) {
        for (std::size_t n = 0; n < table.size(); ++n) {
            const std::string_view why = table[n].refused.*place;
            if (given[n] && !why.empty()) Fail(std::string(why));
        }
    };
    // A read-back takes its file from --render, so any picture word is an error.
    if (o.render) {
        if (!o.pictures.empty()) Fail("--render reads a saved file and takes no picture");
        refuse(&Refusals::readBack);
    } else {
        refuse(&Refusals::conversion);
        if (o.pictures.empty()) Fail("no picture given (see --help)");
        // In a batch each picture gives files named after it, which standard input cannot.
        if (o.outDir) {
            refuse(&Refusals::batch);
            for (const std::filesystem::path& p : o.pictures) {
                if (IsStandardStream(p))
                    Fail("- (standard input) is one picture; it does not go with --out-dir");
            }
        } else {
            // Without --out-dir there is one picture and at least one output. --preview-only
            // allows only the outputs it can fill.
            if (o.pictures.size() > 1) Fail("several pictures need --out-dir DIR");
            if (o.settings.previewOnly && (o.program || o.raw)) {
                Fail("--preview-only makes no full conversion: nothing to save with -o or --raw");
            }
            if (o.settings.previewOnly && o.d64) {
                Fail(
                    "--preview-only makes no full conversion: nothing to put on a disk with --d64");
            }
            if (o.settings.previewOnly && o.run) {
                Fail("--preview-only makes no full conversion: there is no program file to run");
            }
            if (!o.program && !o.raw && !o.png && !o.d64 && !o.dump && !o.run)
                Fail("nothing written: give -o FILE, --raw, --png or --out-dir");
        }
    }
    // Two files written to standard output would mix on one stream. This check is made in every
    // mode, after the others.
    int toStandardOutput = 0;
    for (const auto& file : {o.program, o.raw, o.png, o.d64}) {
        toStandardOutput += file && IsStandardStream(*file) ? 1 : 0;
    }
    if (toStandardOutput > 1) {
        Fail("only one of -o, --raw, --png and --d64 can write to standard output (-)");
    }
    return o;
}

}  // namespace zimbor::cli
