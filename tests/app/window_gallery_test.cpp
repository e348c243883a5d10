// Every dither mode in the window: the modes beyond the first four in their box, the score and
// what Best chose under the pixel error, and the Compare Dithers window, which shows the crop in
// every mode as the core and the command line convert it, follows every change on threads of its
// own, cuts a superseded run short and chooses the mode of a picture clicked. Offscreen, with
// scripted dialogs.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/controls.hpp"
#include "app/dither_choice.hpp"
#include "app/gallery_view.hpp"
#include "app/images.hpp"
#include "colour/palettes.hpp"
#include "intake/framing.hpp"
#include "tests/app/window_support.hpp"

namespace zimbor {
namespace {

// Long enough for any run on a busy machine; the tests wait for events, not for this.
constexpr int kWaitMs = 60000;

bool WaitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, kWaitMs);
}

TGalleryView* Gallery(const Window& w) {
    return w.Control<TGalleryView>("galleryView");
}

// The gallery opened from the menu, with every mode's picture of the crop as it stands shown
// and, when asked, Best's too.
TGalleryView* OpenGallery(Window& w, bool withBest) {
    TGalleryView* view = Gallery(w);
    if (!view->isVisible()) w.Control<QAction>("compareDithersAction")->trigger();
    if (!WaitFor([&] {
            return view->ShownInput() > 0 && view->ShownInput() == view->SubmittedInput() &&
                   (!withBest || view->BestInput() == view->ShownInput());
        })) {
        qFatal("the gallery never showed its pictures");
    }
    return view;
}

// The settings with another mode, as a full conversion.
Settings InMode(Settings settings, DitherMode mode) {
    settings.dither = mode;
    settings.previewOnly = false;
    return settings;
}

// Empty when the tile shows what the core makes of the shown crop in its mode, else the first
// difference.
QString ShowsCoreConversion(const TForm1& form, const TGalleryTile& tile) {
    const Settings settings = InMode(form.ReadSettings(), tile.Mode());
    ConversionState state;
    NullReporter quiet;
    const ConversionResult expected = Process(ShownCrop(form), settings, state, quiet);
    const QString mode = tile.objectName();
    if (!tile.Result()) return mode + QStringLiteral(": no picture");
    const ConversionResult& shown = *tile.Result();
    if (shown.score.distance != expected.score.distance ||
        shown.score.ssim != expected.score.ssim) {
        return QStringLiteral("%1: score %2 (SSIM %3), the core's %4 (SSIM %5)")
            .arg(mode)
            .arg(shown.score.distance)
            .arg(shown.score.ssim)
            .arg(expected.score.distance)
            .arg(expected.score.ssim);
    }
    if (shown.dither != expected.dither || shown.yuvDistance != expected.yuvDistance ||
        shown.refined != expected.refined || shown.overlay != expected.overlay) {
        return mode + QStringLiteral(": another conversion than the core's");
    }
    if (tile.Picture() != PlaneImage(state.planes.FinalImage, kWidth, kHeight)) {
        return mode + QStringLiteral(": another picture than the core's");
    }
    if (tile.ScoreLine() != ScoreText(expected.score)) {
        return mode + QStringLiteral(": shows ") + tile.ScoreLine();
    }
    return {};
}

}  // namespace

class WindowGalleryTest : public QObject {
    Q_OBJECT

  private slots:
    void everyModeCanBeChosen();
    void scoreAndBestsChoiceFollowARun();
    void galleryShowsEveryModeAsTheCoreAndTheCommandLine();
    void galleryFollowsEveryChange_data();
    void galleryFollowsEveryChange();
    void clickingAPictureChoosesItsMode();
    void newerChangeSupersedesTheRunUnderWay_data();
    void newerChangeSupersedesTheRunUnderWay();
    void closedGalleryConvertsNothing();
};

void WindowGalleryTest::everyModeCanBeChosen() {
    Window w;
    auto* box = w.Control<QComboBox>("ditherCombo");
    auto* more = w.Control<QRadioButton>("moreDitherRadio");
    // The box holds every mode without a button of its own, in the table's order, each with
    // what it does as its tooltip.
    QStringList captions;
    for (const DitherModeText& m : kDitherModes) {
        if (static_cast<int>(m.mode) >= 4) captions << DitherCaption(m.mode);
    }
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
        const auto mode = static_cast<DitherMode>(box->itemData(i).toInt());
        QCOMPARE(box->itemText(i), DitherCaption(mode));
        QCOMPARE(box->itemData(i, Qt::ToolTipRole).toString(), DitherTip(mode));
    }
    QCOMPARE(items, captions);
    QCOMPARE(more->parentWidget(), w.Control<QRadioButton>("RadioButton1")->parentWidget());

    // Every mode reaches the settings, and exactly one button is checked.
    for (const DitherModeText& m : kDitherModes) {
        w.Choose(m.mode);
        QCOMPARE(w->ReadSettings().dither, m.mode);
        int checked = 0;
        for (const QRadioButton* button : more->parentWidget()->findChildren<QRadioButton*>()) {
            checked += button->isChecked() ? 1 : 0;
        }
        QCOMPARE(checked, 1);
    }

    // An item chosen in the box is the mode, with its button checked: one change.
    w.Control<QRadioButton>("RadioButton2")->click();
    w.Control<QCheckBox>("liveCheck")->setChecked(true);
    w.Open(ExamplePath("cat.jpg"));
    QSignalSpy runs(w.form.get(), &TForm1::Processed);
    const int atkinson = box->findData(static_cast<int>(DitherMode::Atkinson));
    box->setCurrentIndex(atkinson);
    QVERIFY(!more->isChecked());
    QCOMPARE(w->ReadSettings().dither, DitherMode::Forced);
    emit box->activated(atkinson);
    QVERIFY(more->isChecked());
    QCOMPARE(w->ReadSettings().dither, DitherMode::Atkinson);
    QCOMPARE(box->toolTip(),
             QStringLiteral("More dither modes: ") + DitherTip(DitherMode::Atkinson));
    QVERIFY(WaitFor([&] { return runs.count() > 0; }));
    QTest::qWait(20);
    QCOMPARE(runs.count(), 1);
    const auto expected = Reference(*w.form, w->ReadSettings());
    QCOMPARE(ShowsPlane(w.Control<TImagePreview>("Image3"), expected->planes.FinalImage),
             QString());

    // Defaults: Selective Ordered, and the box at its first item.
    w.Control<QPushButton>("Button2")->click();
    QCOMPARE(w->ReadSettings().dither, DitherMode::Selective);
    QVERIFY(w.Control<QRadioButton>("RadioButton3")->isChecked());
    QCOMPARE(box->currentIndex(), 0);
}

void WindowGalleryTest::scoreAndBestsChoiceFollowARun() {
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    auto* score = w.Control<QLabel>("scoreLabel");
    auto* best = w.Control<QLabel>("bestLabel");
    QVERIFY(score->toolTip().contains(QStringLiteral("Lower is closer")));
    QCOMPARE(score->text(), QString());

    const auto run = [&](DitherMode mode) {
        w.Choose(mode);
        w.Control<QPushButton>("Button1")->click();
        ConversionState state;
        NullReporter quiet;
        return Process(ShownCrop(*w.form), w->ReadSettings(), state, quiet);
    };
    const ConversionResult sierra = run(DitherMode::Sierra);
    QCOMPARE(score->text(), ScoreText(sierra.score));
    QVERIFY(best->isHidden());

    const ConversionResult chosen = run(DitherMode::Best);
    QCOMPARE(score->text(), ScoreText(chosen.score));
    QVERIFY(!best->isHidden());
    QCOMPARE(best->toolTip(), BestText(chosen));
    // In brief, and cut short where the column is narrower.
    const QString brief = BestText(chosen, true);
    QVERIFY2(best->text() == brief || (best->text().endsWith(QChar(0x2026)) &&
                                       brief.startsWith(best->text().chopped(1))),
             qPrintable(best->text()));
    QVERIFY(best->toolTip().startsWith(QStringLiteral("Best: ") + DitherCaption(chosen.dither)));
    QVERIFY(chosen.score.distance <= sierra.score.distance);
    QCOMPARE(w->LastConversion()->dither, chosen.dither);

    // A preview-only run has no final picture to score.
    w.Control<QCheckBox>("CheckBox3")->setChecked(true);
    w.Control<QPushButton>("Button1")->click();
    QCOMPARE(score->text(), QString());
    QVERIFY(best->isHidden());
}

void WindowGalleryTest::galleryShowsEveryModeAsTheCoreAndTheCommandLine() {
    Window w;
    w->SetFraming(Framing{.mode = ScaleMode::Fill});
    // Before a picture, the gallery says what it needs.
    TGalleryView* view = Gallery(w);
    w.Control<QAction>("compareDithersAction")->trigger();
    QVERIFY(view->isVisible());
    QVERIFY(w.Control<QAction>("compareDithersAction")->isChecked());
    QTest::qWait(20);
    QCOMPARE(view->Tile(DitherMode::Custom)->Result(), std::nullopt);
    // (The gallery's controls are in a window of its own.)
    QCOMPARE(view->findChild<QLabel*>(QStringLiteral("galleryStatus"))->text(),
             QStringLiteral("Open a picture to compare its dithers"));

    w.Open(ExamplePath("cat.jpg"));
    OpenGallery(w, true);
    QCOMPARE(view->findChildren<TGalleryTile*>().size(), qsizetype(kDitherModes.size()));
    const TGalleryTile* lowest = nullptr;
    for (const DitherModeText& m : kDitherModes) {
        const TGalleryTile* tile = view->Tile(m.mode);
        QCOMPARE(tile->objectName(), QStringLiteral("galleryTile-") + FromUtf8(m.word));
        QCOMPARE(ShowsCoreConversion(*w.form, *tile), QString());
        QVERIFY(!tile->Stale());
        QCOMPARE(tile->Chosen(), m.mode == DitherMode::Selective);
        if (m.mode != DitherMode::Best &&
            (!lowest || tile->Result()->score.distance < lowest->Result()->score.distance)) {
            lowest = tile;
        }
    }
    // The star and the frame on the lowest score of the single modes; Best is lower still.
    for (const TGalleryTile* tile : view->findChildren<TGalleryTile*>()) {
        QCOMPARE(tile->Lowest(), tile == lowest);
        QCOMPARE(tile->Caption().endsWith(QStringLiteral("\u2605")), tile == lowest);
    }
    const TGalleryTile* best = view->Tile(DitherMode::Best);
    QVERIFY(best->Result()->score.distance <= lowest->Result()->score.distance);
    QCOMPARE(best->Lines().at(2), DitherCaption(best->Result()->dither));

#ifdef ZIMBOR_CONVERT
    // The command line says the same of the same crop.
    for (const DitherModeText& m : kDitherModes) {
        QProcess convert;
        convert.start(QStringLiteral(ZIMBOR_CONVERT),
                      {ExamplePath("cat.jpg"), "--fill", "--dither", FromUtf8(m.word), "-o",
                       QDir::temp().filePath(QStringLiteral("zimbor-gallery-test.prg"))});
        QVERIFY(convert.waitForFinished(kWaitMs));
        QCOMPARE(convert.exitCode(), 0);
        const QString said = QString::fromUtf8(convert.readAllStandardOutput());
        const QRegularExpressionMatch score =
            QRegularExpression(QStringLiteral("score ([0-9.]+) \\(SSIM ([0-9.]+)\\)")).match(said);
        QVERIFY2(score.hasMatch(), qPrintable(said));
        QCOMPARE(view->Tile(m.mode)->ScoreLine(),
                 QStringLiteral("Score %1 (SSIM %2)").arg(score.captured(1), score.captured(2)));
        if (m.mode == DitherMode::Best) {
            const ConversionResult& chose = *view->Tile(m.mode)->Result();
            QVERIFY2(said.contains(QStringLiteral("dither ") + FromUtf8(TextOf(chose.dither).word)),
                     qPrintable(said));
        }
    }
    QFile::remove(QDir::temp().filePath(QStringLiteral("zimbor-gallery-test.prg")));
#endif

    // Closing it unchecks its command.
    view->close();
    QVERIFY(!w.Control<QAction>("compareDithersAction")->isChecked());
}

void WindowGalleryTest::galleryFollowsEveryChange_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("tone slider") << 0;
    QTest::newRow("YUV distance") << 1;
    QTest::newRow("background") << 2;
    QTest::newRow("palette") << 3;
    QTest::newRow("pan") << 4;
    QTest::newRow("framing") << 5;
}

void WindowGalleryTest::galleryFollowsEveryChange() {
    QFETCH(int, change);
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    TGalleryView* view = OpenGallery(w, false);
    const int before = view->ShownInput();
    const QImage shown = view->Tile(DitherMode::Custom)->Picture();
    const ConversionResult result = *view->Tile(DitherMode::Custom)->Result();
    switch (change) {
        case 0:
            w.Control<QSlider>("TrackBar5")->setValue(40);
            break;
        case 1:
            w.Control<QCheckBox>("CheckBox2")->click();
            break;
        case 2:
            w.Control<QComboBox>("ComboBox1")->setCurrentIndex(6);
            break;
        case 3:
            w.Control<QComboBox>("paletteCombo")->setCurrentIndex(1);
            break;
        case 4:
            w.Pan(-40, -30);
            break;
        default:
            w->SetFraming(Framing{.mode = ScaleMode::Fit});
            break;
    }
    OpenGallery(w, true);
    QVERIFY(view->ShownInput() > before);
    // (The background colour may leave the picture as it was: its colour number changes.)
    QVERIFY(view->Tile(DitherMode::Custom)->Picture() != shown ||
            view->Tile(DitherMode::Custom)->Result()->background != result.background);
    for (DitherMode mode : {DitherMode::Custom, DitherMode::Stucki, DitherMode::Best}) {
        QCOMPARE(ShowsCoreConversion(*w.form, *view->Tile(mode)), QString());
    }
    // A mode chosen changes no picture: only the tint moves.
    const int submitted = view->SubmittedInput();
    w.Choose(DitherMode::BlueNoise);
    QVERIFY(WaitFor([&] { return view->Tile(DitherMode::BlueNoise)->Chosen(); }));
    QVERIFY(!view->Tile(DitherMode::Selective)->Chosen());
    QCOMPARE(view->SubmittedInput(), submitted);
}

void WindowGalleryTest::clickingAPictureChoosesItsMode() {
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    w.Control<QCheckBox>("liveCheck")->setChecked(true);
    TGalleryView* view = OpenGallery(w, false);
    QSignalSpy runs(w.form.get(), &TForm1::Processed);
    for (DitherMode mode : {DitherMode::Jarvis, DitherMode::Custom, DitherMode::Best}) {
        TGalleryTile* tile = view->Tile(mode);
        runs.clear();
        QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
        QCOMPARE(w->ReadSettings().dither, mode);
        // Live converts in it, as the gallery did.
        QVERIFY(WaitFor([&] { return runs.count() > 0; }));
        if (mode != DitherMode::Best) {
            QCOMPARE(w->LastConversion()->score.distance, tile->Result()->score.distance);
        }
        QVERIFY(WaitFor([&] { return tile->Chosen(); }));
    }
    QVERIFY(w.Control<QRadioButton>("moreDitherRadio")->isChecked());
    QCOMPARE(w.Control<QComboBox>("ditherCombo")->currentText(), QStringLiteral("Best"));
    // The keyboard chooses as well.
    TGalleryTile* none = view->Tile(DitherMode::None);
    none->setFocus();
    QTest::keyClick(none, Qt::Key_Space);
    QVERIFY(w.Control<QRadioButton>("RadioButton4")->isChecked());
}

void WindowGalleryTest::newerChangeSupersedesTheRunUnderWay_data() {
    QTest::addColumn<bool>("cancels");
    // A budget longer than any run: a newer change always cuts the run under way short.
    QTest::newRow("cut short") << true;
    // No budget: a run is always finished, and the newer change follows it.
    QTest::newRow("finished") << false;
}

void WindowGalleryTest::newerChangeSupersedesTheRunUnderWay() {
    QFETCH(bool, cancels);
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    TGalleryView* view = Gallery(w);
    // Slow conversions until the change, and no Best.
    std::atomic<bool> slow = true;
    GalleryRunner::Options options;
    options.budget = cancels ? std::chrono::hours(1) : GalleryRunner::Clock::duration::zero();
    options.settle = std::chrono::hours(1);
    options.lineHook = [&slow] {
        if (slow) std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    view->SetRunnerOptions(options);
    QSignalSpy updates(view, &TGalleryView::Updated);
    w.Control<QAction>("compareDithersAction")->trigger();
    QVERIFY(WaitFor([&] { return view->Counts().runs == 1; }));
    QCOMPARE(view->SubmittedInput(), 1);

    w.Control<QSlider>("TrackBar4")->setValue(30);
    QVERIFY(WaitFor([&] { return view->SubmittedInput() == 2; }));
    slow = false;
    QVERIFY(WaitFor([&] { return view->ShownInput() == 2; }));
    const GalleryCounts counts = view->Counts();
    QCOMPARE(counts.runs, 2);
    QCOMPARE(counts.cancelled, cancels ? 1 : 0);
    QCOMPARE(counts.delivered, cancels ? 1 : 2);
    QCOMPARE(updates.count(), cancels ? 1 : 2);
    QCOMPARE(counts.bestRuns, 0);
    for (DitherMode mode : {DitherMode::Selective, DitherMode::SierraLite}) {
        QCOMPARE(ShowsCoreConversion(*w.form, *view->Tile(mode)), QString());
    }
    view->SetRunnerOptions(GalleryRunner::Options{});
}

void WindowGalleryTest::closedGalleryConvertsNothing() {
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    TGalleryView* view = OpenGallery(w, false);
    QSignalSpy updates(view, &TGalleryView::Updated);
    w.Control<QAction>("compareDithersAction")->trigger();
    QVERIFY(!view->isVisible());
    w.Control<QSlider>("TrackBar1")->setValue(50);
    QTest::qWait(200);
    QCOMPARE(updates.count(), 0);
    QCOMPARE(view->Counts().runs, 0);
    // Opened again, it shows the crop as it stands.
    OpenGallery(w, false);
    QCOMPARE(ShowsCoreConversion(*w.form, *view->Tile(DitherMode::Atkinson)), QString());
}

}  // namespace zimbor

QTEST_MAIN(zimbor::WindowGalleryTest)
#include "window_gallery_test.moc"
