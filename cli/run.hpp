// What one call of the command line does, once its options are parsed.
#pragma once

#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.hpp"
#include "zimbor/version.hpp"

namespace zimbor::cli {

// The name every message of ours starts with, and the version.
inline constexpr std::string_view kProgramName = "zimbor-convert";
inline constexpr std::string_view kVersion = kZimborVersion;

// What stopped a run, or one picture of a batch.
enum class Fault {
    Internal,        // a fault of ours
    BadInput,        // a picture or saved file that cannot be read, recognised or decoded, or that
                     // the options do not fit; an output that would replace a picture read
    WriteFailed,     // a file or folder could not be written
    EmulatorFailed,  // the emulator could not be started, or ended with an error
};

// A failure of a run, with a one-line message that names the file and the problem.
class RunError : public std::runtime_error {
  public:
    RunError(Fault fault, const std::string& message, bool standardOutput = false)
        : std::runtime_error(message), fault_(fault), standardOutput_(standardOutput) {}
    Fault fault() const { return fault_; }
    // The failure was writing standard output: it is said once, here.
    bool standardOutput() const { return standardOutput_; }

  private:
    Fault fault_;
    bool standardOutput_;
};

// Runs what the options ask for: the usage text, the version, one conversion, a batch or a
// read-back. The picture "-" is read from `in`, standard input; an output "-" is written to `out`,
// standard output, and the run's messages then go to `err` with the errors. The conversion's
// progress goes to `err` when `progressOnTerminal`. With --quiet only errors are said.
// One conversion or read-back that fails throws RunError (anything else thrown is a fault of
// ours). A batch goes on past a picture that fails: it reports each such picture on `err` and
// returns their faults in the order given; nothing for a batch that converted every picture.
std::vector<Fault> Run(const Options& options, std::istream& in, std::ostream& out,
                       std::ostream& err, bool progressOnTerminal);

// As above, reading standard input from std::cin.
std::vector<Fault> Run(const Options& options, std::ostream& out, std::ostream& err,
                       bool progressOnTerminal);

}  // namespace zimbor::cli
