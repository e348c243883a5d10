/*
 * Tests shell-style splitting of a command line, the choice of emulator command (a
 * ZIMBOR_EMULATOR-style variable first, otherwise x64sc found on a search path), the path search
 * itself, the wording of every refusal, and reading both variables from the process. Table-driven
 * tests loop over their rows with SCOPED_TRACE, so one failing row names itself and the others
 * still run. The fixture gives each test its own scratch folder, named by process id and test
 * name, which SetUp clears and makes and TearDown removes.
 */
#include "io/emulator.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace zimbor {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Splitting a command line into words
// ---------------------------------------------------------------------------------------------

struct SplitCase {
    // The label passed to SCOPED_TRACE, so a failure names its row.
    const char* what;
    std::string_view line;
    Words expected;
};

// Quotes and backslashes follow shell rules, but nothing is expanded: "{}" and "$" come through as
// plain text.
const SplitCase kSplits[] = {
    {"one word", "x64sc", {"x64sc"}},
    {"blanks of every kind separate", "  x64sc \t-warp\n1  ", {"x64sc", "-warp", "1"}},
    {"nothing", "", {}},
    {"only blanks", " \t\n ", {}},
    {"single quotes keep blanks",
     "'/opt/my vice/x64sc' -autostart",
     {"/opt/my vice/x64sc", "-autostart"}},
    {"single quotes keep backslashes and double quotes", R"('a\b"c')", {R"(a\b"c)"}},
    {"double quotes keep blanks", R"("my emu" -x)", {"my emu", "-x"}},
    {"backslash in double quotes before $ ` \" \\", R"("\$ \` \" \\")", {R"($ ` " \)"}},
    {"other backslashes in double quotes stay", R"("\n\a")", {R"(\n\a)"}},
    {"quoted pieces join into one word", R"(a"b c"'d e'f)", {"ab cd ef"}},
    {"empty quotes are an empty word", R"('' "" x)", {"", "", "x"}},
    {"backslash keeps a blank", R"(a\ b c)", {"a b", "c"}},
    {"backslash keeps a quote", R"(a\'b)", {"a'b"}},
    {"backslash and newline join lines", "a\\\nb \\\n c", {"ab", "c"}},
    {"the placeholder is an ordinary word here", "emu {}", {"emu", "{}"}},
};

TEST(SplitCommandLine, SplitsAsAShellWithoutExpanding) {
    for (const SplitCase& c : kSplits) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SplitCommandLine(c.line), c.expected);
    }
}

// In the third line the backslash escapes the closing double quote, so the quote is still open at
// the end.
TEST(SplitCommandLine, RefusesUnfinishedQuotesAndEscapes) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"emu 'abc", "the command line has an unterminated ' quote"},
        {"emu \"abc", "the command line has an unterminated \" quote"},
        {R"(emu "abc\")", "the command line has an unterminated \" quote"},
        {"emu abc\\", "the command line ends with a backslash"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        // Only EmulatorError is caught, so a different exception type also fails the test.
        try {
            SplitCommandLine(line);
            ADD_FAILURE() << "no EmulatorError";
        } catch (const EmulatorError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The emulator command
// ---------------------------------------------------------------------------------------------

class EmulatorCommandTest : public ::testing::Test {
  protected:
    // The process id and test name keep concurrent runs and separate tests out of each other's
    // folders; remove_all first clears anything a crashed earlier run left behind.
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("zimbor-emulator-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        // The error_code overload keeps TearDown from throwing if removal fails.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // A folder holding a file called x64sc with the given permissions.
    fs::path FolderWithX64sc(const std::string& name, fs::perms permissions) const {
        const fs::path folder = root_ / name;
        fs::create_directories(folder);
        // The script is never run; these tests depend only on the file's permissions and its being
        // a regular file.
        std::ofstream(folder / "x64sc") << "#!/bin/sh\n";
        fs::permissions(folder / "x64sc", permissions);
        return folder;
    }

    // Returns the EmulatorError text; if nothing is thrown it records a failure and returns an
    // empty string, so the caller's EXPECT_EQ fails too.
    static std::string Message(const fs::path& file, const EmulatorEnvironment& environment) {
        try {
            EmulatorCommand(file, environment);
        } catch (const EmulatorError& e) {
            return e.what();
        }
        ADD_FAILURE() << "no EmulatorError";
        return {};
    }

    fs::path root_;
    // The blank in the name checks that the file stays a single word.
    const fs::path file_ = "/tmp/pictures/my cat.prg";
};

// Mode 0755, against 0600 for kNotExecutable.
constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
constexpr fs::perms kNotExecutable = fs::perms::owner_read | fs::perms::owner_write;

struct VariableCase {
    const char* what;
    std::string_view variable;
    fs::path file;
    Words expected;
};

// The last row checks that "{}" is replaced only in the variable's text, not again inside the
// inserted file name.
const VariableCase kVariables[] = {
    {"the placeholder stands for the file",
     "my-emu --fullscreen {}",
     "/p/my cat.prg",
     {"my-emu", "--fullscreen", "/p/my cat.prg"}},
    {"every placeholder, also inside words",
     "emu -autostart={} -log {}.log",
     "/p/a.prg",
     {"emu", "-autostart=/p/a.prg", "-log", "/p/a.prg.log"}},
    {"without a placeholder the file comes last",
     "emu -warp",
     "/p/a.prg",
     {"emu", "-warp", "/p/a.prg"}},
    {"a quoted placeholder too",
     "'/opt/my emu/run' '{}'",
     "/p/a b.prg",
     {"/opt/my emu/run", "/p/a b.prg"}},
    {"a file whose name holds {} is put in once",
     "emu {} {}",
     "/p/{}.prg",
     {"emu", "/p/{}.prg", "/p/{}.prg"}},
};

TEST_F(EmulatorCommandTest, TheVariableWinsOverThePath) {
    // An executable x64sc is on the search path in every row, yet the variable's command is used.
    const fs::path vice = FolderWithX64sc("vice", kExecutable);
    for (const VariableCase& c : kVariables) {
        SCOPED_TRACE(c.what);
        const EmulatorEnvironment environment{.command = std::string(c.variable),
                                              .searchPath = vice.string()};
        EXPECT_EQ(EmulatorCommand(c.file, environment), c.expected);
    }
}

TEST_F(EmulatorCommandTest, X64scOnThePathAutostartsTheFileInInjectMode) {
    const fs::path vice = FolderWithX64sc("vice", kExecutable);
    const Words expected = {(vice / "x64sc").string(), "-autostartprgmode", "1", "-autostart",
                            file_.string()};
    // Unset, and set to nothing but blanks, alike.
    EXPECT_EQ(EmulatorCommand(file_, {.searchPath = "/nonexistent:" + vice.string()}), expected);
    // A command of nothing but blanks counts as unset.
    EXPECT_EQ(EmulatorCommand(file_, {.command = " \t", .searchPath = vice.string()}), expected);
}

TEST_F(EmulatorCommandTest, PathSearchTakesTheFirstExecutableFile) {
    const fs::path notExecutable = FolderWithX64sc("plain", kNotExecutable);
    const fs::path folder = root_ / "folder";
    fs::create_directories(folder / "x64sc");  // a folder of that name
    const fs::path first = FolderWithX64sc("first", kExecutable);
    const fs::path second = FolderWithX64sc("second", kExecutable);
    // The path reads "plain:folder::first:second". The non-executable file, the folder named x64sc
    // and the empty entry are all passed over, and first wins over second.
    const std::string path = notExecutable.string() + ":" + folder.string() +
                             "::" + first.string() + ":" + second.string();
    EXPECT_EQ(FindOnPath("x64sc", path), first / "x64sc");
    EXPECT_EQ(FindOnPath("x64sc", second.string()), second / "x64sc");
    // No match gives an empty path rather than an error.
    EXPECT_EQ(FindOnPath("x64sc", notExecutable.string() + ":" + folder.string()), fs::path());
    EXPECT_EQ(FindOnPath("x64sc", ""), fs::path());
}

TEST_F(EmulatorCommandTest, NoEmulatorIsReportedInTheseWords) {
    const fs::path notExecutable = FolderWithX64sc("plain", kNotExecutable);
    const std::string expected =
        "no C64 emulator found: install VICE (x64sc) or set ZIMBOR_EMULATOR";
    // root_/"empty" is never created, so a missing folder on the path leads to the same message.
    EXPECT_EQ(Message(file_, {.searchPath = (root_ / "empty").string()}), expected);
    EXPECT_EQ(Message(file_, {.searchPath = notExecutable.string()}), expected);
    EXPECT_EQ(Message(file_, {.command = "", .searchPath = ""}), expected);
}

TEST_F(EmulatorCommandTest, AnUnreadableVariableIsReportedAsSuch) {
    const fs::path vice = FolderWithX64sc("vice", kExecutable);
    // A split error is reported with the variable's name put in front of it.
    EXPECT_EQ(Message(file_, {.command = "'my emu {}", .searchPath = vice.string()}),
              "ZIMBOR_EMULATOR cannot be read: the command line has an unterminated ' quote");
}

TEST(EmulatorEnvironment, ReadsTheTwoVariablesOfTheProcess) {
    // setenv changes the whole test process, so both variables are saved here and restored at the
    // end.
    const char* savedPath = std::getenv("PATH");
    const std::string path = savedPath != nullptr ? savedPath : "";
    const char* savedCommand = std::getenv("ZIMBOR_EMULATOR");
    const std::optional<std::string> command =
        savedCommand != nullptr ? std::optional<std::string>(savedCommand) : std::nullopt;

    ::setenv("ZIMBOR_EMULATOR", "emu {}", 1);
    ::setenv("PATH", "/a:/b", 1);
    EmulatorEnvironment environment = EmulatorEnvironment::FromProcess();
    EXPECT_EQ(environment.command, "emu {}");
    EXPECT_EQ(environment.searchPath, "/a:/b");
    ::unsetenv("ZIMBOR_EMULATOR");
    environment = EmulatorEnvironment::FromProcess();
    // An unset variable gives nullopt, which is kept apart from an empty string.
    EXPECT_EQ(environment.command, std::nullopt);

    ::setenv("PATH", path.c_str(), 1);
    // If the variable was not set at the start, the earlier unsetenv has already left it unset.
    if (command) ::setenv("ZIMBOR_EMULATOR", command->c_str(), 1);
}

}  // namespace
}  // namespace zimbor
