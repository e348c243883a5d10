// --run through the program as the user runs it: a stand-in emulator on the PATH records the
// arguments it was given and copies the file it was told to start, which must be the program
// file byte for byte; a temporary folder is gone afterwards, also after a signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "io/emulator.hpp"
#include "run_tool.hpp"
#include "tests/support/pictures.hpp"

namespace zimbor::testing_cli {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

class RunInEmulator : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "empty");
        WriteFile(dir_ / "crop.ppm", PpmOf(test::NoisePicture(7)));
    }

    std::string Crop() const { return (dir_ / "crop.ppm").string(); }

    // A shell script in the test's bin folder.
    fs::path Script(const std::string& name, const std::string& body) const {
        const fs::path path = dir_ / "bin" / name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // The stand-in emulator: writes its arguments one a line to args.txt, copies the one that
    // ends with ".prg", the file, to received.prg, and then does `then`.
    fs::path StandIn(const std::string& name, const std::string& then = "") const {
        return Script(name, "printf '%s\\n' \"$@\" > '" + (dir_ / "args.txt").string() +
                                "'\nfor a; do case \"$a\" in *.prg) file=\"$a\";; esac; done\n"
                                "cp \"$file\" '" +
                                (dir_ / "received.prg").string() + "'\n" + then);
    }

    // The stand-in emulator on the PATH as x64sc, with no ZIMBOR_EMULATOR.
    ToolInput WithX64sc() const {
        return {.environment = {"PATH=" + (dir_ / "bin").string() + ":/usr/bin:/bin",
                                std::string(kEmulatorVariable)}};
    }

    Words Arguments() const {
        std::ifstream in(dir_ / "args.txt");
        Words words;
        for (std::string line; std::getline(in, line);) words.push_back(line);
        return words;
    }

    // The program file that -o writes for the crop.
    std::vector<std::uint8_t> ProgramFile() const {
        const ToolResult r = RunConvert({Crop(), "-o", (dir_ / "expected").string()});
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFile(dir_ / "expected.prg");
    }

    TempDir dir_;
};

TEST_F(RunInEmulator, WithoutAnOutputTheFileLivesInATemporaryFolderUntilTheEmulatorEnds) {
    StandIn("x64sc");
    const ToolResult r = RunConvert({Crop(), "--run"}, WithX64sc());
    ASSERT_EQ(r.status, 0) << r.err;
    const Words args = Arguments();
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], "-autostartprgmode");
    EXPECT_EQ(args[1], "1");
    EXPECT_EQ(args[2], "-autostart");
    const fs::path file = args[3];
    EXPECT_EQ(file.filename(), "crop.prg");
    EXPECT_EQ(ReadFile(dir_ / "received.prg"), ProgramFile());
    EXPECT_FALSE(fs::exists(file.parent_path())) << file;
    EXPECT_NE(r.out.find("starting " + (dir_ / "bin" / "x64sc").string() +
                         " -autostartprgmode 1 -autostart " + file.string() + "\n"),
              std::string::npos)
        << r.out;
}

TEST_F(RunInEmulator, TheFileOfOutputIsTheOneStarted) {
    StandIn("x64sc");
    const fs::path saved = dir_ / "out" / "pic.prg";
    const ToolResult r = RunConvert({Crop(), "-o", (dir_ / "out" / "pic").string(), "--d64",
                                     (dir_ / "pic").string(), "--run", "-q"},
                                    WithX64sc());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Arguments().back(), saved.string());
    EXPECT_EQ(ReadFile(dir_ / "received.prg"), ReadFile(saved));
    EXPECT_EQ(ReadFile(saved), ProgramFile());
    EXPECT_EQ(r.out + r.err, "");  // --quiet
}

// Names reach the terminal escaped: a picture named with an escape sequence cannot retitle the
// terminal through the "starting" line, nor can the emulator's name. A program file whose name
// begins with "-" is given to the emulator as "./-x.prg", never as an option.
TEST_F(RunInEmulator, NamesAreEscapedAndNoFileIsReadAsAnOption) {
    const fs::path picture = dir_ / "cat\x1b]0;owned\x07.ppm";
    fs::copy_file(dir_ / "crop.ppm", picture);
    const fs::path emulator = StandIn("emu\x1b[2J");
    const ToolInput input{
        .environment = {std::string(kEmulatorVariable) + "='" + emulator.string() + "'"},
        .workingDirectory = dir_.path()};
    const ToolResult temporary = RunConvert({picture.string(), "--run"}, input);
    ASSERT_EQ(temporary.status, 0) << temporary.err;
    EXPECT_EQ(temporary.out.find('\x1b'), std::string::npos) << temporary.out;
    EXPECT_NE(temporary.out.find("starting " + (dir_ / "bin").string() + "/emu\\e[2J "),
              std::string::npos)
        << temporary.out;
    EXPECT_NE(temporary.out.find("/cat\\e]0;owned\\x07.prg\n"), std::string::npos) << temporary.out;
    EXPECT_EQ(fs::path(Arguments().back()).filename(), "cat\x1b]0;owned\x07.prg");

    const ToolResult dash = RunConvert({picture.string(), "--run", "-o", "-x"}, input);
    ASSERT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(Arguments().back(), "./-x.prg");
    EXPECT_EQ(ReadFile(dir_ / "received.prg"), ReadFile(dir_ / "-x.prg"));
    EXPECT_NE(dash.out.find("wrote -x.prg\n"), std::string::npos) << dash.out;
}

// A temporary folder that cannot be made (TMPDIR names no folder) is a write error, said in one
// line, before the emulator starts.
TEST_F(RunInEmulator, NoTemporaryFolderIsAWriteError) {
    StandIn("x64sc");
    ToolInput input = WithX64sc();
    input.environment.push_back("TMPDIR=" + (dir_ / "missing").string());
    const ToolResult r = RunConvert({Crop(), "--run", "-q"}, input);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "zimbor-convert: cannot create a temporary folder for the program file in " +
                         (dir_ / "missing").string() + " (TMPDIR): No such file or directory\n");
    EXPECT_FALSE(fs::exists(dir_ / "args.txt"));
}

// ZIMBOR_EMULATOR wins over x64sc; "{}" stands for the file.
TEST_F(RunInEmulator, TheConfiguredEmulatorGetsTheFileWhereThePlaceholderStands) {
    StandIn("x64sc");
    const fs::path mine = StandIn("my emulator");
    ToolInput input = WithX64sc();
    input.environment.back() =
        std::string(kEmulatorVariable) + "='" + mine.string() + "' -warp {} -fullscreen";
    const ToolResult r = RunConvert({Crop(), "--run", "--png", (dir_ / "p").string()}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    const Words args = Arguments();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "-warp");
    EXPECT_EQ(args[2], "-fullscreen");
    EXPECT_EQ(ReadFile(dir_ / "received.prg"), ProgramFile());
}

// With the program file on standard output, the emulator's own output goes to stderr.
TEST_F(RunInEmulator, StandardOutputKeepsTheFileAlone) {
    StandIn("x64sc", "echo 'emulator: hello'\n");
    const ToolResult r = RunConvert(
        {"-", "-o", "-", "--run"},
        {.standardInput = ReadFile(dir_ / "crop.ppm"), .environment = WithX64sc().environment});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::uint8_t> program = ProgramFile();
    EXPECT_EQ(r.out, std::string(program.begin(), program.end()));
    EXPECT_NE(r.err.find("emulator: hello\n"), std::string::npos) << r.err;
    EXPECT_EQ(fs::path(Arguments().back()).filename(), "picture.prg");
    EXPECT_EQ(ReadFile(dir_ / "received.prg"), program);
}

// No emulator is found before anything is read or written: exit 2.
TEST_F(RunInEmulator, NoEmulatorIsAUsageErrorBeforeAnyWork) {
    StandIn("x64sc");
    for (const std::string& blank :
         {std::string(kEmulatorVariable), std::string(kEmulatorVariable) + "=  "}) {
        const ToolResult r =
            RunConvert({"DIR-missing.jpg", "-o", (dir_ / "pic").string(), "--run"},
                       {.environment = {"PATH=" + (dir_ / "empty").string(), blank}});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zimbor-convert: " + std::string(kNoEmulatorMessage) + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir_ / "pic.prg"));
    }
}

// An emulator that cannot start or ends with an error: exit 4 with its own words, the files
// written stay, the temporary folder goes.
TEST_F(RunInEmulator, AFailedEmulatorExitsWith4) {
    const fs::path failing = Script(
        "failing", "for last; do :; done\necho \"$last\" > '" + (dir_ / "file.txt").string() +
                       "'\necho 'emu: cannot open display' >&2\nexit 1\n");
    const fs::path unstartable = dir_ / "bin" / "unstartable";
    std::ofstream(unstartable) << "#!/bin/sh\n";
    fs::permissions(unstartable, fs::perms::owner_read);
    const struct {
        fs::path emulator;
        std::string message;
    } cases[] = {
        {failing, failing.string() + " failed (exit status 1): emu: cannot open display"},
        {unstartable, "cannot start " + unstartable.string() + ": Permission denied"},
    };
    for (const auto& c : cases) {
        const ToolResult r = RunConvert(
            {Crop(), "--run", "--raw", (dir_ / "pic").string()},
            {.environment = {std::string(kEmulatorVariable) + "='" + c.emulator.string() + "'"}});
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.err, "zimbor-convert: " + c.message + "\n");
        EXPECT_TRUE(fs::exists(dir_ / "pic.raw"));
        fs::remove(dir_ / "pic.raw");
    }
    std::ifstream in(dir_ / "file.txt");
    std::string file;
    std::getline(in, file);
    EXPECT_EQ(fs::path(file).filename(), "crop.prg");
    EXPECT_FALSE(fs::exists(fs::path(file).parent_path())) << file;
}

// A signal while the emulator runs is held until it ends and the temporary folder is removed;
// then it ends the program as usual. The emulator, which did not get it, ends on its own.
TEST_F(RunInEmulator, ASignalWhileWaitingStillRemovesTheTemporaryFolder) {
    const fs::path started = dir_ / "started";
    const fs::path release = dir_ / "release";
    // It waits for the test's word, half a minute at most.
    StandIn("x64sc", "touch '" + started.string() + "'\ni=0\nwhile [ ! -e '" + release.string() +
                         "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\necho done > '" +
                         (dir_ / "ended").string() + "'\n");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        fs::remove(started);
        fs::remove(release);
        fs::remove(dir_ / "ended");
        ConvertProcess convert({Crop(), "--run"}, WithX64sc());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(started) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(fs::exists(started)) << "the emulator did not start";
        ASSERT_EQ(::kill(convert.pid(), signal), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::ofstream(release) << "go";
        const ToolResult r = convert.Wait();
        EXPECT_EQ(r.status, 128 + signal) << r.err;
        EXPECT_TRUE(fs::exists(dir_ / "ended"));
        const fs::path file = Arguments().back();
        EXPECT_EQ(file.filename(), "crop.prg");
        EXPECT_FALSE(fs::exists(file.parent_path())) << file;
    }
}

}  // namespace
}  // namespace zimbor::testing_cli
