// The command line's options, parsed into plain values by the option table (option_table.hpp).
// Every value from outside is checked here once, with a message that names the option and the
// problem.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fli/process.hpp"
#include "intake/framed_load.hpp"

namespace zimbor::cli {

// Options that make no valid call: an unknown option, a missing or out-of-range value, options
// that do not go together. The message names the option and the problem.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "-" as the picture (or the file --render reads) is standard input; as the file of -o, --raw,
// --png or --d64 it is standard output.
inline constexpr std::string_view kStandardStream = "-";

// True for "-".
bool IsStandardStream(const std::filesystem::path& path);

struct Options {
    std::vector<std::filesystem::path> pictures;
    Settings settings{};
    // The scale (--fit, --fill, --resize), --pal-aspect and --ignore-orientation.
    IntakeSettings intake{};
    // Top-left corner of the crop in the framed picture; where the framing puts it when not
    // given (0, or centred with --fill).
    std::optional<int> cropX;
    std::optional<int> cropY;

    std::optional<std::filesystem::path> program;  // -o, --output
    std::optional<std::filesystem::path> raw;      // --raw FILE
    std::optional<std::filesystem::path> png;      // --png FILE
    std::optional<std::filesystem::path> d64;      // --d64 FILE
    int scale = 2;
    std::optional<std::filesystem::path> dump;

    // Batch: every picture gives DIR/NAME.prg, and NAME.raw / NAME.png / NAME.d64 with --raw /
    // --png / --d64.
    std::optional<std::filesystem::path> outDir;
    bool batchRaw = false;
    bool batchPng = false;
    bool batchD64 = false;
    int jobs = 0;  // pictures converted at once; 0 = one per core
    // Memory for the pictures decoded at once in a batch, in MiB; nullopt for the default.
    std::optional<int> memoryMb;

    // A damaged picture (data that ends early or is corrupt) is an error, not a warning.
    bool strict = false;

    // Reading a saved file back.
    std::optional<std::filesystem::path> render;
    std::optional<int> overlay;
    bool screen = false;

    bool run = false;    // --run: start the program file in an emulator and wait for it
    bool quiet = false;  // -q, --quiet: errors only
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. Throws UsageError.
Options ParseOptions(std::span<const std::string_view> args);

// The background selector's colour from a name ("L Grey", "l-grey", "l grey", any case) or an
// index 0..15; nullopt when it names none.
std::optional<int> ParseColour(std::string_view text);

// What --help prints: the options of the table (cli/option_table.hpp) by group, the exit
// statuses and the environment.
std::string_view UsageText();

}  // namespace zimbor::cli
