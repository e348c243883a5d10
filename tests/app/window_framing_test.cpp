// The framing in the window: the scale and "PAL aspect" give the crop that intake's FramePicture
// gives, the scroll bars follow the scaled picture, the overview moves the crop, View > Upright
// Photos turns JPEGs as their Exif tag says, Live follows every change, and the window's command
// line. Offscreen, with scripted dialogs.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>

#include "app/arguments.hpp"
#include "app/crop_overview.hpp"
#include "app/framed_crop.hpp"
#include "app/framing_panel.hpp"
#include "intake/crop.hpp"
#include "intake/framing.hpp"
#include "intake/orientation.hpp"
#include "tests/app/window_support.hpp"
#include "tests/support/tools.hpp"

namespace zimbor {
namespace {

// Framings as the tests pass them; a default Framing is taken as 100% without the PAL aspect,
// which is how Choose treats kAsIs.
constexpr Framing kAsIs{};
constexpr Framing kFit{.mode = ScaleMode::Fit};
constexpr Framing kFill{.mode = ScaleMode::Fill};

struct FramingCase {
    const char* name;
    Framing framing;
};

// Each scale mode with and without the PAL aspect, plus odd percents such as 7% and 33% that round
// the scaled size; every picture is crossed with every entry in framingAtOpenIsFramePicture_data.
const FramingCase kFramings[] = {
    {"Fit", kFit},
    {"Fill", kFill},
    {"50%", {.percent = 50}},
    {"7%", {.percent = 7}},
    {"100% PAL", {.palAspect = true}},
    {"Fit PAL", {.mode = ScaleMode::Fit, .palAspect = true}},
    {"Fill PAL", {.mode = ScaleMode::Fill, .palAspect = true}},
    {"33% PAL", {.percent = 33, .palAspect = true}},
};

// The pictures: wider than the crop, taller than it, and smaller than it.
struct PictureCase {
    const char* name;
    const char* file;
    // The size initTestCase writes the pattern at; ranges and labels are checked against it.
    QSize size;
};
// Two file formats, BMP and PNG, so the window opens each through its own loader.
const PictureCase kPictures[] = {
    {"wide", "wide.bmp", QSize(1000, 600)},
    {"tall", "tall.png", QSize(300, 700)},
    {"small", "small.bmp", QSize(100, 80)},
};

// Sets the framing controls as a user does.
void Choose(Window& w, const Framing& framing) {
    w.Control<QCheckBox>("palAspectCheck")->setChecked(framing.palAspect);
    switch (framing.mode) {
        case ScaleMode::Fit:
            w.Control<QComboBox>("scaleCombo")->setCurrentIndex(kScaleFit);
            break;
        case ScaleMode::Fill:
            w.Control<QComboBox>("scaleCombo")->setCurrentIndex(kScaleFill);
            break;
        case ScaleMode::Percent:
            // 100% has its own combo entry, so Percent at 100 picks that entry rather than Percent
            // with the spin box at 100.
            if (framing.percent == 100) {
                w.Control<QComboBox>("scaleCombo")->setCurrentIndex(kScaleAsIs);
            } else {
                // The spin box gets its value before Percent is chosen, so the percent is already
                // in place when the combo changes.
                w.Control<QSpinBox>("percentSpin")->setValue(framing.percent);
                w.Control<QComboBox>("scaleCombo")->setCurrentIndex(kScalePercent);
            }
            break;
    }
}

// Loads the file through the library's format recognition and loader, so the expected pixels start
// from the same decode the window uses.
SourcePicture Load(const QString& path) {
    const std::filesystem::path file(path.toStdString());
    return LoadPicture(file, RecognisePictureFile(file));
}

// What the crop shows of a scaled picture at a pan, on a black canvas.
CanvasImage CropOf(const SourcePicture& picture, int horizontal, int vertical) {
    // Value-initialised, so every pixel the picture doesn't cover stays zero.
    CanvasImage canvas{};
    // horizontal and vertical are scroll-bar values, zero or negative: the picture's offset from
    // the crop's top-left, so -68 puts scaled column 68 at the crop's left edge.
    DrawPicture(canvas, picture, horizontal, vertical);
    return canvas;
}

// The first pixel where the crop differs, or an empty string.
QString CropDifference(const TForm1& form, const CanvasImage& expected) {
    // Compared slot by slot in row order, so the report names the top-most, then left-most,
    // mismatch.
    const CanvasImage shown = ShownCrop(form);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = PixelSlot(x, y);
            if (shown[i] != expected[i]) {
                // Both colours printed as six hex digits, so the failure message is readable.
                return QStringLiteral("crop at (%1, %2): %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(shown[i], 6, 16)
                    .arg(expected[i], 6, 16);
            }
        }
    }
    return {};
}

// The scroll bars: ranges and positions.
struct Bars {
    // ScrollBar1 is the horizontal bar, ScrollBar2 the vertical one. At 100% a 1000-wide picture
    // is expected to give {-856, 0}, which is 144 minus the width, up to 0.
    ScrollRange horizontal;
    ScrollRange vertical;
    // The bars' values, which are the crop's left and top negated.
    int x = 0;
    int y = 0;
    // A defaulted comparison lets one QCOMPARE check ranges and positions together. A default
    // Bars, all zeros, is what Fit expects when there is nothing to pan.
    friend bool operator==(const Bars&, const Bars&) = default;
};
Bars BarsOf(const TForm1& form) {
    // The bars are read fresh on each call, so a Bars is a snapshot taken before or after a
    // change.
    return Bars{{Control<QScrollBar>(form, "ScrollBar1")->minimum(),
                 Control<QScrollBar>(form, "ScrollBar1")->maximum()},
                {Control<QScrollBar>(form, "ScrollBar2")->minimum(),
                 Control<QScrollBar>(form, "ScrollBar2")->maximum()},
                Control<QScrollBar>(form, "ScrollBar1")->value(),
                Control<QScrollBar>(form, "ScrollBar2")->value()};
}
// QCOMPARE finds this overload by argument-dependent lookup in this namespace and prints both Bars
// on a mismatch.
char* toString(const Bars& b) {
    return QTest::toString(QStringLiteral("x %1 in %2..%3, y %4 in %5..%6")
                               .arg(b.x)
                               .arg(b.horizontal.min)
                               .arg(b.horizontal.max)
                               .arg(b.y)
                               .arg(b.vertical.min)
                               .arg(b.vertical.max));
}

// The crop's centre as a fraction of the scaled picture, from the scroll bars.
QPointF CentreFraction(const TForm1& form, QSize scaled) {
    // Minus the bar value is the crop's left edge, and half the crop width added gives its centre
    // in scaled pixels. At -400 in a picture 1000 wide, (400 + 72) / 1000 = 0.472.
    return QPointF(
        (-Control<QScrollBar>(form, "ScrollBar1")->value() + kWidth / 2.0) / scaled.width(),
        (-Control<QScrollBar>(form, "ScrollBar2")->value() + kHeight / 2.0) / scaled.height());
}

// The scaled picture's size, as the overview has it.
QSize ScaledOf(const TForm1& form) {
    // Once a framing other than 100% is chosen this is the scaled size, not the file's: 280 x 168
    // for Fill of 1000 x 600.
    return Control<TCropOverview>(form, "cropOverview")->PictureSize();
}

void Mouse(QWidget* widget, QEvent::Type type, QPoint at) {
    // A move carries no button of its own, with the left button held. A release carries the left
    // button, with none held afterwards. A press carries and holds the left button.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    // The event is delivered straight to the widget, with no real pointer, so the overview
    // receives it offscreen.
    QApplication::sendEvent(widget, &event);
}

// A large photograph: the example enlarged smoothly (bilinear, by Qt), soft as a photograph is
// at its own resolution.
SourcePicture Photo(int width, int height) {
    // Smooth enlargement gives gradual gradients, unlike the test patterns, so resampling through
    // a reduced copy is measured on photograph-like content.
    const QImage image = QImage(ExamplePath("cat.jpg"))
                             .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    SourcePicture picture;
    picture.width = width;
    picture.height = height;
    // The pixel count is computed in size_t, widened before multiplying.
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // The alpha byte is masked off before SwapRedBlue, the same conversion the overview
            // comparison applies to the other side.
            picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)] = SwapRedBlue(line[x] & 0xFFFFFFu);
        }
    }
    return picture;
}

int LargestChannelDifference(const SourcePicture& a, const SourcePicture& b) {
    // The largest absolute difference in any channel over all pixels. b is indexed by a's pixels,
    // so the two must be the same size; callers check width and height first.
    int largest = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        // Only the three low bytes, the colour channels, are compared; the top byte is not.
        for (int shift : {0, 8, 16}) {
            const int ca = static_cast<int>((a.pixels[i] >> shift) & 0xFFu);
            const int cb = static_cast<int>((b.pixels[i] >> shift) & 0xFFu);
            largest = std::max(largest, std::abs(ca - cb));
        }
    }
    return largest;
}

QString Exiftool() {
    // Empty when exiftool isn't found on the PATH.
    return QStandardPaths::findExecutable(QStringLiteral("exiftool"));
}

}  // namespace

// Drives the window offscreen through the Window helper. Each slot makes its own windows, so only
// dir_ and its pictures are shared between slots.
class WindowFramingTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void startsAt100PercentAndDefaultsLeaveTheFraming();
    // QTest runs each slot once per row that its _data slot of the same name adds.
    void framingAtOpenIsFramePicture_data();
    void framingAtOpenIsFramePicture();
    void reframingIsFramePictureWherePanned_data();
    void reframingIsFramePictureWherePanned();
    void fillStartsCentredOtherChangesKeepTheCentre();
    void palAspectWidensTheScrollRange();
    void numbersAreInTheCommandLinesTerms();
    void overviewShowsThePictureAndTheCrop();
    void overviewClickAndDragMoveTheScrollBars();
    void uprightPhotosTurnsEveryOrientation_data();
    void uprightPhotosTurnsEveryOrientation();
    void liveRunsOnEveryFramingChange();
    void largePictureIsScaledFromAReducedCopy();
    void commandLineArguments_data();
    void commandLineArguments();
    void commandLineMistakes_data();
    void commandLineMistakes();

  private:
    // initTestCase writes the pictures here; the directory is removed along with the test object.
    QTemporaryDir dir_;
    // Joins the directory with the file name; the file exists only once initTestCase has run.
    QString PathOf(const PictureCase& picture) const { return dir_.filePath(picture.file); }
};

void WindowFramingTest::initTestCase() {
    QVERIFY(dir_.isValid());
    // Seeds of 40, 80 and 120, one per picture, so the three patterns differ.
    int seed = 0;
    for (const PictureCase& picture : kPictures) {
        SavePattern(dir_, picture.file,
                    Pattern(picture.size.width(), picture.size.height(), seed += 40));
    }
}

void WindowFramingTest::startsAt100PercentAndDefaultsLeaveTheFraming() {
    Window w;
    QCOMPARE(w.Control<QComboBox>("scaleCombo")->currentText(), QStringLiteral("100%"));
    QStringList items;
    for (int i = 0; i < w.Control<QComboBox>("scaleCombo")->count(); ++i)
        items << w.Control<QComboBox>("scaleCombo")->itemText(i);
    QCOMPARE(items, QStringList({"100%", "Fit", "Fill", "Percent"}));
    QCOMPARE(w.Control<QSpinBox>("percentSpin")->minimum(), 1);
    QCOMPARE(w.Control<QSpinBox>("percentSpin")->maximum(), 100);
    // The spin box stays disabled until Percent is chosen below.
    QVERIFY(!w.Control<QSpinBox>("percentSpin")->isEnabled());
    QCOMPARE(w.Control<QCheckBox>("palAspectCheck")->text(), QStringLiteral("PAL aspect"));
    QVERIFY(!w.Control<QCheckBox>("palAspectCheck")->isChecked());
    QVERIFY(w.Control<QAction>("uprightAction")->isCheckable() &&
            w.Control<QAction>("uprightAction")->isChecked());
    QVERIFY(w.Control<QMenu>("viewMenu")->actions().contains(w.Control<QAction>("uprightAction")));
    // With nothing opened, the framing read from the controls is the identity.
    QVERIFY(IsIdentity(w->ReadFraming()));
    QCOMPARE(w.Control<QLabel>("pictureSizeLabel")->text(), QString());
    QVERIFY(w.Control<TCropOverview>("cropOverview")->Picture().isNull());

    // Before a picture, the framing is only a setting: the crop stays black, nothing is shown.
    Choose(w, kFill);
    QCOMPARE(ShowsBlack(w.Control<TImagePreview>("Image1")), QString());
    QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(), QString());
    QCOMPARE(w.Control<QLabel>("pictureSizeLabel")->text(), QString());
    // Choosing Percent enables the spin box, and the framing takes the spin box's value.
    w.Control<QComboBox>("scaleCombo")->setCurrentIndex(kScalePercent);
    QVERIFY(w.Control<QSpinBox>("percentSpin")->isEnabled());
    QCOMPARE(w->ReadFraming().percent, w.Control<QSpinBox>("percentSpin")->value());

    // Defaults put the conversion's settings back; the framing belongs to the picture and the
    // crop, which stay.
    w.Open(PathOf(kPictures[0]));
    // Changed after opening, so the crop and bars captured next belong to the PAL-aspect picture.
    w.Control<QCheckBox>("palAspectCheck")->setChecked(true);
    const QImage crop = w.Control<TImagePreview>("Image1")->Picture();
    const Bars bars = BarsOf(*w.form);
    // The assertions after this click require the scale, the PAL aspect, the crop's pixels and the
    // bars to be exactly as they were.
    w.Control<QPushButton>("Button2")->click();
    QCOMPARE(w.Control<QComboBox>("scaleCombo")->currentIndex(), int{kScalePercent});
    QVERIFY(w.Control<QCheckBox>("palAspectCheck")->isChecked());
    QCOMPARE(w.Control<TImagePreview>("Image1")->Picture(), crop);
    QCOMPARE(BarsOf(*w.form), bars);
}

void WindowFramingTest::framingAtOpenIsFramePicture_data() {
    // Rows hold indices into kPictures and kFramings as plain ints; the tags read like "wide Fit".
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("framing");
    for (std::size_t p = 0; p < std::size(kPictures); ++p) {
        for (std::size_t f = 0; f < std::size(kFramings); ++f) {
            QTest::addRow("%s %s", kPictures[p].name, kFramings[f].name)
                << static_cast<int>(p) << static_cast<int>(f);
        }
    }
}

void WindowFramingTest::framingAtOpenIsFramePicture() {
    QFETCH(int, picture);
    QFETCH(int, framing);
    const QString path = PathOf(kPictures[picture]);
    const Framing& f = kFramings[framing].framing;
    // The expectation comes from the library's FramePicture on the file as loaded, independent of
    // the window's own scaling.
    const FramedPicture expected = FramePicture(Load(path), f);

    Window w;
    // A picture panned before: a framed picture starts from black, as a conversion does, and
    // keeps nothing of it.
    w.Open(PathOf(kPictures[0]));
    // Panned on the wide picture first, so any leftover pan would shift the crop expected for the
    // next picture.
    w.Pan(-300, -200);
    // As the command line sets it, before the picture is opened.
    w->SetFraming(f);
    w.Open(path);
    // The ranges follow the scaled size, and the values sit at FramePicture's crop start, negated.
    QCOMPARE(BarsOf(*w.form),
             (Bars{HorizontalRange(expected.picture.width), VerticalRange(expected.picture.height),
                   -expected.cropLeft, -expected.cropTop}));
    QCOMPARE(
        CropDifference(*w.form, CropOf(expected.picture, -expected.cropLeft, -expected.cropTop)),
        QString());
    // The label gives the crop's start and the scaled size in scaled pixels; for wide with Fill
    // that is x 68, y 0 in 280 x 168.
    QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(), QStringLiteral("x %1, y %2\nin %3 x %4")
                                                              .arg(expected.cropLeft)
                                                              .arg(expected.cropTop)
                                                              .arg(expected.picture.width)
                                                              .arg(expected.picture.height));

    // Panned to the far corner and half way back, through the scroll bars.
    const Bars start = BarsOf(*w.form);
    // The minimums reach the far corner. Halved by integer division, which rounds toward zero,
    // they stay inside the range. (0, 0) is the top-left.
    for (const QPoint at :
         {QPoint(start.horizontal.min, start.vertical.min),
          QPoint(start.horizontal.min / 2, start.vertical.min / 2), QPoint(0, 0)}) {
        w.Pan(at.x(), at.y());
        QCOMPARE(CropDifference(*w.form, CropOf(expected.picture, at.x(), at.y())), QString());
    }
    // No dialog reported an error while opening or panning.
    QVERIFY(w.dialogs->errors.empty());
}

void WindowFramingTest::reframingIsFramePictureWherePanned_data() {
    framingAtOpenIsFramePicture_data();
}

void WindowFramingTest::reframingIsFramePictureWherePanned() {
    QFETCH(int, picture);
    QFETCH(int, framing);
    const QString path = PathOf(kPictures[picture]);
    const Framing& f = kFramings[framing].framing;
    const FramedPicture expected = FramePicture(Load(path), f);

    // Changed on the picture shown: the same scaled picture, wherever the crop now lies in it.
    Window w;
    w.Open(path);
    // Panned before reframing, so the crop lands wherever keeping the centre puts it; the crop is
    // checked at the bars' own values, not at FramePicture's start.
    w.Pan(-40, -30);
    Choose(w, f);
    const Bars bars = BarsOf(*w.form);
    QCOMPARE(bars.horizontal, HorizontalRange(expected.picture.width));
    QCOMPARE(bars.vertical, VerticalRange(expected.picture.height));
    QCOMPARE(CropDifference(*w.form, CropOf(expected.picture, bars.x, bars.y)), QString());

    // And back to 100%: the picture as it is, as today.
    Choose(w, kAsIs);
    // Qt's own decode of the file: 100% must show it pixel for pixel, shifted by the bars, with
    // black outside it.
    const QImage image(PathOf(kPictures[picture]));
    QCOMPARE(BarsOf(*w.form).horizontal, HorizontalRange(image.width()));
    QCOMPARE(Difference(w.Control<TImagePreview>("Image1"),
                        [&](int x, int y) {
                            // Crop pixel (x, y) shows picture pixel (x minus the bar value); bar
                            // values are zero or negative, so this reaches right and down into the
                            // picture.
                            const QPoint at(x - w.Control<QScrollBar>("ScrollBar1")->value(),
                                            y - w.Control<QScrollBar>("ScrollBar2")->value());
                            return image.rect().contains(at) ? image.pixel(at) : kBlack;
                        }),
             QString());
}

void WindowFramingTest::fillStartsCentredOtherChangesKeepTheCentre() {
    Window w;
    w.Open(PathOf(kPictures[0]));  // 1000 x 600
    w.Pan(-400, -200);
    // At -400, -200 the centre is (472 / 1000, 284 / 600).
    QPointF centre = CentreFraction(*w.form, QSize(1000, 600));

    // Each change keeps the crop's centre on the same point of the picture, within a pixel of
    // the new picture.
    const auto keeps = [&](const Framing& framing) {
        // Each call chooses a framing, measures the new centre against the last one, then makes
        // the new centre the reference. A drift of up to one pixel of the new scaled size is
        // allowed for rounding.
        Choose(w, framing);
        const QSize scaled = ScaledOf(*w.form);
        const QPointF now = CentreFraction(*w.form, scaled);
        const bool kept = std::abs(now.x() - centre.x()) * scaled.width() <= 1.0 &&
                          std::abs(now.y() - centre.y()) * scaled.height() <= 1.0;
        centre = now;
        return kept;
    };
    QVERIFY(keeps({.percent = 50}));
    // Half of 1000 x 600.
    QCOMPARE(ScaledOf(*w.form), QSize(500, 300));
    QVERIFY(keeps({.percent = 37}));
    QVERIFY(keeps({.percent = 37, .palAspect = true}));

    // Fill, chosen, starts centred: 280 x 168.
    Choose(w, kFill);
    // 168 / 600 is 0.28, which gives 280 wide: a range down to 144 - 280 = -136, centred at -68.
    // The height fits exactly, so the vertical range is 0..0.
    QCOMPARE(BarsOf(*w.form), (Bars{{-136, 0}, {0, 0}, -68, 0}));
    // Panned, then PAL aspect: the centre stays where it was put.
    w.Pan(-20, 0);
    // The reference is reset after the pan, because choosing Fill recentred and dropped the
    // earlier centre.
    centre = CentreFraction(*w.form, QSize(280, 168));
    QVERIFY(keeps({.mode = ScaleMode::Fill, .palAspect = true}));
    QVERIFY(keeps({.palAspect = true}));
    QVERIFY(keeps(kAsIs));

    // Fit shows all of it; there is nothing to pan.
    Choose(w, kFit);
    // Fit's picture is no larger than the crop either way, so both ranges are 0..0 and both bars
    // are at 0.
    QCOMPARE(BarsOf(*w.form), (Bars{}));
    QVERIFY(w.dialogs->errors.empty());
}

void WindowFramingTest::palAspectWidensTheScrollRange() {
    // 1000 x 600 counts as 1068.4 x 600 with the PAL aspect.
    const struct {
        const char* name;
        Framing framing;
        int plain;  // the horizontal range's minimum without the PAL aspect
        int pal;    // and with it
    } cases[] = {
        {"100%", kAsIs, 144 - 1000, 144 - 1068},
        {"50%", {.percent = 50}, 144 - 500, 144 - 534},
        {"Fill", kFill, 144 - 280, 144 - 299},
        // Fit keeps the whole picture inside: narrower than the crop either way.
        {"Fit", kFit, 0, 0},
    };
    // 1068.4 rounds down to 1068, and Fill's 280 x 1.0684 = 299.15 to 299, giving the pal minimums
    // in the cases.
    Window w;
    w.Open(PathOf(kPictures[0]));
    // Each scale is read plain, then with the PAL aspect; the vertical minimum must not change,
    // since only the width grows.
    for (const auto& c : cases) {
        Framing framing = c.framing;
        Choose(w, framing);
        QVERIFY2(w.Control<QScrollBar>("ScrollBar1")->minimum() == c.plain, c.name);
        const int vertical = w.Control<QScrollBar>("ScrollBar2")->minimum();
        framing.palAspect = true;
        Choose(w, framing);
        QVERIFY2(w.Control<QScrollBar>("ScrollBar1")->minimum() == c.pal, c.name);
        QVERIFY2(w.Control<QScrollBar>("ScrollBar2")->minimum() == vertical, c.name);
        // The PAL aspect is turned off again, so the next case's plain reading starts without it.
        w.Control<QCheckBox>("palAspectCheck")->setChecked(false);
    }
}

void WindowFramingTest::numbersAreInTheCommandLinesTerms() {
    const struct {
        const char* name;
        Framing framing;
        // Source size, then the scale, then the command-line options that give the same framing.
        const char* numbers;  // pictureSizeLabel
        const char* place;    // cropPlaceLabel, at the crop's start
    } cases[] = {
        {"100%", kAsIs, "1000 x 600\nat 100%\n--resize 100", "x 0, y 0\nin 1000 x 600"},
        {"Fit", kFit, "1000 x 600\nat 14.4%\n--fit", "x 0, y 0\nin 144 x 168"},
        {"Fill", kFill, "1000 x 600\nat 28.0%\n--fill", "x 68, y 0\nin 280 x 168"},
        {"25%", {.percent = 25}, "1000 x 600\nat 25%\n--resize 25", "x 0, y 0\nin 250 x 150"},
        {"Fill PAL",
         {.mode = ScaleMode::Fill, .palAspect = true},
         "1000 x 600\nat 28.0%\n--fill\n--pal-aspect",
         "x 77, y 0\nin 299 x 168"},
    };
    // Fit's 144 / 1000 is 14.4%, and its place is the crop itself, 144 x 168. Fill's 0.28 shows as
    // 28.0% with x = (280 - 144) / 2 = 68. Fill PAL's 299 gives x 77.
    for (const auto& c : cases) {
        Window w;
        // Set before opening, as the command line does, so the labels are the first ones computed
        // for the picture.
        w->SetFraming(c.framing);
        w.Open(PathOf(kPictures[0]));
        QCOMPARE(w.Control<QLabel>("pictureSizeLabel")->text(), QString::fromLatin1(c.numbers));
        QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(), QString::fromLatin1(c.place));
    }
    // A 1% picture of 100 x 80 is one pixel high; the scale is still the one asked for.
    Window w;
    w.Open(PathOf(kPictures[2]));
    // 100 x 80 at 1% is 1 x 0.8. The place shows 1 x 1, while the label keeps the 1% that was
    // asked for.
    Choose(w, {.percent = 1});
    QCOMPARE(w.Control<QLabel>("pictureSizeLabel")->text(),
             QStringLiteral("100 x 80\nat 1%\n--resize 1"));
    QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(), QStringLiteral("x 0, y 0\nin 1 x 1"));
    // Fill enlarges a small picture: 210 x 168.
    Choose(w, kFill);
    QCOMPARE(w.Control<QLabel>("pictureSizeLabel")->text(),
             QStringLiteral("100 x 80\nat 210%\n--fill"));
}

void WindowFramingTest::overviewShowsThePictureAndTheCrop() {
    Window w;
    const QString path = PathOf(kPictures[0]);
    w.Open(path);
    TCropOverview* overview = w.Control<TCropOverview>("cropOverview");
    // 1000 x 600 in 120 x 84: 120 x 72, centred.
    QCOMPARE(overview->Picture().size(), QSize(120, 72));
    QCOMPARE(overview->PictureSize(), QSize(1000, 600));
    QCOMPARE(overview->PictureArea(), QRect(1, 7, 120, 72));
    // The overview's pixels are the library's resample of the whole picture to 120 x 72; (60, 30)
    // is a sample near the middle.
    const SourcePicture reduced = ResamplePicture(Load(path), 120, 72);
    QCOMPARE(overview->Picture().pixel(60, 30) & 0xFFFFFFu, SwapRedBlue(reduced.At(60, 30)));
    QCOMPARE(overview->Crop(), QRect(0, 0, 144, 168));
    w.Pan(-500, -300);
    // Crop is in scaled-picture pixels: the negated bar values and the crop's 144 x 168.
    QCOMPARE(overview->Crop(), QRect(500, 300, 144, 168));
    // 144 x 168 at 0.12: 17 x 20 pixels from (60, 36) of the reduced picture.
    QCOMPARE(overview->CropArea(), QRect(61, 43, 17, 20));

    // Framed anew, it shows the scaled picture: Fill's is 280 x 168, Fit's the crop itself.
    Choose(w, kFill);
    // Fill's 280 x 168 has the same 5:3 shape, so it reduces to the same 120 x 72; the crop starts
    // at the centred x of 68.
    QCOMPARE(overview->PictureSize(), QSize(280, 168));
    QCOMPARE(overview->Picture().size(), QSize(120, 72));
    QCOMPARE(overview->Crop(), QRect(68, 0, 144, 168));
    Choose(w, kFit);
    // Fit's picture is the crop's size. 84 / 168 = 0.5 gives 72 x 84, and the crop rectangle
    // covers all of it.
    QCOMPARE(overview->PictureSize(), QSize(144, 168));
    QCOMPARE(overview->Picture().size(), QSize(72, 84));
    QCOMPARE(overview->CropArea(), overview->PictureArea());

    // A portrait picture stands in the middle.
    Choose(w, kAsIs);
    w.Open(PathOf(kPictures[1]));  // 300 x 700
    // 84 / 700 = 0.12 gives 36 x 84, centred across at (120 - 36) / 2 = 42, plus the one-pixel
    // offset, which gives 43.
    QCOMPARE(overview->Picture().size(), QSize(36, 84));
    QCOMPARE(overview->PictureArea(), QRect(43, 1, 36, 84));
}

void WindowFramingTest::overviewClickAndDragMoveTheScrollBars() {
    Window w;
    w.Open(PathOf(kPictures[0]));  // 1000 x 600, shown 120 x 72 at (1, 7): 25 / 3 a pixel
    TCropOverview* overview = w.Control<TCropOverview>("cropOverview");
    // Counts changes to the horizontal bar, to show that a click moves it once rather than in
    // steps.
    QSignalSpy moved(w.Control<QScrollBar>("ScrollBar1"), &QScrollBar::valueChanged);

    // A click away from the rectangle centres the crop there: (61, 43) is (500, 300).
    Mouse(overview, QEvent::MouseButtonPress, QPoint(61, 43));
    Mouse(overview, QEvent::MouseButtonRelease, QPoint(61, 43));
    QCOMPARE(BarsOf(*w.form), (Bars{{-856, 0}, {-432, 0}, -428, -216}));
    QCOMPARE(moved.count(), 1);
    const SourcePicture picture = Load(PathOf(kPictures[0]));
    QCOMPARE(CropDifference(*w.form, CropOf(picture, -428, -216)), QString());

    // The rectangle dragged by 12 x 6 overview pixels moves the crop by 100 x 50.
    const QPoint inside = overview->CropArea().center();
    // A press inside the rectangle starts a drag instead of recentring.
    Mouse(overview, QEvent::MouseButtonPress, inside);
    Mouse(overview, QEvent::MouseMove, inside + QPoint(6, 3));
    Mouse(overview, QEvent::MouseMove, inside + QPoint(12, 6));
    // 12 and 6 times 25 / 3 are 100 and 50, moving the crop from -428, -216 to -528, -266; the
    // halfway move is delivered as well.
    Mouse(overview, QEvent::MouseButtonRelease, inside + QPoint(12, 6));
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->value(), -528);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), -266);
    QCOMPARE(overview->Crop(), QRect(528, 266, 144, 168));
    QCOMPARE(CropDifference(*w.form, CropOf(picture, -528, -266)), QString());

    // Past the picture's edges the scroll bars stop it, as they stop a drag of the crop.
    Mouse(overview, QEvent::MouseButtonPress, overview->CropArea().center());
    // The drag target lies far past the picture, and the bars clamp at their minimums, -856 and
    // -432.
    Mouse(overview, QEvent::MouseMove, QPoint(200, 200));
    Mouse(overview, QEvent::MouseButtonRelease, QPoint(200, 200));
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->value(), -856);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), -432);
    // (0, 0) is above and left of the picture area; recentring there clamps to the bars' maximums,
    // 0.
    Mouse(overview, QEvent::MouseButtonPress, QPoint(0, 0));
    Mouse(overview, QEvent::MouseButtonRelease, QPoint(0, 0));
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->value(), 0);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), 0);

    // On a scaled picture, in its pixels: Fill's 280 x 168, at 7 / 3 a pixel.
    Choose(w, kFill);
    // x 1 is the picture's left edge. A crop centred there would start left of 0, so the bar stops
    // at 0; the vertical range is 0..0 because 168 fills the crop's height.
    Mouse(overview, QEvent::MouseButtonPress, QPoint(1, 40));
    Mouse(overview, QEvent::MouseButtonRelease, QPoint(1, 40));
    QCOMPARE(BarsOf(*w.form), (Bars{{-136, 0}, {0, 0}, 0, 0}));
    // Before a picture, there is nothing to move.
    Window empty;
    // With no picture open, a press must leave the bars where they are.
    Mouse(empty.Control<TCropOverview>("cropOverview"), QEvent::MouseButtonPress, QPoint(60, 40));
    QCOMPARE(empty.Control<QScrollBar>("ScrollBar1")->value(), 0);
}

void WindowFramingTest::uprightPhotosTurnsEveryOrientation_data() {
    QTest::addColumn<int>("orientation");
    // The eight Exif orientation values, 1 to 8.
    for (int value = 1; value <= 8; ++value) QTest::addRow("Orientation %d", value) << value;
}

void WindowFramingTest::uprightPhotosTurnsEveryOrientation() {
    QFETCH(int, orientation);
    ZIMBOR_QREQUIRE_TOOL(Exiftool(), "exiftool", "libimage-exiftool-perl");
    // A JFIF file from Qt, with an Exif Orientation tag added by exiftool.
    const QString path = dir_.filePath(QStringLiteral("tagged%1.jpg").arg(orientation));
    // The pattern is seeded with the orientation so each file differs.
    QVERIFY(Pattern(300, 200, orientation).save(path, "jpg", 95));
    QProcess exiftool;
    // -n writes the tag as a number, -overwrite_original keeps no backup copy, and -q keeps
    // exiftool quiet.
    exiftool.start(Exiftool(), {"-q", "-overwrite_original", "-n",
                                QStringLiteral("-Orientation=%1").arg(orientation), path});
    QVERIFY(exiftool.waitForFinished() && exiftool.exitCode() == 0);

    const QByteArray bytes = ReadBytes(path);
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             static_cast<std::size_t>(bytes.size()));
    const auto value = static_cast<ExifOrientation>(orientation);
    // The library's reader finds the tag with the value that was written.
    QCOMPARE(ReadJpegOrientation(span), value);
    const SourcePicture stored = DecodePicture(span, PictureFormat::Jpeg, "tagged.jpg");
    // Expected pixels: the stored decode, turned by the library.
    const SourcePicture upright = OrientPicture(stored, value);
    const QString size = QStringLiteral("%1 x %2").arg(upright.width).arg(upright.height);

    Window w;
    w.Open(path);
    QCOMPARE(CropDifference(*w.form, CropOf(upright, 0, 0)), QString());
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->minimum(), HorizontalRange(upright.width).min);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->minimum(), VerticalRange(upright.height).min);
    QVERIFY(w.Control<QLabel>("pictureSizeLabel")->text().startsWith(size + "\n"));

    // Unchecked: the pixels as stored, as --ignore-orientation; checked again, upright. A
    // picture turned starts over, as when opened; one that is upright as stored stays as it is.
    w.Pan(-20, -20);
    // Unchecking shows the pixels as stored.
    w.Control<QAction>("uprightAction")->trigger();
    QVERIFY(!w.Control<QAction>("uprightAction")->isChecked());
    // Orientation 1 leaves the picture as it is, so the -20 pan survives; any other turns it and
    // starts over at 0, 0.
    const int start = value == ExifOrientation::Upright ? -20 : 0;
    QCOMPARE(BarsOf(*w.form),
             (Bars{HorizontalRange(stored.width), VerticalRange(stored.height), start, start}));
    QCOMPARE(CropDifference(*w.form, CropOf(stored, start, start)), QString());
    // Back at the origin, so the upright crop can be compared at 0, 0 after checking again.
    w.Pan(0, 0);
    w.Control<QAction>("uprightAction")->trigger();
    QCOMPARE(CropDifference(*w.form, CropOf(upright, 0, 0)), QString());

    // Opened with it unchecked: stored; and framing scales the upright picture.
    w.Control<QAction>("uprightAction")->setChecked(false);
    w.Open(path);
    QCOMPARE(CropDifference(*w.form, CropOf(stored, 0, 0)), QString());
    // Checked again before Fill, so Fill scales the upright picture.
    w.Control<QAction>("uprightAction")->setChecked(true);
    Choose(w, kFill);
    const FramedPicture filled = FramePicture(upright, kFill);
    QCOMPARE(CropDifference(*w.form, CropOf(filled.picture, -filled.cropLeft, -filled.cropTop)),
             QString());
    QVERIFY(w.dialogs->errors.empty());
}

void WindowFramingTest::liveRunsOnEveryFramingChange() {
    ZIMBOR_QREQUIRE_TOOL(Exiftool(), "exiftool", "libimage-exiftool-perl");
    const QString tagged = dir_.filePath(QStringLiteral("live.jpg"));
    // Stored 300 x 200; orientation 8 turns it, so Upright Photos changes what is shown.
    QVERIFY(Pattern(300, 200, 9).save(tagged, "jpg", 95));
    QProcess exiftool;
    exiftool.start(Exiftool(), {"-q", "-overwrite_original", "-n", "-Orientation=8", tagged});
    QVERIFY(exiftool.waitForFinished() && exiftool.exitCode() == 0);

    // The percentage case needs Percent as the mode before stepping the spin box changes the
    // framing.
    const auto percent = [](Window& w) {
        w.Control<QComboBox>("scaleCombo")->setCurrentIndex(kScalePercent);
    };
    const auto nothing = [](Window&) {};
    const struct {
        const char* name;
        // prepare runs before Live is switched on, so any run it causes is settled before counting
        // starts.
        std::function<void(Window&)> prepare;
        std::function<void(Window&)> make;
    } changes[] = {
        {"Fit", nothing,
         [](Window& w) { w.Control<QComboBox>("scaleCombo")->setCurrentIndex(kScaleFit); }},
        {"Fill", nothing,
         [](Window& w) { w.Control<QComboBox>("scaleCombo")->setCurrentIndex(kScaleFill); }},
        {"Percent", nothing, percent},
        {"percentage", percent, [](Window& w) { w.Control<QSpinBox>("percentSpin")->stepUp(); }},
        {"PAL aspect", nothing, [](Window& w) { w.Control<QCheckBox>("palAspectCheck")->click(); }},
        {"Upright Photos", nothing,
         [](Window& w) { w.Control<QAction>("uprightAction")->trigger(); }},
        // The upright picture, 200 x 300, is shown 36 x 84 from (43, 1): its bottom-right.
        {"overview", nothing,
         [](Window& w) {
             // A single press at the picture's bottom-right corner recentres the crop there.
             Mouse(w.Control<TCropOverview>("cropOverview"), QEvent::MouseButtonPress, {78, 84});
         }},
    };
    for (const auto& change : changes) {
        // A new window for each change, so every count starts from the same state: picture open,
        // Live on, settled.
        Window w;
        w.Open(tagged);
        change.prepare(w);
        w.Control<QCheckBox>("liveCheck")->click();
        SettleLive(*w.form);
        // Processed is counted from here, after the run Live made when it was switched on.
        QSignalSpy runs(w.form.get(), &TForm1::Processed);
        const QImage before = w.Control<TImagePreview>("Image1")->Picture();
        change.make(w);
        SettleLive(*w.form);
        // Exactly one run per change.
        QVERIFY2(runs.count() == 1, change.name);
        QVERIFY2(w.Control<TImagePreview>("Image1")->Picture() != before, change.name);
        // The processed plane must match a reference run made from the window's current settings.
        QCOMPARE(ShowsPlane(w.Control<TImagePreview>("Image2"),
                            Reference(*w.form, w->ReadSettings())->planes.MappedImage),
                 QString());
    }
    // A percentage typed into the box changes nothing until it is entered.
    Window w;
    w.Open(tagged);
    w.Control<QComboBox>("scaleCombo")->setCurrentIndex(kScalePercent);
    w.Control<QCheckBox>("liveCheck")->click();
    SettleLive(*w.form);
    QSignalSpy runs(w.form.get(), &TForm1::Processed);
    // The spin box's own line edit, so the value goes through typing rather than setValue.
    QLineEdit* edit = w.Control<QSpinBox>("percentSpin")->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("75"));
    SettleLive(*w.form);
    // Typed but not yet entered: no run.
    QCOMPARE(runs.count(), 0);
    // Return commits 75, and one run follows.
    QTest::keyClick(edit, Qt::Key_Return);
    SettleLive(*w.form);
    QCOMPARE(runs.count(), 1);
    QCOMPARE(w->ReadFraming().percent, 75);
    // The crop was larger than the 100 x 150 picture: it is centred on the larger one.
    QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(),
             QStringLiteral("x 3, y 29\nin 150 x 225"));
}

void WindowFramingTest::largePictureIsScaledFromAReducedCopy() {
    // A picture of up to 2 MP is scaled from its own pixels: exactly FramePicture.
    {
        // FramedCrop used on its own, without a window.
        FramedCrop crop;
        // 1600 x 1200 is 1.92 MP, below the limit, so no reduced copy is made.
        crop.Load(Photo(1600, 1200), kAsIs);
        QCOMPARE(crop.ReducedCopies(), 0);
        crop.Reframe(kFill);
        QVERIFY(crop.Framed().pixels == FramePicture(Photo(1600, 1200), kFill).picture.pixels);
    }
    // A larger one from a reduced copy, made when it opens: within 2 levels of FramePicture.
    const SourcePicture photo = Photo(3000, 2250);
    FramedCrop crop;
    crop.Load(photo, kAsIs);
    QCOMPARE(crop.ReducedCopies(), 1);
    for (const FramingCase& c : kFramings) {
        crop.Reframe(c.framing);
        const FramedPicture expected = FramePicture(photo, c.framing);
        QCOMPARE(crop.Framed().width, expected.picture.width);
        QCOMPARE(crop.Framed().height, expected.picture.height);
        // Sizes are checked first, so indexing by the framed picture's pixels stays within both
        // pictures.
        const int difference = LargestChannelDifference(crop.Framed(), expected.picture);
        QVERIFY2(difference <= 2, qPrintable(QStringLiteral("%1: %2 levels apart")
                                                 .arg(QString::fromLatin1(c.name))
                                                 .arg(difference)));
    }
    // Fit made a smaller copy of its own; 50% scaled the picture itself.
    QCOMPARE(crop.ReducedCopies(), 2);
    // At 100% the picture itself, untouched.
    crop.Reframe(kAsIs);
    // At 100% the loaded pixels come back unchanged.
    QVERIFY(crop.Framed().pixels == photo.pixels);
    const SourcePicture overview = crop.Overview(kOverviewWidth, kOverviewHeight);
    // 3000 x 2250 is 4:3, so a height of 84 gives a width of 112.
    QCOMPARE(overview.width, 112);
    QCOMPARE(overview.height, 84);
    QVERIFY(LargestChannelDifference(overview, ResamplePicture(photo, 112, 84)) <= 2);
}

void WindowFramingTest::commandLineArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("pal");
    QTest::addColumn<bool>("upright");
    QTest::addColumn<int>("x");  // -1: not given
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("picture");
    // Modes are stored as ints, the enum's values, for the QTest columns.
    const int percent = static_cast<int>(ScaleMode::Percent);
    const int fit = static_cast<int>(ScaleMode::Fit);
    const int fill = static_cast<int>(ScaleMode::Fill);
    // With nothing given: 100%, no PAL aspect, upright on, no position and no picture.
    QTest::newRow("nothing") << QStringList() << percent << 100 << false << true << -1 << -1
                             << QString();
    QTest::newRow("picture") << QStringList{"cat.jpg"} << percent << 100 << false << true << -1
                             << -1 << "cat.jpg";
    QTest::newRow("fill") << QStringList{"--fill", "cat.jpg"} << fill << 100 << false << true << -1
                          << -1 << "cat.jpg";
    // An option placed after the picture still applies.
    QTest::newRow("fit after") << QStringList{"cat.jpg", "--fit"} << fit << 100 << false << true
                               << -1 << -1 << "cat.jpg";
    QTest::newRow("resize") << QStringList{"--resize", "50"} << percent << 50 << false << true << -1
                            << -1 << QString();
    QTest::newRow("resize=") << QStringList{"--resize=1", "--pal-aspect"} << percent << 1 << true
                             << true << -1 << -1 << QString();
    // --x 10 and --y=20 show both value forms. --ignore-orientation turns upright off.
    QTest::newRow("everything")
        << QStringList{"--ignore-orientation", "--fill", "--x", "10", "--y=20",
                       "--pal-aspect",         "a.png"}
        << fill << 100 << true << false << 10 << 20 << "a.png";
    // Words after -- are taken as pictures even when they look like options.
    QTest::newRow("dash picture") << QStringList{"--fit", "--", "--fill"} << fit << 100 << false
                                  << true << -1 << -1 << "--fill";
}

void WindowFramingTest::commandLineArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(int, mode);
    QFETCH(int, percent);
    QFETCH(bool, pal);
    QFETCH(bool, upright);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, picture);
    const ParsedArguments parsed = ParseWindowArguments(arguments);
    QCOMPARE(parsed.error, QString());
    const WindowArguments& a = parsed.arguments;
    QCOMPARE(static_cast<int>(a.framing.mode), mode);
    QCOMPARE(a.framing.percent, percent);
    QCOMPARE(a.framing.palAspect, pal);
    QCOMPARE(a.upright, upright);
    QCOMPARE(a.x.value_or(-1), x);
    QCOMPARE(a.y.value_or(-1), y);
    QCOMPARE(a.picture, picture);
    QVERIFY(!a.help);
    // Only a framing given overrides the one the window remembers.
    const qsizetype options = arguments.indexOf(QStringLiteral("--"));
    const QStringList given = options < 0 ? arguments : arguments.mid(0, options);
    // Any of the four framing options counts, with --resize in either of its forms.
    const bool framing = std::any_of(given.begin(), given.end(), [](const QString& word) {
        return word == "--fit" || word == "--fill" || word == "--pal-aspect" ||
               word.startsWith(QStringLiteral("--resize"));
    });
    QCOMPARE(a.framingGiven, framing);
}

void WindowFramingTest::commandLineMistakes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    const struct {
        const char* name;
        QStringList arguments;
        const char* error;
    } rows[] = {
        {"two scales",
         {"--fit", "--fill"},
         "--fit and --fill: --fit, --fill and --resize are one choice, give one of them at most"},
        {"the same twice",
         {"--resize", "20", "--resize=30"},
         "--resize and --resize: --fit, --fill and --resize are one choice, give one of them "
         "at most"},
        {"percent 0", {"--resize", "0"}, "--resize: \"0\" is not a whole number from 1 to 100"},
        {"percent 101", {"--resize=101"}, "--resize: \"101\" is not a whole number from 1 to 100"},
        {"percent word",
         {"--resize", "half"},
         "--resize: \"half\" is not a whole number from 1 to 100"},
        {"no percent", {"--resize"}, "--resize needs a value"},
        {"flag with value", {"--fill=yes"}, "--fill takes no value"},
        {"negative x", {"--x", "-5"}, "--x: \"-5\" is not a whole number from 0 to 16384"},
        {"unknown", {"--zoom", "2"}, "unknown option --zoom"},
        {"two pictures", {"a.jpg", "b.jpg"}, "one picture at most: \"a.jpg\" and \"b.jpg\""},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.name) << row.arguments << QString::fromLatin1(row.error);
    }
}

void WindowFramingTest::commandLineMistakes() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    // Each row yields exactly its message.
    QCOMPARE(ParseWindowArguments(arguments).error, error);
    // --help and --version are requests, not mistakes.
    QVERIFY(ParseWindowArguments({"--help"}).arguments.help);
    QVERIFY(ParseWindowArguments({"--version"}).arguments.version);
}

}  // namespace zimbor

QTEST_MAIN(zimbor::WindowFramingTest)
#include "window_framing_test.moc"
