// The window, driven through its controls on the offscreen platform. The file dialogs and the
// message boxes are answered by a script; the conversion's results are checked against runs of
// the core on the crop that Image1 shows.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "app/dialogs.hpp"
#include "app/preview.hpp"
#include "app/unit1.hpp"
#include "app/unit2.hpp"
#include "c64/files.hpp"
#include "fli/process.hpp"
#include "intake/picture.hpp"
#include "tests/app/window_support.hpp"

namespace zimbor {
namespace {

// Writes down the status texts and the final pictures a run reports.
class RecordingReporter final : public Reporter {
  public:
    // Each text given to SetStatus, in the order the core reported it; compared as a whole with
    // what the window's StatusChanged signal carried during a run of the same crop.
    QStringList statusTexts;
    // Only planes reported for Preview::Final are kept, one copy per report, so the size of this
    // list counts a run's final-picture reports.
    std::vector<Plane> finalPlanes;

    // The view is converted with its explicit size, since a string_view need not end in a null
    // character.
    void SetStatus(std::string_view text) override {
        statusTexts << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    void ShowPlane(Preview which, const Plane& plane) override {
        if (which == Preview::Final) finalPlanes.push_back(plane);
    }
};

// The controls' settings, kept so that a test can put them back and compare.
struct ControlSettings {
    // TrackBar1 to TrackBar5, in that order; SetOtherSettings maps them to red, green, blue,
    // brightness and contrast.
    std::array<int, 5> tone{};
    // RadioButton1 to RadioButton4; they share one parent, so at most one of them is true.
    std::array<bool, 4> modes{};
    std::array<bool, 3> checks{};  // CheckBox2, CheckBox3, CheckBox4
    // ComboBox1's current index, which the core receives as the background number: index 6,
    // "Blue", becomes background 6.
    int background = 0;
    // Defaulted, so that QCOMPARE and != can compare two readings member by member.
    friend bool operator==(const ControlSettings&, const ControlSettings&) = default;
};

// Reads the controls themselves, not the window's ReadSettings, so that a test can check the
// controls and the settings separately.
ControlSettings ReadControls(const TForm1& form) {
    return ControlSettings{
        {Control<QSlider>(form, "TrackBar1")->value(), Control<QSlider>(form, "TrackBar2")->value(),
         Control<QSlider>(form, "TrackBar3")->value(), Control<QSlider>(form, "TrackBar4")->value(),
         Control<QSlider>(form, "TrackBar5")->value()},
        {Control<QRadioButton>(form, "RadioButton1")->isChecked(),
         Control<QRadioButton>(form, "RadioButton2")->isChecked(),
         Control<QRadioButton>(form, "RadioButton3")->isChecked(),
         Control<QRadioButton>(form, "RadioButton4")->isChecked()},
        {Control<QCheckBox>(form, "CheckBox2")->isChecked(),
         Control<QCheckBox>(form, "CheckBox3")->isChecked(),
         Control<QCheckBox>(form, "CheckBox4")->isChecked()},
        Control<QComboBox>(form, "ComboBox1")->currentIndex()};
}

// The state at start and after Defaults: every tone slider at 0, RadioButton3 (Selective Ordered)
// checked, only CheckBox2 (YUV Distance) ticked, and background index 0, "Black".
const ControlSettings kDefaults{
    {0, 0, 0, 0, 0}, {false, false, true, false}, {true, false, false}, 0};

// Sets every control away from its default; the settings the core should then receive.
Settings SetOtherSettings(Window& w) {
    // Each slider gets a value of its own, so swapping any two of them would change the settings
    // compared with the returned ones or with the command line.
    w.Control<QSlider>("TrackBar1")->setValue(20);
    w.Control<QSlider>("TrackBar2")->setValue(-10);
    w.Control<QSlider>("TrackBar3")->setValue(5);
    w.Control<QSlider>("TrackBar4")->setValue(8);
    w.Control<QSlider>("TrackBar5")->setValue(15);
    w.Choose(DitherMode::Custom);
    // Unticking YUV Distance gives yuvDistance false, the opposite of the default; the
    // command-line test asks for the same with --rgb.
    w.Control<QCheckBox>("CheckBox2")->setChecked(false);
    w.Control<QCheckBox>("CheckBox4")->setChecked(true);
    w.Control<QComboBox>("ComboBox1")->setCurrentIndex(6);  // "Blue"
    // The controls above as a Settings value; previewOnly stays false because CheckBox3 is left
    // alone.
    return Settings{.tone = {.red = 20, .green = -10, .blue = 5, .brightness = 8, .contrast = 15},
                    .dither = DitherMode::Custom,
                    .yuvDistance = false,
                    .skipYuvReduction = true,
                    .previewOnly = false,
                    .background = 6};
}

// The search runs among StatusBar1's children only, so the label found is the one inside the
// status bar.
QString StatusPanelText(const TForm1& form) {
    return Control<QLabel>(*Control<QStatusBar>(form, "StatusBar1"), "statusPanel")->text();
}

}  // namespace

// QTEST_MAIN runs each slot as a test; a slot whose name ends in _data supplies rows for the slot
// of the same name without it, which then runs once per row.
class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    void startUpState();
    void aboutWindowClosesWithOk();
    void exitClosesTheWindow();
    void openShowsThePicture_data();
    void openShowsThePicture();
    void refusedOpenChangesNothingButSaysWhy();
    void decoderErrorShowsItsMessage_data();
    void decoderErrorShowsItsMessage();
    void panningStopsAtTheEnds();
    void smallerPictureKeepsTheEarlierPixels();
    void dragAndWheelPanThroughTheScrollBars();
    void dropAndCommandLineOpenAPicture();
    void zoomRepeatsPixelsAndKeepsTheLayout();
    void processShowsTheConversion_data();
    void processShowsTheConversion();
    void processShowsEveryReportAndPaintsOnce();
    void defaultsResetOnlyTheSettings();
    void savesDoNothingWithoutAPicture();
    void saveWritesTheConversionShown();
    void saveAsksBeforeReplacing();
    void failedSaveShowsAMessageAndLeavesNothing_data();
    void failedSaveShowsAMessageAndLeavesNothing();
    void savedFilesEqualTheCommandLines();
};

void WindowTest::startUpState() {
    Window w;
    // The title while no picture is open; once one is, the title names the file, as checked at the
    // end.
    QCOMPARE(w->windowTitle(), QStringLiteral("Zimbor Converter - (c) 2026 The Zimbor developers"));

    // Every control under its name, with its caption.
    const std::pair<const char*, const char*> captions[] = {
        {"Open1", "&Open"},
        {"SavePrg1", "&Save Prg"},
        {"SaveRaw1", "Save &Raw"},
        {"Exit1", "&Exit"},
        {"About1", "&About"},
        {"Label1", "Image converted to C64 Cols"},
        {"Label2", "HI-res FLI Layer"},
        {"Label3", "Sprite Overlay"},
        {"Label4", "Final Processed C64 Image"},
        {"Button1", "Process"},
        {"RadioButton1", "Custom Dither"},
        {"RadioButton2", "Forced Ordered"},
        {"RadioButton3", "Selective Ordered"},
        {"RadioButton4", "None"},
        {"CheckBox2", "YUV Distance"},
        {"CheckBox4", "Skip YUV Color reduction"},
        {"CheckBox3", "Preview Only"},
        {"Button2", "Defaults"},
        {"Label5", "B"},
        {"Label6", "C"},
        {"Label7", "Pixel error amount %"},
        {"Label8", ""},
        {"Label9", "BG Col"},
    };
    // property("text") reads the text of a QAction, a QLabel and a QAbstractButton alike, so one
    // loop covers menus, labels and buttons; the & marks the mnemonic letter.
    for (const auto& [name, caption] : captions) {
        QCOMPARE(w.Control<QObject>(name)->property("text").toString(),
                 QString::fromLatin1(caption));
    }
    // The menu's first action must be the very Open1 object found by name, not merely an action
    // with the same caption.
    QCOMPARE(w.Control<QMenu>("File1")->title(), QStringLiteral("&File"));
    QCOMPARE(w.Control<QMenu>("File1")->actions().first(), w.Control<QAction>("Open1"));
    QVERIFY(w.Control<QMenuBar>("MainMenu1")->actions().contains(w.Control<QAction>("About1")));

    // The other controls of the converter's own window, each once in it and of its kind.
    const std::pair<const char*, const char*> kinds[] = {
        {"titlelogo", "QLabel"},
        {"Image1", "zimbor::TImagePreview"},
        {"Image2", "zimbor::TImagePreview"},
        {"Image3", "zimbor::TImagePreview"},
        {"Image4", "zimbor::TImagePreview"},
        {"Image5", "zimbor::TImagePreview"},
        {"Panel1", "QFrame"},
        {"Panel9", "QFrame"},
        {"Panel10", "QFrame"},
        {"Panel12", "QFrame"},
        {"ScrollBar1", "QScrollBar"},
        {"ScrollBar2", "QScrollBar"},
        {"TrackBar5", "QSlider"},
        {"ComboBox1", "QComboBox"},
        {"ProgressBar1", "QProgressBar"},
        {"StatusBar1", "QStatusBar"},
    };
    // inherits() compares meta-object class names, so the previews need their namespace prefix;
    // the name is printed when the check fails.
    for (const auto& [name, kind] : kinds) QVERIFY2(w.Control<QWidget>(name)->inherits(kind), name);

    // The four modes share one parent: checking one unchecks the others.
    QCOMPARE(ReadControls(*w.form), kDefaults);
    // A click rather than setChecked, so the change goes through the button as a user's would, and
    // RadioButton3, checked by default, loses its check.
    w.Control<QRadioButton>("RadioButton1")->click();
    QVERIFY(!w.Control<QRadioButton>("RadioButton3")->isChecked());
    QCOMPARE(w.Control<QRadioButton>("RadioButton1")->parentWidget(),
             w.Control<QRadioButton>("RadioButton4")->parentWidget());

    // All five sliders, TrackBar5 included, share the range -256 to 256.
    for (QSlider* slider : {w.Control<QSlider>("TrackBar1"), w.Control<QSlider>("TrackBar2"),
                            w.Control<QSlider>("TrackBar3"), w.Control<QSlider>("TrackBar4"),
                            w.Control<QSlider>("TrackBar5")}) {
        QCOMPARE(slider->minimum(), -256);
        QCOMPARE(slider->maximum(), 256);
    }
    QVERIFY(!w.Control<QComboBox>("ComboBox1")->isEditable());
    QStringList names;
    for (int i = 0; i < w.Control<QComboBox>("ComboBox1")->count(); ++i)
        names << w.Control<QComboBox>("ComboBox1")->itemText(i);
    // Sixteen entries; the chosen index is passed as the background number, so this order is the
    // colour numbering (6 is "Blue", 15 "L Grey").
    QCOMPARE(names, QStringList({"Black", "White", "Red", "Cyan", "Purple", "Green", "Blue",
                                 "Yellow", "Orange", "Brown", "Pink", "D Grey", "M Grey", "L Green",
                                 "L Blue", "L Grey"}));
    QCOMPARE(w.Control<QComboBox>("ComboBox1")->currentText(), QStringLiteral("Black"));

    QCOMPARE(w.Control<QProgressBar>("ProgressBar1")->minimum(), 0);
    // The same as the previews' height checked below.
    QCOMPARE(w.Control<QProgressBar>("ProgressBar1")->maximum(), 168);
    QCOMPARE(w.Control<QProgressBar>("ProgressBar1")->value(), 0);
    // Process stays disabled until a picture is loaded; Defaults works at any time.
    QVERIFY(!w.Control<QPushButton>("Button1")->isEnabled());
    QVERIFY(w.Control<QPushButton>("Button2")->isEnabled());
    for (QScrollBar* bar :
         {w.Control<QScrollBar>("ScrollBar1"), w.Control<QScrollBar>("ScrollBar2")}) {
        // With no picture, both bars have the empty range 0 to 0 and are disabled.
        QVERIFY(!bar->isEnabled());
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(bar->value(), 0);
    }
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->orientation(), Qt::Horizontal);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->orientation(), Qt::Vertical);
    for (TImagePreview* image :
         {w.Control<TImagePreview>("Image1"), w.Control<TImagePreview>("Image2"),
          w.Control<TImagePreview>("Image3"), w.Control<TImagePreview>("Image4"),
          w.Control<TImagePreview>("Image5")}) {
        // ShowsBlack checks the picture each preview holds; the grab below checks what the widget
        // paints, which differs from it.
        QCOMPARE(ShowsBlack(image), QString());
        QCOMPARE(image->size(), QSize(144, 168));
    }
    // No status text at all before anything has happened.
    QCOMPARE(w->StatusText(), QString());
    QVERIFY(!w->ConversionDone());
    QVERIFY(!w.Control<TForm2>("Form2")->isVisible());

    // What to do first, where the crop will be, and no black boxes: the previews are empty
    // places until there is something to show. No work runs: no progress bar.
    QVERIFY(w.Control<QLabel>("hintLabel")->isVisible());
    QVERIFY(w.Control<QLabel>("hintLabel")
                ->text()
                .startsWith(QStringLiteral("Open or drop a picture")));
    for (const char* name : {"Image1", "Image2", "Image3", "Image4", "Image5"}) {
        // The bottom-right pixel of what the widget paints; the held picture is black, so a pixel
        // other than black shows the empty place is painted instead of the picture.
        const QImage painted = w.Control<TImagePreview>(name)->grab().toImage();
        QVERIFY2(painted.pixel(painted.width() - 1, painted.height() - 1) != kBlack, name);
    }
    QVERIFY(!w.Control<QProgressBar>("ProgressBar1")->isVisible());
    // Opening a picture hides the hint and puts the file's name into the title.
    w.Open(ExamplePath("cat.jpg"));
    QVERIFY(!w.Control<QLabel>("hintLabel")->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("cat.jpg - Zimbor Converter"));
}

void WindowTest::aboutWindowClosesWithOk() {
    Window w;
    TForm2* about = w.Control<TForm2>("Form2");
    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    // This program's name and the version the build gives it.
    QCOMPARE(Control<QLabel>(*about, "Label1")->text(), QStringLiteral("Zimbor Converter"));
    // ZIMBOR_VERSION is a string macro the build defines, shown after "Version ".
    QCOMPARE(Control<QLabel>(*about, "Label3")->text(),
             QStringLiteral("Version ") + QString::fromLatin1(ZIMBOR_VERSION));
    QVERIFY(!Control<QLabel>(*about, "Label2")->text().isEmpty());
    QCOMPARE(Control<QPushButton>(*about, "Button1")->text(), QStringLiteral("OK"));
    // The logo in the About window is 100 x 100.
    QCOMPARE(Control<QLabel>(*about, "Image1")->pixmap().size(), QSize(100, 100));

    // "&About" shows it modally; "OK" ends the modal loop with result 1.
    bool shownModal = false;
    // The timer fires inside the modal loop that the trigger below starts, since that call returns
    // only when the dialog closes; the click on OK is what lets it return.
    QTimer::singleShot(0, about, [&] {
        shownModal = about->isVisible() && QApplication::activeModalWidget() == about;
        Control<QPushButton>(*about, "Button1")->click();
    });
    w.Control<QAction>("About1")->trigger();
    QVERIFY(shownModal);
    QCOMPARE(about->result(), int(QDialog::Accepted));
    // Ties the expected result to the number 1 as well, not only to the enum's name.
    QCOMPARE(int(QDialog::Accepted), 1);
    QVERIFY(!about->isVisible());
    QVERIFY(w->isVisible());
}

void WindowTest::exitClosesTheWindow() {
    Window w;
    w.Control<QAction>("Exit1")->trigger();
    QVERIFY(!w->isVisible());
    // Exit asks nothing: no file dialog was shown.
    QVERIFY(w.dialogs->shown.empty());
}

// Each row: the name the pattern is saved under (empty for the example JPEG), its size, and the
// scroll-bar minimums, 144 minus the width and 168 minus the height where negative, else 0; for
// 1000 x 600, -856 and -432.
void WindowTest::openShowsThePicture_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("horizontalMin");
    QTest::addColumn<int>("verticalMin");
    QTest::newRow("BMP 1000 x 600") << "wide.bmp" << QSize(1000, 600) << -856 << -432;
    QTest::newRow("BMP exactly 144 x 168") << "exact.bmp" << QSize(144, 168) << 0 << 0;
    QTest::newRow("BMP 100 x 100") << "small.bmp" << QSize(100, 100) << 0 << 0;
    QTest::newRow("PNG 300 x 100") << "strip.png" << QSize(300, 100) << -156 << 0;
    // An empty name selects the example photograph, whose decode must be 400 x 300; its minimums
    // are 144 - 400 = -256 and 168 - 300 = -132.
    QTest::newRow("JPEG 400 x 300") << "" << QSize(400, 300) << -256 << -132;
}

void WindowTest::openShowsThePicture() {
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(int, horizontalMin);
    QFETCH(int, verticalMin);
    QTemporaryDir dir;
    // The JPEG is the example photograph; what Image1 shows is the intake's decode of it.
    std::function<QRgb(int, int)> picture;
    QString path;
    if (file.isEmpty()) {
        path = ExamplePath("cat.jpg");
        // Held by shared_ptr, so that the copies of the lambda inside the std::function share one
        // decoded picture.
        const auto decoded = std::make_shared<SourcePicture>(
            LoadPicture(QFile::encodeName(path).toStdString(), PictureFormat::Jpeg));
        QCOMPARE(QSize(decoded->width, decoded->height), size);
        // kBlack supplies the opaque alpha that QImage::pixel returns for each pixel of an RGB32
        // image, so the colours can compare equal.
        picture = [decoded](int x, int y) { return kBlack | SwapRedBlue(decoded->At(x, y)); };
    } else {
        const QImage image = Pattern(size.width(), size.height());
        path = SavePattern(dir, file, image);
        picture = [image](int x, int y) { return image.pixel(x, y); };
    }

    Window w;
    w.Open(path);

    // Exactly one dialog, the Open; shown holds each dialog as it was before the script answered
    // it, which is why fileName is still empty there.
    QCOMPARE(w.dialogs->shown.size(), std::size_t{1});
    const FileDialog& asked = w.dialogs->shown.front();
    QCOMPARE(asked.mode, FileDialog::Mode::Open);
    QCOMPARE(asked.fileName, QString());
    QVERIFY(asked.filters.join(' ').contains(QStringLiteral("*.png")));
    QVERIFY(w.dialogs->errors.empty());

    // Drawn at (0, 0) over the black start-up crop.
    QCOMPARE(Difference(w.Control<TImagePreview>("Image1"),
                        [&](int x, int y) {
                            // Where a picture is smaller than the crop, the crop keeps what it
                            // held before: black on a fresh window.
                            return x < size.width() && y < size.height() ? picture(x, y) : kBlack;
                        }),
             QString());
    QVERIFY(w.Control<QScrollBar>("ScrollBar1")->isEnabled() &&
            w.Control<QScrollBar>("ScrollBar2")->isEnabled());
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->minimum(), horizontalMin);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->minimum(), verticalMin);
    for (QScrollBar* bar :
         {w.Control<QScrollBar>("ScrollBar1"), w.Control<QScrollBar>("ScrollBar2")}) {
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(bar->value(), 0);
        // With both steps at 1, an arrow or a click in the trough moves the crop by one pixel.
        QCOMPARE(bar->singleStep(), 1);
        QCOMPARE(bar->pageStep(), 1);
    }
    QVERIFY(w.Control<QPushButton>("Button1")->isEnabled());
    // The status names the path exactly as the dialog answered it.
    QCOMPARE(w->StatusText(), QStringLiteral("Loaded ") + path);
    QCOMPARE(w.Control<QProgressBar>("ProgressBar1")->value(), 0);
    // Label8, the error percentage, shows two spaces until a full conversion gives it a number.
    QCOMPARE(w.Control<QLabel>("Label8")->text(), QStringLiteral("  "));

    // Another Open: the dialog again starts with an empty name, in the picture's folder, and a
    // cancel changes nothing.
    w.Pan(horizontalMin, verticalMin);
    const QImage before = w.Control<TImagePreview>("Image1")->Picture();
    // nullopt makes ScriptedDialogs answer Cancel; the Open that follows must leave the crop and
    // the pan alone.
    w.dialogs->answers.push_back(std::nullopt);
    w.Control<QAction>("Open1")->trigger();
    QCOMPARE(w.dialogs->shown.back().fileName, QString());
    // The second dialog starts in the folder of the picture opened before.
    QCOMPARE(w.dialogs->shown.back().folder, QFileInfo(path).absolutePath());
    QCOMPARE(w.Control<TImagePreview>("Image1")->Picture(), before);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->value(), horizontalMin);

    // The same file again takes the crop back to the top-left corner.
    w.Open(path);
    // Reopening resets both bars to 0, although the same file was already open.
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->value(), 0);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), 0);
    QCOMPARE(w.Control<TImagePreview>("Image1")->Picture().pixel(0, 0), picture(0, 0));
}

void WindowTest::refusedOpenChangesNothingButSaysWhy() {
    QTemporaryDir dir;
    // 400 x 400 gives the horizontal bar a minimum of 144 - 400 = -256, checked after each
    // refusal.
    const QString good = SavePattern(dir, "good.bmp", Pattern(400, 400));
    Window w;
    w.Open(good);
    // Scroll values of -10 and -20 show the picture from x 10, y 20, which cropPlaceLabel reports
    // with the picture's size.
    w.Pan(-10, -20);
    const QImage crop = w.Control<TImagePreview>("Image1")->Picture();

    // A file that cannot be read, where the permissions hold (not for root).
    const QString locked = WriteBytes(dir, "locked.jpg", "never read");
    // No permission bits at all; a process running as root can still open the file, which is why
    // lockable is tested before the refusal is expected.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    const bool lockable = !QFile(locked).open(QIODevice::ReadOnly);

    // Each file with the reason the status should give; the locked entry's reason ends in ": "
    // because only the start of the status text is compared.
    const std::pair<QString, QString> files[] = {
        {WriteBytes(dir, "notes.jpg", "just some text, no picture"),
         "is not a JPEG, BMP or PNG picture"},
        // A bitmap's first letter, but too short for the test.
        {WriteBytes(dir, "short.bmp", "BM\0\0\0"), "is not a JPEG, BMP or PNG picture"},
        {dir.filePath("missing.bmp"), "does not exist"},
        {dir.path(), "is a folder"},
        {locked, "cannot be read: "},
    };
    for (const auto& [file, why] : files) {
        // Skipped where the file could be opened after all, as root can.
        if (file == locked && !lockable) continue;
        w.Open(file);
        // A refused file is reported in the status bar only, never through ShowError.
        QVERIFY2(w.dialogs->errors.empty(), qPrintable(file));
        // The status bar names the file and why, and nothing else changes.
        QVERIFY2(w->StatusText().startsWith(QStringLiteral("Not opened: ") + file + ' ' + why),
                 qPrintable(w->StatusText()));
        // The crop, both scroll values and good.bmp's range all survive the refusal.
        QCOMPARE(w.Control<TImagePreview>("Image1")->Picture(), crop);
        QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->value(), -10);
        QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), -20);
        QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->minimum(), -256);
        QCOMPARE(w.Control<QLabel>("cropPlaceLabel")->text(),
                 QStringLiteral("x 10, y 20\nin 400 x 400"));
    }
}

// Each row holds bytes that begin like a picture, unlike the refused files, but cannot be decoded.
void WindowTest::decoderErrorShowsItsMessage_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The JFIF header of the example, cut off inside its tables.
    QTest::newRow("truncated JPEG") << ReadBytes(ExamplePath("cat.jpg")).left(100);
    QTest::newRow("broken BMP") << QByteArray("BM this is not a bitmap at all");
}

void WindowTest::decoderErrorShowsItsMessage() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString good = SavePattern(dir, "good.png", Pattern(300, 300, 9));
    // Written without an extension; the error must still name the file.
    const QString bad = WriteBytes(dir, "broken-picture", bytes);
    Window w;
    w.Open(good);
    w.Pan(-5, -7);
    const QImage crop = w.Control<TImagePreview>("Image1")->Picture();

    w.Open(bad);
    // Unlike a refused file, a failed decode goes to ShowError, once, and its message names the
    // file.
    QCOMPARE(w.dialogs->errors.size(), 1);
    QVERIFY2(w.dialogs->errors.front().contains(QStringLiteral("broken-picture")),
             qPrintable(w.dialogs->errors.front()));
    QCOMPARE(w.Control<QProgressBar>("ProgressBar1")->value(), 0);
    // The status still reports the earlier picture, not the broken one.
    QCOMPARE(w->StatusText(), QStringLiteral("Loaded ") + good);
    QCOMPARE(w.Control<TImagePreview>("Image1")->Picture(), crop);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->value(), -5);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), -7);
    // -132 is 168 - 300, the range of good.png, which stays.
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->minimum(), -132);

    // The same on a fresh window: nothing is enabled by a failed Open.
    Window fresh;
    fresh.Open(bad);
    QCOMPARE(fresh.dialogs->errors.size(), 1);
    QVERIFY(!fresh.Control<QPushButton>("Button1")->isEnabled());
    QVERIFY(!fresh.Control<QScrollBar>("ScrollBar1")->isEnabled());
    // With nothing loaded before, the status stays empty.
    QCOMPARE(fresh->StatusText(), QString());
}

void WindowTest::panningStopsAtTheEnds() {
    QTemporaryDir dir;
    const QImage picture = Pattern(1000, 600);
    Window w;
    w.Open(SavePattern(dir, "wide.bmp", picture));
    // Compares Image1 with the picture read from (left, top); that offset is the two scroll values
    // negated.
    const auto shows = [&](int left, int top) {
        return Difference(w.Control<TImagePreview>("Image1"),
                          [&](int x, int y) { return picture.pixel(x + left, y + top); });
    };

    // Past the left and top ends: clamped, showing the bottom-right corner.
    w.Pan(-5000, -5000);
    // -5000 clamps to the minimums: 144 - 1000 = -856 and 168 - 600 = -432.
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->value(), -856);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), -432);
    QCOMPARE(shows(856, 432), QString());

    // An arrow step and a trough step each move the crop by one pixel.
    w.Control<QScrollBar>("ScrollBar1")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The page step is 1, so the trough step moves as far as the arrow step: -856 + 1 = -855 and
    // -432 + 1 = -431.
    w.Control<QScrollBar>("ScrollBar2")->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(shows(855, 431), QString());

    // Past the other ends: back at the top-left corner.
    w.Pan(40, 40);
    // Positive values clamp to the maximum, 0.
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->value(), 0);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), 0);
    QCOMPARE(shows(0, 0), QString());
    // At the maximum, a further step leaves the value at 0.
    w.Control<QScrollBar>("ScrollBar1")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->value(), 0);
}

void WindowTest::smallerPictureKeepsTheEarlierPixels() {
    QTemporaryDir dir;
    const QImage large = Pattern(1000, 600);
    const QImage small = Pattern(100, 100, 77);
    const QImage strip = Pattern(300, 100, 150);
    Window w;
    w.Open(SavePattern(dir, "large.bmp", large));
    // The crop now starts at x 300, y 200 of the large picture.
    w.Pan(-300, -200);

    // Where the small picture does not reach, the crop keeps the large one as panned, and the
    // conversion reads those pixels too.
    w.Open(SavePattern(dir, "small.bmp", small));
    // small.bmp covers only the crop's top-left 100 x 100; the rest is the large picture at the
    // offset it was panned to.
    const auto smallOverLarge = [&](int x, int y) {
        return x < 100 && y < 100 ? small.pixel(x, y) : large.pixel(x + 300, y + 200);
    };
    QCOMPARE(Difference(w.Control<TImagePreview>("Image1"), smallOverLarge), QString());
    // A picture no larger than the crop in a direction leaves the range 0 to 0 there, so the pan
    // is reset.
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->minimum(), 0);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->minimum(), 0);

    // A strip pans sideways only; rows 100 to 167 keep what was there.
    w.Open(SavePattern(dir, "strip.png", strip));
    // -156 is 144 - 300, the strip's horizontal end; -50 clamps to 0, as the strip's 100 rows
    // leave no vertical range.
    w.Pan(-156, -50);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), 0);
    QCOMPARE(Difference(w.Control<TImagePreview>("Image1"),
                        [&](int x, int y) {
                            // The strip covers rows 0 to 99 across the whole crop; below it, the
                            // small and large pictures remain as before.
                            return y < 100 ? strip.pixel(x + 156, y) : smallOverLarge(x, y);
                        }),
             QString());
}

void WindowTest::dragAndWheelPanThroughTheScrollBars() {
    QTemporaryDir dir;
    Window w;
    w.Open(SavePattern(dir, "wide.bmp", Pattern(1000, 600)));
    w.Pan(-100, -100);
    // At zoom 2, each picture pixel spans two screen pixels, so the drag and the wheel below move
    // half as far in picture pixels.
    w->SetZoom(2);
    // Counts the horizontal bar's value changes during the drag.
    QSignalSpy moved(w.Control<QScrollBar>("ScrollBar1"), &QScrollBar::valueChanged);

    // Dragging moves the picture with the mouse, in picture pixels: 21 x 11 screen pixels at
    // 2x are 10 x 5 picture pixels.
    const auto mouse = [&](QEvent::Type type, QPoint at) {
        // During a move, button() is NoButton while buttons() holds the left button, as Qt reports
        // a drag; after the release no button is held.
        const bool move = type == QEvent::MouseMove;
        QMouseEvent event(
            type, QPointF(at), w.Control<TImagePreview>("Image1")->mapToGlobal(QPointF(at)),
            move ? Qt::NoButton : Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.Control<TImagePreview>("Image1"), &event);
    };
    mouse(QEvent::MouseButtonPress, QPoint(50, 50));
    mouse(QEvent::MouseMove, QPoint(61, 55));
    mouse(QEvent::MouseMove, QPoint(71, 61));
    mouse(QEvent::MouseButtonRelease, QPoint(71, 61));
    // From -100: 21 / 2 = 10 and 11 / 2 = 5, rounded down, and the picture follows the mouse, so
    // -100 + 10 = -90 and -100 + 5 = -95.
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->value(), -90);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), -95);
    // One horizontal change per move: 11 / 2 = 5 after the first, 21 / 2 = 10 after the second.
    QCOMPARE(moved.count(), 2);

    // A wheel notch towards the user shows 8 pixels further down; with Shift, to the right.
    const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(10, 10),
                          w.Control<TImagePreview>("Image1")->mapToGlobal(QPointF(10, 10)),
                          QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.Control<TImagePreview>("Image1"), &event);
    };
    // An angle delta of -120 is one notch towards the user: 8 pixels further down, -95 - 8 = -103.
    wheel(QPoint(0, -120), Qt::NoModifier);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), -103);
    wheel(QPoint(0, -120), Qt::ShiftModifier);
    // With Shift the same notch moves sideways: -90 - 8 = -98.
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->value(), -98);
    // A touchpad's small turns add up: 7 and 8 units are one pixel.
    wheel(QPoint(0, 7), Qt::NoModifier);
    // 120 units make 8 pixels, so 15 units make one; 7 units move nothing yet but are kept.
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), -103);
    // 7 + 8 = 15 units, one pixel the other way: -103 + 1 = -102.
    wheel(QPoint(0, 8), Qt::NoModifier);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), -102);

    // A long drag stops at the end of the range, like the scroll bar.
    mouse(QEvent::MouseButtonPress, QPoint(0, 0));
    // 280 x 330 screen pixels are 140 x 165 picture pixels; from -98 and -102 both would pass 0,
    // so both clamp at the maximum.
    mouse(QEvent::MouseMove, QPoint(280, 330));
    mouse(QEvent::MouseButtonRelease, QPoint(280, 330));
    QCOMPARE(w.Control<QScrollBar>("ScrollBar1")->value(), 0);
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->value(), 0);
    // Pattern's pixel at (0, 0) does not depend on the pattern's size, so a 1 x 1 pattern gives
    // the wide picture's top-left pixel.
    QCOMPARE(w.Control<TImagePreview>("Image1")->Picture().pixel(0, 0), Pattern(1, 1).pixel(0, 0));
}

void WindowTest::dropAndCommandLineOpenAPicture() {
    QTemporaryDir dir;
    const QString path = SavePattern(dir, "dropped.png", Pattern(200, 200, 5));
    Window w;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The window itself, not a preview, takes the drag and the drop.
    QApplication::sendEvent(w.form.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &drop);
    QCOMPARE(w->StatusText(), QStringLiteral("Loaded ") + path);
    // 168 - 200 = -32; the drop opened the picture without any file dialog.
    QCOMPARE(w.Control<QScrollBar>("ScrollBar2")->minimum(), -32);
    QVERIFY(w.dialogs->shown.empty());

    // Something that is not a local file is refused.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/picture.jpg"))});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that the check below sees only whether the window's handler accepted it.
    refused.setAccepted(false);
    QApplication::sendEvent(w.form.get(), &refused);
    QVERIFY(!refused.isAccepted());

    // The command line hands its picture to the same entry.
    Window other;
    // OpenPicture, where a path from the command line goes, loads it as the drop and Open do.
    other->OpenPicture(path);
    QCOMPARE(other->StatusText(), QStringLiteral("Loaded ") + path);
}

void WindowTest::zoomRepeatsPixelsAndKeepsTheLayout() {
    QTemporaryDir dir;
    const QImage picture = Pattern(144, 168, 33);
    Window w;
    w.Open(SavePattern(dir, "exact.bmp", picture));
    const QWidget* content = w.Control<QWidget>("content");
    // The window's size before any zoom; each zoom must leave it unchanged.
    const QSize size = w->size();

    // 1 comes last, so the loop also checks that going back from 3 restores the layout.
    for (int zoom : {2, 3, 1}) {
        (zoom == 1   ? w.Control<QAction>("zoom1Action")
         : zoom == 2 ? w.Control<QAction>("zoom2Action")
                     : w.Control<QAction>("zoom3Action"))
            ->trigger();
        QCOMPARE(w->Zoom(), zoom);
        // Lets pending layout and paint events run before the sizes and the grab are read.
        QApplication::processEvents();

        // Every picture pixel becomes a zoom x zoom block of its own colour.
        QCOMPARE(w.Control<TImagePreview>("Image1")->size(), QSize(144 * zoom, 168 * zoom));
        const QImage shown = w.Control<TImagePreview>("Image1")->grab().toImage();
        // The top-left pixel, the bottom-right one and one inside; each must fill its zoom x zoom
        // block.
        for (const QPoint at : {QPoint(0, 0), QPoint(143, 167), QPoint(71, 90)}) {
            for (int dy = 0; dy < zoom; ++dy) {
                for (int dx = 0; dx < zoom; ++dx) {
                    QCOMPARE(shown.pixel(at.x() * zoom + dx, at.y() * zoom + dy),
                             picture.pixel(at));
                }
            }
        }

        // Nothing is squeezed below its least size or pushed out of its parent, but for the
        // strip in the previews' own scroll area, which scrolls.
        const QWidget* scrolled = w.Control<QWidget>("previewStrip");
        for (const QWidget* child : content->findChildren<QWidget*>()) {
            // The parts inside Qt's own compound widgets are the toolkit's to size.
            if (!child->isVisibleTo(content) || child->objectName().startsWith("qt_")) continue;
            const QString name = child->objectName() + QStringLiteral(" at zoom %1").arg(zoom);
            const QSize least = child->minimumSizeHint();
            QVERIFY2(child->width() >= least.width() && child->height() >= least.height(),
                     qPrintable(name));
            // previewStrip sits in a scroll area, so it may be larger than its parent.
            if (child == scrolled) continue;
            QVERIFY2(child->parentWidget()->rect().contains(child->geometry()), qPrintable(name));
        }
        QVERIFY(content->width() >= content->minimumSizeHint().width());
        // The window keeps its size.
        QCOMPARE(w->size(), size);
    }
}

void WindowTest::processShowsTheConversion_data() {
    QTest::addColumn<DitherMode>("mode");
    QTest::addColumn<bool>("previewOnly");
    // Each mode runs twice, with Preview Only off and on: eight rows in all.
    const std::pair<const char*, DitherMode> modes[] = {
        {"Custom Dither", DitherMode::Custom},
        {"Forced Ordered", DitherMode::Forced},
        {"Selective Ordered", DitherMode::Selective},
        {"None", DitherMode::None}};
    for (const auto& [name, mode] : modes) {
        QTest::newRow(name) << mode << false;
        // The buffer behind qPrintable lives to the end of the full expression, which covers
        // newRow's use of the name.
        QTest::newRow(qPrintable(QStringLiteral("%1, Preview Only").arg(name))) << mode << true;
    }
}

void WindowTest::processShowsTheConversion() {
    QFETCH(DitherMode, mode);
    QFETCH(bool, previewOnly);
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    // The crop starts at x 120, y 60 of the example photograph.
    w.Pan(-120, -60);

    // A preview-only run follows a full one, whose results it must blank but not lose.
    if (previewOnly) w.Control<QPushButton>("Button1")->click();
    w.Choose(mode);
    w.Control<QCheckBox>("CheckBox3")->setChecked(previewOnly);
    // Contrast 30 on TrackBar5 matches .tone.contrast = 30 below; every other control stays at its
    // default.
    w.Control<QSlider>("TrackBar5")->setValue(30);
    // The other fields keep the Settings defaults; the comparison takes these to be what the
    // untouched controls give.
    const Settings settings{.tone = {.contrast = 30}, .dither = mode, .previewOnly = previewOnly};
    // Computed before the click, from the crop Image1 shows, by the core alone with a quiet
    // reporter.
    const auto expected = Reference(*w.form, settings);

    w.Control<QPushButton>("Button1")->click();
    const ColourPlanes& planes = expected->planes;
    // The mapped image is shown whether or not Preview Only is ticked.
    QCOMPARE(ShowsPlane(w.Control<TImagePreview>("Image2"), planes.MappedImage), QString());
    // The bar is back at 0 once the run is over.
    QCOMPARE(w.Control<QProgressBar>("ProgressBar1")->value(), 0);
    QVERIFY(w.dialogs->errors.empty());
    if (previewOnly) {
        // The two trailing spaces are part of the status text.
        QCOMPARE(w->StatusText(), QStringLiteral("C64 color conversion only  "));
        for (TImagePreview* image :
             {w.Control<TImagePreview>("Image3"), w.Control<TImagePreview>("Image4"),
              w.Control<TImagePreview>("Image5")}) {
            QCOMPARE(ShowsBlack(image), QString());
        }
        // No percentage is shown, although the earlier full run gave one.
        QCOMPARE(w.Control<QLabel>("Label8")->text(), QStringLiteral("  "));
        // Still true: the earlier full run's results are kept.
        QVERIFY(w->ConversionDone());
    } else {
        QCOMPARE(w->StatusText(), QStringLiteral("Processed                  "));
        QCOMPARE(ShowsPlane(w.Control<TImagePreview>("Image3"), planes.FinalImage), QString());
        QCOMPARE(ShowsPlane(w.Control<TImagePreview>("Image4"), planes.HiresLayer), QString());
        QCOMPARE(ShowsPlane(w.Control<TImagePreview>("Image5"), planes.SpriteLayer), QString());
        // The percentage is computed from the planes of the reference run.
        QCOMPARE(w.Control<QLabel>("Label8")->text(),
                 QString::number(PixelErrorPercent(DifferingPixels(planes))));
        QVERIFY(w->ConversionDone());
    }
    // The label inside the status bar shows the same text as StatusText.
    QCOMPARE(StatusPanelText(*w.form), w->StatusText());
}

void WindowTest::processShowsEveryReportAndPaintsOnce() {
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    w.Pan(-40, -70);
    // Paints pending from opening and panning happen now, before the recorders start counting.
    QApplication::processEvents();
    PaintRecorder finalPaints(w.Control<TImagePreview>("Image3"));
    PaintRecorder statusPaints(w.Control<QLabel>("statusPanel"));
    PaintRecorder progressPaints(w.Control<QProgressBar>("ProgressBar1"));

    // What the window's previews and status bar were given, in order.
    QStringList statusTexts;
    connect(w.form.get(), &TForm1::StatusChanged, w.form.get(),
            [&](const QString& text) { statusTexts << text; });
    std::vector<QImage> finalPictures;
    connect(w.Control<TImagePreview>("Image3"), &TImagePreview::Shown, w.form.get(),
            [&] { finalPictures.push_back(w.Control<TImagePreview>("Image3")->Picture()); });

    // Anything posted before the run is delivered only after it: no event loop runs inside.
    bool delivered = false;
    // Both a zero timer and a queued call; either would set the flag if any event loop ran during
    // the click.
    QTimer::singleShot(0, w.form.get(), [&] { delivered = true; });
    QMetaObject::invokeMethod(
        w.form.get(), [&] { delivered = true; }, Qt::QueuedConnection);
    w.Control<QPushButton>("Button1")->click();
    QVERIFY(!delivered);
    // Nothing was painted during the run ...
    QCOMPARE(finalPaints.paints, 0);
    QCOMPARE(statusPaints.paints, 0);
    QCOMPARE(progressPaints.paints, 0);

    // ... but every report of the core reached its control, in the core's order: the status
    // texts, and the final picture of each of the 16 trials and of the final pass.
    RecordingReporter core;
    // A second conversion of the same crop, with default Settings and a reporter that records.
    auto state = std::make_unique<ConversionState>();
    Process(ShownCrop(*w.form), Settings{}, *state, core);
    QCOMPARE(statusTexts, core.statusTexts);
    // The sizes are compared first, so the loop below cannot index past either list.
    QCOMPARE(finalPictures.size(), core.finalPlanes.size());
    QCOMPARE(finalPictures.size(), std::size_t{17});
    for (std::size_t i = 0; i < finalPictures.size(); ++i) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const QRgb expected =
                    kBlack | static_cast<QRgb>(core.finalPlanes[i][PixelSlot(x, y)]);
                // QFAIL ends the test, so only the first differing pixel of the first differing
                // picture is reported.
                if (finalPictures[i].pixel(x, y) != expected) {
                    QFAIL(qPrintable(QStringLiteral("final picture %1 differs at (%2, %3)")
                                         .arg(i)
                                         .arg(x)
                                         .arg(y)));
                }
            }
        }
    }
    QCOMPARE(w.Control<QProgressBar>("ProgressBar1")->value(), 0);

    // The next pass of the event loop paints the last state, once.
    QApplication::processEvents();
    // The timer and the queued call ran in this pass.
    QVERIFY(delivered);
    QCOMPARE(finalPaints.paints, 1);
    // The status label was painted once, with the last text only, not any of the run's earlier
    // ones.
    QCOMPARE(statusPaints.texts, QStringList{QStringLiteral("Processed                  ")});
    QCOMPARE(ShowsPlane(w.Control<TImagePreview>("Image3"), state->planes.FinalImage), QString());
    QCOMPARE(w->StatusText(), QStringLiteral("Processed                  "));
}

void WindowTest::defaultsResetOnlyTheSettings() {
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    const Settings other = SetOtherSettings(w);
    // ReadSettings reflects the changed slider before any run.
    QCOMPARE(w->ReadSettings().tone.contrast, other.tone.contrast);
    w.Control<QPushButton>("Button1")->click();
    // Ticked after the run, so it only makes the controls differ further from the defaults.
    w.Control<QCheckBox>("CheckBox3")->setChecked(true);
    QVERIFY(ReadControls(*w.form) != kDefaults);

    const QImage previews[] = {w.Control<TImagePreview>("Image1")->Picture(),
                               w.Control<TImagePreview>("Image2")->Picture(),
                               w.Control<TImagePreview>("Image3")->Picture(),
                               w.Control<TImagePreview>("Image4")->Picture(),
                               w.Control<TImagePreview>("Image5")->Picture()};
    const QString label = w.Control<QLabel>("Label8")->text();
    const QString status = w->StatusText();

    w.Control<QPushButton>("Button2")->click();
    QCOMPARE(ReadControls(*w.form), kDefaults);
    // Defaults checks RadioButton3, which unchecks RadioButton1, set by SetOtherSettings.
    QVERIFY(!w.Control<QRadioButton>("RadioButton1")->isChecked());
    const Settings read = w->ReadSettings();
    // Read back as settings, the defaults give Selective Ordered, YUV Distance on, no skipped
    // reduction, a full conversion and background 0.
    QCOMPARE(read.dither, DitherMode::Selective);
    QVERIFY(read.yuvDistance && !read.skipYuvReduction && !read.previewOnly);
    QCOMPARE(read.background, 0);

    const QImage after[] = {w.Control<TImagePreview>("Image1")->Picture(),
                            w.Control<TImagePreview>("Image2")->Picture(),
                            w.Control<TImagePreview>("Image3")->Picture(),
                            w.Control<TImagePreview>("Image4")->Picture(),
                            w.Control<TImagePreview>("Image5")->Picture()};
    // Defaults touches no preview: all five pictures and the percentage stay as the run left them.
    for (std::size_t i = 0; i < std::size(previews); ++i) QCOMPARE(after[i], previews[i]);
    QCOMPARE(w.Control<QLabel>("Label8")->text(), label);
    QVERIFY(w->ConversionDone());
    // The previews are no longer the conversion of the settings: the status bar no longer says
    // "Processed", and the note over the final preview says so.
    QCOMPARE(status, QStringLiteral("Processed                  "));
    QVERIFY2(w->StatusText().startsWith(QStringLiteral("Out of date")),
             qPrintable(w->StatusText()));
    QVERIFY(w->ResultOutOfDate());
    QVERIFY(w.Control<QLabel>("staleLabel")->isVisible());
}

void WindowTest::savesDoNothingWithoutAPicture() {
    QTemporaryDir dir;
    Window w;
    // At start-up: no dialog, no message, no file.
    w.dialogs->answers = {dir.filePath("pic"), dir.filePath("pic")};
    w.Control<QAction>("SavePrg1")->trigger();
    w.Control<QAction>("SaveRaw1")->trigger();
    QVERIFY(!w->ConversionDone());
    QVERIFY(w.dialogs->shown.empty());
    QVERIFY(w.dialogs->errors.empty());
    // No file was written into the folder.
    QVERIFY(QDir(dir.path()).isEmpty());
}

void WindowTest::saveWritesTheConversionShown() {
    QTemporaryDir dir;
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    w.Pan(-200, -100);
    w.Control<QComboBox>("ComboBox1")->setCurrentIndex(15);  // "L Grey"
    // A full run of the example with background 15; the next picture then replaces what it showed.
    w.Control<QPushButton>("Button1")->click();

    // Another picture and a preview-only run of it: the saves convert it first, as the previews
    // would show it after Process.
    w.Open(SavePattern(dir, "other.png", Pattern(200, 200, 3)));
    // Opening another picture blanks the final preview and the percentage, while the background
    // choice stays.
    QCOMPARE(ShowsBlack(w.Control<TImagePreview>("Image3")), QString());
    QCOMPARE(w.Control<QLabel>("Label8")->text(), QStringLiteral("  "));
    QCOMPARE(w.Control<QComboBox>("ComboBox1")->currentIndex(), 15);
    w.Control<QCheckBox>("CheckBox3")->setChecked(true);
    w.Control<QPushButton>("Button1")->click();
    // The full conversion of the new crop with background 15; the saves must write this, not the
    // preview-only state.
    const auto other = Reference(*w.form, Settings{.background = 15});

    // The answer has no extension; each save adds its own, .prg or .raw.
    w.dialogs->answers = {dir.filePath("pic"), dir.filePath("pic")};
    w.Control<QAction>("SavePrg1")->trigger();
    // The status tells that a conversion ran first, since only a preview-only run preceded the
    // save.
    QCOMPARE(w->StatusText(), QStringLiteral("Converted the current settings, then saved ") +
                                  dir.filePath("pic.prg"));
    w.Control<QAction>("SaveRaw1")->trigger();
    // The raw save finds the conversion the prg save made, so it only saves.
    QCOMPARE(w->StatusText(), QStringLiteral("Saved ") + dir.filePath("pic.raw"));
    QVERIFY(w.dialogs->errors.empty());
    QCOMPARE(w.dialogs->shown.size(), std::size_t{4});  // two Opens, two saves
    const FileDialog& prg = w.dialogs->shown[2];
    const FileDialog& raw = w.dialogs->shown[3];
    // The save dialog comes in Save mode and offers just the one filter of its kind.
    QCOMPARE(prg.mode, FileDialog::Mode::Save);
    QCOMPARE(prg.filters, QStringList{QStringLiteral("C64 prg file (*.prg)")});
    QCOMPARE(raw.filters, QStringList{QStringLiteral("Raw Data file (*.raw)")});
    // The save dialog is shared and offers the name chosen last.
    QCOMPARE(raw.fileName, dir.filePath("pic"));

    // What was saved is what the previews show now: the full conversion of the crop, Preview
    // Only notwithstanding.
    QCOMPARE(ShowsPlane(w.Control<TImagePreview>("Image3"), other->planes.FinalImage), QString());
    QVERIFY(w.Control<QCheckBox>("CheckBox3")->isChecked());
    const QByteArray program = ReadBytes(dir.filePath("pic.prg"));
    // The program is the displayer template together with the conversion's memory, built as the
    // core builds it.
    QCOMPARE(program, AsBytes(BuildProgramBuffer(other->displayerTemplate, other->memory)));
    // Byte 26 of the program holds the background number, 15 here.
    QCOMPARE(program.at(26), char(15));
    const QByteArray bank = ReadBytes(dir.filePath("pic.raw"));
    QCOMPARE(bank, AsBytes(other->rawBuffer));
    // From offset 14338 on, the program is byte for byte the raw bank.
    QCOMPARE(program.mid(14338), bank);
    // Neither file existed, so no replace question was asked.
    QVERIFY(w.dialogs->replaceQuestions.empty());
}

void WindowTest::saveAsksBeforeReplacing() {
    QTemporaryDir dir;
    // "old" is three bytes, so a replaced file is told apart by its size.
    const QString existing = WriteBytes(dir, "pic.prg", "old");
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    w.Control<QPushButton>("Button1")->click();

    // Typing pic or picking pic.prg both name the existing file, which is kept on "No" ...
    w.dialogs->replaceAnswer = false;
    // The first answer has no extension and becomes pic.prg; the second names pic.prg itself.
    w.dialogs->answers = {dir.filePath("pic"), existing};
    w.Control<QAction>("SavePrg1")->trigger();
    w.Control<QAction>("SavePrg1")->trigger();
    // Both saves ask about the same full path, and "No" leaves the file as it was.
    QCOMPARE(w.dialogs->replaceQuestions, QStringList({existing, existing}));
    QCOMPARE(ReadBytes(existing), QByteArray("old"));

    // ... and replaced on "Yes".
    w.dialogs->replaceAnswer = true;
    w.dialogs->answers = {existing};
    w.Control<QAction>("SavePrg1")->trigger();
    QCOMPARE(ReadBytes(existing).size(), qsizetype(kProgramFileSize));
    // Only pic.prg is there: no file named plain pic, and nothing left over.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("pic.prg")});

    // Cancelling writes nothing and asks nothing.
    w.dialogs->answers = {std::nullopt};
    w.Control<QAction>("SaveRaw1")->trigger();
    // Still three questions, two on "No" and one on "Yes"; a cancelled dialog asks none.
    QCOMPARE(w.dialogs->replaceQuestions.size(), 3);
    QVERIFY(w.dialogs->errors.empty());
}

void WindowTest::failedSaveShowsAMessageAndLeavesNothing_data() {
    QTest::addColumn<QString>("name");
    // The parent folder does not exist.
    QTest::newRow("missing folder") << "no-such-folder/pic";
    // "taken" becomes taken.raw, which the test makes a folder, so the file cannot be written
    // there.
    QTest::newRow("a folder of that name") << "taken";
}

void WindowTest::failedSaveShowsAMessageAndLeavesNothing() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.raw")));
    Window w;
    w.Open(ExamplePath("cat.jpg"));
    w.Control<QPushButton>("Button1")->click();

    w.dialogs->answers = {dir.filePath(name)};
    w.Control<QAction>("SaveRaw1")->trigger();
    // One error dialog, and it names the raw file.
    QCOMPARE(w.dialogs->errors.size(), 1);
    QVERIFY2(w.dialogs->errors.front().contains(QStringLiteral("raw")),
             qPrintable(w.dialogs->errors.front()));
    // Hidden entries included: the failed save left nothing, not even a hidden file, beside the
    // folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("taken.raw")});
    // The folder named taken.raw is still empty.
    QVERIFY(QDir(dir.filePath("taken.raw")).isEmpty());
    // The window goes on: the next save works.
    w.dialogs->answers = {dir.filePath("pic")};
    w.Control<QAction>("SaveRaw1")->trigger();
    // The save after the failure writes a raw bank of 16384 bytes.
    QCOMPARE(ReadBytes(dir.filePath("pic.raw")).size(), qsizetype(16384));
}

void WindowTest::savedFilesEqualTheCommandLines() {
#ifndef ZIMBOR_CONVERT
    // ZIMBOR_CONVERT is defined only when the build makes the command-line converter, and holds
    // its path.
    QSKIP("zimbor-convert is not built");
#else
    QTemporaryDir dir;
    const QString picture = ExamplePath("cat.jpg");
    Window w;
    w.Open(picture);
    // The crop starts at x 123, y 45, given to the converter as --x 123 --y 45.
    w.Pan(-123, -45);
    // The arguments below ask for the same settings: the tone values, custom dither, --rgb for YUV
    // Distance off, --skip-yuv-reduction and --bg 6.
    SetOtherSettings(w);
    w.Control<QPushButton>("Button1")->click();
    w.dialogs->answers = {dir.filePath("window"), dir.filePath("window")};
    w.Control<QAction>("SavePrg1")->trigger();
    w.Control<QAction>("SaveRaw1")->trigger();
    QVERIFY(w.dialogs->errors.empty());

    QProcess convert;
    convert.start(QStringLiteral(ZIMBOR_CONVERT), {picture,        "--x",
                                                   "123",          "--y",
                                                   "45",           "--red",
                                                   "20",           "--green=-10",
                                                   "--blue",       "5",
                                                   "--brightness", "8",
                                                   "--contrast",   "15",
                                                   "--dither",     "custom",
                                                   "--rgb",        "--skip-yuv-reduction",
                                                   "--bg",         "6",
                                                   "-o",           dir.filePath("line.prg"),
                                                   "--raw",        dir.filePath("line.raw")});
    // The converter gets up to two minutes to finish.
    QVERIFY(convert.waitForFinished(120000));
    // On failure, the converter's standard error is printed.
    QVERIFY2(convert.exitStatus() == QProcess::NormalExit && convert.exitCode() == 0,
             convert.readAllStandardError().constData());

    const QByteArray program = ReadBytes(dir.filePath("window.prg"));
    QCOMPARE(program.size(), qsizetype(kProgramFileSize));
    // The window's program and raw bank must equal the converter's byte for byte.
    QCOMPARE(program, ReadBytes(dir.filePath("line.prg")));
    QCOMPARE(ReadBytes(dir.filePath("window.raw")), ReadBytes(dir.filePath("line.raw")));
#endif
}

}  // namespace zimbor

QTEST_MAIN(zimbor::WindowTest)
#include "window_test.moc"
