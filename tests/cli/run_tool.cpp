/*
 * Runs the ZIMBOR_CONVERT executable as a child process for tests and collects its exit status,
 * standard output and standard error. ConvertProcess builds every path, argument and environment
 * string before forking, and the child only redirects descriptors, resets signals, applies limits
 * and execs. Wait reaps the child and reads the captured files. The destructor kills a child that
 * has not been reaped and deletes the capture directory, so Wait must be called before destruction
 * to get any output. The remaining helpers read and write byte files, build PPM images and manage
 * a sorted scratch directory.
 */
#include "run_tool.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

extern char** environ;

namespace zimbor::testing_cli {

namespace fs = std::filesystem;

namespace {
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

ToolResult RunConvert(const std::vector<std::string>& args) {
    return RunConvert(args, {});
}

ToolResult RunConvert(const std::vector<std::string>& args, const ToolInput& input) {
    ConvertProcess process(args, input);
    return process.Wait();
}

ConvertProcess::ConvertProcess(const std::vector<std::string>& args, const ToolInput& input) {
    std::random_device random;
    // A random suffix keeps concurrent runs from sharing a capture directory.
    capture_ = fs::temp_directory_path() / ("zimbor-cli-capture-" + std::to_string(random()));
    fs::create_directories(capture_);
    // When no input file is given, the bytes in standardInput are written to capture/stdin and
    // used instead.
    const std::string inPath = input.standardInputFile.empty() ? (capture_ / "stdin").string()
                                                               : input.standardInputFile.string();
    const std::string outPath = input.standardOutput.empty() ? (capture_ / "stdout").string()
                                                             : input.standardOutput.string();
    const std::string errPath = (capture_ / "stderr").string();
    if (input.standardInputFile.empty()) WriteFile(inPath, input.standardInput);

    std::vector<std::string> argvStrings{ZIMBOR_CONVERT};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // Our environment with the changes asked for.
    std::vector<std::string> environment;
    // Inherited entries are dropped when any change has the same name. A change without '=' such
    // as "LANG" therefore only unsets the variable, while "LANG=C" replaces it in the loop below.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool changed = std::any_of(
            input.environment.begin(), input.environment.end(),
            [&](const std::string& change) { return change.substr(0, change.find('=')) == name; });
        if (!changed) environment.push_back(entry);
    }
    for (const std::string& change : input.environment) {
        if (change.find('=') != std::string::npos) environment.push_back(change);
    }
    std::vector<char*> envp;
    for (std::string& s : environment) envp.push_back(s.data());
    envp.push_back(nullptr);

    // Everything is prepared before the fork: the child only makes system calls.
    const bool keepOutput = !input.standardOutput.empty();
    const bool closedPipe = input.closedPipeOutput;
    const std::string workingDirectory = input.workingDirectory.string();
    const rlim_t limit = static_cast<rlim_t>(input.fileSizeLimit);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " ZIMBOR_CONVERT);
    if (pid == 0) {
        // On failure the child exits with 127. The extra descriptor is closed unless open already
        // returned the target number.
        const auto openAs = [](int fd, const char* path, int flags) {
            const int opened = open(path, flags, 0644);
            if (opened < 0 || dup2(opened, fd) < 0) _exit(127);
            if (opened != fd) close(opened);
        };
        openAs(0, inPath.c_str(), O_RDONLY);
        // Stdout becomes a pipe with no reader, so the first write fails. Because SIGPIPE is reset
        // to default below, the child dies and Wait reports 128 + SIGPIPE.
        if (closedPipe) {
            int ends[2];
            if (pipe(ends) != 0 || dup2(ends[1], 1) < 0) _exit(127);
            close(ends[0]);
            close(ends[1]);
        } else {
            // Without O_TRUNC, a caller-supplied output file is overwritten from its start but
            // keeps any longer tail.
            openAs(1, outPath.c_str(), O_WRONLY | O_CREAT | (keepOutput ? 0 : O_TRUNC));
        }
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(127);
        openAs(2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        // Dispositions and the signal mask survive exec, so anything the test process ignored or
        // blocked is restored to default first.
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // A limit of zero means no limit. Writing past the limit raises SIGXFSZ, which is also
        // reset to default above.
        if (limit > 0) {
            const rlimit fileSize{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(127);
        }
        execve(ZIMBOR_CONVERT, argv.data(), envp.data());
        // Only reached if execve fails; 127 matches the shell's code for a command that cannot be
        // run.
        _exit(127);
    }
    pid_ = pid;
}

ConvertProcess::~ConvertProcess() {
    if (pid_ > 0) {
        // Only a child that Wait has not already reaped is killed and waited on here.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(capture_, ec);
}

ToolResult ConvertProcess::Wait() {
    int wstatus = 0;
    // Retried only on EINTR; any other waitpid error leaves wstatus at 0, which reads as exit code
    // 0.
    while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    ToolResult r;
    // A signal death is mapped as a shell would map it; for example, SIGKILL (9) gives 137.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = Slurp(capture_ / "stdout");
    r.err = Slurp(capture_ / "stderr");
    return r;
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> PpmOf(const CanvasImage& crop, int width, int height) {
    // Builds a binary P6 file whose maximum channel value is 255, with a comment line in the
    // header.
    std::vector<std::uint8_t> bytes = Bytes("P6\n# a test crop\n" + std::to_string(width) + " " +
                                            std::to_string(height) + "\n255\n");
    for (int i = 0; i < width * height; ++i) {
        // Pixels past kPixels wrap to the crop's start, so any width and height can be filled.
        const std::uint32_t c = crop[static_cast<std::size_t>(i % kPixels)];
        // The lowest byte is written first, then bits 8 and 16; the top byte is dropped.
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((c >> 16) & 0xFF));
    }
    return bytes;
}

TempDir::TempDir() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("zimbor-cli-" + std::to_string(random()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// Lists only the directory's direct entries, sorted so tests can compare listings exactly.
std::vector<std::string> TempDir::Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zimbor::testing_cli
