#include "app/live_run.hpp"

#include <utility>

namespace zimbor {

void RecordedReports::ShowPlane(Preview which, const Plane& plane) {
    planes_[static_cast<std::size_t>(which)] = plane;
}

void RecordedReports::ClearPreviews() {
    cleared_ = true;
    for (std::optional<Plane>& plane : planes_) plane.reset();
    pixelError_.reset();
}

bool RecordedReports::Continue(double fraction) {
    fraction_.store(fraction, std::memory_order_relaxed);
    if (lineDelay_.count() > 0) std::this_thread::sleep_for(lineDelay_);
    return !Stopped();
}

void RecordedReports::ReplayTo(Reporter& reporter) const {
    if (cleared_) reporter.ClearPreviews();
    for (std::size_t i = 0; i < planes_.size(); ++i) {
        if (planes_[i]) reporter.ShowPlane(static_cast<Preview>(i), *planes_[i]);
    }
    if (pixelError_) reporter.SetPixelErrorText(*pixelError_);
    if (status_) reporter.SetStatus(*status_);
}

// One run: what it converts and what it leaves (its reports carry the flag that stops it). The
// thread writes the outcome, then posts its end to the window's thread, which reads it only
// after that.
struct TLiveRunner::Job {
    bool failed = false;
    std::unique_ptr<Outcome> outcome = std::make_unique<Outcome>();
};

TLiveRunner::TLiveRunner(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("liveRunner"));
}

TLiveRunner::~TLiveRunner() {
    Cancel();
    // Its end, posted to this object, is dropped with it.
    if (thread_.joinable()) thread_.join();
}

void TLiveRunner::Start(const CanvasImage& crop, const Settings& settings) {
    waiting_ = std::make_unique<Request>(Request{crop, settings});
    if (running_) {
        // The run under way stops at its next line, and its end launches this one; or, when the
        // window has shown nothing new for a while, it goes on, is shown, and then this one runs.
        if (std::chrono::steady_clock::now() - lastShown_ < showAtLeastEvery_) {
            running_->outcome->reports->Stop();
        }
        return;
    }
    Launch();
}

void TLiveRunner::Cancel() {
    waiting_.reset();
    if (running_) running_->outcome->reports->Stop();
    outcome_.reset();
}

bool TLiveRunner::Busy() const {
    return running_ != nullptr || waiting_ != nullptr;
}

double TLiveRunner::Fraction() const {
    return running_ ? running_->outcome->reports->Fraction() : 0.0;
}

std::unique_ptr<TLiveRunner::Outcome> TLiveRunner::TakeOutcome() {
    return std::move(outcome_);
}

void TLiveRunner::Recycle(std::unique_ptr<ConversionState> state) {
    if (state) spare_ = std::move(state);
}

void TLiveRunner::Launch() {
    auto job = std::make_shared<Job>();
    Outcome& outcome = *job->outcome;
    outcome.crop = waiting_->crop;
    outcome.settings = waiting_->settings;
    waiting_.reset();
    outcome.state = spare_ ? std::move(spare_) : std::make_unique<ConversionState>();
    outcome.reports = std::make_unique<RecordedReports>(lineDelay_);
    running_ = job;
    thread_ = std::thread([this, job] {
        Outcome& out = *job->outcome;
        try {
            out.result = Process(out.crop, out.settings, *out.state, *out.reports);
        } catch (...) {
            // A palette that cannot be converted with: Process on the window's thread says
            // why. Here the outcome is dropped.
            job->failed = true;
        }
        QMetaObject::invokeMethod(
            this, [this, job] { Ended(job); }, Qt::QueuedConnection);
    });
}

void TLiveRunner::Ended(const std::shared_ptr<Job>& job) {
    thread_.join();
    running_.reset();
    const bool dropped =
        job->outcome->reports->Stopped() || job->failed || job->outcome->result.cancelled;
    if (job->outcome->result.cancelled) ++stopped_;
    if (dropped) {
        Recycle(std::move(job->outcome->state));
        if (waiting_) Launch();
        return;
    }
    lastShown_ = std::chrono::steady_clock::now();
    outcome_ = std::move(job->outcome);
    emit Finished();
    // A request that came while the run went on to be shown.
    if (waiting_ && !running_) Launch();
}

}  // namespace zimbor
