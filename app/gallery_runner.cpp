#include "app/gallery_runner.hpp"

#include <time.h>

#include <algorithm>
#include <exception>

namespace zimbor {
namespace {

// Every mode but Best, in the table's order.
std::vector<DitherMode> SingleModes() {
    std::vector<DitherMode> modes;
    for (const DitherModeText& m : kDitherModes) {
        if (m.mode != DitherMode::Best) modes.push_back(m.mode);
    }
    return modes;
}

double SecondsSince(GalleryRunner::Clock::time_point start) {
    return std::chrono::duration<double>(GalleryRunner::Clock::now() - start).count();
}

// The processor time the calling thread has had.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

bool SameConversion(const GalleryInput& a, const GalleryInput& b) {
    const Settings& s = a.settings;
    const Settings& t = b.settings;
    return s.tone.red == t.tone.red && s.tone.green == t.tone.green && s.tone.blue == t.tone.blue &&
           s.tone.brightness == t.tone.brightness && s.tone.contrast == t.tone.contrast &&
           s.yuvDistance == t.yuvDistance && s.skipYuvReduction == t.skipYuvReduction &&
           s.background == t.background && s.palette == t.palette && a.crop == b.crop;
}

// One run: the modes of an input, handed out to the workers one at a time.
struct GalleryRunner::Run {
    int number = 0;
    std::shared_ptr<const GalleryInput> input;
    bool best = false;
    std::vector<DitherMode> modes;
    std::size_t next = 0;  // the next mode to hand out
    std::size_t done = 0;
    std::shared_ptr<GalleryUpdate> update = std::make_shared<GalleryUpdate>();
    Clock::time_point started = Clock::now();
    std::atomic<bool> cancelled{false};
};

// Answers the conversion's "go on?" for its run.
class GalleryRunner::RunReporter final : public Reporter {
  public:
    RunReporter(const Run& run, const std::function<void()>& hook) : run_(run), hook_(hook) {}
    bool Continue(double /*fraction*/) override {
        if (hook_) hook_();
        return !run_.cancelled.load(std::memory_order_relaxed);
    }

  private:
    const Run& run_;
    const std::function<void()>& hook_;
};

int GalleryRunner::DefaultWorkers() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

GalleryRunner::GalleryRunner(Deliver deliver, Options options)
    : deliver_(std::move(deliver)), options_(std::move(options)), deadline_(Clock::now()) {
    for (int n = 0; n < std::max(1, options_.workers); ++n) {
        workers_.emplace_back([this] { Work(); });
    }
}

GalleryRunner::~GalleryRunner() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        if (run_) run_->cancelled = true;
    }
    wake_.notify_all();
    workers_.clear();  // joins them
}

int GalleryRunner::Submit(const GalleryInput& input) {
    auto shared = std::make_shared<const GalleryInput>(input);
    int number = 0;
    {
        const std::lock_guard lock(mutex_);
        const Clock::time_point now = Clock::now();
        // The pictures shown were up to date until now: they may fall a budget behind from here.
        if (latestNumber_ == deliveredNumber_) deadline_ = now + options_.budget;
        latest_ = std::move(shared);
        number = ++latestNumber_;
        latestAt_ = now;
        if (run_ && !run_->cancelled) {
            const auto fresh = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(estimate_));
            if (run_->best || now + fresh <= deadline_) {
                run_->cancelled = true;
                ++(run_->best ? counts_.bestCancelled : counts_.cancelled);
                run_.reset();
            }
        }
    }
    wake_.notify_all();
    return number;
}

GalleryCounts GalleryRunner::Counts() const {
    const std::lock_guard lock(mutex_);
    return counts_;
}

std::shared_ptr<GalleryRunner::Run> GalleryRunner::StartRun(bool best) {
    run_ = std::make_shared<Run>();
    run_->number = latestNumber_;
    run_->input = latest_;
    run_->best = best;
    run_->modes = best ? std::vector<DitherMode>{DitherMode::Best} : SingleModes();
    run_->update->input = run_->number;
    run_->update->best = best;
    run_->update->pictures.resize(run_->modes.size());
    ++(best ? counts_.bestRuns : counts_.runs);
    return run_;
}

std::shared_ptr<GalleryRunner::Run> GalleryRunner::NextRun(std::unique_lock<std::mutex>& lock) {
    while (!stop_) {
        if (run_ && run_->next < run_->modes.size()) return run_;
        if (!run_ && latestNumber_ > deliveredNumber_) return StartRun(false);
        if (!run_ && latest_ && bestNumber_ < latestNumber_) {
            // Best once the inputs have stopped for a while.
            const Clock::time_point due = latestAt_ + options_.settle;
            if (Clock::now() < due) {
                wake_.wait_until(lock, due);
                continue;
            }
            return StartRun(true);
        }
        // Nothing to do, or every mode of the run under way is in hand.
        wake_.wait(lock);
    }
    return nullptr;
}

void GalleryRunner::Convert(Run& run, std::size_t task, ConversionState& state) {
    GalleryPicture picture;
    picture.mode = run.modes[task];
    Settings settings = run.input->settings;
    settings.dither = picture.mode;
    settings.previewOnly = false;
    RunReporter reporter(run, options_.lineHook);
    const double start = ThreadSeconds();
    try {
        picture.result = Process(run.input->crop, settings, state, reporter);
        picture.final = state.planes.FinalImage;
    } catch (const std::exception& e) {
        picture.error = e.what();
    }
    if (picture.result.cancelled) return;
    const double cpu = ThreadSeconds() - start;
    const std::lock_guard lock(mutex_);
    if (run.cancelled) return;
    run.update->pictures[task] = std::move(picture);
    run.update->cpuSeconds += cpu;
}

void GalleryRunner::Work() {
    const auto state = std::make_unique<ConversionState>();
    std::unique_lock lock(mutex_);
    for (;;) {
        const std::shared_ptr<Run> run = NextRun(lock);
        if (!run) return;
        const std::size_t task = run->next++;
        lock.unlock();
        Convert(*run, task, *state);
        lock.lock();
        if (run->cancelled || ++run->done < run->modes.size()) continue;

        // The last mode of the run is done: it is shown.
        run->update->seconds = SecondsSince(run->started);
        run_.reset();
        if (run->best) {
            bestNumber_ = run->number;
            ++counts_.bestDelivered;
        } else {
            deliveredNumber_ = run->number;
            ++counts_.delivered;
            estimate_ = 0.7 * estimate_ + 0.3 * run->update->seconds;
            // Still behind: the next pictures are due a budget from now.
            if (latestNumber_ > deliveredNumber_) deadline_ = Clock::now() + options_.budget;
        }
        // Under the lock, so that the deliveries come in the order of the runs.
        deliver_(run->update);
        wake_.notify_all();
    }
}

}  // namespace zimbor
