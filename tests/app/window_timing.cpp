// Times the window as a user meets it, and prints the figures (it asserts nothing):
//   - Open: from the call to the crop ready, for the picture given;
//   - Process: from the click on "Process" to the final preview painted, for the example picture
//     in every dither mode;
//   - Framing: from a change of the scale to the crop preview and the overview painted;
//   - Live: how often the final preview follows while the crop is dragged or a slider moves,
//     with input coming faster than the screen can show it;
//   - Gallery: how often the Compare Dithers window shows a new set of pictures during the same
//     drags (Live off, then on), and how long Best takes to follow once they stop.
// Runs on any platform plugin: QT_QPA_PLATFORM=offscreen, or a real X server (xvfb-run). Under
// X, with xdotool installed, the drags are also made with the X server's own pointer.
//   zimbor_window_timing PICTURE [RUNS [WIDTHxHEIGHT]]
// The window opens at its own size, or at the size given, with the previews fitted to it.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/crop_overview.hpp"
#include "app/dialogs.hpp"
#include "app/gallery_view.hpp"
#include "app/preview.hpp"
#include "app/unit1.hpp"
#include "intake/framing.hpp"

namespace {

using zimbor::TCropOverview;
using zimbor::TImagePreview;

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The window's control under its object name.
template <typename T>
T* Control(const zimbor::TForm1& form, const char* name) {
    T* control = form.findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("the window has no %s", name);
    return control;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Seconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

void TimeProcess(zimbor::TForm1& form, PaintCounter& finalPaints, int runs) {
    std::printf("Process, %d runs a mode: ms from the click to the final preview painted\n", runs);
    const std::pair<const char*, const char*> modes[] = {{"Custom Dither", "RadioButton1"},
                                                         {"Forced Ordered", "RadioButton2"},
                                                         {"Selective Ordered", "RadioButton3"},
                                                         {"None", "RadioButton4"}};
    for (const auto& [name, button] : modes) {
        Control<QRadioButton>(form, button)->setChecked(true);
        QApplication::processEvents();
        std::vector<double> times;
        for (int run = 0; run <= runs; ++run) {
            const int before = finalPaints.paints;
            QElapsedTimer clock;
            clock.start();
            Control<QPushButton>(form, "Button1")->click();
            // Whatever the click scheduled is painted and flushed by the next pass of the loop.
            while (finalPaints.paints == before) QApplication::processEvents();
            QApplication::processEvents();
            const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            if (run > 0) times.push_back(ms);  // the first run warms the caches
        }
        std::printf("  %-18s median %7.2f  min %7.2f  max %7.2f\n", name, Median(times),
                    *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()));
    }
}

// Each framing in turn, `runs` times round: ms from the change of the controls (the window scales
// the picture at once) to the crop preview and the overview painted.
void TimeFraming(zimbor::TForm1& form, int runs) {
    using zimbor::Framing;
    using zimbor::ScaleMode;
    const std::pair<const char*, Framing> framings[] = {
        {"Fit", Framing{.mode = ScaleMode::Fit}},
        {"Fill", Framing{.mode = ScaleMode::Fill}},
        {"Fill, PAL aspect", Framing{.mode = ScaleMode::Fill, .palAspect = true}},
        {"10%", Framing{.percent = 10}},
        {"25%", Framing{.percent = 25}},
        {"50%", Framing{.percent = 50}},
        {"100%", Framing{}},
    };
    PaintCounter cropPaints(Control<TImagePreview>(form, "Image1"));
    PaintCounter overviewPaints(Control<TCropOverview>(form, "cropOverview"));
    std::printf(
        "Framing, %d changes each: ms from the change to the crop and overview painted "
        "(scaling alone)\n",
        runs);
    std::vector<std::vector<double>> times(std::size(framings));
    std::vector<std::vector<double>> scaling(std::size(framings));
    for (int run = 0; run <= runs; ++run) {
        for (std::size_t i = 0; i < std::size(framings); ++i) {
            const int crop = cropPaints.paints;
            const int overview = overviewPaints.paints;
            QElapsedTimer clock;
            clock.start();
            form.SetFraming(framings[i].second);
            const double scaled = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            while (cropPaints.paints == crop || overviewPaints.paints == overview) {
                QApplication::processEvents();
            }
            const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            if (run > 0) {  // the first round warms the caches and makes the reduced copies
                times[i].push_back(ms);
                scaling[i].push_back(scaled);
            }
        }
    }
    for (std::size_t i = 0; i < std::size(framings); ++i) {
        std::printf("  %-18s median %7.2f  min %7.2f  max %7.2f  (%7.2f)\n", framings[i].first,
                    Median(times[i]), *std::min_element(times[i].begin(), times[i].end()),
                    *std::max_element(times[i].begin(), times[i].end()), Median(scaling[i]));
    }
    form.SetFraming(Framing{});
    QApplication::processEvents();
}

// Calls `step` with 0, 1, 2, ... every `interval` ms for `seconds` while the event loop runs,
// counting the calls in `events`; returns the seconds it took.
double DriveInput(QObject& context, const std::function<void(int)>& step, int interval,
                  double seconds, int& events) {
    QTimer input;
    input.setInterval(interval);
    QObject::connect(&input, &QTimer::timeout, &context, [&] { step(events++); });
    QElapsedTimer clock;
    clock.start();
    input.start();
    while (Seconds(clock) < seconds) QApplication::processEvents(QEventLoop::AllEvents, 5);
    input.stop();
    return Seconds(clock);
}

// Live on; `step` makes one input event every `interval` ms for `seconds`. Prints the input
// events, the conversions and the final preview's paints a second.
void TimeLive(zimbor::TForm1& form, PaintCounter& finalPaints, const char* name,
              const std::function<void(int)>& step, int interval, double seconds) {
    int events = 0;
    int runs = 0;
    const auto counted =
        QObject::connect(&form, &zimbor::TForm1::Processed, &form, [&] { ++runs; });
    const int paintsBefore = finalPaints.paints;
    const double elapsed = DriveInput(form, step, interval, seconds, events);
    QApplication::processEvents();
    QObject::disconnect(counted);
    std::printf("  %-28s input %6.1f/s  conversions %6.1f/s  final preview painted %6.1f/s\n", name,
                events / elapsed, runs / elapsed, (finalPaints.paints - paintsBefore) / elapsed);
}

// Sends a mouse event to a widget as the window system would deliver it.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    auto* event = new QMouseEvent(type, at, widget->mapToGlobal(at),
                                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                                  buttons, Qt::NoModifier);
    QCoreApplication::postEvent(widget, event);
}

// A back-and-forth walk of `span` pixels, one pixel a step.
int Zigzag(int n, int span) {
    const int phase = n % (2 * span);
    return phase < span ? phase : 2 * span - phase;
}

QPoint HandleCentre(QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->value();
    option.sliderValue = slider->value();
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

// Drags with the X server's pointer through xdotool, while the window runs; prints as TimeLive.
void TimeXdotoolDrag(zimbor::TForm1& form, PaintCounter& finalPaints, const char* name,
                     QPoint start, int steps, int span) {
    QStringList script = {"mousemove", QString::number(start.x()), QString::number(start.y()),
                          "mousedown", "1"};
    for (int n = 1; n <= steps; ++n) {
        const int dx = Zigzag(n, span) - Zigzag(n - 1, span);
        script << "mousemove_relative"
               << "--" << QString::number(-dx) << QString::number(-dx / 2) << "sleep"
               << "0.004";
    }
    script << "mouseup"
           << "1";
    int runs = 0;
    const auto counted =
        QObject::connect(&form, &zimbor::TForm1::Processed, &form, [&] { ++runs; });
    const int paintsBefore = finalPaints.paints;
    QProcess xdotool;
    QElapsedTimer clock;
    clock.start();
    xdotool.start(QStringLiteral("xdotool"), script);
    while (xdotool.state() != QProcess::NotRunning || clock.elapsed() < 100) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (xdotool.state() == QProcess::NotRunning && xdotool.exitStatus() != QProcess::NormalExit)
            break;
    }
    const double elapsed = Seconds(clock);
    QObject::disconnect(counted);
    std::printf(
        "  %-28s %d pointer moves in %.2f s: conversions %6.1f/s  final preview "
        "painted %6.1f/s\n",
        name, steps, elapsed, runs / elapsed, (finalPaints.paints - paintsBefore) / elapsed);
}

// The gallery open; `step` makes one input event every `interval` ms for `seconds`. Prints the
// input events and the gallery's updates a second, its runs started and cut short, the median ms
// a run shown took from its start and the processor ms of its twelve conversions; then the ms
// from the last input to Best shown, with the ms and processor ms of Best's own run.
void TimeGallery(zimbor::TGalleryView& gallery, const char* name,
                 const std::function<void(int)>& step, int interval, double seconds) {
    int events = 0;
    int updates = 0;
    const zimbor::GalleryCounts before = gallery.Counts();
    std::vector<double> wall;
    std::vector<double> cpu;
    const auto counted = QObject::connect(&gallery, &zimbor::TGalleryView::Updated, &gallery, [&] {
        ++updates;
        wall.push_back(gallery.RunSeconds() * 1e3);
        cpu.push_back(gallery.RunCpuSeconds() * 1e3);
    });
    const double elapsed = DriveInput(gallery, step, interval, seconds, events);
    QObject::disconnect(counted);
    // Best follows once the changes stop.
    QElapsedTimer settle;
    settle.start();
    while (gallery.ShownInput() < gallery.SubmittedInput() ||
           gallery.BestInput() < gallery.ShownInput()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const zimbor::GalleryCounts after = gallery.Counts();
    std::printf(
        "  %-34s input %6.1f/s  gallery updates %5.1f/s  (runs %d, cut short %d; a run %.0f ms, "
        "%.0f ms processor)\n    Best %.0f ms after the last input (its run %.0f ms, %.0f ms "
        "processor)\n",
        name, events / elapsed, updates / elapsed, after.runs - before.runs,
        after.cancelled - before.cancelled, wall.empty() ? 0.0 : Median(wall),
        cpu.empty() ? 0.0 : Median(cpu), static_cast<double>(settle.nsecsElapsed()) / 1e6,
        gallery.BestSeconds() * 1e3, gallery.BestCpuSeconds() * 1e3);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The window as at the first start, whatever the user's own settings, which it leaves alone.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: zimbor_window_timing PICTURE [RUNS [WIDTHxHEIGHT]]\n", stderr);
        return 2;
    }
    const int runs = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 9;
    zimbor::TForm1 form(zimbor::MakeQtDialogs());
    form.move(0, 0);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fputs("the window was never shown\n", stderr);
        return 1;
    }
    if (arguments.size() > 3) {
        const QStringList size = arguments.at(3).split(QLatin1Char('x'));
        if (size.size() == 2) form.resize(size.at(0).toInt(), size.at(1).toInt());
    }
    QElapsedTimer opening;
    opening.start();
    form.OpenPicture(QFileInfo(arguments.at(1)).absoluteFilePath());
    std::printf("Open: %.1f ms\n", static_cast<double>(opening.nsecsElapsed()) / 1e6);
    QTest::qWait(100);
    PaintCounter finalPaints(Control<TImagePreview>(form, "Image3"));
    std::printf("platform %s, window %d x %d, previews at %dx, final at %dx\n",
                qPrintable(QGuiApplication::platformName()), form.width(), form.height(),
                Control<TImagePreview>(form, "Image1")->Zoom(),
                Control<TImagePreview>(form, "Image3")->Zoom());

    TimeProcess(form, finalPaints, runs);
    TimeFraming(form, runs);

    std::printf("Live, input every 4 ms for 3 s (Selective Ordered):\n");
    Control<QRadioButton>(form, "RadioButton3")->setChecked(true);
    Control<QCheckBox>(form, "liveCheck")->setChecked(true);
    QTest::qWait(50);
    Control<QScrollBar>(form, "ScrollBar1")->setValue(-100);
    Control<QScrollBar>(form, "ScrollBar2")->setValue(-60);
    QTest::qWait(50);
    const QPoint centre(Control<TImagePreview>(form, "Image1")->width() / 2,
                        Control<TImagePreview>(form, "Image1")->height() / 2);
    Mouse(Control<TImagePreview>(form, "Image1"), QEvent::MouseButtonPress, centre, Qt::LeftButton);
    TimeLive(
        form, finalPaints, "drag the crop",
        [&](int n) {
            const int x = Zigzag(n, 80) * Control<TImagePreview>(form, "Image1")->Zoom();
            Mouse(Control<TImagePreview>(form, "Image1"), QEvent::MouseMove,
                  centre + QPoint(-x, -x / 2), Qt::LeftButton);
        },
        4, 3.0);
    Mouse(Control<TImagePreview>(form, "Image1"), QEvent::MouseButtonRelease, centre, Qt::NoButton);
    TimeLive(
        form, finalPaints, "move the contrast slider",
        [&](int n) { Control<QSlider>(form, "TrackBar5")->setValue(Zigzag(n, 200) - 100); }, 4,
        3.0);

    // The gallery, with Live off and on.
    auto* gallery = form.findChild<zimbor::TGalleryView*>(QStringLiteral("galleryView"));
    gallery->show();
    while (gallery->ShownInput() == 0 || gallery->BestInput() < gallery->ShownInput()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::printf("Gallery, %d workers, input every 4 ms for 3 s (%d x %d at %dx):\n",
                zimbor::GalleryRunner::DefaultWorkers(), gallery->width(), gallery->height(),
                gallery->Zoom());
    for (const bool live : {false, true}) {
        Control<QCheckBox>(form, "liveCheck")->setChecked(live);
        QTest::qWait(50);
        Mouse(Control<TImagePreview>(form, "Image1"), QEvent::MouseButtonPress, centre,
              Qt::LeftButton);
        TimeGallery(
            *gallery, live ? "drag the crop, Live on" : "drag the crop",
            [&](int n) {
                const int x = Zigzag(n, 80) * Control<TImagePreview>(form, "Image1")->Zoom();
                Mouse(Control<TImagePreview>(form, "Image1"), QEvent::MouseMove,
                      centre + QPoint(-x, -x / 2), Qt::LeftButton);
            },
            4, 3.0);
        Mouse(Control<TImagePreview>(form, "Image1"), QEvent::MouseButtonRelease, centre,
              Qt::NoButton);
        TimeGallery(
            *gallery, live ? "move the contrast slider, Live on" : "move the contrast slider",
            [&](int n) { Control<QSlider>(form, "TrackBar5")->setValue(Zigzag(n, 200) - 100); }, 4,
            3.0);
    }
    gallery->hide();

    if (QGuiApplication::platformName() == QStringLiteral("xcb") &&
        !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        std::printf("Live, with the X pointer (xdotool), a move every 4 ms:\n");
        form.activateWindow();
        QTest::qWait(100);
        TimeXdotoolDrag(form, finalPaints, "drag the crop",
                        Control<TImagePreview>(form, "Image1")->mapToGlobal(centre), 600, 60);
        TimeXdotoolDrag(form, finalPaints, "drag the contrast slider",
                        Control<QSlider>(form, "TrackBar5")
                            ->mapToGlobal(HandleCentre(Control<QSlider>(form, "TrackBar5"))),
                        600, 100);
    }
    return 0;
}
