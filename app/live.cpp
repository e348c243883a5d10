#include "app/live.hpp"

#include <utility>

namespace zimbor {

TLiveController::TLiveController(std::function<void()> run, QObject* parent)
    : QObject(parent), run_(std::move(run)) {
    setObjectName(QStringLiteral("liveController"));
    // A zero timer fires once the events already queued (the rest of a drag, a burst of slider
    // steps) have been handled, and those only set the settings: so one run takes them all.
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &TLiveController::RunPending);
}

void TLiveController::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled_) {
        pending_ = false;
        timer_.stop();
    }
}

void TLiveController::Request() {
    if (!enabled_) return;
    pending_ = true;
    if (!running_) timer_.start();
}

void TLiveController::RunPending() {
    if (!pending_ || running_) return;
    pending_ = false;
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(running_);
    run_();
    // Something changed while the run was under way: once more, with that.
    if (pending_) timer_.start();
}

}  // namespace zimbor
