// What the window adds to the converter's own behaviour: Live conversion, the spin boxes, the
// shortcuts, the greyed saves and the status messages, the previews that grow, the C64 Screen
// window and Export PNG. Offscreen, with scripted dialogs.
#include <signal.h>
#include <sys/stat.h>

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <array>
#include <map>
#include <optional>

#include "app/arguments.hpp"
#include "app/controls.hpp"
#include "app/emulator_run.hpp"
#include "app/framing_panel.hpp"
#include "app/live.hpp"
#include "app/preview_strip.hpp"
#include "app/saved_view.hpp"
#include "app/screen_view.hpp"
#include "app/unit2.hpp"
#include "c64/d64.hpp"
#include "c64/files.hpp"
#include "c64/readback.hpp"
#include "colour/palettes.hpp"
#include "intake/picture.hpp"
#include "tests/app/window_support.hpp"

namespace zimbor {
namespace {

// The settings the controls hold now, and the conversion the core makes of the shown crop.
std::unique_ptr<ConversionState> ReferenceNow(const TForm1& form) {
    return Reference(form, form.ReadSettings());
}

QString ShowsConversion(const TForm1& form, const ConversionState& expected) {
    const ColourPlanes& planes = expected.planes;
    for (const QString& difference :
         {ShowsPlane(Control<TImagePreview>(form, "Image2"), planes.MappedImage),
          ShowsPlane(Control<TImagePreview>(form, "Image3"), planes.FinalImage),
          ShowsPlane(Control<TImagePreview>(form, "Image4"), planes.HiresLayer),
          ShowsPlane(Control<TImagePreview>(form, "Image5"), planes.SpriteLayer)}) {
        if (!difference.isEmpty()) return difference;
    }
    return {};
}

// The commands that write or run the last full conversion, greyed until there is one.
constexpr const char* kResultCommands[] = {"SavePrg1", "SaveRaw1", "saveDiskAction",
                                           "exportPngAction", "runEmulatorAction"};

// One change of a setting or of the crop, as a user makes it.
struct Change {
    const char* name;
    std::function<void(Window&)> make;
};

void Drag(TImagePreview* preview, QPoint from, QPoint to) {
    QMouseEvent press(QEvent::MouseButtonPress, from, preview->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(preview, &press);
    QMouseEvent move(QEvent::MouseMove, to, preview->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(preview, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, preview->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(preview, &release);
}

const std::vector<Change>& Changes() {
    static const std::vector<Change> changes = {
        {"red slider", [](Window& w) { w.Control<QSlider>("TrackBar1")->setValue(40); }},
        {"contrast value typed",
         [](Window& w) {
             QLineEdit* edit = w.Control<QSpinBox>("contrastSpin")->findChild<QLineEdit*>();
             edit->selectAll();
             QTest::keyClicks(edit, QStringLiteral("-35"));
         }},
        {"dither mode", [](Window& w) { w.Control<QRadioButton>("RadioButton1")->click(); }},
        {"YUV Distance", [](Window& w) { w.Control<QCheckBox>("CheckBox2")->click(); }},
        {"Skip YUV Color reduction", [](Window& w) { w.Control<QCheckBox>("CheckBox4")->click(); }},
        {"Preview Only", [](Window& w) { w.Control<QCheckBox>("CheckBox3")->click(); }},
        {"BG Col", [](Window& w) { w.Control<QComboBox>("ComboBox1")->setCurrentIndex(9); }},
        {"scroll bar", [](Window& w) { w.Control<QScrollBar>("ScrollBar1")->setValue(-77); }},
        {"drag",
         [](Window& w) {
             Drag(w.Control<TImagePreview>("Image1"), QPoint(100, 100), QPoint(80, 91));
         }},
        {"wheel",
         [](Window& w) {
             QWheelEvent wheel(
                 QPointF(50, 50), w.Control<TImagePreview>("Image1")->mapToGlobal(QPointF(50, 50)),
                 QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(w.Control<TImagePreview>("Image1"), &wheel);
         }},
        {"Defaults", [](Window& w) { w.Control<QPushButton>("Button2")->click(); }},
        {"Open", [](Window& w) { w.Open(ExamplePath("cat.jpg")); }},
    };
    return changes;
}

// A window with the example open, converted once with some settings away from the defaults.
void PrepareConverted(Window& w) {
    w.Open(ExamplePath("cat.jpg"));
    w.Pan(-100, -50);
    w.Control<QSlider>("TrackBar3")->setValue(12);
    w.Choose(DitherMode::None);
    w.Control<QPushButton>("Button1")->click();
    QApplication::processEvents();
}

QImage DecodePng(const QString& path) {
    QImage image;
    image.load(path, "png");
    return image.convertToFormat(QImage::Format_RGB32);
}

// Lets a resize of the window reach the previews: the scroll area, the strip and the content
// are laid out over a few passes of the event loop.
void Settle() {
    for (int pass = 0; pass < 10; ++pass) QApplication::processEvents();
}

// Whether the widget lies wholly inside the window's content and inside the part of every
// scroll area around it that is in view.
bool InSight(const TForm1& form, const QWidget* widget) {
    if (!widget->isVisible()) return false;
    const QWidget* content = form.centralWidget();
    if (!content->rect().contains(QRect(widget->mapTo(content, QPoint(0, 0)), widget->size()))) {
        return false;
    }
    for (const QWidget* up = widget->parentWidget(); up != content; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(up->parentWidget()) != nullptr &&
            !up->rect().contains(QRect(widget->mapTo(up, QPoint(0, 0)), widget->size()))) {
            return false;
        }
    }
    return true;
}

// Sets environment variables for one test and puts them back as they were after it.
class EnvironmentGuard {
  public:
    EnvironmentGuard() = default;
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
    ~EnvironmentGuard() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                qputenv(name.constData(), *value);
            } else {
                qunsetenv(name.constData());
            }
        }
    }
    void Set(const char* name, const QByteArray& value) {
        Keep(name);
        qputenv(name, value);
    }
    void Unset(const char* name) {
        Keep(name);
        qunsetenv(name);
    }

  private:
    void Keep(const char* name) {
        if (saved_.count(name) == 0) {
            saved_[name] = qEnvironmentVariableIsSet(name)
                               ? std::optional<QByteArray>(qgetenv(name))
                               : std::nullopt;
        }
    }
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

// A shell script that the tests start in place of an emulator.
QString WriteScript(const QTemporaryDir& dir, const QString& name, const QString& body) {
    const QString path = WriteBytes(dir, name, "#!/bin/sh\n" + body.toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The emulators the window has started and not yet seen end.
qsizetype RunningEmulators(const TForm1& form) {
    return Control<TEmulatorRun>(form, "emulatorRun")->findChildren<QProcess*>().size();
}

QString ScreenDifference(const QImage& shown, const ScreenImage& expected) {
    if (shown.size() != QSize(kScreenWidth, kScreenHeight)) return QStringLiteral("size");
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if ((shown.pixel(x, y) & 0xFFFFFFu) != static_cast<QRgb>(expected.At(x, y))) {
                return QStringLiteral("screen differs at (%1, %2)").arg(x).arg(y);
            }
        }
    }
    return {};
}

std::span<const std::uint8_t> Span(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// A change after which the previews no longer show the conversion of the crop and the settings
// as they stand; `picture` follows a new picture opened.
struct StaleChange {
    const char* name;
    std::function<void(Window&, QString& picture, const QTemporaryDir& dir)> make;
};

const std::vector<StaleChange>& StaleChanges() {
    static const std::vector<StaleChange> changes = {
        {"another picture",
         [](Window& w, QString& picture, const QTemporaryDir& dir) {
             picture = SavePattern(dir, "other.png", Pattern(250, 230, 4));
             w.Open(picture);
         }},
        {"crop moved", [](Window& w, QString&, const QTemporaryDir&) { w.Pan(-60, -25); }},
        {"framing",
         [](Window& w, QString&, const QTemporaryDir&) {
             w.Control<QComboBox>("scaleCombo")->setCurrentIndex(kScaleFit);
         }},
        {"palette",
         [](Window& w, QString&, const QTemporaryDir&) {
             QComboBox* box = w.Control<QComboBox>("paletteCombo");
             box->setCurrentIndex(box->findText(QStringLiteral("Colodore")));
         }},
        {"slider", [](Window& w, QString&,
                      const QTemporaryDir&) { w.Control<QSlider>("TrackBar4")->setValue(40); }},
        {"Preview Only run",
         [](Window& w, QString&, const QTemporaryDir&) {
             w.Control<QCheckBox>("CheckBox3")->setChecked(true);
             w.Control<QPushButton>("Button1")->click();
         }},
        {"saved file viewed",
         [](Window& w, QString&, const QTemporaryDir& dir) { w.Open(dir.filePath("first.prg")); }},
        {"Upright Photos",
         [](Window& w, QString&, const QTemporaryDir&) {
             w.Control<QAction>("uprightAction")->trigger();
         }},
        {"BG Col",
         [](Window& w, QString&, const QTemporaryDir&) {
             w.Control<QComboBox>("ComboBox1")->setCurrentIndex(6);
         }},
        {"dither mode",
         [](Window& w, QString&, const QTemporaryDir&) {
             w.Control<QRadioButton>("RadioButton1")->click();
         }},
    };
    return changes;
}

}  // namespace

class WindowFeaturesTest : public QObject {
    Q_OBJECT

  private slots:
    void liveRunsOnEveryChangeOnlyWhenChecked_data();
    void liveRunsOnEveryChangeOnlyWhenChecked();
    void liveCoalescesChangesIntoOneRunOfTheLastState();
    void liveKeepsARequestMadeDuringARun();
    void liveStartsOffAndDefaultsLeaveIt();
    void liveRunIsStoppedWhenSuperseded();
    void liveShowsPicturesDuringChangesFasterThanARun();
    void processStopsALiveRunUnderWay();
    void spinBoxesKeepInStepWithTheSliders();
    void shortcutsAreTheStandardOnes();
    void keysRunTheirCommands();
    void savesAreGreyedWithoutAPicture();
    void savesSayWhereTheyWroteAndSuggestThePicturesName();
    void diskImageHoldsTheLastFullConversionsProgram();
    void runInEmulatorStartsItOnTheProgramFileWithoutWaiting();
    void runInEmulatorReportsAnEmulatorThatFails_data();
    void runInEmulatorReportsAnEmulatorThatFails();
    void savedLayersAreTheConversions_data();
    void savedLayersAreTheConversions();
    void openedSavedFileIsViewedAndChangesNothingElse();
    void viewingBeforeAConversionLeavesEverythingGreyed();
    void savedFilesAreRecognisedAfterThePictures_data();
    void savedFilesAreRecognisedAfterThePictures();
    void outOfDateIsSaidOverTheFinalPreview();
    void outputsWriteWhatIsShown_data();
    void outputsWriteWhatIsShown();
    void cropPlaceIsShownInTheCommandLinesTerms();
    void longStatusNeverWidensTheWindow();
    void damagedPictureLoadsAndTheStatusSaysSo();
    void paletteIsChosenLoadedAndReset();
    void ppmCropsOpen();
    void transparentPngStandsOnTheBackgroundColour();
    void coloursAreShownAsColours();
    void progressShowsOnlyWhileWorkRuns();
    void windowGoesAtOnceWithItsEmulators();
    void specialFilesAreRefusedAsAFolderIs_data();
    void specialFilesAreRefusedAsAFolderIs();
    void screenViewShowsWhatTheCommandLineRenders();
    void screenViewPalAspectAndZoom();
    void exportWritesThePictureAsShown();
    void settingsSurviveARestart();
    void paletteFileIsLoadedAgainOrLeftOut();
    void openRecentListsTheLastTen();
    void dialogsStartWhereTheyWereLastUsed();
    void resetSettingsStartsAfresh();
    void arrowKeysMoveTheCrop_data();
    void arrowKeysMoveTheCrop();
    void tabReachesEveryControl();
    void everythingIsInSightOnSmallScreens_data();
    void everythingIsInSightOnSmallScreens();
    void zoomNeverResizesTheWindow();
    void keysWorkFromTheScreenWindow();
    void finalPreviewStaysInSightAtEveryZoom();
    void previewsGrowWithTheWindow();
};

void WindowFeaturesTest::liveRunsOnEveryChangeOnlyWhenChecked_data() {
    QTest::addColumn<int>("change");
    for (std::size_t i = 0; i < Changes().size(); ++i) {
        QTest::newRow(Changes()[i].name) << static_cast<int>(i);
    }
}

void WindowFeaturesTest::liveRunsOnEveryChangeOnlyWhenChecked() {
    QFETCH(int, change);
    const Change& c = Changes()[static_cast<std::size_t>(change)];

    // Live off: the change alone converts nothing, as without Live.
    {
        Window w;
        PrepareConverted(w);
        const QImage mapped = w.Control<TImagePreview>("Image2")->Picture();
        QSignalSpy runs(w.form.get(), &TForm1::Processed);
        c.make(w);
        QApplication::processEvents();
        QCOMPARE(runs.count(), 0);
        if (QByteArray(c.name) != "Open")
            QCOMPARE(w.Control<TImagePreview>("Image2")->Picture(), mapped);
    }
    // Live on: the change converts once, with the settings and crop it left.
    {
        Window w;
        PrepareConverted(w);
        w.Control<QCheckBox>("liveCheck")->click();
        SettleLive(*w.form);
        QSignalSpy runs(w.form.get(), &TForm1::Processed);
        c.make(w);
        SettleLive(*w.form);
        QCOMPARE(runs.count(), 1);
        QCOMPARE(ShowsPlane(w.Control<TImagePreview>("Image2"),
                            ReferenceNow(*w.form)->planes.MappedImage),
                 QString());
        if (!w.Control<QCheckBox>("CheckBox3")->isChecked()) {
            QCOMPARE(ShowsConversion(*w.form, *ReferenceNow(*w.form)), QString());
        }
        QVERIFY(w.dialogs->errors.empty());
    }
}

void WindowFeaturesTest::liveCoalescesChangesIntoOneRunOfTheLastState() {
    Window w;
    PrepareConverted(w);
    w.Control<QCheckBox>("liveCheck")->click();
    SettleLive(*w.form);
    QSignalSpy runs(w.form.get(), &TForm1::Processed);

    // A drag's worth of pans and a slider swept end to end, before the event loop comes round.
    for (int step = 0; step < 60; ++step) w.Pan(-step * 3, -step);
    for (int value = -256; value <= 256; value += 8)
        w.Control<QSlider>("TrackBar4")->setValue(value);
    w.Control<QRadioButton>("RadioButton2")->click();
    w.Control<QComboBox>("ComboBox1")->setCurrentIndex(3);
    QCOMPARE(runs.count(), 0);
    SettleLive(*w.form);
    QCOMPARE(runs.count(), 1);
    QCOMPARE(w->ReadSettings().tone.brightness, 256);
    QCOMPARE(ShowsConversion(*w.form, *ReferenceNow(*w.form)), QString());
    QCOMPARE(w->LastConversion()->background, 3);

    // Nothing more is waiting.
    QApplication::processEvents();
    QCOMPARE(runs.count(), 1);
}

void WindowFeaturesTest::liveKeepsARequestMadeDuringARun() {
    // A run that lets the event loop in (a message box would) and meets a change there: the
    // change is not lost, it gets a run of its own after this one; the one in progress is not
    // re-entered.
    int value = 0;
    std::vector<int> seen;
    TLiveController* live = nullptr;
    bool inside = false;
    bool reentered = false;
    TLiveController controller(
        [&] {
            reentered = reentered || inside;
            inside = true;
            seen.push_back(value);
            if (seen.size() == 1) {
                value = 2;
                live->Request();
                QApplication::processEvents();
            }
            inside = false;
        },
        nullptr);
    live = &controller;
    controller.Request();  // off: nothing
    QApplication::processEvents();
    QVERIFY(seen.empty());

    controller.SetEnabled(true);
    value = 1;
    controller.Request();
    controller.Request();
    QApplication::processEvents();
    QApplication::processEvents();
    QCOMPARE(seen, (std::vector<int>{1, 2}));
    QVERIFY(!reentered);
    QVERIFY(!controller.Pending());

    // Turning it off drops what waits.
    controller.Request();
    controller.SetEnabled(false);
    QApplication::processEvents();
    QCOMPARE(seen.size(), std::size_t{2});
}

void WindowFeaturesTest::liveStartsOffAndDefaultsLeaveIt() {
    Window w;
    QCOMPARE(w.Control<QCheckBox>("liveCheck")->text(), QStringLiteral("Live"));
    QVERIFY(!w.Control<QCheckBox>("liveCheck")->isChecked());
    // Beside Process.
    QCOMPARE(w.Control<QCheckBox>("liveCheck")->parentWidget(),
             w.Control<QPushButton>("Button1")->parentWidget());

    // Checking it before a picture is open converts nothing; after, it converts at once.
    QSignalSpy runs(w.form.get(), &TForm1::Processed);
    w.Control<QCheckBox>("liveCheck")->click();
    QApplication::processEvents();
    QCOMPARE(runs.count(), 0);
    w.Open(ExamplePath("cat.jpg"));
    SettleLive(*w.form);
    QCOMPARE(runs.count(), 1);
    QCOMPARE(w->StatusText(), QStringLiteral("Processed                  "));

    w.Control<QPushButton>("Button2")->click();
    QVERIFY(w.Control<QCheckBox>("liveCheck")->isChecked());
}

// Live runs on a thread of its own: the window answers while a run converts, a newer request
// stops the run under way, and only the newest request's outcome is shown and saved. The runs
// are slowed down (a pause after every line) so that they last long enough to be superseded.
void WindowFeaturesTest::liveRunIsStoppedWhenSuperseded() {
    QTemporaryDir dir;
    Window w;
    PrepareConverted(w);
    w.Control<QCheckBox>("liveCheck")->click();
    SettleLive(*w.form);
    TLiveRunner* runner = w.Control<TLiveRunner>("liveRunner");
    runner->SetLineDelay(std::chrono::microseconds(100));
    // However long the window has gone without a new picture.
    runner->SetShowAtLeastEvery(std::chrono::hours(1));
    QSignalSpy runs(w.form.get(), &TForm1::Processed);

    // Each change comes while the run of the one before is under way, and stops it.
    int stopped = 0;
    for (int value : {30, -40, 55, 12}) {
        w.Control<QSlider>("TrackBar1")->setValue(value);
        if (value != 30) {
            ++stopped;
            QTRY_COMPARE_WITH_TIMEOUT(runner->StoppedRuns(), stopped, 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(runner->Fraction() > 0.05, 10000);
        QVERIFY(runner->Busy());
        QCOMPARE(runs.count(), 0);
    }
    SettleLive(*w.form);
    QCOMPARE(runner->StoppedRuns(), 3);
    QCOMPARE(runs.count(), 1);
    QCOMPARE(w->ReadSettings().tone.red, 12);
    const auto newest = ReferenceNow(*w.form);
    QCOMPARE(ShowsConversion(*w.form, *newest), QString());
    QVERIFY(!w->ResultOutOfDate());
    QCOMPARE(w->StatusText(), QStringLiteral("Processed                  "));

    // What is saved is what is shown, without another conversion.
    w.dialogs->answers = {dir.filePath("live")};
    w.Control<QAction>("SavePrg1")->trigger();
    QCOMPARE(runs.count(), 1);
    QCOMPARE(w->StatusText(), QStringLiteral("Saved ") + dir.filePath("live.prg"));
    QCOMPARE(ReadBytes(dir.filePath("live.prg")),
             AsBytes(BuildProgramBuffer(newest->displayerTemplate, newest->memory)));
}

// Changes that come faster than a run lasts do not stop every run: once the window has shown
// nothing new for a while, the run under way ends and is shown, and the newest change runs after
// it. Without that, a steady drag would show nothing until it stops.
void WindowFeaturesTest::liveShowsPicturesDuringChangesFasterThanARun() {
    Window w;
    PrepareConverted(w);
    w.Control<QCheckBox>("liveCheck")->click();
    SettleLive(*w.form);
    TLiveRunner* runner = w.Control<TLiveRunner>("liveRunner");
    runner->SetLineDelay(std::chrono::microseconds(100));
    runner->SetShowAtLeastEvery(std::chrono::milliseconds(0));
    QSignalSpy runs(w.form.get(), &TForm1::Processed);

    // A change every 10 ms, far more often than a slowed run ends, until two runs are shown.
    int value = 1;
    while (runs.count() < 2) {
        w.Control<QSlider>("TrackBar1")->setValue(value++);
        QTest::qWait(10);
        QVERIFY2(value < 1000, "no picture shown while the changes came");
    }
    QCOMPARE(runner->StoppedRuns(), 0);
    // Once they stop, the newest is shown.
    SettleLive(*w.form);
    QCOMPARE(w->ReadSettings().tone.red, value - 1);
    QCOMPARE(ShowsConversion(*w.form, *ReferenceNow(*w.form)), QString());
    QVERIFY(!w->ResultOutOfDate());
}

// Process, or a save, while a Live run is under way: the run is stopped and its outcome never
// replaces what Process showed.
void WindowFeaturesTest::processStopsALiveRunUnderWay() {
    Window w;
    PrepareConverted(w);
    w.Control<QCheckBox>("liveCheck")->click();
    SettleLive(*w.form);
    TLiveRunner* runner = w.Control<TLiveRunner>("liveRunner");
    runner->SetLineDelay(std::chrono::microseconds(100));
    QSignalSpy runs(w.form.get(), &TForm1::Processed);
    w.Control<QSlider>("TrackBar5")->setValue(-20);
    QTRY_VERIFY_WITH_TIMEOUT(runner->Fraction() > 0.05, 10000);
    w.Control<QPushButton>("Button1")->click();
    QCOMPARE(runs.count(), 1);
    const QImage shown = w.Control<TImagePreview>("Image3")->Picture();
    SettleLive(*w.form);
    QCOMPARE(runner->StoppedRuns(), 1);
    QCOMPARE(runs.count(), 1);
    QCOMPARE(w.Control<TImagePreview>("Image3")->Picture(), shown);
    QCOMPARE(ShowsConversion(*w.form, *ReferenceNow(*w.form)), QString());
}

void WindowFeaturesTest::spinBoxesKeepInStepWithTheSliders() {
    Window w;
    const std::pair<QSlider*, QSpinBox*> pairs[] = {
        {w.Control<QSlider>("TrackBar1"), w.Control<QSpinBox>("redSpin")},
        {w.Control<QSlider>("TrackBar2"), w.Control<QSpinBox>("greenSpin")},
        {w.Control<QSlider>("TrackBar3"), w.Control<QSpinBox>("blueSpin")},
        {w.Control<QSlider>("TrackBar4"), w.Control<QSpinBox>("brightnessSpin")},
        {w.Control<QSlider>("TrackBar5"), w.Control<QSpinBox>("contrastSpin")}};
    int n = 0;
    for (auto [slider, box] : pairs) {
        QCOMPARE(box->minimum(), -256);
        QCOMPARE(box->maximum(), 256);
        QCOMPARE(box->value(), 0);
        QVERIFY(!box->toolTip().isEmpty());
        QCOMPARE(box->toolTip(), slider->toolTip());

        slider->setValue(17 + n);
        QCOMPARE(box->value(), 17 + n);
        box->setValue(-200 + n);
        QCOMPARE(slider->value(), -200 + n);
        // Typed, and stepped with the keyboard.
        QLineEdit* edit = box->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(100 + n));
        QCOMPARE(slider->value(), 100 + n);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(slider->value(), 101 + n);
        // The ends hold.
        slider->setValue(256);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(slider->value(), 256);
        ++n;
    }
    QCOMPARE(w->ReadSettings().tone.contrast, 256);
    w.Control<QPushButton>("Button2")->click();
    for (auto [slider, box] : pairs) QCOMPARE(box->value(), 0);
}

void WindowFeaturesTest::shortcutsAreTheStandardOnes() {
    Window w;
    // The platform's standard keys first, then the usual ones where the platform lacks them.
    const auto keys = [](QKeySequence::StandardKey key, QKeySequence usual) {
        QList<QKeySequence> all = QKeySequence::keyBindings(key);
        if (!all.contains(usual)) all.append(usual);
        return all;
    };
    const std::pair<QAction*, QList<QKeySequence>> expected[] = {
        {w.Control<QAction>("Open1"), keys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O))},
        {w.Control<QAction>("SavePrg1"),
         keys(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S))},
        {w.Control<QAction>("SaveRaw1"),
         keys(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S))},
        {w.Control<QAction>("saveDiskAction"), {QKeySequence(Qt::CTRL | Qt::Key_D)}},
        {w.Control<QAction>("runEmulatorAction"), {QKeySequence(Qt::CTRL | Qt::Key_R)}},
        {w.Control<QAction>("exportPngAction"), {QKeySequence(Qt::CTRL | Qt::Key_E)}},
        {w.Control<QAction>("Exit1"), keys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q))},
        {w.Control<QAction>("About1"), keys(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1))},
        {w.Control<QAction>("zoomFitAction"), {QKeySequence(Qt::CTRL | Qt::Key_0)}},
        {w.Control<QAction>("zoom1Action"), {QKeySequence(Qt::CTRL | Qt::Key_1)}},
        {w.Control<QAction>("zoom2Action"), {QKeySequence(Qt::CTRL | Qt::Key_2)}},
        {w.Control<QAction>("zoom3Action"), {QKeySequence(Qt::CTRL | Qt::Key_3)}},
    };
    for (const auto& [action, sequences] : expected) {
        QCOMPARE(action->shortcuts(), sequences);
        QVERIFY2(!action->toolTip().isEmpty() && !action->statusTip().isEmpty(),
                 qPrintable(action->objectName()));
    }
    QVERIFY(w.Control<QAction>("processAction")->shortcuts().contains(QKeySequence(Qt::Key_F5)));
    QVERIFY(w.Control<QAction>("processAction")
                ->shortcuts()
                .contains(QKeySequence(Qt::CTRL | Qt::Key_Return)));
    // Every control the user works with says what it does.
    for (const QWidget* control : w->findChildren<QWidget*>()) {
        const bool interactive = qobject_cast<const QAbstractButton*>(control) != nullptr ||
                                 qobject_cast<const QAbstractSlider*>(control) != nullptr ||
                                 qobject_cast<const QComboBox*>(control) != nullptr ||
                                 qobject_cast<const QAbstractSpinBox*>(control) != nullptr ||
                                 qobject_cast<const TImagePreview*>(control) != nullptr;
        if (!interactive || control->objectName().isEmpty() ||
            control->objectName().startsWith("qt_") || control->window() != w.form.get()) {
            continue;
        }
        QVERIFY2(!control->toolTip().isEmpty(), qPrintable(control->objectName()));
    }
    QCOMPARE(w.Control<QRadioButton>("RadioButton3")->toolTip(),
             QStringLiteral("Selective Ordered: colours close to a C64 colour are snapped to it, "
                            "the rest are dithered"));
}

void WindowFeaturesTest::keysRunTheirCommands() {
    QTemporaryDir dir;
    Window w;
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QSignalSpy runs(w.form.get(), &TForm1::Processed);

    // Ctrl+O asks for a picture.
    w.dialogs->answers.push_back(ExamplePath("cat.jpg"));
    QTest::keyClick(w.form.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w->StatusText(), QStringLiteral("Loaded ") + ExamplePath("cat.jpg"));

    // Ctrl+S converts the crop and asks for a name (cancelled here); F5 and Ctrl+Return
    // process, also from a spin box.
    QTest::keyClick(w.form.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.dialogs->shown.size(), std::size_t{2});
    QCOMPARE(runs.count(), 1);
    QTest::keyClick(w.form.get(), Qt::Key_F5);
    QCOMPARE(runs.count(), 2);
    w.Control<QSpinBox>("greenSpin")->setFocus();
    QTest::keyClick(w.Control<QSpinBox>("greenSpin"), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(runs.count(), 3);
    QCOMPARE(w->StatusText(), QStringLiteral("Processed                  "));

    // Ctrl+S, Ctrl+Shift+S, Ctrl+D and Ctrl+E save now.
    w.dialogs->answers = {dir.filePath("a"), dir.filePath("a"), dir.filePath("a"),
                          dir.filePath("a")};
    QTest::keyClick(w.form.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(w.form.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(w.form.get(), Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(w.form.get(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             QStringList({QStringLiteral("a.d64"), QStringLiteral("a.png"), QStringLiteral("a.prg"),
                          QStringLiteral("a.raw")}));

    // Ctrl+2 and Ctrl+0 zoom.
    QTest::keyClick(w.form.get(), Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(w->Zoom(), 2);
    QVERIFY(w.Control<QAction>("zoom2Action")->isChecked());
    QTest::keyClick(w.form.get(), Qt::Key_0, Qt::ControlModifier);
    QVERIFY(w.Control<QAction>("zoomFitAction")->isChecked());

    // Ctrl+Q closes a window; F1 shows About.
    Window other;
    other->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(other.form.get()));
    QTest::keyClick(other.form.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!other->isVisible());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    bool aboutShown = false;
    TForm2* about = w.Control<TForm2>("Form2");
    QTimer::singleShot(0, about, [&] {
        aboutShown = about->isVisible();
        about->reject();
    });
    QTest::keyClick(w.form.get(), Qt::Key_F1);
    QVERIFY(aboutShown);
}

void WindowFeaturesTest::savesAreGreyedWithoutAPicture() {
    QTemporaryDir dir;
    Window w;
    const auto enabled = [&] {
        int count = 0;
        for (const char* name : kResultCommands) count += w.Control<QAction>(name)->isEnabled();
        return count;
    };
    QCOMPARE(enabled(), 0);
    QVERIFY(!w.Control<QAction>("processAction")->isEnabled());

    // Triggered by their keys while greyed, they ask nothing and write nothing.
    w.dialogs->answers = {dir.filePath("pic")};
    w.Control<QAction>("saveDiskAction")->trigger();
    QCOMPARE(w.dialogs->answers.size(), std::size_t{1});
    QVERIFY(QDir(dir.path()).isEmpty());

    // A picture is enough: they convert it first when the previews do not show its conversion.
    w.dialogs->answers.clear();
    w.Open(ExamplePath("cat.jpg"));
    QCOMPARE(enabled(), int(std::size(kResultCommands)));
    QVERIFY(w.Control<QAction>("processAction")->isEnabled());
    w.Control<QCheckBox>("CheckBox3")->setChecked(true);
    w.Control<QPushButton>("Button1")->click();
    QCOMPARE(enabled(), int(std::size(kResultCommands)));
    w.Open(SavePattern(dir, "other.png", Pattern(200, 200, 3)));
    QCOMPARE(enabled(), int(std::size(kResultCommands)));
}

void WindowFeaturesTest::savesSayWhereTheyWroteAndSuggestThePicturesName() {
    QTemporaryDir dir;
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    w.Control<QPushButton>("Button1")->click();

    // A new result is offered under its picture's name, in its picture's folder ...
    w.dialogs->answers = {dir.filePath("pic"), dir.filePath("pic")};
    w.Control<QAction>("SavePrg1")->trigger();
    QCOMPARE(w.dialogs->shown.back().fileName, ExamplePath("cat.prg"));
    QCOMPARE(w->StatusText(), QStringLiteral("Saved ") + dir.filePath("pic.prg"));
    // ... and the name chosen for it is offered again for the other save.
    w.Control<QAction>("SaveRaw1")->trigger();
    QCOMPARE(w.dialogs->shown.back().fileName, dir.filePath("pic"));
    QCOMPARE(w->StatusText(), QStringLiteral("Saved ") + dir.filePath("pic.raw"));

    // A cancelled or failed save says nothing of saving.
    w.dialogs->answers = {std::nullopt, dir.filePath("no-such-folder/pic")};
    w.Control<QAction>("SavePrg1")->trigger();
    QCOMPARE(w->StatusText(), QStringLiteral("Saved ") + dir.filePath("pic.raw"));
    w.Control<QAction>("SavePrg1")->trigger();
    QCOMPARE(w.dialogs->errors.size(), 1);
    QCOMPARE(w->StatusText(), QStringLiteral("Saved ") + dir.filePath("pic.raw"));

    // The next picture's result gets its own name.
    const QString other = SavePattern(dir, "other.png", Pattern(300, 200, 5));
    w.Open(other);
    w.Control<QPushButton>("Button1")->click();
    w.dialogs->answers = {std::nullopt, std::nullopt};
    w.Control<QAction>("SaveRaw1")->trigger();
    QCOMPARE(w.dialogs->shown.back().fileName, dir.filePath("other.raw"));
    w.Control<QAction>("exportPngAction")->trigger();
    QCOMPARE(w.dialogs->shown.back().fileName, dir.filePath("other.png"));
    QCOMPARE(w.dialogs->shown.back().filters, QStringList{QStringLiteral("PNG picture (*.png)")});
}

void WindowFeaturesTest::diskImageHoldsTheLastFullConversionsProgram() {
    QTemporaryDir dir;
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    w.Pan(-30, -20);
    w.Control<QPushButton>("Button1")->click();

    // A new result is offered under its picture's name, with the disk's extension.
    w.dialogs->answers = {dir.filePath("disk")};
    w.Control<QAction>("saveDiskAction")->trigger();
    QCOMPARE(w.dialogs->shown.back().fileName, ExamplePath("cat.d64"));
    QCOMPARE(w.dialogs->shown.back().filters,
             QStringList{QStringLiteral("D64 disk image (*.d64)")});
    QCOMPARE(w->StatusText(), QStringLiteral("Saved ") + dir.filePath("disk.d64"));
    QVERIFY(w.dialogs->errors.empty());

    // The disk holds the program file of the conversion, named after its picture (CAT), not
    // after the image's name.
    w.dialogs->answers = {dir.filePath("pic.prg"), dir.filePath("later")};
    w.Control<QAction>("SavePrg1")->trigger();
    // A name chosen with a save's extension is offered with the disk's.
    w.Control<QAction>("saveDiskAction")->trigger();
    QCOMPARE(w.dialogs->shown.back().fileName, dir.filePath("pic.d64"));
    const QByteArray program = ReadBytes(dir.filePath("pic.prg"));
    QCOMPARE(program.size(), qsizetype(kProgramFileSize));
    const std::vector<std::uint8_t> expected =
        BuildDiskImage(std::span(reinterpret_cast<const std::uint8_t*>(program.constData()),
                                 static_cast<std::size_t>(program.size())),
                       "cat");
    const QByteArray disk = ReadBytes(dir.filePath("disk.d64"));
    QCOMPARE(disk.size(), qsizetype(kDiskImageSize));
    QVERIFY(disk == QByteArray(reinterpret_cast<const char*>(expected.data()),
                               static_cast<qsizetype>(expected.size())));
    QCOMPARE(ReadBytes(dir.filePath("later.d64")), disk);

    // Another picture and a preview-only run of it: the disk holds its conversion, made first,
    // named after it.
    w.Open(SavePattern(dir, "other.png", Pattern(200, 200, 3)));
    w.Control<QCheckBox>("CheckBox3")->setChecked(true);
    w.Control<QPushButton>("Button1")->click();
    Settings full = w->ReadSettings();
    full.previewOnly = false;
    const auto other = Reference(*w.form, full);
    w.dialogs->answers = {dir.filePath("other")};
    w.Control<QAction>("saveDiskAction")->trigger();
    const ProgramBuffer otherProgram = BuildProgramBuffer(other->displayerTemplate, other->memory);
    const std::vector<std::uint8_t> otherDisk = BuildDiskImage(otherProgram, "other");
    QVERIFY(ReadBytes(dir.filePath("other.d64")) ==
            QByteArray(reinterpret_cast<const char*>(otherDisk.data()),
                       static_cast<qsizetype>(otherDisk.size())));

    // .d64 is added only when missing (any case), and an existing image is asked about.
    w.dialogs->replaceAnswer = false;
    w.dialogs->answers = {dir.filePath("disk.D64"), dir.filePath("disk")};
    w.Control<QAction>("saveDiskAction")->trigger();
    QCOMPARE(w.dialogs->replaceQuestions, QStringList{});
    QCOMPARE(ReadBytes(dir.filePath("disk.D64")), ReadBytes(dir.filePath("other.d64")));
    w.Control<QAction>("saveDiskAction")->trigger();
    QCOMPARE(w.dialogs->replaceQuestions, QStringList{dir.filePath("disk.d64")});
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.sort(Qt::CaseSensitive);
    QCOMPARE(files, QStringList({QStringLiteral("disk.D64"), QStringLiteral("disk.d64"),
                                 QStringLiteral("later.d64"), QStringLiteral("other.d64"),
                                 QStringLiteral("other.png"), QStringLiteral("pic.prg")}));
}

void WindowFeaturesTest::runInEmulatorStartsItOnTheProgramFileWithoutWaiting() {
    QTemporaryDir dir;
    const QString words = dir.filePath("words.txt");
    const QString copy = dir.filePath("copy.prg");
    const QString go = dir.filePath("go");
    // A stand-in emulator: it writes down the words it was given, waits for the test's go-ahead
    // (ten seconds at most) and copies the file it was given.
    const QString emulator = WriteScript(
        dir, "emulator",
        QStringLiteral("printf '%s\\n' \"$@\" > '%1'\n"
                       "n=0\n"
                       "while [ ! -e '%2' ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done\n"
                       "cp \"$2\" '%3.part' && mv '%3.part' '%3'\n")
            .arg(words, go, copy));
    EnvironmentGuard environment;
    environment.Set("ZIMBOR_EMULATOR", ("'" + emulator + "' -autostart {} -warp").toUtf8());

    Window w;
    // Nothing to run before a full conversion.
    w.Control<QAction>("runEmulatorAction")->trigger();
    QVERIFY(w.Control<TEmulatorRun>("emulatorRun")->Folder().isEmpty());
    w.Open(ExamplePath("cat.jpg"));
    w.Pan(-50, -40);
    w.Control<QPushButton>("Button1")->click();
    w.dialogs->answers = {dir.filePath("saved")};
    w.Control<QAction>("SavePrg1")->trigger();

    w.Control<QAction>("runEmulatorAction")->trigger();
    QVERIFY(w.dialogs->errors.empty());
    // The window goes on at once, while the emulator still waits.
    QCOMPARE(RunningEmulators(*w.form), 1);
    QVERIFY(!QFile::exists(copy));
    const QString folder = w.Control<TEmulatorRun>("emulatorRun")->Folder();
    QVERIFY(!folder.isEmpty());
    QVERIFY(w->StatusText().startsWith(QStringLiteral("Started ") + emulator + " with " + folder));

    WriteBytes(dir, "go", "");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy), 15000);
    QCOMPARE(ReadBytes(copy), ReadBytes(dir.filePath("saved.prg")));
    QTRY_VERIFY_WITH_TIMEOUT(RunningEmulators(*w.form) == 0, 15000);
    const QStringList given = QString::fromUtf8(ReadBytes(words)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(given.size(), 3);
    QCOMPARE(given[0], QStringLiteral("-autostart"));
    QCOMPARE(given[2], QStringLiteral("-warp"));
    // The file is named after the picture, in the window's temporary folder, and is the status
    // bar's.
    const QString file = given[1];
    QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("cat.prg"));
    QVERIFY(file.startsWith(folder + '/'));
    QCOMPARE(w->StatusText(), QStringLiteral("Started ") + emulator + " with " + file);
    // An emulator that ends well is not reported.
    QVERIFY(w.dialogs->errors.empty());

    // The folder lives as long as the window; an emulator still running when the window goes
    // is ended with it, and is not reported.
    QCOMPARE(ReadBytes(file), ReadBytes(copy));
    environment.Set("ZIMBOR_EMULATOR",
                    QFile::encodeName(WriteScript(dir, "lasting", "exec sleep 60\n")));
    w.Control<QAction>("runEmulatorAction")->trigger();
    QCOMPARE(RunningEmulators(*w.form), 1);
    const qint64 lasting =
        w.Control<TEmulatorRun>("emulatorRun")->findChild<QProcess*>()->processId();
    QVERIFY(lasting > 0 && ::kill(static_cast<pid_t>(lasting), 0) == 0);
    w.form.reset();
    QVERIFY(!QFile::exists(file));
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(::kill(static_cast<pid_t>(lasting), 0) != 0);
}

void WindowFeaturesTest::runInEmulatorReportsAnEmulatorThatFails_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("none on the PATH") << "none";
    QTest::newRow("not executable") << "not executable";
    QTest::newRow("exits at once with an error") << "exits";
    QTest::newRow("crashes") << "crashes";
    QTest::newRow("ZIMBOR_EMULATOR cannot be read") << "unreadable";
}

void WindowFeaturesTest::runInEmulatorReportsAnEmulatorThatFails() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    EnvironmentGuard environment;
    QString emulator;
    QString expected;  // the message, or its start where the system's reason follows
    if (kind == "none") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("empty")));
        environment.Unset("ZIMBOR_EMULATOR");
        environment.Set("PATH", QFile::encodeName(dir.filePath("empty")));
        expected = QStringLiteral(
            "no C64 emulator found: install VICE (x64sc) or set "
            "ZIMBOR_EMULATOR");
    } else if (kind == "not executable") {
        emulator = WriteBytes(dir, "emulator", "#!/bin/sh\n");
        environment.Set("ZIMBOR_EMULATOR", QFile::encodeName(emulator));
        expected = QStringLiteral("cannot start the emulator %1: Permission denied").arg(emulator);
    } else if (kind == "exits") {
        emulator = WriteScript(dir, "emulator",
                               "echo 'unknown option -bogus' >&2\necho 'see -help' >&2\nexit 3\n");
        environment.Set("ZIMBOR_EMULATOR", QFile::encodeName(emulator) + " -bogus");
        expected = QStringLiteral(
                       "the emulator %1 ended with exit status 3:\n"
                       "unknown option -bogus\nsee -help")
                       .arg(emulator);
    } else if (kind == "crashes") {
        emulator = WriteScript(dir, "emulator", "kill -SEGV $$\n");
        environment.Set("ZIMBOR_EMULATOR", QFile::encodeName(emulator));
        expected = QStringLiteral("the emulator %1 crashed").arg(emulator);
    } else {
        environment.Set("ZIMBOR_EMULATOR", "'x64sc -autostart");
        expected = QStringLiteral("ZIMBOR_EMULATOR cannot be read: ");
    }

    Window w;
    w.Open(ExamplePath("cat.jpg"));
    w.Control<QPushButton>("Button1")->click();
    w.Control<QAction>("runEmulatorAction")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!w.dialogs->errors.isEmpty(), 15000);
    QVERIFY2(w.dialogs->errors.front().startsWith(expected), qPrintable(w.dialogs->errors.front()));
    if (kind == "exits") QCOMPARE(w.dialogs->errors.front(), expected);
    QTRY_VERIFY_WITH_TIMEOUT(RunningEmulators(*w.form) == 0, 15000);
    QCOMPARE(w.dialogs->errors.size(), 1);
    // An emulator that ended badly: the status bar no longer says it was started.
    if (kind == "exits" || kind == "crashes") {
        const QString first = expected.section('\n', 0, 0);
        QCOMPARE(w->StatusText(), first.left(1).toUpper() + first.mid(1));
    }
    // An emulator that could not be started leaves nothing written and nothing said of a start.
    if (kind != "exits" && kind != "crashes") {
        QCOMPARE(w->StatusText(), QStringLiteral("Processed                  "));
        const QString folder = w.Control<TEmulatorRun>("emulatorRun")->Folder();
        QVERIFY(folder.isEmpty() ||
                QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
    // The window goes on: the next run reports again.
    w.Control<QAction>("runEmulatorAction")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(w.dialogs->errors.size(), 2, 15000);
}

void WindowFeaturesTest::savedLayersAreTheConversions_data() {
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("overlay");  // the overlay colour the conversion should choose
    QTest::newRow("a pattern") << 0 << -1;
    // Every cell row needs black and two colours of its own: black is the overlay.
    QTest::newRow("black in every cell row") << 1 << 0;
}

void WindowFeaturesTest::savedLayersAreTheConversions() {
    QFETCH(int, picture);
    QFETCH(int, overlay);
    const QImage pattern = Pattern(kWidth, kHeight, 9);
    CanvasImage crop{};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint32_t colour = 0;
            if (picture == 0) {
                colour = SwapRedBlue(pattern.pixel(x, y) & 0xFFFFFFu);
            } else if (x % 8 >= 3) {
                const int cell = x / 8 + y;
                const int index = 1 + (x % 8 >= 6 ? cell % 7 : 7 + cell % 8);
                colour = SwapRedBlue(
                    static_cast<std::uint32_t>(C64Palette[static_cast<std::size_t>(index)]));
            }
            crop[PixelSlot(x, y)] = colour;
        }
    }
    auto state = std::make_unique<ConversionState>();
    NullReporter quiet;
    const ConversionResult result =
        Process(crop, Settings{.dither = DitherMode::None, .background = 4}, *state, quiet);
    if (overlay >= 0) QCOMPARE(result.overlay, overlay);

    const ProgramBuffer program = BuildProgramBuffer(state->displayerTemplate, state->memory);
    const SavedView fromProgram = ReadSavedView(program, SavedFileKind::Program, 0);
    const SavedView fromRaw = ReadSavedView(state->rawBuffer, SavedFileKind::Raw, result.overlay);
    for (const SavedView* view : {&fromProgram, &fromRaw}) {
        QCOMPARE(view->shown.overlayColour, result.overlay);
        QCOMPARE(view->shown.backgroundColour, 4);
        QVERIFY(view->shown.pixels == state->planes.FinalImage);
        QVERIFY(view->hires == state->planes.HiresLayer);
        QVERIFY(view->sprite == state->planes.SpriteLayer);
    }
}

void WindowFeaturesTest::openedSavedFileIsViewedAndChangesNothingElse() {
    QTemporaryDir dir;
    Window w;
    // A conversion saved as pic.prg and pic.raw, on "Orange" ...
    w.Open(ExamplePath("cat.jpg"));
    w.Pan(-30, -20);
    w.Control<QComboBox>("ComboBox1")->setCurrentIndex(8);
    w.Control<QPushButton>("Button1")->click();
    const int overlay = w->LastConversion()->overlay;
    const QImage saved[] = {w.Control<TImagePreview>("Image3")->Picture(),
                            w.Control<TImagePreview>("Image4")->Picture(),
                            w.Control<TImagePreview>("Image5")->Picture()};
    w.dialogs->answers = {dir.filePath("pic"), dir.filePath("pic")};
    w.Control<QAction>("SavePrg1")->trigger();
    w.Control<QAction>("SaveRaw1")->trigger();
    // ... then another on "Red", which the saves now write, and another picture.
    w.Control<QComboBox>("ComboBox1")->setCurrentIndex(2);
    w.Control<QPushButton>("Button1")->click();
    w.dialogs->answers = {dir.filePath("second")};
    w.Control<QAction>("SavePrg1")->trigger();
    w.Open(SavePattern(dir, "other.png", Pattern(300, 250, 4)));
    w.Pan(-7, -9);
    w.Control<QAction>("c64ScreenAction")->trigger();
    const QImage crop = w.Control<TImagePreview>("Image1")->Picture();
    const QString place = w.Control<QLabel>("cropPlaceLabel")->text();

    // The program file: its pictures in the final, hires and sprite previews, exactly as the
    // conversion showed them, and its screen in the C64 Screen window.
    w.Open(dir.filePath("pic.prg"));
    QVERIFY(w.dialogs->errors.empty());
    QCOMPARE(w->StatusText(),
             QStringLiteral("Viewing pic.prg: overlay %1 (%2), background 8 "
                            "(Orange)")
                 .arg(overlay)
                 .arg(FromUtf8(C64ColourNames[static_cast<std::size_t>(overlay)])));
    QVERIFY(w->Viewing());
    QCOMPARE(w.Control<TImagePreview>("Image3")->Picture(), saved[0]);
    QCOMPARE(w.Control<TImagePreview>("Image4")->Picture(), saved[1]);
    QCOMPARE(w.Control<TImagePreview>("Image5")->Picture(), saved[2]);
    QCOMPARE(ShowsBlack(w.Control<TImagePreview>("Image2")), QString());
    QCOMPARE(w.Control<QLabel>("Label8")->text(), QStringLiteral("  "));
    QCOMPARE(w.Control<QLabel>("resultOriginLabel")->text(), QStringLiteral("viewing pic.prg"));
    QVERIFY(w.Control<QLabel>("resultOriginLabel")->toolTip().contains(dir.filePath("pic.prg")));
    const QByteArray program = ReadBytes(dir.filePath("pic.prg"));
    QCOMPARE(ScreenDifference(w.Control<TScreenView>("screenView")->Screen(),
                              ShowScreen(ReadProgramFile(Span(program)))),
             QString());
    QCOMPARE(w.Control<TScreenView>("screenView")->Screen().pixel(0, 0) & 0xFFFFFFu,
             static_cast<QRgb>(C64Palette[8]));

    // Nothing else changed: the crop and its place, Process, the last full conversion.
    QCOMPARE(w.Control<TImagePreview>("Image1")->Picture(), crop);
    QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(), place);
    QVERIFY(w.Control<QPushButton>("Button1")->isEnabled() &&
            w.Control<QAction>("processAction")->isEnabled());
    QVERIFY(w->ConversionDone());
    QCOMPARE(w->LastConversion()->background, 2);
    QVERIFY(!w.Control<QLabel>("staleLabel")->isVisible());

    // The raw file asks for the overlay colour, one of the 16 by number and name beside its
    // colour, from 0; a cancel changes nothing.
    w.Control<TScreenView>("screenView")->close();
    w.dialogs->colours = {std::nullopt, overlay};
    w.Open(dir.filePath("pic.raw"));
    QCOMPARE(w.dialogs->colourQuestions.size(), std::size_t{1});
    const ColourQuestion& asked = w.dialogs->colourQuestions.front();
    QCOMPARE(asked.value, 0);
    QCOMPARE(asked.names.size(), 16);
    QCOMPARE(asked.names.at(8), QStringLiteral("8 (Orange)"));
    QCOMPARE(asked.colours.size(), 16);
    QCOMPARE(asked.colours.at(8).rgb(), QColor(static_cast<QRgb>(C64Palette[8])).rgb());
    QVERIFY(asked.label.contains(QStringLiteral("pic.raw")));
    QCOMPARE(w.Control<QLabel>("resultOriginLabel")->text(), QStringLiteral("viewing pic.prg"));
    QVERIFY(w->StatusText().startsWith(QStringLiteral("Viewing pic.prg: ")));
    w.Open(dir.filePath("pic.raw"));
    QVERIFY2(
        w->StatusText().startsWith(QStringLiteral("Viewing pic.raw: overlay %1 (").arg(overlay)),
        qPrintable(w->StatusText()));
    QCOMPARE(w.Control<TImagePreview>("Image3")->Picture(), saved[0]);
    QCOMPARE(w.Control<TImagePreview>("Image4")->Picture(), saved[1]);
    QCOMPARE(w.Control<TImagePreview>("Image5")->Picture(), saved[2]);

    // The next run shows its own previews again, and the C64 screen the saved result.
    w.Control<QAction>("c64ScreenAction")->trigger();
    QCOMPARE(w.Control<TScreenView>("screenView")->Screen().pixel(0, 0) & 0xFFFFFFu,
             static_cast<QRgb>(C64Palette[8]));
    w.Control<QCheckBox>("CheckBox3")->setChecked(true);
    w.Control<QPushButton>("Button1")->click();
    QVERIFY(!w->Viewing());
    QCOMPARE(ShowsBlack(w.Control<TImagePreview>("Image3")), QString());
    QCOMPARE(w.Control<QLabel>("resultOriginLabel")->text(), QString());
    QCOMPARE(w.Control<TScreenView>("screenView")->Screen().pixel(0, 0) & 0xFFFFFFu,
             static_cast<QRgb>(C64Palette[2]));

    // A save while a saved file is viewed converts the crop first, which ends the viewing, and
    // writes that; the C64 screen and Export PNG follow.
    w.Open(dir.filePath("pic.prg"));
    QVERIFY(w->Viewing());
    const auto current = Reference(*w.form, Settings{.background = 2});
    w.dialogs->answers = {dir.filePath("again"), dir.filePath("screen")};
    w.Control<QAction>("SavePrg1")->trigger();
    QVERIFY(!w->Viewing());
    QCOMPARE(ReadBytes(dir.filePath("again.prg")),
             AsBytes(BuildProgramBuffer(current->displayerTemplate, current->memory)));
    QVERIFY(ReadBytes(dir.filePath("again.prg")) != ReadBytes(dir.filePath("second.prg")));
    QCOMPARE(ShowsConversion(*w.form, *current), QString());
    QCOMPARE(
        ScreenDifference(w.Control<TScreenView>("screenView")->Screen(),
                         ShowScreen(ReadProgramFile(Span(ReadBytes(dir.filePath("again.prg")))))),
        QString());
    w.Control<QAction>("exportPngAction")->trigger();
    QCOMPARE(w->StatusText(), QStringLiteral("Saved ") + dir.filePath("screen.png"));
    QCOMPARE(DecodePng(dir.filePath("screen.png")).pixel(0, 0) & 0xFFFFFFu,
             static_cast<QRgb>(C64Palette[2]));
    QVERIFY(w.dialogs->errors.empty());
}

void WindowFeaturesTest::viewingBeforeAConversionLeavesEverythingGreyed() {
    QTemporaryDir dir;
    {
        Window converter;
        converter.Open(ExamplePath("cat.jpg"));
        converter.Control<QPushButton>("Button1")->click();
        converter.dialogs->answers = {dir.filePath("pic")};
        converter.Control<QAction>("SavePrg1")->trigger();
    }
    Window w;
    // Dropped on the window, as opened.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.filePath("pic.prg"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &drop);
    QVERIFY(w->Viewing());
    QVERIFY(w->StatusText().startsWith(QStringLiteral("Viewing pic.prg: overlay ")));
    QVERIFY(!w->ConversionDone());
    QVERIFY(!w->LastConversion());
    QVERIFY(!w.Control<QPushButton>("Button1")->isEnabled() &&
            !w.Control<QAction>("processAction")->isEnabled());
    for (const char* name : kResultCommands) QVERIFY2(!w.Control<QAction>(name)->isEnabled(), name);
    QVERIFY(!w.Control<QScrollBar>("ScrollBar1")->isEnabled());
    QCOMPARE(ShowsBlack(w.Control<TImagePreview>("Image1")), QString());

    // A long name is cut short under the final preview rather than widen its cell.
    const QString longName = dir.filePath(QString(80, QLatin1Char('n')) + ".prg");
    QVERIFY(QFile::copy(dir.filePath("pic.prg"), longName));
    const int cellWidth = w.Control<TPreviewStrip>("previewStrip")
                              ->SizeFor(w.Control<TPreviewStrip>("previewStrip")->Arrangement())
                              .width();
    w.Open(longName);
    QVERIFY(w.Control<QLabel>("resultOriginLabel")->text().startsWith(QStringLiteral("viewing n")));
    QVERIFY(w.Control<QLabel>("resultOriginLabel")->sizeHint().width() <= 144);
    QCOMPARE(w.Control<TPreviewStrip>("previewStrip")
                 ->SizeFor(w.Control<TPreviewStrip>("previewStrip")->Arrangement())
                 .width(),
             cellWidth);

    // A picture opened next ends the viewing.
    w.Open(ExamplePath("cat.jpg"));
    QVERIFY(!w->Viewing());
    QCOMPARE(ShowsBlack(w.Control<TImagePreview>("Image3")), QString());
    QCOMPARE(w.Control<QLabel>("resultOriginLabel")->text(), QString());
    QVERIFY(w.Control<QPushButton>("Button1")->isEnabled());
}

void WindowFeaturesTest::savedFilesAreRecognisedAfterThePictures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("a JPEG of a raw file's size is a picture") << "jpeg 16384"
                                                              << "Loaded";
    QTest::newRow("a program file's size, another signature") << "signature"
                                                              << "Not opened";
    QTest::newRow("a program file's header at another size") << "size"
                                                             << "Not opened";
    QTest::newRow("a raw file's size and one byte more") << "16385"
                                                         << "Not opened";
    QTest::newRow("a program file with an overlay colour 200") << "colour"
                                                               << "message";
}

void WindowFeaturesTest::savedFilesAreRecognisedAfterThePictures() {
    QFETCH(QString, kind);
    QFETCH(QString, outcome);
    QTemporaryDir dir;
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    w.Control<QPushButton>("Button1")->click();
    w.dialogs->answers = {dir.filePath("pic")};
    w.Control<QAction>("SavePrg1")->trigger();
    QByteArray bytes = ReadBytes(dir.filePath("pic.prg"));
    if (kind == "jpeg 16384") {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(Pattern(150, 170).save(&buffer, "jpg"));
        QVERIFY(jpeg.size() < 16384);
        // Whatever follows the end of the JPEG's data is not read.
        bytes = jpeg + QByteArray(16384 - jpeg.size(), '\0');
    } else if (kind == "signature") {
        bytes[21] = 'X';
    } else if (kind == "size") {
        bytes.append('\0');
    } else if (kind == "16385") {
        bytes = QByteArray(16385, '\x11');
    } else {
        bytes[25] = char(200);
    }
    const QString path = WriteBytes(dir, "file.prg", bytes);
    const QImage final = w.Control<TImagePreview>("Image3")->Picture();
    w.Open(path);
    if (outcome == "Loaded") {
        QCOMPARE(w->StatusText(), QStringLiteral("Loaded ") + path);
        QVERIFY(!w->Viewing());
        QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(),
                 QStringLiteral("x 0, y 0\nin 150 x 170"));
        return;
    }
    // Refused: nothing changes.
    QVERIFY(!w->Viewing());
    QCOMPARE(w.Control<TImagePreview>("Image3")->Picture(), final);
    if (outcome == "Not opened") {
        QVERIFY(w.dialogs->errors.empty());
        QCOMPARE(w->StatusText(),
                 QStringLiteral("Not opened: %1 is not a JPEG, BMP or PNG picture, nor a 144 x "
                                "168 PPM crop, nor a program or raw file saved by this converter")
                     .arg(path));
    } else {
        QCOMPARE(w.dialogs->errors,
                 QStringList{path + ": the overlay colour 200 is not a C64 colour (0..15)"});
        QVERIFY(w->StatusText().startsWith(QStringLiteral("Saved ")));
    }
}

void WindowFeaturesTest::outOfDateIsSaidOverTheFinalPreview() {
    QTemporaryDir dir;
    Window w;
    QLabel* note = w.Control<QLabel>("staleLabel");
    QVERIFY(!note->isVisible());
    // Over the final preview, across its top.
    QCOMPARE(note->parentWidget(), w.Control<TImagePreview>("Image3"));

    // A picture not yet converted.
    w.Open(SavePattern(dir, "other.png", Pattern(200, 200, 3)));
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("Not converted \u2014 press Process (F5)"));
    QCOMPARE(note->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(note->width(), w.Control<TImagePreview>("Image3")->width());
    QVERIFY(w->ResultOutOfDate());
    w.Control<QPushButton>("Button1")->click();
    QVERIFY(!note->isVisible());
    QVERIFY(!w->ResultOutOfDate());
    const QImage converted = w.Control<TImagePreview>("Image3")->Picture();

    // A setting changed: the final preview still shows the conversion made before, and the
    // status bar no longer says "Processed"; back as it was, the conversion is up to date again.
    w.Control<QSlider>("TrackBar2")->setValue(25);
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("Out of date \u2014 press Process (F5)"));
    QCOMPARE(w.Control<TImagePreview>("Image3")->Picture(), converted);
    QVERIFY2(w->StatusText().startsWith(QStringLiteral("Out of date")),
             qPrintable(w->StatusText()));
    w.Control<QSlider>("TrackBar2")->setValue(0);
    QVERIFY(!note->isVisible());
    QCOMPARE(w->StatusText(), QStringLiteral("Processed                  "));

    // Preview Only alone changes no result; a preview-only run leaves none shown.
    w.Control<QCheckBox>("CheckBox3")->setChecked(true);
    QVERIFY(!note->isVisible());
    w.Control<QPushButton>("Button1")->click();
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("Not converted \u2014 press Process (F5)"));
    QCOMPARE(w->StatusText(), QStringLiteral("C64 color conversion only  "));
    w.Control<QCheckBox>("CheckBox3")->setChecked(false);
    w.Control<QPushButton>("Button1")->click();
    QVERIFY(!note->isVisible());
}

void WindowFeaturesTest::outputsWriteWhatIsShown_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("output");
    const char* outputs[] = {"SavePrg1", "SaveRaw1", "saveDiskAction", "exportPngAction",
                             "runEmulatorAction"};
    for (std::size_t i = 0; i < StaleChanges().size(); ++i) {
        const char* output = outputs[i % std::size(outputs)];
        QTest::newRow(qPrintable(QStringLiteral("%1, then %2").arg(StaleChanges()[i].name, output)))
            << static_cast<int>(i) << QString::fromLatin1(output);
    }
}

// After a change, each way of writing the result converts the crop and the settings as they
// stand, shows that, and writes it, and the status bar says both.
void WindowFeaturesTest::outputsWriteWhatIsShown() {
    QFETCH(int, change);
    QFETCH(QString, output);
    QTemporaryDir dir;
    // A stand-in emulator that copies the file it is given.
    const QString ran = dir.filePath("ran.prg");
    const QString emulator = WriteScript(
        dir, "emulator", QStringLiteral("cp \"$1\" '%1.part' && mv '%1.part' '%1'\n").arg(ran));
    EnvironmentGuard environment;
    environment.Set("ZIMBOR_EMULATOR", ("'" + emulator + "' {}").toUtf8());

    // A photograph turned a quarter by its Exif tag, converted and saved as it is shown.
    QString picture = WriteBytes(dir, "tagged.jpg", TaggedJpeg(Pattern(300, 200, 6), 6));
    Window w;
    w.Open(picture);
    w.Pan(-20, -10);
    w.Control<QPushButton>("Button1")->click();
    w.dialogs->answers = {dir.filePath("first")};
    w.Control<QAction>("SavePrg1")->trigger();
    QCOMPARE(w->StatusText(), QStringLiteral("Saved ") + dir.filePath("first.prg"));
    QVERIFY(!w->ResultOutOfDate());
    const QImage before = w.Control<TImagePreview>("Image1")->Picture();

    const StaleChange& c = StaleChanges()[static_cast<std::size_t>(change)];
    c.make(w, picture, dir);
    QVERIFY(w->ResultOutOfDate());
    // Over the final preview: out of date, or the saved file's name.
    QVERIFY(w.Control<QLabel>("staleLabel")->isVisible() || w->Viewing());
    QVERIFY2(!w->StatusText().startsWith(QStringLiteral("Processed")), qPrintable(w->StatusText()));
    if (QByteArray(c.name) == "Upright Photos") {
        QVERIFY(w.Control<TImagePreview>("Image1")->Picture() != before);
    }

    Settings settings = w->ReadSettings();
    settings.previewOnly = false;
    const auto expected = Reference(*w.form, settings);
    const QByteArray program =
        AsBytes(BuildProgramBuffer(expected->displayerTemplate, expected->memory));
    const QString target = dir.filePath("out");
    w.dialogs->answers = {target};
    w.Control<QAction>(qPrintable(output))->trigger();
    QVERIFY(w.dialogs->errors.empty());

    // Shown ...
    QCOMPARE(ShowsConversion(*w.form, *expected), QString());
    QVERIFY(!w->ResultOutOfDate());
    QVERIFY(!w.Control<QLabel>("staleLabel")->isVisible());
    // ... and written.
    QString written;
    if (output == "SavePrg1") {
        written = target + ".prg";
        QCOMPARE(ReadBytes(written), program);
    } else if (output == "SaveRaw1") {
        written = target + ".raw";
        QCOMPARE(ReadBytes(written), AsBytes(expected->rawBuffer));
    } else if (output == "saveDiskAction") {
        written = target + ".d64";
        const std::vector<std::uint8_t> disk =
            BuildDiskImage(Span(program), QFileInfo(picture).completeBaseName().toStdString());
        QVERIFY(ReadBytes(written) == QByteArray(reinterpret_cast<const char*>(disk.data()),
                                                 static_cast<qsizetype>(disk.size())));
    } else if (output == "exportPngAction") {
        written = target + ".png";
        // In the palette it was converted with, as the final preview shows it.
        const TImagePreview* final = w.Control<TImagePreview>("Image3");
        QCOMPARE(DecodePng(written),
                 final->Picture().scaled(144 * final->Zoom(), 168 * final->Zoom()));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ran), 15000);
        QCOMPARE(ReadBytes(ran), program);
        QVERIFY2(w->StatusText().startsWith(
                     QStringLiteral("Converted the current settings, then started ") + emulator),
                 qPrintable(w->StatusText()));
        return;
    }
    QCOMPARE(w->StatusText(),
             QStringLiteral("Converted the current settings, then saved ") + written);
}

void WindowFeaturesTest::cropPlaceIsShownInTheCommandLinesTerms() {
    QTemporaryDir dir;
    Window w;
    QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(), QString());
    w.Open(SavePattern(dir, "wide.bmp", Pattern(1000, 600)));
    QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(),
             QStringLiteral("x 0, y 0\nin 1000 x 600"));
    w.Pan(-123, -45);
    QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(),
             QStringLiteral("x 123, y 45\nin 1000 x 600"));
    // --x 123 --y 45 crops from there: the crop's first pixel is the picture's (123, 45).
    QCOMPARE(w.Control<TImagePreview>("Image1")->Picture().pixel(0, 0),
             Pattern(1000, 600).pixel(123, 45));
    w.Pan(-5000, -5000);
    QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(),
             QStringLiteral("x 856, y 432\nin 1000 x 600"));
}

// The palette box: a built-in palette converts in its colours, a VICE file is loaded and offered
// from then on, a bad one is refused with its message, and Defaults goes back to the default.
void WindowFeaturesTest::paletteIsChosenLoadedAndReset() {
    QTemporaryDir dir;
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    QCOMPARE(w.Control<QComboBox>("paletteCombo")->currentText(), QStringLiteral("Zimbor"));
    const auto choose = [&](int index) {
        w.Control<QComboBox>("paletteCombo")->setCurrentIndex(index);
        emit w.Control<QComboBox>("paletteCombo")->activated(index);
    };

    const int colodore = w.Control<QComboBox>("paletteCombo")->findText(QStringLiteral("Colodore"));
    QVERIFY(colodore > 0);
    choose(colodore);
    w.Control<QPushButton>("Button1")->click();
    const Settings inColodore{.palette = FindBuiltInPalette("colodore")->palette};
    const auto expected = Reference(*w.form, inColodore);
    QVERIFY2(
        ShowsPlane(w.Control<TImagePreview>("Image3"), expected->planes.FinalImage).isEmpty(),
        qPrintable(ShowsPlane(w.Control<TImagePreview>("Image3"), expected->planes.FinalImage)));

    // A VICE file: offered under its name before "Load VICE palette...", and chosen.
    const int load = w.Control<QComboBox>("paletteCombo")->count() - 1;
    w.dialogs->answers = {QStringLiteral(ZIMBOR_TEST_DATA_DIR "/pepto.vpl")};
    choose(load);
    QCOMPARE(w.Control<QComboBox>("paletteCombo")->currentText(), QStringLiteral("pepto.vpl"));
    QCOMPARE(w.Control<QComboBox>("paletteCombo")->count(), load + 2);
    w.Control<QPushButton>("Button1")->click();
    const auto inPepto =
        Reference(*w.form, Settings{.palette = FindBuiltInPalette("pepto")->palette});
    QVERIFY(ShowsPlane(w.Control<TImagePreview>("Image3"), inPepto->planes.FinalImage).isEmpty());

    // A bad file, or a cancel, leaves the choice as it was.
    const QString bad = WriteBytes(dir, "bad.vpl", QByteArray("# too few\n000000\n"));
    w.dialogs->answers = {bad, std::nullopt};
    choose(w.Control<QComboBox>("paletteCombo")->count() - 1);
    QCOMPARE(w.dialogs->errors.size(), 1);
    QVERIFY2(w.dialogs->errors.front().contains(QStringLiteral("bad.vpl")),
             qPrintable(w.dialogs->errors.front()));
    QCOMPARE(w.Control<QComboBox>("paletteCombo")->currentText(), QStringLiteral("pepto.vpl"));
    choose(w.Control<QComboBox>("paletteCombo")->count() - 1);
    QCOMPARE(w.Control<QComboBox>("paletteCombo")->currentText(), QStringLiteral("pepto.vpl"));

    w.Control<QPushButton>("Button2")->click();
    QCOMPARE(w.Control<QComboBox>("paletteCombo")->currentIndex(), 0);
}

// A JPEG cut short still loads, with what could be read, and the status bar says what is wrong
// beside "Loaded ...".
void WindowFeaturesTest::damagedPictureLoadsAndTheStatusSaysSo() {
    QTemporaryDir dir;
    const QByteArray whole = ReadBytes(ExamplePath("cat.jpg"));
    const QString cut = WriteBytes(dir, "cut.jpg", whole.left(whole.size() * 6 / 10));
    Window w;
    w.Open(cut);
    QVERIFY(w.dialogs->errors.empty());
    QVERIFY2(w->StatusText().startsWith(QStringLiteral("Loaded ") + cut + "; warning: "),
             qPrintable(w->StatusText()));
    QVERIFY(w.Control<QPushButton>("Button1")->isEnabled());

    // With Live on, the run that follows the Open leaves the warning in sight, and converts.
    Window live;
    live.Control<QCheckBox>("liveCheck")->click();
    QSignalSpy runs(live.form.get(), &TForm1::Processed);
    live.Open(cut);
    SettleLive(*live.form);
    QCOMPARE(runs.count(), 1);
    QCOMPARE(live->StatusText(), w->StatusText());
    QVERIFY(!live->ResultOutOfDate());
}

// The 144 x 168 binary PPM crops the command line takes open as pictures of their own; one of
// another size is refused with the reader's message.
void WindowFeaturesTest::ppmCropsOpen() {
    QTemporaryDir dir;
    const QString crop = QStringLiteral(ZIMBOR_TEST_DATA_DIR "/cat-crop.ppm");
    const QByteArray bytes = ReadBytes(crop);
    const CanvasImage expected = DecodePpmCrop(Span(bytes), "cat-crop.ppm");
    Window w;
    w.Open(crop);
    QVERIFY(w.dialogs->errors.empty());
    QCOMPARE(w->StatusText(), QStringLiteral("Loaded ") + crop);
    QCOMPARE(w->windowTitle(), QStringLiteral("cat-crop.ppm - Zimbor Converter"));
    QVERIFY(ShownCrop(*w.form) == expected);
    QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(), QStringLiteral("x 0, y 0\nin 144 x 168"));

    const QString wrong = WriteBytes(dir, "small.ppm", "P6\n10 10\n255\n" + QByteArray(300, 'x'));
    w.Open(wrong);
    QCOMPARE(w.dialogs->errors.size(), 1);
    QVERIFY2(w.dialogs->errors.front().contains(QStringLiteral("small.ppm")),
             qPrintable(w.dialogs->errors.front()));
    QVERIFY(ShownCrop(*w.form) == expected);
}

// A PNG with transparency stands on the background colour (BG Col, in the palette), and the
// status bar says so; another background colour composites it again, with the crop where it
// was.
void WindowFeaturesTest::transparentPngStandsOnTheBackgroundColour() {
    QTemporaryDir dir;
    QImage picture(300, 200, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 100, 50, 255));
    for (int y = 0; y < 200; ++y) {
        for (int x = 150; x < 300; ++x) picture.setPixel(x, y, qRgba(0, 0, 0, 0));
        for (int x = 100; x < 150; ++x) picture.setPixel(x, y, qRgba(200, 100, 50, 128));
    }
    const QString path = dir.filePath(QStringLiteral("clear.png"));
    QVERIFY(picture.save(path));
    Window w;
    w.Control<QComboBox>("ComboBox1")->setCurrentIndex(2);  // "Red"
    w.Open(path);
    w.Pan(-90, -10);
    QCOMPARE(w->StatusText(), QStringLiteral("Loaded ") + path +
                                  "; its transparent parts are shown on the background colour, "
                                  "Red (BG Col)");
    const auto at = [&](int x, int y) {
        return w.Control<TImagePreview>("Image1")->Picture().pixel(x, y) & 0xFFFFFFu;
    };
    QCOMPARE(at(0, 0), 0xC86432u);                           // opaque, at x 90
    QCOMPARE(at(100, 0), static_cast<QRgb>(C64Palette[2]));  // clear, at x 190
    // Half clear: halfway between the two, channel by channel.
    const QRgb half = at(30, 0);
    QVERIFY(std::abs(qRed(half) - (200 + RedOf(C64Palette[2])) / 2) <= 1);
    QVERIFY(std::abs(qBlue(half) - (50 + BlueOf(C64Palette[2])) / 2) <= 1);

    w.Control<QComboBox>("ComboBox1")->setCurrentIndex(6);  // "Blue"
    QCOMPARE(at(100, 0), static_cast<QRgb>(C64Palette[6]));
    QCOMPARE(at(0, 0), 0xC86432u);
    QCOMPARE(w->CropCorner(), QPoint(90, 10));

    // An opaque PNG says nothing of the kind.
    w.Open(SavePattern(dir, "opaque.png", Pattern(200, 200)));
    QCOMPARE(w->StatusText(), QStringLiteral("Loaded ") + dir.filePath("opaque.png"));
}

// The colours are shown as colours: a swatch beside each background colour, in the palette
// chosen, and the strip of each palette's 16 colours in the palette box.
void WindowFeaturesTest::coloursAreShownAsColours() {
    Window w;
    QComboBox* background = w.Control<QComboBox>("ComboBox1");
    QComboBox* palettes = w.Control<QComboBox>("paletteCombo");
    const auto swatchesShow = [&](const Palette& palette) {
        for (int i = 0; i < 16; ++i) {
            const QImage swatch = background->itemIcon(i).pixmap(background->iconSize()).toImage();
            const QRgb middle = swatch.pixel(swatch.width() / 2, swatch.height() / 2);
            if ((middle & 0xFFFFFFu) != static_cast<QRgb>(palette[i])) return false;
        }
        return true;
    };
    QVERIFY(swatchesShow(Palette{}));
    const int colodore = palettes->findText(QStringLiteral("Colodore"));
    const Palette colours = FindBuiltInPalette("colodore")->palette;
    const QImage strip = palettes->itemIcon(colodore).pixmap(palettes->iconSize()).toImage();
    for (int i = 0; i < 16; ++i) {
        const int x = 1 + (strip.width() - 2) * (2 * i + 1) / 32;
        QCOMPARE(strip.pixel(x, strip.height() / 2) & 0xFFFFFFu, static_cast<QRgb>(colours[i]));
    }
    palettes->setCurrentIndex(colodore);
    QVERIFY(swatchesShow(colours));
}

// The progress bar shows while work runs, and only then.
void WindowFeaturesTest::progressShowsOnlyWhileWorkRuns() {
    Window w;
    QProgressBar* progress = w.Control<QProgressBar>("ProgressBar1");
    w.Open(ExamplePath("cat.jpg"));
    w.Control<QPushButton>("Button1")->click();
    QApplication::processEvents();
    QVERIFY(!progress->isVisible());
    w.Control<QCheckBox>("liveCheck")->click();
    SettleLive(*w.form);
    w.Control<TLiveRunner>("liveRunner")->SetLineDelay(std::chrono::microseconds(300));
    w.Control<QSlider>("TrackBar4")->setValue(-30);
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible() && progress->value() > 0, 10000);
    SettleLive(*w.form);
    QVERIFY(!progress->isVisible());
}

// The window goes at once, and the emulators it started go with it, even one that takes its
// time to end when asked.
void WindowFeaturesTest::windowGoesAtOnceWithItsEmulators() {
    QTemporaryDir dir;
    const QString emulator = WriteScript(
        dir, "slow",
        QStringLiteral("trap 'sleep 3; exit 0' TERM\nwhile true; do sleep 0.05; done\n"));
    EnvironmentGuard environment;
    environment.Set("ZIMBOR_EMULATOR", QFile::encodeName(emulator));
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    w.Control<QAction>("runEmulatorAction")->trigger();
    QCOMPARE(RunningEmulators(*w.form), 1);
    const qint64 pid = w.Control<TEmulatorRun>("emulatorRun")->findChild<QProcess*>()->processId();
    QElapsedTimer clock;
    clock.start();
    w.form.reset();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(::kill(static_cast<pid_t>(pid), 0) != 0);
}

void WindowFeaturesTest::specialFilesAreRefusedAsAFolderIs_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("folder") << "folder"
                            << "is a folder";
    QTest::newRow("named pipe") << "pipe"
                                << "is a named pipe, not a file";
    QTest::newRow("device") << "device"
                            << "is a device, not a file";
}

// A folder, a named pipe (which would block a read for good) and a device are refused the same
// way, at once, in the status bar, and the window goes on as it was.
void WindowFeaturesTest::specialFilesAreRefusedAsAFolderIs() {
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QString path = QStringLiteral("/dev/null");
    if (kind == "folder") {
        path = dir.filePath(QStringLiteral("folder.jpg"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    } else if (kind == "pipe") {
        path = dir.filePath(QStringLiteral("pipe.jpg"));
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }
    Window w;
    w.Open(SavePattern(dir, "good.png", Pattern(300, 200)));
    w.Pan(-10, -20);
    const QImage crop = w.Control<TImagePreview>("Image1")->Picture();
    w.Open(path);  // returns: nothing writes to the pipe
    QVERIFY(w.dialogs->errors.empty());
    QCOMPARE(w->StatusText(), QStringLiteral("Not opened: %1 %2").arg(path, why));
    QCOMPARE(w.Control<TImagePreview>("Image1")->Picture(), crop);
    QVERIFY(w.Control<QPushButton>("Button1")->isEnabled());
    QCOMPARE(w->windowTitle(), QStringLiteral("good.png - Zimbor Converter"));
}

void WindowFeaturesTest::longStatusNeverWidensTheWindow() {
    Window w;
    Settle();
    const QSize before = w->size();
    const int least = w->minimumSizeHint().width();
    const QString far = QStringLiteral("/no-such-folder/") + QString(400, QLatin1Char('x'));
    w.Open(far);
    Settle();
    QVERIFY(w->StatusText().startsWith(QStringLiteral("Not opened: ") + far));
    QCOMPARE(w->size(), before);
    QCOMPARE(w->minimumSizeHint().width(), least);
}

void WindowFeaturesTest::screenViewShowsWhatTheCommandLineRenders() {
    QTemporaryDir dir;
    Window w;
    QVERIFY(!w.Control<TScreenView>("screenView")->isVisible());
    w.Open(ExamplePath("cat.jpg"));
    w.Pan(-60, -30);
    w.Control<QComboBox>("ComboBox1")->setCurrentIndex(14);  // "L Blue"
    w.Control<QPushButton>("Button1")->click();
    w.Control<QAction>("c64ScreenAction")->trigger();
    QVERIFY(w.Control<TScreenView>("screenView")->isVisible());
    QVERIFY(w.Control<QAction>("c64ScreenAction")->isChecked());

    w.dialogs->answers = {dir.filePath("shown")};
    w.Control<QAction>("SavePrg1")->trigger();
    const QByteArray bytes = ReadBytes(dir.filePath("shown.prg"));
    const ScreenImage screen = ShowScreen(
        ReadProgramFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size()))));
    const QImage& shown = w.Control<TScreenView>("screenView")->Screen();
    QCOMPARE(shown.size(), QSize(320, 200));
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if ((shown.pixel(x, y) & 0xFFFFFFu) != static_cast<QRgb>(screen.At(x, y))) {
                QFAIL(qPrintable(QStringLiteral("screen differs at (%1, %2)").arg(x).arg(y)));
            }
        }
    }
    // The background colour shows around the picture.
    QCOMPARE(shown.pixel(0, 0) & 0xFFFFFFu, static_cast<QRgb>(C64Palette[14]));
    QCOMPARE(shown.pixel(319, 170) & 0xFFFFFFu, static_cast<QRgb>(C64Palette[14]));

#ifdef ZIMBOR_CONVERT
    QProcess render;
    render.start(QStringLiteral(ZIMBOR_CONVERT),
                 {"--render", dir.filePath("shown.prg"), "--screen", "--scale", "1", "--png",
                  dir.filePath("line.png")});
    QVERIFY(render.waitForFinished(60000));
    QVERIFY2(render.exitCode() == 0, render.readAllStandardError().constData());
    QCOMPARE(DecodePng(dir.filePath("line.png")), shown);
#endif

    // Closing the window unchecks the command; a new conversion shows at once when it is open.
    w.Control<TScreenView>("screenView")->close();
    QVERIFY(!w.Control<QAction>("c64ScreenAction")->isChecked());
    w.Control<QAction>("c64ScreenAction")->trigger();
    w.Control<QComboBox>("ComboBox1")->setCurrentIndex(2);
    w.Control<QPushButton>("Button1")->click();
    QCOMPARE(w.Control<TScreenView>("screenView")->Screen().pixel(0, 0) & 0xFFFFFFu,
             static_cast<QRgb>(C64Palette[2]));
    // A preview-only run leaves it showing the result that is saved.
    w.Control<QCheckBox>("CheckBox3")->setChecked(true);
    w.Control<QComboBox>("ComboBox1")->setCurrentIndex(5);
    w.Control<QPushButton>("Button1")->click();
    QCOMPARE(w.Control<TScreenView>("screenView")->Screen().pixel(0, 0) & 0xFFFFFFu,
             static_cast<QRgb>(C64Palette[2]));
}

void WindowFeaturesTest::screenViewPalAspectAndZoom() {
    Window w;
    TScreenView* view = w.Control<TScreenView>("screenView");
    QCOMPARE(Control<QCheckBox>(*view, "screenPalAspectCheck")->text(),
             QStringLiteral("PAL aspect"));
    QVERIFY(!view->PalAspect());
    w->SetZoom(1);
    QCOMPARE(view->Picture().size(), QSize(320, 200));
    w->SetZoom(2);
    QCOMPARE(view->Picture().size(), QSize(640, 400));
    Control<QCheckBox>(*view, "screenPalAspectCheck")->setChecked(true);
    // 0.936 as wide: 640 * 0.936 = 599.04.
    QCOMPARE(view->Picture().size(), QSize(599, 400));
    w->SetZoom(3);
    QCOMPARE(view->Picture().size(), QSize(899, 600));

    // A grey C64 pixel between two others keeps its colour where it is wide enough; rows stay.
    QImage screen(320, 200, QImage::Format_RGB32);
    screen.fill(qRgb(0x6C, 0x6C, 0x6C));
    const QImage squeezed = ScaledScreen(screen, 3, true);
    QCOMPARE(squeezed.pixel(400, 300), qRgb(0x6C, 0x6C, 0x6C));
    const QImage blocks = ScaledScreen(screen, 3, false);
    QCOMPARE(blocks.size(), QSize(960, 600));

    // Fitting: the largest whole zoom the window holds.
    w->SetZoom(kFitZoom);
    Control<QCheckBox>(*view, "screenPalAspectCheck")->setChecked(false);
    view->show();
    view->resize(900, 600);
    Settle();
    QCOMPARE(view->Zoom(), 2);
    view->resize(1100, 750);
    Settle();
    QCOMPARE(view->Zoom(), 3);
}

void WindowFeaturesTest::exportWritesThePictureAsShown() {
    QTemporaryDir dir;
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    QComboBox* palette = w.Control<QComboBox>("paletteCombo");
    palette->setCurrentIndex(palette->findText(QStringLiteral("Colodore")));
    w.Control<QPushButton>("Button1")->click();
    w->SetZoom(2);

    // The final picture at the final preview's zoom, in the palette it shows.
    w.dialogs->answers = {dir.filePath("final")};
    w.Control<QAction>("exportPngAction")->trigger();
    QCOMPARE(w.dialogs->shown.back().fileName, ExamplePath("cat.png"));
    QCOMPARE(w->StatusText(), QStringLiteral("Saved ") + dir.filePath("final.png"));
    const QImage final = DecodePng(dir.filePath("final.png"));
    QCOMPARE(final.size(), QSize(288, 336));
    QCOMPARE(final, w.Control<TImagePreview>("Image3")->Picture().scaled(288, 336));

    // The C64 screen, when its window is open, at its zoom and aspect.
    w.Control<QAction>("c64ScreenAction")->trigger();
    Control<QCheckBox>(*w.Control<TScreenView>("screenView"), "screenPalAspectCheck")
        ->setChecked(true);
    w.dialogs->answers = {dir.filePath("screen")};
    w.Control<QAction>("exportPngAction")->trigger();
    // In the folder exported to last.
    QCOMPARE(w.dialogs->shown.back().fileName, dir.filePath("cat-screen.png"));
    const QImage screen = DecodePng(dir.filePath("screen.png"));
    QCOMPARE(screen.size(), QSize(599, 400));
    QCOMPARE(screen, w.Control<TScreenView>("screenView")->Picture());

    // A failed write says so and leaves nothing behind; an existing file is asked about.
    w.dialogs->answers = {dir.filePath("missing/x"), dir.filePath("screen")};
    w.Control<QAction>("exportPngAction")->trigger();
    QCOMPARE(w.dialogs->errors.size(), 1);
    w.dialogs->replaceAnswer = false;
    w.Control<QAction>("exportPngAction")->trigger();
    QCOMPARE(w.dialogs->replaceQuestions, QStringList{dir.filePath("screen.png")});
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({QStringLiteral("final.png"), QStringLiteral("screen.png")}));
}

// What the window remembers comes back in the next one; the settings that belong to the picture
// at hand (the tone sliders, BG Col, Preview Only) start afresh.
void WindowFeaturesTest::settingsSurviveARestart() {
    const auto place = std::make_shared<SettingsPlace>();
    {
        Window w(place);
        w->resize(1000, 520);
        QComboBox* palette = w.Control<QComboBox>("paletteCombo");
        palette->setCurrentIndex(palette->findText(QStringLiteral("Colodore")));
        w.Control<QAction>("zoom2Action")->trigger();
        w.Control<QComboBox>("scaleCombo")->setCurrentIndex(kScalePercent);
        w.Control<QSpinBox>("percentSpin")->setValue(35);
        w.Control<QCheckBox>("palAspectCheck")->setChecked(true);
        w.Control<QCheckBox>("liveCheck")->setChecked(true);
        w.Control<QAction>("uprightAction")->trigger();
        w.Control<QRadioButton>("RadioButton1")->click();
        w.Control<QCheckBox>("CheckBox2")->setChecked(false);
        w.Control<QCheckBox>("CheckBox4")->setChecked(true);
        w.Control<QAction>("c64ScreenAction")->trigger();
        w.Control<TScreenView>("screenView")->resize(700, 480);
        // Not remembered.
        w.Control<QSlider>("TrackBar1")->setValue(40);
        w.Control<QComboBox>("ComboBox1")->setCurrentIndex(5);
        w.Control<QCheckBox>("CheckBox3")->setChecked(true);
    }
    Window w(place);
    QCOMPARE(w->size(), QSize(1000, 520));
    QCOMPARE(w.Control<QComboBox>("paletteCombo")->currentText(), QStringLiteral("Colodore"));
    QCOMPARE(w->Zoom(), 2);
    QVERIFY(w.Control<QAction>("zoom2Action")->isChecked());
    QCOMPARE(w->ReadFraming().mode, ScaleMode::Percent);
    QCOMPARE(w->ReadFraming().percent, 35);
    QVERIFY(w->ReadFraming().palAspect);
    QVERIFY(w.Control<QCheckBox>("liveCheck")->isChecked());
    QVERIFY(!w.Control<QAction>("uprightAction")->isChecked());
    QCOMPARE(w->ReadSettings().dither, DitherMode::Custom);
    QVERIFY(!w->ReadSettings().yuvDistance);
    QVERIFY(w->ReadSettings().skipYuvReduction);
    QCOMPARE(w.Control<TScreenView>("screenView")->size(), QSize(700, 480));
    QCOMPARE(w->ReadSettings().tone.red, 0);
    QCOMPARE(w->ReadSettings().background, 0);
    QVERIFY(!w->ReadSettings().previewOnly);

    // Defaults keeps its meaning: the conversion's settings of the converter's own window go
    // back; the zoom, the framing, Live and Upright Photos stay.
    w.Control<QPushButton>("Button2")->click();
    QCOMPARE(w.Control<QComboBox>("paletteCombo")->currentIndex(), 0);
    QCOMPARE(w->ReadSettings().dither, DitherMode::Selective);
    QVERIFY(w->ReadSettings().yuvDistance && !w->ReadSettings().skipYuvReduction);
    QCOMPARE(w->Zoom(), 2);
    QCOMPARE(w->ReadFraming().percent, 35);
    QVERIFY(w.Control<QCheckBox>("liveCheck")->isChecked());
    QVERIFY(!w.Control<QAction>("uprightAction")->isChecked());
}

// A VICE palette file chosen is loaded again at the next start; one that has gone since is
// left out, politely.
void WindowFeaturesTest::paletteFileIsLoadedAgainOrLeftOut() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mine.vpl"));
    QVERIFY(QFile::copy(QStringLiteral(ZIMBOR_TEST_DATA_DIR "/pepto.vpl"), file));
    const auto place = std::make_shared<SettingsPlace>();
    {
        Window w(place);
        QComboBox* palette = w.Control<QComboBox>("paletteCombo");
        w.dialogs->answers = {file};
        palette->setCurrentIndex(palette->count() - 1);
        emit palette->activated(palette->count() - 1);
        QCOMPARE(palette->currentText(), QStringLiteral("mine.vpl"));
    }
    {
        Window w(place);
        QCOMPARE(w.Control<QComboBox>("paletteCombo")->currentText(), QStringLiteral("mine.vpl"));
        QVERIFY(w->ReadSettings().palette == FindBuiltInPalette("pepto")->palette);
        QCOMPARE(w->StatusText(), QString());
    }
    QVERIFY(QFile::remove(file));
    Window w(place);
    QCOMPARE(w.Control<QComboBox>("paletteCombo")->currentIndex(), 0);
    QVERIFY(w.dialogs->errors.empty());
    QVERIFY2(w->StatusText().startsWith(
                 QStringLiteral("The palette file remembered was not loaded: ") + file),
             qPrintable(w->StatusText()));
}

// File > Open Recent: the last ten pictures and saved files opened, newest first, across a
// restart; a file that has gone is dropped, or refused when chosen; Clear Recent forgets them.
void WindowFeaturesTest::openRecentListsTheLastTen() {
    QTemporaryDir dir;
    const auto place = std::make_shared<SettingsPlace>();
    QStringList files;
    {
        Window w(place);
        QVERIFY(!w.Control<QMenu>("recentMenu")->isEnabled());
        for (int i = 0; i < 11; ++i) {
            files.prepend(SavePattern(dir, QStringLiteral("p%1.png").arg(i), Pattern(150, 170, i)));
            w.Open(files.front());
        }
        w.Control<QPushButton>("Button1")->click();
        w.dialogs->answers = {dir.filePath("saved")};
        w.Control<QAction>("SavePrg1")->trigger();
        // A saved file viewed counts; a refused one does not.
        w.Open(dir.filePath("saved.prg"));
        files.prepend(dir.filePath("saved.prg"));
        w.Open(dir.filePath("missing.png"));
    }
    Window w(place);
    QMenu* menu = w.Control<QMenu>("recentMenu");
    QVERIFY(menu->isEnabled());
    const auto listed = [&] {
        emit menu->aboutToShow();
        QStringList paths;
        for (const QAction* action : menu->actions()) {
            if (action->objectName() == QStringLiteral("recentFileAction")) {
                paths << action->data().toString();
            }
        }
        return paths;
    };
    QCOMPARE(listed(), files.mid(0, 10));
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("&1 saved.prg"));

    // Chosen: opened, and first again.
    const auto choose = [&](const QString& path) {
        for (QAction* action : menu->actions()) {
            if (action->data().toString() == path) action->trigger();
        }
    };
    choose(files[3]);
    QCOMPARE(w->StatusText(), QStringLiteral("Loaded ") + files[3]);
    QCOMPARE(listed().first(), files[3]);

    // Gone before the menu opens: dropped; gone after: refused when chosen, and dropped.
    QVERIFY(QFile::remove(files[5]));
    QVERIFY(!listed().contains(files[5]));
    QVERIFY(QFile::remove(files[6]));
    choose(files[6]);
    QCOMPARE(w->StatusText(), QStringLiteral("Not opened: %1 does not exist").arg(files[6]));
    QVERIFY(w.dialogs->errors.empty());
    QVERIFY(!listed().contains(files[6]));
    QCOMPARE(listed().size(), 8);

    w.Control<QAction>("clearRecentAction")->trigger();
    QCOMPARE(listed(), QStringList());
    QVERIFY(!menu->isEnabled());
}

// The Open dialog starts in the folder it was last used in, with an empty name and every kind
// it opens in its filter; the save, export and palette dialogs start where they were last
// used too, also after a restart.
void WindowFeaturesTest::dialogsStartWhereTheyWereLastUsed() {
    QTemporaryDir pictures;
    QTemporaryDir saves;
    const QString picture = SavePattern(pictures, "cat.png", Pattern(200, 200, 8));
    const QString palette = saves.filePath(QStringLiteral("p.vpl"));
    QVERIFY(QFile::copy(QStringLiteral(ZIMBOR_TEST_DATA_DIR "/pepto.vpl"), palette));
    const auto place = std::make_shared<SettingsPlace>();
    {
        Window w(place);
        w.Open(picture);
        const FileDialog& open = w.dialogs->shown.back();
        QCOMPARE(open.fileName, QString());
        for (const char* kind : {"*.jpg", "*.jpeg", "*.bmp", "*.png", "*.ppm", "*.prg", "*.raw"}) {
            QVERIFY2(open.filters.front().contains(QString::fromLatin1(kind)), kind);
        }
        for (const char* name : {"JPEG", "BMP", "PNG", "PPM", "144 x 168"}) {
            QVERIFY2(open.filters.join(' ').contains(QString::fromLatin1(name)), name);
        }
        w.dialogs->answers = {saves.filePath("a"), saves.filePath("b"), palette};
        w.Control<QAction>("SavePrg1")->trigger();
        w.Control<QAction>("exportPngAction")->trigger();
        QComboBox* box = w.Control<QComboBox>("paletteCombo");
        box->setCurrentIndex(box->count() - 1);
        emit box->activated(box->count() - 1);
        QVERIFY(w.dialogs->errors.empty());
    }
    Window w(place);
    w.dialogs->answers = {std::nullopt};
    w.Control<QAction>("Open1")->trigger();
    QCOMPARE(w.dialogs->shown.back().folder, pictures.path());
    QCOMPARE(w.dialogs->shown.back().fileName, QString());
    w.Open(picture);
    w.dialogs->answers = {std::nullopt, std::nullopt, std::nullopt};
    w.Control<QAction>("SavePrg1")->trigger();
    QCOMPARE(w.dialogs->shown.back().fileName, saves.filePath("cat.prg"));
    w.Control<QAction>("exportPngAction")->trigger();
    QCOMPARE(w.dialogs->shown.back().fileName, saves.filePath("cat.png"));
    QComboBox* box = w.Control<QComboBox>("paletteCombo");
    box->setCurrentIndex(box->count() - 1);
    emit box->activated(box->count() - 1);
    QCOMPARE(w.dialogs->shown.back().folder, saves.path());
}

// zimbor --reset-settings: the window starts as at the first start.
void WindowFeaturesTest::resetSettingsStartsAfresh() {
    const ParsedArguments parsed = ParseWindowArguments({QStringLiteral("--reset-settings")});
    QCOMPARE(parsed.error, QString());
    QVERIFY(parsed.arguments.resetSettings);
    QVERIFY(!parsed.arguments.framingGiven);
    const auto place = std::make_shared<SettingsPlace>();
    {
        Window w(place);
        w.Control<QAction>("zoom3Action")->trigger();
        w.Control<QCheckBox>("liveCheck")->setChecked(true);
        w.Open(ExamplePath("cat.jpg"));
    }
    place->Enter();
    TForm1::ForgetSettings();
    Window w(place);
    QCOMPARE(w.Control<QAction>("zoomFitAction")->isChecked(), true);
    QVERIFY(!w.Control<QCheckBox>("liveCheck")->isChecked());
    QVERIFY(!w.Control<QMenu>("recentMenu")->isEnabled());
}

void WindowFeaturesTest::arrowKeysMoveTheCrop_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("crop preview") << "Image1";
    QTest::newRow("overview") << "cropOverview";
}

// With the crop preview or the overview in focus, the arrow keys move the crop over the
// picture: a pixel, or 8 with Shift; at the picture's edge it stops.
void WindowFeaturesTest::arrowKeysMoveTheCrop() {
    QFETCH(QString, control);
    QTemporaryDir dir;
    Window w;
    w.Open(SavePattern(dir, "wide.bmp", Pattern(1000, 600)));
    w.Pan(-100, -50);
    QWidget* widget = w.Control<QWidget>(qPrintable(control));
    QCOMPARE(widget->focusPolicy(), Qt::StrongFocus);
    widget->setFocus();
    QVERIFY(widget->hasFocus());
    QTest::keyClick(widget, Qt::Key_Right);
    QCOMPARE(w->CropCorner(), QPoint(101, 50));
    QTest::keyClick(widget, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(w->CropCorner(), QPoint(101, 58));
    QTest::keyClick(widget, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(widget, Qt::Key_Up);
    QCOMPARE(w->CropCorner(), QPoint(93, 57));
    QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(),
             QStringLiteral("x 93, y 57\nin 1000 x 600"));
    QCOMPARE(w.Control<TImagePreview>("Image1")->Picture().pixel(0, 0),
             Pattern(1000, 600).pixel(93, 57));
    for (int i = 0; i < 20; ++i) QTest::keyClick(widget, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(w->CropCorner(), QPoint(0, 57));
    // Other keys are left to the window: Ctrl+arrow moves nothing.
    QTest::keyClick(widget, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(w->CropCorner(), QPoint(0, 57));
}

// Tab goes round every control of the window: the crop preview and the overview too, each of
// the dither modes' group (whose buttons the arrow keys then choose), and the sliders each with
// its value.
void WindowFeaturesTest::tabReachesEveryControl() {
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    w.Control<QComboBox>("scaleCombo")->setCurrentIndex(kScalePercent);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    const QWidget* content = w.Control<QWidget>("content");
    QList<const QWidget*> controls;
    for (const QWidget* widget : content->findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_") ||
            !widget->isVisible() || !widget->isEnabled() ||
            (widget->focusPolicy() & Qt::TabFocus) == 0) {
            continue;
        }
        // The dither modes are one stop; the arrow keys choose among them.
        if (qobject_cast<const QRadioButton*>(widget) != nullptr) continue;
        controls << widget;
    }
    for (const char* name : {"Image1", "cropOverview", "Button1", "liveCheck", "TrackBar1",
                             "contrastSpin", "scaleCombo", "percentSpin", "ScrollBar1"}) {
        QVERIFY2(controls.contains(w.Control<QWidget>(name)), name);
    }
    QList<const QWidget*> reached;
    QList<const QWidget*> order;
    for (int press = 0; press < 3 * controls.size(); ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QWidget* focused = QApplication::focusWidget();
        // The line edit inside a spin box or an editable box stands for it.
        while (focused != nullptr && focused->objectName().startsWith("qt_")) {
            focused = focused->parentWidget();
        }
        if (!reached.contains(focused)) reached << focused;
        order << focused;
    }
    for (const QWidget* control : controls) {
        QVERIFY2(reached.contains(control), qPrintable(control->objectName()));
    }
    const auto mode = std::find_if(reached.begin(), reached.end(), [](const QWidget* widget) {
        return qobject_cast<const QRadioButton*>(widget) != nullptr;
    });
    QVERIFY(mode != reached.end());
    QCOMPARE(*mode, w.Control<QWidget>("RadioButton3"));
    // In the modes' group, the arrow keys choose a mode.
    const DitherMode before = w->ReadSettings().dither;
    auto* group = const_cast<QWidget*>(*mode);
    group->setFocus(Qt::TabFocusReason);
    QTest::keyClick(group, Qt::Key_Down);
    QVERIFY(w->ReadSettings().dither != before);

    // Each slider, then its value.
    const qsizetype slider = order.indexOf(w.Control<QWidget>("TrackBar2"));
    QVERIFY(slider >= 0 && slider + 1 < order.size());
    QCOMPARE(order.at(slider + 1), w.Control<QWidget>("greenSpin"));
}

void WindowFeaturesTest::everythingIsInSightOnSmallScreens_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("banner");
    QTest::newRow("1024 x 600") << QSize(1024, 600) << true;
    QTest::newRow("1024 x 600 below a panel") << QSize(1024, 540) << false;
    // A 1920 x 1080 screen at scale factor 2 is 960 x 540 to the window, and a panel and the
    // window's frame take some of that.
    QTest::newRow("1920 x 1080 at scale factor 2") << QSize(960, 480) << false;
    QTest::newRow("1024 x 768") << QSize(1024, 768) << true;
}

// Every control in sight without scrolling, the banner only where there is room for it.
void WindowFeaturesTest::everythingIsInSightOnSmallScreens() {
    QFETCH(QSize, size);
    QFETCH(bool, banner);
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    w->resize(size);
    Settle();
    QCOMPARE(w->size(), size);
    QCOMPARE(w.Control<QLabel>("titlelogo")->isVisible(), banner);
    for (const TImagePreview* preview :
         {w.Control<TImagePreview>("Image1"), w.Control<TImagePreview>("Image2"),
          w.Control<TImagePreview>("Image3"), w.Control<TImagePreview>("Image4"),
          w.Control<TImagePreview>("Image5")}) {
        QVERIFY2(InSight(*w.form, preview), qPrintable(preview->objectName()));
    }
    const QWidget* content = w.Control<QWidget>("content");
    for (const QWidget* control : content->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(content) || control->objectName().isEmpty() ||
            control->objectName().startsWith("qt_")) {
            continue;
        }
        QVERIFY2(InSight(*w.form, control), qPrintable(control->objectName()));
    }
    QVERIFY(w.Control<QStatusBar>("StatusBar1")->isVisible());
    QVERIFY(w.Control<QStatusBar>("StatusBar1")->geometry().bottom() < w->height());
}

// The zoom never changes the window's size: the previews scroll in their own area when they
// need more room, and the other controls stay where they are.
void WindowFeaturesTest::zoomNeverResizesTheWindow() {
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    w->resize(1024, 600);
    Settle();
    const QScrollArea* area = w.Control<QScrollArea>("previewScroll");
    const char* kept[] = {"Button1",       "liveCheck", "RadioButton1", "RadioButton4",
                          "CheckBox2",     "CheckBox3", "ComboBox1",    "paletteCombo",
                          "TrackBar1",     "TrackBar5", "contrastSpin", "scaleCombo",
                          "palAspectCheck"};
    for (const char* zoom : {"zoom3Action", "zoom2Action", "zoom1Action", "zoomFitAction"}) {
        w.Control<QAction>(zoom)->trigger();
        Settle();
        QCOMPARE(w->size(), QSize(1024, 600));
        for (const char* name : kept) {
            QVERIFY2(InSight(*w.form, w.Control<QWidget>(name)),
                     qPrintable(name + QStringLiteral(" at ") + zoom));
        }
        const bool scrolls =
            w.Control<QWidget>("previewStrip")->height() > area->viewport()->height();
        QCOMPARE(scrolls, QByteArray(zoom) == "zoom3Action" || QByteArray(zoom) == "zoom2Action");
        QCOMPARE(area->verticalScrollBar()->isVisible(), scrolls);
    }
}

// The keys of the commands work from the C64 Screen window too; Escape closes it, and Ctrl+Q
// there ends the program, with every window of it.
void WindowFeaturesTest::keysWorkFromTheScreenWindow() {
    QTemporaryDir dir;
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    TScreenView* view = w.Control<TScreenView>("screenView");
    const auto showView = [&] {
        w.Control<QAction>("c64ScreenAction")->trigger();
        view->activateWindow();
        return QTest::qWaitForWindowActive(view);
    };
    QVERIFY(showView());
    QSignalSpy runs(w.form.get(), &TForm1::Processed);
    QTest::keyClick(view, Qt::Key_F5);
    QCOMPARE(runs.count(), 1);
    w.dialogs->answers = {dir.filePath("pic")};
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadBytes(dir.filePath("pic.prg")).size(), qsizetype(kProgramFileSize));

    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!view->isVisible());
    QVERIFY(!w.Control<QAction>("c64ScreenAction")->isChecked());
    QVERIFY(w->isVisible());

    // No window of the program is left open to keep it running.
    QVERIFY(showView());
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        for (const QWidget* up = window; up != nullptr; up = up->parentWidget()) {
            if (up == w.form.get())
                QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
        }
    }
}

void WindowFeaturesTest::finalPreviewStaysInSightAtEveryZoom() {
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    for (const QSize size : {QSize(1400, 900), QSize(1024, 600), QSize(800, 800)}) {
        for (int zoom : {1, 2, 3}) {
            w->SetZoom(zoom);
            w->resize(size);
            Settle();
            const QString where =
                QStringLiteral("%1 x %2 at %3x").arg(size.width()).arg(size.height()).arg(zoom);
            QCOMPARE(w.Control<TImagePreview>("Image3")->size(), QSize(144 * zoom, 168 * zoom));
            // In sight from the left end of the previews' area: never pushed off the right.
            const auto* viewport = w.Control<QScrollArea>("previewScroll")->viewport();
            const QRect shown(w.Control<TImagePreview>("Image3")->mapTo(viewport, QPoint(0, 0)),
                              w.Control<TImagePreview>("Image3")->size());
            QVERIFY2(shown.left() >= 0 && shown.right() < viewport->width(), qPrintable(where));
            QVERIFY2(shown.top() >= 0 && shown.top() < viewport->height() / 2, qPrintable(where));
        }
    }
}

void WindowFeaturesTest::previewsGrowWithTheWindow() {
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    QVERIFY(w.Control<QAction>("zoomFitAction")->isChecked());
    w->resize(1024, 600);
    Settle();
    QCOMPARE(w.Control<TImagePreview>("Image3")->Zoom(), 1);
    // A large window: the final picture first, then the others, as large as they fit.
    w->resize(1900, 1150);
    Settle();
    const StripArrangement large = w.Control<TPreviewStrip>("previewStrip")->Arrangement();
    QVERIFY(large.finalZoom >= 3);
    QVERIFY(large.finalZoom > large.zoom || large.zoom >= 3);
    QCOMPARE(w.Control<TImagePreview>("Image3")->Zoom(), large.finalZoom);
    QCOMPARE(w.Control<TImagePreview>("Image2")->Zoom(), large.zoom);
    QCOMPARE(w.Control<TImagePreview>("Image1")->Zoom(), large.zoom);
    QVERIFY(InSight(*w.form, w.Control<TImagePreview>("Image3")));
    QVERIFY(InSight(*w.form, w.Control<TImagePreview>("Image1")));
    // The strip's size is what the arrangement said it would be.
    QCOMPARE(w.Control<TPreviewStrip>("previewStrip")->size(),
             w.Control<TPreviewStrip>("previewStrip")->SizeFor(large));
    // The pixels stay whole blocks.
    const QImage grabbed = w.Control<TImagePreview>("Image3")->grab().toImage();
    QCOMPARE(grabbed.size(), QSize(144, 168) * large.finalZoom);
    QCOMPARE(grabbed.pixel(large.finalZoom * 70 + large.finalZoom - 1, large.finalZoom * 80),
             w.Control<TImagePreview>("Image3")->Picture().pixel(70, 80));
    // And shrink again.
    w->resize(1024, 600);
    Settle();
    QCOMPARE(w.Control<TImagePreview>("Image3")->Zoom(), 1);
}

}  // namespace zimbor

QTEST_MAIN(zimbor::WindowFeaturesTest)
#include "window_features_test.moc"
