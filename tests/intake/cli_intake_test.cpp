// zimbor-convert as the user runs it, for what the intake and the file writing promise: special
// files refused at once, damaged pictures reported (and refused with --strict), one line per
// error with printable names and peak memory within bounds. (A save ended by a signal is
// tested in tests/io.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.hpp"
#include "intake/text.hpp"
#include "test_support.hpp"

namespace zimbor {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using testsupport::ScratchDir;

struct Outcome {
    int status = -1;  // the exit status, or -1 after a signal
    int signal = 0;   // the signal that ended it, or 0
    bool timed_out = false;
    std::string out;
    std::string err;
    long peak_kb = 0;  // the largest resident set, as wait4 reports it
};

std::string Slurp(const fs::path& path) {
    const Bytes b = fixtures::ReadBytes(path);
    return std::string(b.begin(), b.end());
}

// Runs zimbor-convert with `args` (and extra environment variables); `during` runs while it
// does. It is killed after `seconds`.
Outcome RunConvert(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                   const std::function<void(pid_t)>& during = {}, int seconds = 30) {
    // The child's output goes to two files of their own (the test's scratch folder is what the
    // child works in).
    char out_name[] = "/tmp/zimbor-stdout-XXXXXX";
    char err_name[] = "/tmp/zimbor-stderr-XXXXXX";
    const int out_fd = mkstemp(out_name);
    const int err_fd = mkstemp(err_name);
    const fs::path out_file = out_name;
    const fs::path err_file = err_name;
    const pid_t pid = fork();
    if (pid == 0) {
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv{const_cast<char*>(ZIMBOR_CONVERT)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZIMBOR_CONVERT, argv.data());
        _exit(127);
    }
    Outcome o;
    if (during) during(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            o.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    o.peak_kb = usage.ru_maxrss;
    o.out = Slurp(out_file);
    o.err = Slurp(err_file);
    close(out_fd);
    close(err_fd);
    fs::remove(out_file);
    fs::remove(err_file);
    return o;
}

std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

const fs::path kCat = testsupport::kExamplesDir / "cat.jpg";

// Under AddressSanitizer the program's memory is the sanitizer's (shadow memory, freed blocks
// held back in quarantine): peak figures mean nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMeasurable = false;
#else
constexpr bool kMeasurable = true;
#endif
#else
constexpr bool kMeasurable = true;
#endif

// --- Special files.

TEST(CliInput, NamedPipeAndDeviceAreRefusedAtOnce) {
    const ScratchDir dir;
    const fs::path pipe = dir / "pipe.jpg";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& input : {pipe, fs::path("/dev/zero")}) {
        const Outcome o = RunConvert({input.string(), "-o", (dir / "out").string()}, {}, {}, 10);
        ASSERT_FALSE(o.timed_out) << input << " hung";
        EXPECT_EQ(o.status, 2) << input;
        const std::string kind =
            input == pipe ? "a named pipe (FIFO)" : std::string("a character device");
        EXPECT_EQ(o.err,
                  "zimbor-convert: " + input.string() + ": is " + kind + ", not a regular file\n");
        if (kMeasurable) {
            EXPECT_LT(o.peak_kb, 100 * 1024) << input;
        }
    }
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"pipe.jpg"});

    // In a batch the pipe fails alone; the picture beside it converts.
    const Outcome batch =
        RunConvert({"--out-dir", (dir / "out").string(), pipe.string(), kCat.string()}, {}, {}, 20);
    ASSERT_FALSE(batch.timed_out);
    EXPECT_EQ(batch.status, 2);
    EXPECT_EQ(Lines(batch.err), 1) << batch.err;
    EXPECT_EQ(Listing(dir / "out"), std::vector<std::string>{"cat.prg"});
}

// --- Damaged pictures.

TEST(CliDamage, WarnsAndConvertsOrRefusesWithStrict) {
    const ScratchDir dir;
    const Bytes cat = fixtures::ReadBytes(kCat);
    const fs::path cut = dir / "cut.jpg";
    fixtures::WriteBytes(
        cut, Bytes(cat.begin(), cat.begin() + static_cast<std::ptrdiff_t>(cat.size() / 2)));
    const std::string warning =
        cut.string() + ": the picture data ends early; the missing part is grey";

    const Outcome warned = RunConvert({cut.string(), "-o", (dir / "a").string()});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.err, "warning: " + warning + "\n");
    EXPECT_TRUE(fs::exists(dir / "a.prg"));

    const Outcome strict = RunConvert({"--strict", cut.string(), "-o", (dir / "b").string()});
    EXPECT_EQ(strict.status, 2);
    EXPECT_EQ(strict.err, "zimbor-convert: " + warning + "\n");
    EXPECT_EQ(strict.out, "");
    EXPECT_FALSE(fs::exists(dir / "b.prg"));

    // In a batch, --strict refuses the damaged picture only.
    const Outcome batch = RunConvert(
        {"--strict", "--out-dir", (dir / "batch").string(), cut.string(), kCat.string()});
    EXPECT_EQ(batch.status, 2);
    EXPECT_EQ(batch.err, "zimbor-convert: " + warning + "\n");
    EXPECT_EQ(Listing(dir / "batch"), std::vector<std::string>{"cat.prg"});
    const Outcome lenient =
        RunConvert({"--out-dir", (dir / "lenient").string(), cut.string(), kCat.string()});
    EXPECT_EQ(lenient.status, 0);
    EXPECT_EQ(lenient.err, "warning: " + warning + "\n");
    EXPECT_EQ(Listing(dir / "lenient"), (std::vector<std::string>{"cat.prg", "cut.prg"}));
}

// Every failure is one line of ours, naming the file and the cause; nothing from the libraries.
TEST(CliDamage, OneLinePerError) {
    const ScratchDir dir;
    const Bytes png = fixtures::EncodePng(200, 200, Bytes(200 * 200 * 3, 77), {});
    Bytes bad_crc = png;
    bad_crc[20] ^= 1;  // IHDR's height, its CRC left as it was
    Bytes bad_depth = png;
    bad_depth[24] = 3;
    fixtures::FixPngCrcs(bad_depth);
    Bytes garbage_bmp = fixtures::Bmp(4, 3, 24, fixtures::kBiRgb, {}, Bytes(36, 1));
    for (int i = 0; i < 8; ++i)
        garbage_bmp[18 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x40 + i * 29);
    Bytes far_offset = fixtures::Bmp(4, 3, 24, fixtures::kBiRgb, {}, Bytes(36, 1));
    far_offset[11] = 0x70;  // the pixel data "starts" 28 KiB on
    const struct {
        const char* name;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"crc.png", bad_crc,
         "cannot read the PNG file: the IHDR chunk is damaged (its checksum does not match)"},
        {"depth.png", bad_depth, "the PNG header is damaged: invalid bit depth"},
        {"short.png", Bytes(png.begin(), png.begin() + 40),
         "cannot read the PNG file: the file ends early, before the picture data"},
        {"garbage.bmp", garbage_bmp, "the BMP header is damaged: width "},
        {"offset.bmp", far_offset,
         "cannot read the BMP file: the picture data would start at byte 28726"},
        {"broken.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x7F, 0xFF, 'J', 'F', 'I', 'F'},
         "JPEG datastream contains no image"},
    };
    for (const auto& c : cases) {
        const fs::path path = dir / c.name;
        fixtures::WriteBytes(path, c.bytes);
        const Outcome o = RunConvert({path.string(), "-o", (dir / "out").string()});
        EXPECT_EQ(o.status, 2) << c.name;
        EXPECT_EQ(Lines(o.err), 1) << c.name << ":\n" << o.err;
        EXPECT_EQ(o.err.rfind("zimbor-convert: " + path.string() + ": " + c.message, 0), 0u)
            << o.err;
    }
    EXPECT_FALSE(fs::exists(dir / "out.prg"));
}

TEST(CliDamage, NamesArePrintedEscaped) {
    const ScratchDir dir;
    const fs::path path = dir / "evil\x1b[2J\nname.jpg";
    fixtures::WriteBytes(path, Bytes{'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    const Outcome o = RunConvert({path.string(), "-o", (dir / "out").string()});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "zimbor-convert: " + EscapeControlCharacters(path.string()) +
                         ": not a JPEG, BMP, PNG or PPM picture\n");
    EXPECT_EQ(o.err.find('\x1b'), std::string::npos);
}

// --- Memory.

// 154 bytes whose header claims 10000 x 10000 pixels of 24 bits.
Bytes ClaimingBmp(bool top_down) {
    Bytes bmp = fixtures::Bmp(1, 1, 24, fixtures::kBiRgb, {}, Bytes(100, 0x33));
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(18, 10000);
    put(22, top_down ? static_cast<std::uint32_t>(-10000) : 10000u);
    return bmp;
}

TEST(CliMemory, HugeClaimInASmallFileStaysSmall) {
    if (!kMeasurable) GTEST_SKIP() << "memory is the sanitizer's here";
    const ScratchDir dir;
    for (const bool top_down : {false, true}) {
        const fs::path path = dir / (top_down ? "top-down.bmp" : "claim.bmp");
        fixtures::WriteBytes(path, ClaimingBmp(top_down));
        const Outcome o = RunConvert({path.string(), "-o", (dir / "out").string()});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "warning: " + path.string() +
                             ": the picture data ends early; the missing part is grey\n");
        EXPECT_LT(o.peak_kb, 200 * 1024) << path;
        RecordProperty(top_down ? "peak_kb_top_down" : "peak_kb", std::to_string(o.peak_kb));
    }
    // Eight at once: each is estimated at 400 MB from its header, and all stay small.
    std::vector<std::string> args{"--out-dir", (dir / "batch").string(), "-j", "8"};
    for (int i = 0; i < 8; ++i) {
        const fs::path path = dir / ("claim" + std::to_string(i) + ".bmp");
        fixtures::WriteBytes(path, ClaimingBmp(i % 2 == 0));
        args.push_back(path.string());
    }
    const Outcome batch = RunConvert(args);
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(Lines(batch.err), 8);
    EXPECT_LT(batch.peak_kb, 1024 * 1024);
    RecordProperty("batch_peak_kb", std::to_string(batch.peak_kb));
}

// Real pictures, decoded whole: the budget keeps the batch to what fits. Sixteen of them, so that
// without the budget enough are decoded at once for the difference to show, whatever else the
// machine is doing.
TEST(CliMemory, BatchKeepsToTheBudget) {
    if (!kMeasurable) GTEST_SKIP() << "memory is the sanitizer's here";
    const ScratchDir dir;
    constexpr int kW = 3000;
    constexpr int kH = 2000;  // 18 MB of file and 24 MB decoded each: about 42 MB estimated
    const std::size_t stride = (kW * 3 + 3) / 4 * 4;
    Bytes data(stride * kH);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 / 7);
    fixtures::WriteBytes(dir / "big.bmp", fixtures::Bmp(kW, kH, 24, fixtures::kBiRgb, {}, data));
    std::vector<std::string> args{"--out-dir", (dir / "out").string(), "-j", "16", "--memory",
                                  "100"};
    for (int i = 0; i < 16; ++i) {
        const fs::path link = dir / ("big" + std::to_string(i) + ".bmp");
        fs::create_hard_link(dir / "big.bmp", link);
        args.push_back(link.string());
    }
    const Outcome limited = RunConvert(args);
    EXPECT_EQ(limited.status, 0) << limited.err;
    RecordProperty("budget_100_peak_kb", std::to_string(limited.peak_kb));
    // Two at a time within 100 MiB, where sixteen at once could take 670 MB. How many decodes an
    // unlimited batch happens to overlap depends on the threads' luck, so only the bound is held
    // here; MemoryBudget's own tests hold the waiting step by step.
    EXPECT_LT(limited.peak_kb, (100 + 60) * 1024);
}

}  // namespace
}  // namespace zimbor
