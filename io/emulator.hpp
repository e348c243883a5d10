// The command line that starts a C64 emulator on a program file. Working it out needs nothing
// but the two environment variables it depends on, passed in; starting it is the caller's.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zimbor {

// What the environment says about the emulator.
struct EmulatorEnvironment {
    std::optional<std::string> command{};  // ZIMBOR_EMULATOR, when set
    std::string searchPath{};              // PATH

    // The two variables of this process.
    static EmulatorEnvironment FromProcess();
};

inline constexpr std::string_view kEmulatorVariable = "ZIMBOR_EMULATOR";
// VICE's cycle-exact C64 emulator. -autostartprgmode 1 injects the program file straight into
// memory and types RUN, which starts a plain program file reliably whatever the emulator's own
// autostart settings are.
inline constexpr std::string_view kViceEmulator = "x64sc";
inline constexpr std::string_view kNoEmulatorMessage =
    "no C64 emulator found: install VICE (x64sc) or set ZIMBOR_EMULATOR";

// No emulator to start, or a ZIMBOR_EMULATOR that cannot be read; also the launch's failures.
class EmulatorError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The words of a command line, split as a POSIX shell splits them, without expanding anything:
// blanks (space, tab, newline) separate words; 'single quotes' keep everything literally;
// "double quotes" keep everything but a backslash before $ ` " \ or a newline; outside quotes a
// backslash keeps the next character. An unterminated quote or a final lone backslash throws
// EmulatorError.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The first executable regular file named `program` in the folders of `searchPath`
// (colon-separated; an empty entry in it is the current folder), or an empty path. An empty
// search path has no folders.
std::filesystem::path FindOnPath(std::string_view program, std::string_view searchPath);

// The emulator's argv for the program file:
//   ZIMBOR_EMULATOR set and not blank   its words, with every "{}" in them replaced by the file;
//                                       when none holds "{}", the file is appended as a word
//   else x64sc on the PATH              <that x64sc> -autostartprgmode 1 -autostart FILE
//   else                                EmulatorError(kNoEmulatorMessage)
// The file's path is one word whatever it contains.
std::vector<std::string> EmulatorCommand(const std::filesystem::path& programFile,
                                         const EmulatorEnvironment& environment);

}  // namespace zimbor
