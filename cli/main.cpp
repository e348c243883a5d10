// zimbor-convert: parses the options, runs them, and turns what went wrong into the exit status.
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.hpp"
#include "cli/run.hpp"
#include "intake/text.hpp"

using zimbor::cli::Fault;

// The exit statuses that --help and the README document: 0 done.
static int ExitStatus(Fault fault) {
    switch (fault) {
        case Fault::Internal:
            return 1;
        case Fault::BadInput:
            return 2;
        case Fault::WriteFailed:
            return 3;
        case Fault::EmulatorFailed:
            return 4;
    }
    return 1;
}

namespace {

// Runs the command line and reports what failed on stderr; the exit status.
int RunAndReport(const std::vector<std::string_view>& args, bool& outputReported) {
    using namespace zimbor::cli;
    try {
        const Options options = ParseOptions(args);
        int status = 0;  // a batch's is the largest of its pictures'
        for (Fault fault : Run(options, std::cout, std::cerr, isatty(STDERR_FILENO) != 0)) {
            status = std::max(status, ExitStatus(fault));
        }
        return status;
    } catch (const UsageError& e) {
        std::cerr << kProgramName << ": " << zimbor::EscapeControlCharacters(e.what()) << "\n";
        return ExitStatus(Fault::BadInput);
    } catch (const RunError& e) {
        outputReported = e.standardOutput();
        std::cerr << kProgramName << ": " << zimbor::EscapeControlCharacters(e.what()) << "\n";
        return ExitStatus(e.fault());
    } catch (const std::exception& e) {
        std::cerr << kProgramName
                  << ": internal error: " << zimbor::EscapeControlCharacters(e.what()) << "\n";
        return ExitStatus(Fault::Internal);
    }
}

// Flushes a stream and its C stream beneath; the error that kept them from being written, or
// 0. An error that happened earlier and was not seen again names no reason (-1).
int Flushed(std::ostream& stream, std::FILE* file) {
    errno = 0;
    stream.flush();
    const bool failed = std::fflush(file) != 0 || !stream || std::ferror(file) != 0;
    if (!failed) return 0;
    return errno != 0 ? errno : -1;
}

// What was written to standard output and standard error reaches them, or the run fails as a
// write that failed: a full disk or a closed pipe behind standard output is said on stderr (once,
// when the run said it already), a broken stderr only shows in the status.
int FinishOutput(int status, bool outputReported) {
    const int outError = Flushed(std::cout, stdout);
    if (outError != 0 && !outputReported) {
        std::cerr << zimbor::cli::kProgramName << ": cannot write to standard output"
                  << (outError > 0 ? std::string(": ") + std::strerror(outError) : std::string())
                  << "\n";
    }
    const int errError = Flushed(std::cerr, stderr);
    if (outError != 0 || errError != 0) status = std::max(status, ExitStatus(Fault::WriteFailed));
    return status;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Pictures and files are large blocks: map and unmap each on its own, so that what one
    // decode frees goes back to the system at once instead of staying in a thread's heap (the
    // batch's memory budget counts on that).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    // A closed pipe and the file size limit are write errors like any other: the write that
    // meets them fails (EPIPE, EFBIG) instead of the signal ending the program without a word
    // and, for the size limit, with a partial temporary file left behind.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    bool outputReported = false;
    const int status = RunAndReport(args, outputReported);
    return FinishOutput(status, outputReported);
}
