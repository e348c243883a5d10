// Live runs on a thread of their own, so that the window answers while one converts.
//
// Each run works on copies of the crop and the settings as they were when it was asked for, in a
// ConversionState of its own: nothing it touches is the window's until it has ended and the
// window takes its outcome, on the window's thread. One run at a time: a run asked for while
// another is under way supersedes it. The one under way is told to stop (its reporter's
// Continue answers false, and the core stops before its next line), its outcome is dropped, and
// the newest request runs next; requests that were waiting meanwhile are dropped unrun. So the
// window only ever shows the outcome of the newest request.
#pragma once

#include <QObject>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "colour/planes.hpp"
#include "colour/report.hpp"
#include "fli/process.hpp"

namespace zimbor {

// The reports of a run, kept as the window is to end up showing them: the last status text, the
// last pixel error text, whether the previews were blanked, and the last plane shown in each
// preview since. Replaying them leaves every control as the same run on the window's thread
// leaves it. Continue answers false once Stop has been called, from any thread.
class RecordedReports final : public Reporter {
  public:
    explicit RecordedReports(std::chrono::microseconds lineDelay) : lineDelay_(lineDelay) {}

    void Stop() { stop_.store(true, std::memory_order_relaxed); }
    bool Stopped() const { return stop_.load(std::memory_order_relaxed); }

    void SetStatus(std::string_view text) override { status_ = std::string(text); }
    void SetProgress(int /*position*/) override {}
    void ShowPlane(Preview which, const Plane& plane) override;
    void ClearPreviews() override;
    void SetPixelErrorText(std::string_view text) override { pixelError_ = std::string(text); }
    bool Continue(double fraction) override;

    // How far the run has come, 0 to 1; read from any thread.
    double Fraction() const { return fraction_.load(std::memory_order_relaxed); }

    void ReplayTo(Reporter& reporter) const;

  private:
    std::atomic<bool> stop_{false};
    std::chrono::microseconds lineDelay_;
    std::atomic<double> fraction_{0.0};
    std::optional<std::string> status_;
    std::optional<std::string> pixelError_;
    bool cleared_ = false;
    std::array<std::optional<Plane>, 4> planes_;  // by Preview
};

class TLiveRunner : public QObject {
    Q_OBJECT

  public:
    // What a run that ended on its own leaves: what it was asked to convert, its result, its
    // reports, and the state it ran in (a full conversion's bank and buffers are there).
    struct Outcome {
        CanvasImage crop{};
        Settings settings{};
        ConversionResult result{};
        std::unique_ptr<RecordedReports> reports;
        std::unique_ptr<ConversionState> state;
    };

    explicit TLiveRunner(QObject* parent = nullptr);
    // Stops the run under way and waits for its thread, which takes a line of the conversion.
    ~TLiveRunner() override;
    TLiveRunner(const TLiveRunner&) = delete;
    TLiveRunner& operator=(const TLiveRunner&) = delete;

    // Asks for a run of the crop with the settings, superseding any run under way or waiting:
    // the run under way stops, unless nothing has been shown for kShowAtLeastEvery; then it ends
    // and is shown first, so that changes coming faster than a run lasts still show pictures.
    void Start(const CanvasImage& crop, const Settings& settings);
    // Stops the run under way and drops it and any waiting: nothing more is Finished until the
    // next Start.
    void Cancel();
    // Whether a run is under way or waiting.
    bool Busy() const;
    // How far the run under way has come, 0 to 1 (0 when none is).
    double Fraction() const;

    // The outcome that Finished announced, once.
    std::unique_ptr<Outcome> TakeOutcome();
    // A state the window no longer needs, for the next run to convert in: its palette tables
    // are kept, so a run need not make them again.
    void Recycle(std::unique_ptr<ConversionState> state);

    // For the tests: the runs that were stopped before their end, and a pause after every line
    // of a run, which makes a run last long enough to be superseded.
    int StoppedRuns() const { return stopped_; }
    void SetLineDelay(std::chrono::microseconds delay) { lineDelay_ = delay; }
    // For the tests: how long the window may go without a new picture before a run under way is
    // left to end rather than stopped.
    void SetShowAtLeastEvery(std::chrono::milliseconds every) { showAtLeastEvery_ = every; }

    // During a stream of changes, a picture at least this often: about twenty a second.
    static constexpr std::chrono::milliseconds kShowAtLeastEvery{50};

  signals:
    // The newest request's run has ended; TakeOutcome has it.
    void Finished();

  private:
    struct Job;
    struct Request {
        CanvasImage crop{};
        Settings settings{};
    };

    void Launch();
    void Ended(const std::shared_ptr<Job>& job);

    std::shared_ptr<Job> running_;
    std::thread thread_;
    std::unique_ptr<Request> waiting_;
    std::unique_ptr<ConversionState> spare_;
    std::unique_ptr<Outcome> outcome_;
    std::chrono::microseconds lineDelay_{0};
    std::chrono::milliseconds showAtLeastEvery_ = kShowAtLeastEvery;
    // When a run's outcome was last announced.
    std::chrono::steady_clock::time_point lastShown_ = std::chrono::steady_clock::now();
    int stopped_ = 0;
};

}  // namespace zimbor
