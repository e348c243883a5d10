// The conversions behind the gallery of dither modes, on threads of their own.
//
// Every input (a crop with its settings) is converted in each mode of kDitherModes but Best, and
// the pictures of one input are delivered together once all of them are done: the gallery never
// shows pictures of two inputs side by side. The workers share the modes of a run between them,
// each with one ConversionState of its own, made once and used for every conversion it does.
//
// A newer input supersedes the run under way. The run is cut short (its reporter answers false)
// when a run of the newer input started now would still be shown before the frame budget after
// the last update runs out; otherwise it is finished and shown, so that during a drag, when every
// few milliseconds brings a newer input, the gallery still changes at least once a budget rather
// than starting over for ever. Best, which takes about as long as twenty single conversions, is
// kept out of that budget: it runs once the inputs have stopped for the settle time and the
// pictures of the last input are shown, and any newer input cuts it short.
//
// The deliveries come on a worker thread, in the order of the runs, while the runner's lock is
// held: the receiver passes them on to its own thread and calls nothing of the runner's.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fli/process.hpp"

namespace zimbor {

// What the gallery converts: the crop, and the settings but the mode and Preview Only (each
// picture is a full conversion in its own mode).
struct GalleryInput {
    CanvasImage crop{};
    Settings settings{};
};

// Whether the two inputs give the same pictures in every mode.
bool SameConversion(const GalleryInput& a, const GalleryInput& b);

// One mode's conversion of an input.
struct GalleryPicture {
    DitherMode mode = DitherMode::Selective;
    ConversionResult result{};
    Plane final{};      // FinalImage
    std::string error;  // why it could not be converted (the palette), or empty
};

struct GalleryUpdate {
    int input = 0;      // the input's number, as Submit gave it
    bool best = false;  // Best's picture alone, or every other mode's in table order
    std::vector<GalleryPicture> pictures;
    double seconds = 0;     // from the start of the run to its end
    double cpuSeconds = 0;  // the processor time of its conversions, on all the workers
};

// How many runs were started, delivered and cut short.
struct GalleryCounts {
    int runs = 0;
    int delivered = 0;
    int cancelled = 0;
    int bestRuns = 0;
    int bestDelivered = 0;
    int bestCancelled = 0;
};

class GalleryRunner {
  public:
    using Clock = std::chrono::steady_clock;
    using Deliver = std::function<void(std::shared_ptr<const GalleryUpdate>)>;

    struct Options {
        int workers = DefaultWorkers();
        // The longest the pictures shown may fall behind the inputs while they keep coming.
        Clock::duration budget = std::chrono::milliseconds(70);
        // How long the inputs must stop before Best runs.
        Clock::duration settle = std::chrono::milliseconds(300);
        // Called on a worker at every line of every conversion (a test's way to slow them).
        std::function<void()> lineHook;
    };

    // One worker per core, at most four.
    static int DefaultWorkers();

    GalleryRunner(Deliver deliver, Options options);
    // Cuts the run under way short and waits for the workers to end.
    ~GalleryRunner();
    GalleryRunner(const GalleryRunner&) = delete;
    GalleryRunner& operator=(const GalleryRunner&) = delete;

    // A new input, superseding those before; returns its number (1, 2, ...).
    int Submit(const GalleryInput& input);

    GalleryCounts Counts() const;

  private:
    struct Run;
    class RunReporter;

    void Work();
    // A run of the latest input: every mode but Best, or Best alone.
    std::shared_ptr<Run> StartRun(bool best);
    std::shared_ptr<Run> NextRun(std::unique_lock<std::mutex>& lock);
    void Convert(Run& run, std::size_t task, ConversionState& state);

    Deliver deliver_;
    Options options_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::shared_ptr<const GalleryInput> latest_;
    int latestNumber_ = 0;
    Clock::time_point latestAt_{};
    int deliveredNumber_ = 0;     // the input whose pictures were delivered last
    int bestNumber_ = 0;          // the input whose Best was delivered last
    Clock::time_point deadline_;  // when the pictures shown fall more than a budget behind
    double estimate_ = 0.05;      // seconds a run takes, as the last runs took
    std::shared_ptr<Run> run_;    // the run under way, or none
    GalleryCounts counts_;
    std::vector<std::jthread> workers_;
};

}  // namespace zimbor
