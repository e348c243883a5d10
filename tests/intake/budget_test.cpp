// Sizes and memory estimates from headers alone, and the memory budget that a batch decodes
// within.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "fixtures.hpp"
#include "intake/memory_budget.hpp"
#include "intake/picture.hpp"
#include "test_support.hpp"

namespace zimbor {
namespace {

using fixtures::Bytes;

// Builds a flat buffer of width × height samples, all 90, with one channel for grey and three
// otherwise, and encodes it with the given options.
Bytes Jpeg(int width, int height, const fixtures::JpegOptions& options) {
    const std::size_t channels = options.colour == fixtures::JpegColour::Grey ? 1 : 3;
    return fixtures::EncodeJpeg(
        width, height, Bytes(static_cast<std::size_t>(width * height) * channels, 90), options);
}

TEST(PictureSize, ComesFromTheHeaderAlone) {
    const Bytes jpeg = Jpeg(40, 30, {});
    const Bytes exif = fixtures::ToExif(jpeg);
    const Bytes png = fixtures::EncodePng(41, 29, Bytes(41 * 29 * 3, 5), {});
    // A negative height marks the bitmap as stored top-down; the case below expects 9, so the size
    // read from the header drops the sign.
    const Bytes bmp = fixtures::Bmp(7, -9, 24, fixtures::kBiRgb, {}, Bytes(24 * 9, 0));
    const struct {
        const char* what;
        Bytes bytes;
        PictureFormat format;
        std::int64_t width, height;
    } cases[] = {
        {"JFIF", jpeg, PictureFormat::Jpeg, 40, 30},
        {"Exif", exif, PictureFormat::Jpeg, 40, 30},
        {"PNG", png, PictureFormat::Png, 41, 29},
        {"BMP stored top-down", bmp, PictureFormat::Bmp, 7, 9},
        {"PNG, its header only", Bytes(png.begin(), png.begin() + 24), PictureFormat::Png, 41, 29},
    };
    // The last case keeps only the first 24 bytes of the PNG: the 8-byte signature, the IHDR
    // length and type, and the width and height. That is enough for a size.
    for (const auto& c : cases) {
        const auto size = ReadPictureSize(c.bytes, c.format);
        ASSERT_TRUE(size.has_value()) << c.what;
        EXPECT_EQ(size->width, c.width) << c.what;
        EXPECT_EQ(size->height, c.height) << c.what;
    }
    // Twenty bytes stop before the size fields, so both formats give no size rather than a guess.
    EXPECT_FALSE(ReadPictureSize(Bytes(jpeg.begin(), jpeg.begin() + 20), PictureFormat::Jpeg));
    EXPECT_FALSE(ReadPictureSize(Bytes(png.begin(), png.begin() + 20), PictureFormat::Png));
}

TEST(EstimateDecodeBytes, CountsThePixelsAndWhatTheDecoderKeepsBeside) {
    constexpr std::uint64_t kPixels = 400 * 300;
    const Bytes baseline = Jpeg(400, 300, {});
    const Bytes progressive = Jpeg(400, 300, {.progressive = true});
    // Grey has one sample a pixel, so the kept coefficients add 2 bytes a pixel, against 3 for
    // subsampled colour (1.5 samples × 2 bytes).
    const Bytes grey_progressive =
        Jpeg(400, 300, {.colour = fixtures::JpegColour::Grey, .progressive = true});
    const Bytes palette_bmp = fixtures::Bmp(400, 300, 8, fixtures::kBiRgb,
                                            std::vector<std::uint32_t>(256, 0), Bytes(kPixels, 1));
    const Bytes png = fixtures::EncodePng(400, 300, Bytes(kPixels * 3, 5), {});
    // Only the header's size is changed. At 20000 × 20000 it is beyond the limits, so the estimate
    // is 0 although the data is small.
    Bytes huge = png;
    fixtures::SetPngSize(huge, 20000, 20000);
    const struct {
        const char* what;
        Bytes bytes;
        PictureFormat format;
        std::uint64_t want;
    } cases[] = {
        {"baseline JPEG: 4 bytes a pixel", baseline, PictureFormat::Jpeg, 4 * kPixels},
        // Every coefficient of a progressive file is kept, 2 bytes a sample: with 2 x 2 chroma
        // subsampling, 1.5 samples a pixel.
        {"progressive JPEG", progressive, PictureFormat::Jpeg, 4 * kPixels + 3 * kPixels},
        {"progressive grey JPEG", grey_progressive, PictureFormat::Jpeg, 4 * kPixels + 2 * kPixels},
        {"PNG", png, PictureFormat::Png, 4 * kPixels},
        {"palette BMP: Qt's own 8-bit copy too", palette_bmp, PictureFormat::Bmp, 5 * kPixels},
        {"beyond the limits: refused before anything is allocated", huge, PictureFormat::Png, 0},
        {"unrecognised", Bytes(100, 0), PictureFormat::Unrecognised, 0},
        {"no size yet: the most the limits allow", Bytes(baseline.begin(), baseline.begin() + 20),
         PictureFormat::Jpeg, static_cast<std::uint64_t>(kMaxPicturePixels) * 12},
    };
    for (const auto& c : cases) EXPECT_EQ(EstimateDecodeBytes(c.bytes, c.format), c.want) << c.what;
}

TEST(EstimateLoadBytes, IsTheFileAndItsDecode) {
    const testsupport::ScratchDir dir;
    const Bytes png = fixtures::EncodePng(100, 50, Bytes(100 * 50 * 3, 5), {});
    fixtures::WriteBytes(dir / "p.png", png);
    // The file's own bytes, plus 4 bytes a pixel for the decode: 100 × 50 × 4 = 20000.
    EXPECT_EQ(EstimateLoadBytes(dir / "p.png"), png.size() + 4 * 100 * 50);
}

// Waits until a state of the budget and its decodes is reached. The budget cannot tell when a
// decode starts waiting, so this looks again every millisecond; the outcome never rests on how
// long anything takes: the deadline only ends a test whose budget is wrong and would hang.
template <typename Condition>
bool Eventually(Condition condition) {
    // Only a wrong budget ever reaches this deadline; a passing run returns as soon as the
    // condition holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Decodes on their own threads, each holding its lease until the test lets it go.
class HeldDecodes {
  public:
    // Each thread may block inside Acquire until its bytes fit. Once it has its lease it records
    // itself in holding_ and the largest count seen, then sleeps until its own flag in release_ is
    // set.
    HeldDecodes(MemoryBudget& budget, int count, std::uint64_t bytes)
        : release_(static_cast<std::size_t>(count), false) {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this, &budget, bytes, i] {
                MemoryBudget::Lease lease = budget.Acquire(bytes);
                std::unique_lock lock(mutex_);
                holding_.push_back(i);
                most_ = std::max(most_, holding_.size());
                released_.wait(lock, [&] { return release_[static_cast<std::size_t>(i)]; });
                // It leaves holding_ before giving bytes back, so Holding() never counts a decode
                // that is about to free its lease.
                std::erase(holding_, i);
                lock.unlock();
                // The lease is released with mutex_ unlocked, and finished_ is counted only
                // afterwards. So once Finished() reaches a count, the budget already has those
                // bytes back and may let the next waiting decode in.
                lease.Release();
                lock.lock();
                ++finished_;
            });
        }
    }
    // Lets every decode go, also after a failed expectation.
    ~HeldDecodes() {
        {
            // The flags are set under the mutex, so a thread between checking its flag and
            // sleeping cannot miss the notify that follows.
            const std::lock_guard lock(mutex_);
            std::fill(release_.begin(), release_.end(), true);
        }
        released_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    HeldDecodes(const HeldDecodes&) = delete;
    HeldDecodes& operator=(const HeldDecodes&) = delete;

    std::size_t Holding() const {
        const std::lock_guard lock(mutex_);
        return holding_.size();
    }
    std::size_t Most() const {
        const std::lock_guard lock(mutex_);
        return most_;
    }
    int Finished() const {
        const std::lock_guard lock(mutex_);
        return finished_;
    }
    // Lets the decode that took its lease first go.
    void ReleaseOne() {
        {
            const std::lock_guard lock(mutex_);
            // The decode released is holding_.front(), the earliest still recorded. Holding must
            // not be empty here, since front() on an empty vector is undefined.
            release_[static_cast<std::size_t>(holding_.front())] = true;
        }
        released_.notify_all();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<bool> release_;
    std::vector<int> holding_;
    std::size_t most_ = 0;
    int finished_ = 0;
    std::vector<std::thread> threads_;
};

TEST(MemoryBudget, DecodesWaitUntilTheirEstimateFits) {
    // 2 x 400 fit in 1000, 3 x 400 do not: of six decodes, two hold their lease and the others
    // wait, and each one that ends lets exactly one waiting decode in.
    constexpr int kDecodes = 6;
    MemoryBudget budget(1000);
    {
        HeldDecodes decodes(budget, kDecodes, 400);
        for (int remaining = kDecodes; remaining > 0; --remaining) {
            // For example, with 6 remaining, 2 hold (800 in use) and 4 wait. After one is
            // released, 5 remain, 2 hold and 3 wait. With 1 left, it holds alone with 400 in use.
            const int running = std::min(remaining, 2);
            ASSERT_TRUE(Eventually([&] {
                return decodes.Holding() == static_cast<std::size_t>(running) &&
                       budget.Waiting() == remaining - running;
            })) << remaining
                << " decodes left: " << decodes.Holding() << " hold a lease, " << budget.Waiting()
                << " wait";
            EXPECT_EQ(budget.InUse(), 400u * static_cast<std::uint64_t>(running));
            decodes.ReleaseOne();
            const int finished = kDecodes - remaining + 1;
            // The loop waits for the finish before counting again, so the next round sees the
            // freed bytes already handed on.
            ASSERT_TRUE(Eventually([&] { return decodes.Finished() == finished; }));
        }
        EXPECT_EQ(decodes.Most(), 2u);
    }
    // The peak is 800, two leases, never more, because a third 400 would pass 1000.
    EXPECT_EQ(budget.Peak(), 800u);
    EXPECT_EQ(budget.InUse(), 0u);
    EXPECT_EQ(budget.Waiting(), 0);
}

TEST(MemoryBudget, OneLargerThanTheBudgetRunsAlone) {
    MemoryBudget budget(1000);
    MemoryBudget::Lease small = budget.Acquire(100);
    std::atomic<bool> started{false};
    std::thread large([&] {
        // A request of 5000 is more than the whole budget. It is granted at the budget's size,
        // 1000, but only once nothing else is in use.
        const MemoryBudget::Lease lease = budget.Acquire(5000);
        started = true;
        EXPECT_EQ(lease.Bytes(), 1000u);
    });
    // It waits for the small one.
    EXPECT_TRUE(Eventually([&] { return budget.Waiting() == 1 || started; }));
    EXPECT_FALSE(started.load());
    EXPECT_EQ(budget.InUse(), 100u);
    small.Release();
    // The thread's lease ends with its lambda, so after the join nothing is in use.
    large.join();
    EXPECT_TRUE(started.load());
    EXPECT_EQ(budget.InUse(), 0u);
}

TEST(MemoryBudget, DefaultIsAGibibyteOrAQuarterOfTheMemory) {
    const std::uint64_t budget = DefaultMemoryBudget();
    EXPECT_GT(budget, 0u);
    // Only the upper bound of one gibibyte and a nonzero result are checked, because the quarter
    // of memory depends on the machine.
    EXPECT_LE(budget, std::uint64_t{1} << 30);
}

}  // namespace
}  // namespace zimbor
