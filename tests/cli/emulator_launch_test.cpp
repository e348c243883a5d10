// Starting the emulator: a stand-in emulator script records the arguments it was given and
// copies the file it was told to start, which must be the program file byte for byte.
#include "cli/emulator_launch.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

#include "c64/conversion_files.hpp"
#include "c64/files.hpp"
#include "fli/process.hpp"
#include "io/atomic_save.hpp"

namespace zimbor {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Each test gets its own folder under the system temporary directory, holding a bin folder for the
// scripts it writes, and the folder is removed again after the test.
class LaunchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep parallel runs and different tests apart, and
        // remove_all clears whatever an earlier run with the same id left there.
        root_ = fs::temp_directory_path() /
                ("zimbor-launch-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
    }
    void TearDown() override {
        // The error_code overload of remove_all keeps TearDown from throwing when the folder
        // cannot be removed.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // A shell script in the test's bin folder.
    fs::path Script(const std::string& name, const std::string& body,
                    fs::perms permissions = fs::perms::owner_all) const {
        const fs::path path = root_ / "bin" / name;
        // The temporary ofstream is flushed and closed at the end of this statement, so the script
        // is complete before its permissions change; owner_all makes it executable, while
        // owner_read makes a script that cannot be started.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, permissions);
        return path;
    }

    // The stand-in emulator: writes its arguments one a line to args.txt and copies the file
    // that argument `fileArgument` names (the last one when 0) to received.prg.
    fs::path StandIn(const std::string& name, int fileArgument = 0) const {
        // With 0 the loop leaves the last argument in $last; with 2 the script copies "$2", which
        // is the file when the command is "--fullscreen {} --warp".
        const std::string file = fileArgument == 0
                                     ? "for last; do :; done; file=\"$last\""
                                     : "file=\"$" + std::to_string(fileArgument) + "\"";
        // printf '%s\n' "$@" writes one argument a line, so a path with a blank stays a single
        // line that RecordedArguments reads back whole.
        return Script(name, "printf '%s\\n' \"$@\" > '" + (root_ / "args.txt").string() + "'\n" +
                                file + "\ncp \"$file\" '" + (root_ / "received.prg").string() +
                                "'\n");
    }

    // A program file of a real conversion, saved in a folder with a blank in its name.
    fs::path SavedProgramFile() {
        // Each pixel is its index times a fixed multiplier, masked to 24 bits, giving a varied
        // picture that is the same on every run.
        auto picture = std::make_unique<CanvasImage>();
        for (std::size_t i = 0; i < picture->size(); ++i) {
            (*picture)[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFFu;
        }
        auto state = std::make_unique<ConversionState>();
        NullReporter quiet;
        Process(*picture, Settings{}, *state, quiet);
        // The blank in the folder name checks that the path reaches the emulator as one argument.
        fs::create_directories(root_ / "my pictures");
        const fs::path path = root_ / "my pictures" / "cat.prg";
        SaveFileAtomically(path,
                           ConversionFileBytes(ConversionFile::Program, state->displayerTemplate,
                                               state->memory, state->rawBuffer, "cat"));
        // The saved bytes are kept so that a test can compare received.prg with them byte for
        // byte.
        program_ = Read(path);
        return path;
    }

    static std::vector<std::uint8_t> Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    Words RecordedArguments() const {
        std::ifstream in(root_ / "args.txt");
        Words words;
        for (std::string line; std::getline(in, line);) words.push_back(line);
        return words;
    }

    // If LaunchAndWait returns without throwing, ADD_FAILURE marks the test failed and the empty
    // string also fails the caller's comparison; exceptions of other types propagate.
    static std::string Failure(const Words& argv) {
        try {
            LaunchAndWait(argv);
        } catch (const EmulatorError& e) {
            return e.what();
        }
        ADD_FAILURE() << "no EmulatorError";
        return {};
    }

    fs::path root_;
    std::vector<std::uint8_t> program_;
};

TEST_F(LaunchTest, X64scFromThePathGetsTheProgramFile) {
    const fs::path x64sc = StandIn("x64sc");
    const fs::path file = SavedProgramFile();
    // searchPath points at the test's bin folder, so x64sc is found there and not on the system's
    // PATH.
    const Words argv = EmulatorCommand(file, {.searchPath = (root_ / "bin").string()});
    EXPECT_EQ(argv.front(), x64sc.string());

    LaunchAndWait(argv);
    EXPECT_EQ(RecordedArguments(), (Words{"-autostartprgmode", "1", "-autostart", file.string()}));
    EXPECT_EQ(Read(root_ / "received.prg"), program_);
    EXPECT_EQ(program_.size(), kProgramFileSize);
}

TEST_F(LaunchTest, TheConfiguredEmulatorGetsTheFileWhereThePlaceholderStands) {
    const fs::path emulator = StandIn("my emu", 2);
    // The configured command takes precedence over an x64sc found on the search path.
    StandIn("x64sc");  // present, but the variable wins
    const fs::path file = SavedProgramFile();
    // The single quotes keep "my emu" as one word, and {} is replaced by the program file's path.
    const EmulatorEnvironment environment{
        .command = "'" + emulator.string() + "' --fullscreen {} --warp",
        .searchPath = (root_ / "bin").string()};

    LaunchAndWait(EmulatorCommand(file, environment));
    EXPECT_EQ(RecordedArguments(), (Words{"--fullscreen", file.string(), "--warp"}));
    EXPECT_EQ(Read(root_ / "received.prg"), program_);
}

TEST_F(LaunchTest, AnEmulatorThatCannotStartIsReported) {
    const fs::path notExecutable = Script("emu", "exit 0\n", fs::perms::owner_read);
    EXPECT_EQ(Failure({notExecutable.string(), "x.prg"}),
              "cannot start " + notExecutable.string() + ": Permission denied");
    EXPECT_EQ(Failure({"zimbor-no-such-emulator", "x.prg"}),
              "cannot start zimbor-no-such-emulator: No such file or directory");
    // A folder given as the command is reported as Permission denied.
    EXPECT_EQ(Failure({(root_ / "bin").string()}),
              "cannot start " + (root_ / "bin").string() + ": Permission denied");
}

TEST_F(LaunchTest, AFailureIsReportedInTheEmulatorsOwnWords) {
    const fs::path failing =
        Script("emu", "echo 'starting' >&2\necho 'emu: cannot open display' >&2\nexit 1\n");
    // Everything the emulator wrote to stderr follows the colon, with its final newline dropped.
    EXPECT_EQ(Failure({failing.string()}),
              failing.string() + " failed (exit status 1): starting\nemu: cannot open display");

    const fs::path silent = Script("silent", "exit 3\n");
    EXPECT_EQ(Failure({silent.string()}), silent.string() + " failed (exit status 3)");

    const fs::path crashing = Script("crash", "echo 'emu: out of luck' >&2\nkill -9 $$\n");
    // kill -9 $$ ends the shell itself, so the exit is reported as signal 9 with its name.
    EXPECT_EQ(Failure({crashing.string()}),
              crashing.string() + " was ended by signal 9 (Killed): emu: out of luck");
}

TEST_F(LaunchTest, OnlyTheEndOfALongOutputIsKept) {
    const fs::path chatty =
        Script("chatty",
               "i=0\nwhile [ $i -lt 20000 ]; do echo \"log line $i\" >&2; i=$((i+1)); done\n"
               "echo 'emu: the real reason' >&2\nexit 2\n");
    // 20000 log lines are far more than is kept, so the message starts with "..." and keeps only
    // the tail.
    const std::string message = Failure({chatty.string()});
    EXPECT_EQ(message.rfind(chatty.string() + " failed (exit status 2): ...", 0), 0u) << message;
    EXPECT_TRUE(message.ends_with("log line 19999\nemu: the real reason")) << message;
    // The bound allows the path, up to 40 characters of fixed text and at most 4096 characters of
    // the emulator's output.
    EXPECT_LE(message.size(), chatty.string().size() + 40 + 4096);
}

TEST_F(LaunchTest, SucceedsQuietlyAndDoesNotWaitForWhatTheEmulatorLeavesBehind) {
    // The emulator prints on standard error and starts a helper that keeps it open.
    const fs::path pidFile = root_ / "helper.pid";
    // The background sleep inherits stderr and keeps it open for 60 seconds, so a launcher that
    // read stderr until end of file would wait that long; the 30 second bound checks that it stops
    // when the emulator exits.
    const fs::path emulator =
        Script("emu", "echo 'emu: some warning' >&2\nsleep 60 &\necho $! > '" + pidFile.string() +
                          "'\nexit 0\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(LaunchAndWait({emulator.string()}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    std::ifstream in(pidFile);
    pid_t helper = 0;
    // The helper is killed so it does not outlive the test; this is skipped when its pid cannot be
    // read.
    if (in >> helper && helper > 0) ::kill(helper, SIGKILL);
}

}  // namespace
}  // namespace zimbor
