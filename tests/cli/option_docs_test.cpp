// What the option table gives besides the parser: --help, the manual page and the bash
// completion each name every option once, the manual page renders cleanly and its examples
// parse, and the completion script offers the words of the table.
#include "cli/option_docs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.hpp"
#include "cli/options.hpp"
#include "run_tool.hpp"

namespace zimbor::cli {
namespace {

using testing_cli::TempDir;

// Every name of the table, each counted 0 times.
std::map<std::string, int> NoNamesYet() {
    // Uses a map so each name appears once however often the table holds it. A row with an empty
    // short name adds only its long name.
    std::map<std::string, int> names;
    for (const OptionSpec& row : OptionTable()) {
        names[std::string(row.longName)] = 0;
        if (!row.shortName.empty()) names[std::string(row.shortName)] = 0;
    }
    return names;
}

// Splits at each newline. A final newline yields no trailing empty line, and empty text yields no
// lines.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs a shell command line; what it prints on stdout and stderr.
std::string Shell(const std::string& command, int& status) {
    // Redirects stderr into the pipe, so the result holds both streams in the order they were
    // written.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot start: " + command);
    std::string out;
    char buffer[4096];
    // Reads in 4096-byte chunks until fread returns 0, which happens at end of output or on a read
    // error.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // pclose gives the raw wait status, so 0 means the command exited with status 0 and anything
    // else is a failure or a signal.
    status = pclose(pipe);
    return out;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // shell command reads it. Binary mode keeps the newlines as they are.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(OptionsDocs, HelpListsEveryOptionOnceWithinEightyColumns) {
    std::map<std::string, int> names = NoNamesYet();
    for (const std::string& line : Lines(UsageText())) {
        // Checks every line of the help, not only option headings. size() counts bytes, so a
        // multibyte character takes more than one column of this limit.
        EXPECT_LE(line.size(), 80u) << line;
        // Only a line that starts with two spaces and a dash is an option heading.
        if (!line.starts_with("  -")) continue;
        // "  -o, --output FILE       the C64 program file": the names before the text.
        std::string_view heading = std::string_view(line).substr(2);
        // Drops the two-space indent and cuts at the first double space, which separates the names
        // from the description. "  -o, --output FILE       the C64 program file" becomes "-o,
        // --output FILE".
        heading = heading.substr(0, heading.find("  "));
        // Splits the heading at ", " and keeps each part up to its first space. For "-o, --output
        // FILE": at=0 gives comma=2 and part "-o", then at=4; the next find fails, so comma=17,
        // part "--output FILE" and name "--output", then at=19 and the loop ends.
        for (std::size_t at = 0; at < heading.size();) {
            const std::size_t comma = std::min(heading.find(", ", at), heading.size());
            const std::string_view part = heading.substr(at, comma - at);
            ++names[std::string(part.substr(0, part.find(' ')))];
            at = comma + 2;
        }
    }
    // An option missing from the help stays at 0, and one listed twice reaches 2.
    for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name;
    // The sections besides the options.
    for (std::string_view section : {"\nExit status:\n  0 ", "\n  4 ", "\nEnvironment:\n"}) {
        EXPECT_NE(UsageText().find(section), std::string_view::npos) << section;
    }
    // The dither modes of the table, however many.
    for (const DitherModeText& m : kDitherModes) {
        EXPECT_NE(UsageText().find(m.word), std::string_view::npos) << m.word;
    }
}

TEST(OptionsDocs, ManPageHeadsAnEntryWithEveryOptionOnce) {
    std::map<std::string, int> names = NoNamesYet();
    const std::vector<std::string> lines = Lines(ManPage());
    // Stops one line early so that lines[n + 1] always exists.
    for (std::size_t n = 0; n + 1 < lines.size(); ++n) {
        // An option entry is a .TP line whose tag line starts with a bold escaped dash.
        if (lines[n] != ".TP" || !lines[n + 1].starts_with("\\fB\\-")) continue;
        // "\fB\-o\fR, \fB\-\-output\fR \fIFILE\fR": the bold words.
        const std::string& tag = lines[n + 1];
        // Collects each bold span between \fB and the following \fR; the italic argument (\fI) is
        // not counted. The next search starts at that \fR.
        for (std::size_t at = tag.find("\\fB"); at != std::string::npos;
             at = tag.find("\\fB", at)) {
            const std::size_t end = tag.find("\\fR", at);
            std::string name = tag.substr(at + 3, end - at - 3);
            // Erases the backslash of every "\-", so "\-\-output" becomes "--output" and can be
            // matched against the table's names.
            for (std::size_t dash; (dash = name.find("\\-")) != std::string::npos;)
                name.erase(dash, 1);
            ++names[name];
            at = end;
        }
    }
    for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name;
    for (std::string_view section :
         {".SH NAME\n", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n", ".SH OPTIONS\n",
          ".SH \"EXIT STATUS\"\n", ".SH ENVIRONMENT\n", ".SH FILES\n", ".SH EXAMPLES\n"}) {
        EXPECT_NE(ManPage().find(section), std::string::npos) << section;
    }
}

TEST(OptionsDocs, ManPageRendersWithoutWarnings) {
    int status = 0;
    // Skips rather than fails where groff is not installed; `command -v` exits non-zero when the
    // command is missing.
    Shell("command -v groff", status);
    if (status != 0) GTEST_SKIP() << "no groff (package groff-base)";
    TempDir dir;
    WriteText(dir / "zimbor-convert.1", ManPage());
    const std::string out =
        Shell("groff -man -Tutf8 -ww -z '" + (dir / "zimbor-convert.1").string() + "'", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "");
}

TEST(OptionsDocs, ManPageExamplesParse) {
    // Each example's arguments must parse; its description names the failing one.
    for (const Example& example : Examples()) {
        EXPECT_NO_THROW(ParseOptions(example.args)) << example.what;
    }
}

std::vector<std::string> Sorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    return words;
}

// What the completion offers, sorted, for the words typed so far, the last one being completed, in
// a folder holding photo.jpg and the folder pictures.
class OptionsCompletion : public testing::Test {
  protected:
    // Puts the script in dir_ and builds the work folder as a sibling of it, holding an empty
    // photo.jpg and the folder pictures. File completion from work_ therefore has exactly these
    // two names to offer.
    void SetUp() override {
        WriteText(dir_ / "zimbor-convert.bash", BashCompletion());
        std::filesystem::create_directories(work_ / "pictures");
        WriteText(work_ / "photo.jpg", "");
    }

    // Single-quotes each typed word so an empty word stays an element of COMP_WORDS; {"--dither",
    // ""} means completing an empty word after --dither. COMP_CWORD is set to the last index.
    std::vector<std::string> Offered(const std::vector<std::string>& typed) {
        std::string words = "zimbor-convert";
        for (const std::string& w : typed) words += " '" + w + "'";
        WriteText(dir_ / "complete.sh",
                  "source ../zimbor-convert.bash\n"
                  "COMP_WORDS=(" +
                      words +
                      ")\n"
                      "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                      "_zimbor_convert\n"
                      "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
        int status = 0;
        // Runs from work_, so the completion sees photo.jpg and pictures and "../complete.sh"
        // finds the script.
        const std::string out = Shell("cd '" + work_.string() + "' && bash ../complete.sh", status);
        EXPECT_EQ(status, 0) << out;
        std::vector<std::string> offered = Lines(out);
        // With an empty COMPREPLY, printf still prints its format once, giving one empty line;
        // removing it makes "nothing offered" an empty vector.
        std::erase(offered, "");
        return Sorted(offered);
    }

    // Declared before work_, which is initialised from dir_ and so relies on this order.
    TempDir dir_;
    std::filesystem::path work_ = dir_ / "work";
};

TEST_F(OptionsCompletion, ScriptParses) {
    int status = 0;
    // bash -n reads the script for syntax without running it.
    const std::string out =
        Shell("bash -n '" + (dir_ / "zimbor-convert.bash").string() + "'", status);
    EXPECT_EQ(status, 0) << out;
}

TEST_F(OptionsCompletion, OffersTheWordsOfTheTable) {
    std::vector<std::string> dither;
    for (const DitherModeText& m : kDitherModes) dither.emplace_back(m.word);
    // An empty word after --dither offers every dither word of the table.
    EXPECT_EQ(Offered({"--dither", ""}), Sorted(dither));
    // --name=value, split at "=" by bash or not.
    EXPECT_EQ(Offered({"--dither", "=", ""}), Sorted(dither));
    // A complete --dither=WORD typed as one word is offered back unchanged, with its prefix.
    EXPECT_EQ(Offered({"--dither=" + dither.back()}),
              std::vector<std::string>{"--dither=" + dither.back()});
    // A colour prefix offers only the colour names it starts; "l-gr" matches two.
    EXPECT_EQ(Offered({"--bg", "l-gr"}), (std::vector<std::string>{"l-green", "l-grey"}));
    std::vector<std::string> palettes = ValueWords(ValueKind::Palette);
    palettes.insert(palettes.end(), {"photo.jpg", "pictures"});
    // --palette takes a built-in name or a file, so the offer holds the palette words plus the
    // file and folder of work_.
    EXPECT_EQ(Offered({"--palette", ""}), Sorted(palettes));
    // Files, folders, and nothing to offer for a number.
    EXPECT_EQ(Offered({"-o", "p"}), (std::vector<std::string>{"photo.jpg", "pictures"}));
    // A folder option offers the folder only, and a number option offers nothing.
    EXPECT_EQ(Offered({"--out-dir", ""}), std::vector<std::string>{"pictures"});
    EXPECT_EQ(Offered({"--red", ""}), std::vector<std::string>{});
    // After a switch the word is a picture name; "ph" matches only photo.jpg.
    EXPECT_EQ(Offered({"--fit", "ph"}), std::vector<std::string>{"photo.jpg"});
    // The options, and after "--" pictures only.
    EXPECT_EQ(Offered({"--pal"}), (std::vector<std::string>{"--pal-aspect", "--palette"}));
    // After "--" the word is a picture even if it starts with a dash; no file here starts with
    // "--p".
    EXPECT_EQ(Offered({"--", "--p"}), std::vector<std::string>{});
    // Completing "-" must offer every long and short name of the table, each exactly once.
    std::vector<std::string> all = Offered({"-"});
    std::map<std::string, int> names = NoNamesYet();
    for (const std::string& name : all) ++names[name];
    for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name;
}

}  // namespace
}  // namespace zimbor::cli
