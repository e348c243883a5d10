// Live conversion: while it is on, every change of a setting or of the crop asks for a run (the
// window runs it on a thread of its own, TLiveRunner). The requests are coalesced: however many
// arrive before the event loop comes round again, one run follows, on the settings as they stand
// then, so the last change always wins and none is lost. A request that arrives during a run (a
// message box inside it lets the event loop run) is kept for one more run after it.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace zimbor {

class TLiveController : public QObject {
    Q_OBJECT

  public:
    // `run` starts one run on the current settings.
    TLiveController(std::function<void()> run, QObject* parent = nullptr);

    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    // A setting or the crop changed: run once the event loop comes round, if live.
    void Request();

    // Whether a run is waiting for the event loop.
    bool Pending() const { return pending_; }

  private:
    void RunPending();

    std::function<void()> run_;
    QTimer timer_;
    bool enabled_ = false;
    bool pending_ = false;
    bool running_ = false;
};

}  // namespace zimbor
