#include "cli/option_docs.hpp"

#include <array>

#include "cli/option_table.hpp"
#include "cli/options.hpp"
#include "cli/run.hpp"
#include "fli/process.hpp"

namespace zimbor::cli {

namespace {

constexpr std::string_view kSummary =
    "convert a picture into a C64 hires FLI picture with a sprite overlay";

// The forms of the command line, after the program name.
constexpr std::array<std::string_view, 3> kUsages = {
    "[options] PICTURE",
    "[options] --out-dir DIR PICTURE...",
    "--render FILE [--overlay N] [--screen] [--png FILE] [--dump DIR]",
};

// What the command line takes besides options.
struct Operand {
    std::string_view name;
    std::string_view help;
    std::string_view details;
};

constexpr Operand kPicture = {
    "PICTURE",
    "a JPEG, BMP or PNG picture, or a 144 x 168 binary PPM (P6) crop; - reads it from standard "
    "input",
    "The format is recognised by the content, not by the name; a PPM has the maximum value 255. "
    "Standard input is read whole, up to 1 GiB, before the picture is decoded."};

struct ExitStatusText {
    std::string_view status;
    std::string_view meaning;
};

constexpr std::array<ExitStatusText, 5> kExitStatuses = {{
    {"0", "done (also after a warning about a damaged picture)"},
    {"1", "an internal error"},
    {"2", "bad options, or a picture or saved file that cannot be read or used"},
    {"3", "a file or folder could not be written"},
    {"4", "the emulator of --run could not be started or ended with an error"},
}};

constexpr std::string_view kExitStatusNote =
    "A batch converts every picture it can and exits with the largest status of its pictures.";

constexpr Operand kEmulatorVariable = {
    "ZIMBOR_EMULATOR",
    "the emulator that --run starts: a command line in which {} stands for the program file, or "
    "else to which it is appended. Unset, it is VICE's x64sc from the PATH: x64sc "
    "-autostartprgmode 1 -autostart FILE",
    "The command line is split into words as a shell splits them (quotes and backslashes, no "
    "expansion), for example ZIMBOR_EMULATOR='x64sc -autostartprgmode 1 -autostart {} -warp'. "
    "With neither the variable nor x64sc, --run is refused before any work. The emulator shares "
    "the terminal; when it fails, its own last words on stderr are in the message."};

// The manual page's description, one paragraph a string.
constexpr std::array<std::string_view, 4> kDescription = {
    "zimbor-convert converts a picture into a Commodore 64 hires FLI picture with a sprite "
    "overlay, 144 x 168 pixels, and saves it as a C64 program file that shows it, as the raw "
    "memory bank, as a PNG picture or on a 1541 disk image. It converts one picture, or a batch "
    "of pictures into a folder (--out-dir), or reads a saved program or raw file back into a "
    "picture (--render).",
    "The picture is turned upright as its Exif tag says, stretched for the PAL aspect and scaled "
    "as the picture options say; the 144 x 168 crop at --x, --y is then converted with the "
    "settings: the tone, the dither, the colour distance and the background colour.",
    "A conversion needs at least one of -o, --raw, --png, --d64, --dump or --run; without one it "
    "writes nothing and says so before reading the picture. Every file is written to a "
    "temporary file beside it and renamed over the target only when complete.",
    "It prints the chosen overlay colour and the pixel-error percentage, and the files it wrote; "
    "on a terminal it shows the progress on stderr. Every error is one line that names the file "
    "and the problem.",
};

// The files a conversion writes: name, then what it holds.
constexpr std::array<Operand, 5> kFiles = {{
    {"NAME.prg",
     {},
     "The program file, 30722 bytes, loaded at $0800: a BASIC line 10 SYS2062 starts the display "
     "routine, which forces a bad line on every picture line (FLI) and restarts the six overlay "
     "sprites every 21 lines. LOAD \"NAME\",8,1 and RUN it on a PAL C64."},
    {"NAME.raw",
     {},
     "The picture bank, C64 memory $4000-$7FFF (16384 bytes): eight colour screens, the sprite "
     "pointers, the hires bitmap at $2000 and the sprite blocks. It holds neither the overlay nor "
     "the background colour byte."},
    {"NAME.d64",
     {},
     "A 35-track 1541 disk image (174848 bytes) holding the program file as one PRG file; the "
     "file and the disk are named after the picture."},
    {"NAME.png", {}, "The final picture, each C64 pixel --scale N times as large."},
    {"DIR/info.txt",
     {},
     "With --dump: the overlay colour, the background colour and the two errors of the "
     "conversion, one \"name value\" line each, beside the pictures of its stages as PPM files."},
}};

// Output ------------------------------------------------------------------------------------

constexpr std::size_t kHelpWidth = 80;
constexpr std::size_t kHelpColumn = 26;  // where an option's text starts

// Appends `head` and then `text`, wrapped at kHelpWidth: the text starts at column `indent`
// (on the next line when the head goes beyond it) and so do its further lines.
void AppendWrapped(std::string& out, std::string_view head, std::string_view text,
                   std::size_t indent) {
    std::string line(head);
    if (line.size() > indent) {
        out += line + "\n";
        line.clear();
    }
    line.resize(indent, ' ');
    bool lineEmpty = true;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (!lineEmpty && line.size() + 1 + word.size() > kHelpWidth) {
            out += line + "\n";
            line.assign(indent, ' ');
            lineEmpty = true;
        }
        line += (lineEmpty ? "" : " ") + std::string(word);
        lineEmpty = false;
    }
    out += line + "\n";
}

std::string Usage() {
    std::string out;
    for (std::size_t n = 0; n < kUsages.size(); ++n) {
        const std::string head =
            std::string(n == 0 ? "Usage: " : "  or:  ") + std::string(kProgramName) + " ";
        AppendWrapped(out, head, kUsages[n], head.size());
    }
    out += "\n";
    AppendWrapped(out, {},
                  "Converts a picture into a C64 hires FLI picture with a sprite overlay (144 x "
                  "168 pixels).",
                  0);
    for (std::size_t g = 0; g < kOptionGroups.size(); ++g) {
        const auto group = static_cast<OptionGroup>(g);
        out += "\n" + std::string(kOptionGroups[g].title) + ":\n";
        if (group == OptionGroup::PictureAndCrop) {
            AppendWrapped(out, "  " + std::string(kPicture.name) + "  ", kPicture.help,
                          kHelpColumn);
        }
        for (const OptionSpec& option : OptionTable()) {
            if (option.group != group) continue;
            AppendWrapped(out, "  " + OptionHeading(option) + "  ", Expanded(option, option.help),
                          kHelpColumn);
        }
        if (!kOptionGroups[g].note.empty()) AppendWrapped(out, {}, kOptionGroups[g].note, 0);
    }
    out += "\nExit status:\n";
    for (const ExitStatusText& s : kExitStatuses) {
        AppendWrapped(out, "  " + std::string(s.status) + "  ", s.meaning, 6);
    }
    AppendWrapped(out, {}, kExitStatusNote, 0);
    out += "\nEnvironment:\n";
    AppendWrapped(out, "  " + std::string(kEmulatorVariable.name) + "  ", kEmulatorVariable.help,
                  kHelpColumn);
    return out;
}

// Roff -----------------------------------------------------------------------------------------

// Text as a roff line: backslashes and hyphens escaped, and a leading dot or quote kept from
// reading as a request.
std::string Roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string Bold(std::string_view text) {
    return "\\fB" + Roff(text) + "\\fR";
}

std::string Italic(std::string_view text) {
    return "\\fI" + Roff(text) + "\\fR";
}

// A usage line: options in bold, the words in capitals (and "options") in italics.
std::string RoffUsage(std::string_view usage) {
    std::string out;
    std::size_t at = 0;
    while (at < usage.size()) {
        const std::size_t end = usage.find_first_of(" []", at);
        if (end == at) {
            out += usage[at++];
            continue;
        }
        std::string_view word = usage.substr(at, end == std::string_view::npos ? end : end - at);
        at += word.size();
        std::string_view dots;
        if (word.ends_with("...")) {
            dots = "...";
            word.remove_suffix(3);
        }
        if (word.starts_with("-"))
            out += Bold(word);
        else
            out += Italic(word);
        out += dots;
    }
    return out;
}

std::string RoffHeading(const OptionSpec& option) {
    std::string out;
    if (!option.shortName.empty()) out = Bold(option.shortName) + ", ";
    out += Bold(option.longName);
    if (!option.metavar.empty()) out += " " + Italic(option.metavar);
    return out;
}

// A tagged paragraph, and its details as a further paragraph.
void AppendEntry(std::string& out, const std::string& tag, std::string_view text,
                 std::string_view details) {
    out += ".TP\n" + tag + "\n";
    if (!text.empty()) out += Roff(text) + "\n";
    if (!details.empty()) out += (text.empty() ? "" : ".IP\n") + Roff(details) + "\n";
}

}  // namespace

std::string_view UsageText() {
    static const std::string text = Usage();
    return text;
}

std::string ManPage() {
    std::string out;
    out += ".\\\" The manual page of zimbor-convert, made from its option table: edit the table.\n";
    out += ".TH " + Roff("ZIMBOR-CONVERT") + " 1 \"\" \"" + Roff(kProgramName) + " " +
           std::string(kVersion) + "\" \"User Commands\"\n";
    out += ".nh\n.ad l\n";  // no hyphens in option names and file names, no stretched lines
    out += ".SH NAME\n" + Roff(kProgramName) + " \\- " + Roff(kSummary) + "\n";
    out += ".SH SYNOPSIS\n";
    for (std::size_t n = 0; n < kUsages.size(); ++n) {
        if (n > 0) out += ".br\n";
        out += ".B " + Roff(kProgramName) + "\n" + RoffUsage(kUsages[n]) + "\n";
    }
    out += ".SH DESCRIPTION\n";
    for (std::size_t n = 0; n < kDescription.size(); ++n) {
        out += (n == 0 ? "" : ".PP\n") + Roff(kDescription[n]) + "\n";
    }
    out += ".SH OPTIONS\n";
    for (std::size_t g = 0; g < kOptionGroups.size(); ++g) {
        const auto group = static_cast<OptionGroup>(g);
        out += ".SS \"" + std::string(kOptionGroups[g].title) + "\"\n";
        if (group == OptionGroup::PictureAndCrop)
            AppendEntry(out, Italic(kPicture.name), kPicture.help, kPicture.details);
        for (const OptionSpec& option : OptionTable()) {
            if (option.group != group) continue;
            AppendEntry(out, RoffHeading(option), Expanded(option, option.help),
                        Expanded(option, option.details));
            if (option.kind == ValueKind::Dither) {
                out += ".RS\n";
                for (const DitherModeText& m : kDitherModes) {
                    AppendEntry(out, Bold(m.word), m.summary, {});
                }
                out += ".RE\n";
            }
        }
        if (!kOptionGroups[g].note.empty()) out += ".PP\n" + Roff(kOptionGroups[g].note) + "\n";
    }
    out += ".SH \"EXIT STATUS\"\n";
    for (const ExitStatusText& s : kExitStatuses) AppendEntry(out, Bold(s.status), s.meaning, {});
    out += ".PP\n" + Roff(kExitStatusNote) + "\n";
    out += ".SH ENVIRONMENT\n";
    AppendEntry(out, Bold(kEmulatorVariable.name), kEmulatorVariable.help,
                kEmulatorVariable.details);
    out += ".SH FILES\n";
    for (const Operand& file : kFiles) AppendEntry(out, Italic(file.name), {}, file.details);
    out += ".SH EXAMPLES\n";
    for (const Example& example : Examples()) {
        std::string line(kProgramName);
        for (std::string_view arg : example.args) line += " " + std::string(arg);
        if (!example.redirection.empty()) line += " " + std::string(example.redirection);
        out += ".PP\n" + Roff(example.what) + "\n.IP\n.nf\n" + Roff(line) + "\n.fi\n";
    }
    return out;
}

std::string BashCompletion() {
    // The names of the options that `wanted` picks, with `separator` between them.
    auto names = [](auto&& wanted, std::string_view separator) {
        std::string out;
        for (const OptionSpec& option : OptionTable()) {
            if (!wanted(option)) continue;
            for (std::string_view name : {option.shortName, option.longName}) {
                if (name.empty()) continue;
                if (!out.empty()) out += separator;
                out += name;
            }
        }
        return out;
    };
    // The pattern of a case arm: the options whose value is of this kind.
    auto ofKind = [&](ValueKind kind) {
        return names([kind](const OptionSpec& o) { return o.kind == kind; }, "|");
    };
    auto words = [](ValueKind kind) {
        std::string out;
        for (const std::string& w : ValueWords(kind)) out += (out.empty() ? "" : " ") + w;
        return out;
    };
    std::string s;
    s += "# bash completion for zimbor-convert, made from its option table: edit the table.\n";
    s += R"(
# Appends to COMPREPLY what `compgen "$@"` prints, one reply a line.
_zimbor_convert_add() {
    local line
    while IFS= read -r line; do COMPREPLY+=("$line"); done < <(compgen "$@")
}

_zimbor_convert() {
    COMPREPLY=()
    local cur=${COMP_WORDS[COMP_CWORD]} prev= prefix= i
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # --name=value: bash splits it at "=" when COMP_WORDBREAKS holds "=", as it does by default.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        prefix=$prev=
        cur=${cur#*=}
    fi
    case $prev in
)";
    s += "        " + ofKind(ValueKind::Dither) + ")\n            _zimbor_convert_add -W '" +
         words(ValueKind::Dither) + "' -- \"$cur\" ;;\n";
    s += "        " + ofKind(ValueKind::Colour) + ")\n            _zimbor_convert_add -W '" +
         words(ValueKind::Colour) + "' -- \"$cur\" ;;\n";
    s += "        " + ofKind(ValueKind::Palette) + ")\n            _zimbor_convert_add -W '" +
         words(ValueKind::Palette) +
         "' -- \"$cur\"\n            compopt -o filenames 2>/dev/null\n"
         "            _zimbor_convert_add -f -- \"$cur\" ;;\n";
    s += "        " + ofKind(ValueKind::File) +
         ")\n            compopt -o filenames 2>/dev/null\n"
         "            _zimbor_convert_add -f -- \"$cur\" ;;\n";
    s += "        " + ofKind(ValueKind::Folder) +
         ")\n            compopt -o filenames 2>/dev/null\n"
         "            _zimbor_convert_add -d -- \"$cur\" ;;\n";
    s += "        " + ofKind(ValueKind::Number) + ")\n            ;;  # a number\n";
    s += R"(        *)
            # After "--" every word is a picture.
            for ((i = 1; i < COMP_CWORD; i++)); do
                [[ ${COMP_WORDS[i]} == -- ]] && break
            done
            if ((i == COMP_CWORD)) && [[ $cur == -* ]]; then
                _zimbor_convert_add -W ')" +
         names([](const OptionSpec&) { return true; }, " ") + R"(' -- "$cur"
            else
                compopt -o filenames 2>/dev/null
                _zimbor_convert_add -f -- "$cur"
            fi
            return 0 ;;
    esac
    [[ -n $prefix ]] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
    return 0
}

complete -F _zimbor_convert zimbor-convert
)";
    return s;
}

std::span<const Example> Examples() {
    static const std::vector<Example> examples = {
        {"Convert a photo, scaled to fit the crop, into a program file:",
         {"--fit", "photo.jpg", "-o", "photo.prg"},
         {}},
        {"Cover the crop with the picture, stretched for a PAL screen, with error diffusion, and "
         "look at the result as a PNG:",
         {"--fill", "--pal-aspect", "--dither", "custom", "photo.jpg", "-o", "photo", "--png",
          "photo"},
         {}},
        {"Convert every picture of a folder into c64/NAME.prg and c64/NAME.d64:",
         {"--fit", "--out-dir", "c64", "--d64", "pictures/*.jpg"},
         {}},
        {"Show a saved program file's whole screen as a PNG:",
         {"--render", "photo.prg", "--screen", "--png", "screen"},
         {}},
        {"Convert from standard input to standard output:",
         {"-", "-o", "-"},
         "< photo.jpg > photo.prg"},
        {"Convert and start the result in the emulator:", {"photo.jpg", "--run"}, {}},
    };
    return examples;
}

}  // namespace zimbor::cli
