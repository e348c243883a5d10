// Runs zimbor-convert as a child process and collects what it says; files and folders for the
// command line's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "colour/planes.hpp"

namespace zimbor::testing_cli {

struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};

// What a run gets besides its arguments.
struct ToolInput {
    std::vector<std::uint8_t> standardInput{};  // empty: standard input is empty
    // "NAME=value" sets a variable, "NAME" removes it; the rest of the environment is ours.
    std::vector<std::string> environment{};
    // RLIMIT_FSIZE for the run, in bytes; 0 for none (the test's own).
    std::uint64_t fileSizeLimit = 0;
    // Standard output: a file of the capture folder, or this file (e.g. /dev/full) when set.
    std::filesystem::path standardOutput{};
    // Standard output a pipe that nobody reads: its reading end is closed.
    bool closedPipeOutput = false;
    // Standard input read from this file (e.g. /dev/zero) instead of standardInput.
    std::filesystem::path standardInputFile{};
    // The folder the program starts in; empty for the test's own.
    std::filesystem::path workingDirectory{};
};

ToolResult RunConvert(const std::vector<std::string>& args);
ToolResult RunConvert(const std::vector<std::string>& args, const ToolInput& input);

// zimbor-convert started as a child process, for a test that does something while it runs.
// It starts with SIGINT, SIGTERM, SIGHUP and SIGPIPE at their defaults and none blocked,
// whatever the test runner left them at.
class ConvertProcess {
  public:
    ConvertProcess(const std::vector<std::string>& args, const ToolInput& input);
    ~ConvertProcess();  // kills the process if it has not been waited for
    ConvertProcess(const ConvertProcess&) = delete;
    ConvertProcess& operator=(const ConvertProcess&) = delete;

    int pid() const { return pid_; }
    // Waits for the end. `status` is the exit status, or 128 + the signal that ended it.
    ToolResult Wait();

  private:
    std::filesystem::path capture_;
    int pid_ = -1;
};

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> Bytes(const std::string& text);

// A binary PPM of the crop's pixels, repeated or cut to width x height, with a comment in its
// header.
std::vector<std::uint8_t> PpmOf(const CanvasImage& crop, int width = kWidth, int height = kHeight);

// A fresh empty folder for one test, removed when it goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> Listing() const;

  private:
    std::filesystem::path path_;
};

}  // namespace zimbor::testing_cli
