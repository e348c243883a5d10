// Conversions and batches ended by SIGINT, SIGTERM or SIGHUP at random moments leave no
// temporary file behind: the signal may come while a temporary file is being created, while it
// is written, just before its rename, or while other workers of a batch are starting theirs.
// Each run is timed once without a signal, and the signal then comes anywhere in that span.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "run_tool.hpp"

namespace zimbor::testing_cli {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The temporary files anywhere under the folder.
int Temporaries(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".zimbor-") && name.ends_with(".tmp")) ++count;
    }
    return count;
}

struct Figures {
    int runs = 0;
    int ended = 0;  // by the signal, before they finished
    int leaving = 0;
};

class Interrupted : public testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 6; ++i) {
            const fs::path picture = dir_ / ("picture" + std::to_string(i) + ".jpg");
            fs::copy_file(ZIMBOR_EXAMPLE_JPEG, picture);
            pictures_.push_back(picture.string());
        }
    }

    // The median time of three runs without a signal.
    Clock::duration Span(const std::vector<std::string>& args, const fs::path& out) {
        std::vector<Clock::duration> times;
        for (int i = 0; i < 3; ++i) {
            fs::remove_all(out);
            fs::create_directories(out);
            const Clock::time_point start = Clock::now();
            const ToolResult r = RunConvert(args);
            times.push_back(Clock::now() - start);
            EXPECT_EQ(r.status, 0) << r.err;
        }
        std::sort(times.begin(), times.end());
        return times[1];
    }

    // Runs the command `runs` times, each ended by a random one of the three signals at a random
    // moment within its span, and counts the runs that leave a temporary file.
    Figures Interrupt(const std::vector<std::string>& args, const fs::path& out, int runs) {
        const Clock::duration span = Span(args, out);
        std::uniform_int_distribution<Clock::rep> delay(0, span.count() * 11 / 10);
        std::uniform_int_distribution<int> pick(0, 2);
        const int signals[] = {SIGINT, SIGTERM, SIGHUP};
        Figures figures;
        for (int run = 0; run < runs; ++run) {
            fs::remove_all(out);
            fs::create_directories(out);
            const int sent = signals[pick(random_)];
            ConvertProcess process(args, {});
            std::this_thread::sleep_for(Clock::duration(delay(random_)));
            kill(process.pid(), sent);
            const ToolResult r = process.Wait();
            ++figures.runs;
            if (r.status == 128 + sent) {
                ++figures.ended;
            } else {
                EXPECT_EQ(r.status, 0) << r.err;
            }
            const int left = Temporaries(out);
            if (left > 0) {
                ++figures.leaving;
                ADD_FAILURE() << "run " << run << ", " << strsignal(sent) << ": " << left
                              << " temporary files left";
            }
        }
        std::printf("%d runs, %d ended by the signal, %d left temporary files\n", figures.runs,
                    figures.ended, figures.leaving);
        return figures;
    }

    TempDir dir_;
    std::vector<std::string> pictures_;
    std::mt19937 random_{20240611};
};

TEST_F(Interrupted, SingleConversionsLeaveNoTemporaryFile) {
    const fs::path out = dir_ / "out";
    const std::string base = (out / "picture").string();
    const Figures figures = Interrupt(
        {pictures_.front(), "-q", "-o", base, "--raw", base, "--png", base, "--d64", base}, out,
        200);
    EXPECT_EQ(figures.leaving, 0);
    // Most runs end by the signal; a few finish first.
    EXPECT_GT(figures.ended, figures.runs / 2);
}

TEST_F(Interrupted, BatchesLeaveNoTemporaryFile) {
    const fs::path out = dir_ / "out";
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        std::vector<std::string> args{"-q",         "-j",    jobs,    "--out-dir",
                                      out.string(), "--raw", "--png", "--d64"};
        args.insert(args.end(), pictures_.begin(), pictures_.end());
        const Figures figures = Interrupt(args, out, 25);
        EXPECT_EQ(figures.leaving, 0);
        EXPECT_GT(figures.ended, figures.runs / 2);
    }
}

}  // namespace
}  // namespace zimbor::testing_cli
