// What the window's tests share: scripted dialogs, a shown window, pictures that say where each
// pixel is, and comparisons of the previews with runs of the core.
#pragma once

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/dialogs.hpp"
#include "app/live.hpp"
#include "app/live_run.hpp"
#include "app/preview.hpp"
#include "app/unit1.hpp"
#include "fli/process.hpp"

namespace zimbor {

// Answers the window's dialogs from a script and writes down what it was asked.
class ScriptedDialogs final : public WindowDialogs {
  public:
    // The next file dialogs' answers: a path, or nullopt for Cancel.
    std::deque<std::optional<QString>> answers;
    bool replaceAnswer = true;

    // The next colour questions' answers: a colour, or nullopt for Cancel.
    std::deque<std::optional<int>> colours;

    std::vector<FileDialog> shown;  // each file dialog as it was when shown
    QStringList replaceQuestions;
    QStringList errors;
    std::vector<ColourQuestion> colourQuestions;  // each as it was asked

    bool Execute(QWidget* /*parent*/, FileDialog& dialog) override {
        shown.push_back(dialog);
        if (answers.empty()) return false;
        const std::optional<QString> answer = answers.front();
        answers.pop_front();
        if (!answer) return false;
        dialog.fileName = *answer;
        return true;
    }
    bool ConfirmReplace(QWidget* /*parent*/, const QString& path) override {
        replaceQuestions.push_back(path);
        return replaceAnswer;
    }
    void ShowError(QWidget* /*parent*/, const QString& message) override {
        errors.push_back(message);
    }
    bool AskColour(QWidget* /*parent*/, ColourQuestion& question) override {
        colourQuestions.push_back(question);
        if (colours.empty()) return false;
        const std::optional<int> answer = colours.front();
        colours.pop_front();
        if (!answer) return false;
        question.value = *answer;
        return true;
    }
};

// The control of `root`'s window under its object name: one of the window's own, not one of the
// About or C64 Screen windows that it owns. The test program stops at once, naming the control,
// when there is none of that name and type, or more than one.
template <typename T>
T* Control(const QObject& root, const char* name) {
    const auto* rootWidget = qobject_cast<const QWidget*>(&root);
    QList<T*> found;
    for (T* object : root.findChildren<T*>(QString::fromLatin1(name))) {
        if (const auto* widget = qobject_cast<const QWidget*>(object); widget && rootWidget) {
            // A window of its own (a menu, a dialog) belongs to the window it was opened from,
            // and a menu opened from a menu to the window the first was opened from.
            const QWidget* owner = widget->isWindow() && widget->parentWidget() != nullptr
                                       ? widget->parentWidget()->window()
                                       : widget->window();
            while (qobject_cast<const QMenu*>(owner) != nullptr && owner->parentWidget()) {
                owner = owner->parentWidget()->window();
            }
            if (owner != rootWidget->window()) continue;
        }
        found.append(object);
    }
    if (found.size() != 1) {
        qFatal("%s has %d controls named %s of type %s", qPrintable(root.objectName()),
               static_cast<int>(found.size()), name, T::staticMetaObject.className());
    }
    return found.front();
}

// Where windows keep what they remember between runs: a folder of its own, so that a test's
// windows never read another test's settings, nor the user's.
class SettingsPlace {
  public:
    SettingsPlace() { Enter(); }
    // The windows made from now on remember here.
    void Enter() const {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path());
    }
    QString Path() const { return folder_.path(); }

  private:
    QTemporaryDir folder_;
};

// A shown main window with scripted dialogs. Each starts as at the first start of the program,
// unless it is given the place where an earlier window remembered its settings.
struct Window {
    ScriptedDialogs* dialogs = nullptr;
    std::shared_ptr<SettingsPlace> place;
    std::unique_ptr<TForm1> form;

    explicit Window(std::shared_ptr<SettingsPlace> remembered = std::make_shared<SettingsPlace>())
        : place(std::move(remembered)) {
        place->Enter();
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        form = std::make_unique<TForm1>(std::move(scripted));
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qFatal("the window was never exposed");
    }
    TForm1* operator->() const { return form.get(); }

    // The window's control under its object name.
    template <typename T>
    T* Control(const char* name) const {
        return zimbor::Control<T>(*form, name);
    }

    // "&Open" with the dialog answering the path.
    void Open(const QString& path) {
        dialogs->answers.push_back(path);
        Control<QAction>("Open1")->trigger();
    }
    void Pan(int horizontal, int vertical) {
        Control<QScrollBar>("ScrollBar1")->setValue(horizontal);
        Control<QScrollBar>("ScrollBar2")->setValue(vertical);
    }
    // The mode's own button, or its item in the box of the other modes and the button beside
    // the box.
    void Choose(DitherMode mode) {
        const char* buttons[] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4"};
        const auto n = static_cast<std::size_t>(mode);
        if (n < std::size(buttons)) {
            Control<QRadioButton>(buttons[n])->setChecked(true);
            return;
        }
        auto* box = Control<QComboBox>("ditherCombo");
        box->setCurrentIndex(box->findData(static_cast<int>(mode)));
        Control<QRadioButton>("moreDitherRadio")->setChecked(true);
    }
};

// Lets Live do what it was asked: the event loop goes round until no run is waiting to start,
// under way or waiting for the one under way, so that the newest request's outcome is shown.
// Live runs on a thread of its own; the test program stops if they do not end in 20 seconds.
inline void SettleLive(const TForm1& form) {
    const auto* controller = Control<TLiveController>(form, "liveController");
    const auto* runner = Control<TLiveRunner>(form, "liveRunner");
    const QDeadlineTimer deadline(20000);
    QApplication::processEvents();
    while (controller->Pending() || runner->Busy()) {
        if (deadline.hasExpired()) qFatal("Live never settled");
        QTest::qWait(1);
    }
    QApplication::processEvents();
}

inline QString ExamplePath(const char* name) {
    return QStringLiteral(ZIMBOR_EXAMPLES_DIR "/") + QString::fromLatin1(name);
}

// A picture whose every pixel says where it is: red and green are x and y modulo 256, blue
// holds their high bits; the seed tells two pictures apart.
inline QImage Pattern(int width, int height, int seed = 0) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int high = ((x >> 8) << 4) | (y >> 8);
            image.setPixel(x, y, qRgb((x + seed) & 0xFF, (y + 3 * seed) & 0xFF, high ^ seed));
        }
    }
    return image;
}

inline QString SavePattern(const QTemporaryDir& dir, const QString& name, const QImage& image) {
    const QString path = dir.filePath(name);
    if (!image.save(path)) qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A JPEG of the image with an Exif Orientation tag (1..8) in an APP1 segment after its JFIF
// header, as a camera writes it.
inline QByteArray TaggedJpeg(const QImage& image, int orientation) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "jpg", 95)) qFatal("cannot make a JPEG");
    // "Exif", a big-endian TIFF header, and IFD0 with the one entry: tag 0x0112, SHORT, 1.
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 25);
    exif.append(char(orientation)).append(QByteArray(6, '\0'));
    const int length = static_cast<int>(exif.size()) + 2;
    const QByteArray segment =
        QByteArray("\xff\xe1", 2).append(char(length >> 8)).append(char(length & 0xFF)) + exif;
    // After SOI and the APP0 segment that follows it.
    const int app0 = 4 + ((static_cast<unsigned char>(jpeg.at(4)) << 8) |
                          static_cast<unsigned char>(jpeg.at(5)));
    return jpeg.left(app0) + segment + jpeg.mid(app0);
}

inline QString WriteBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <std::size_t N>
QByteArray AsBytes(const std::array<std::uint8_t, N>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(N));
}

inline constexpr QRgb kBlack = 0xFF000000u;

// What a preview shows against what it should: empty when equal, else the first difference.
inline QString Difference(const TImagePreview* preview,
                          const std::function<QRgb(int, int)>& expected) {
    const QImage& shown = preview->Picture();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (shown.pixel(x, y) != expected(x, y)) {
                return QStringLiteral("%1 at (%2, %3): %4, expected %5")
                    .arg(preview->objectName())
                    .arg(x)
                    .arg(y)
                    .arg(shown.pixel(x, y), 8, 16)
                    .arg(expected(x, y), 8, 16);
            }
        }
    }
    return {};
}

inline QString ShowsPlane(const TImagePreview* preview, const Plane& plane) {
    return Difference(
        preview, [&](int x, int y) { return kBlack | static_cast<QRgb>(plane[PixelSlot(x, y)]); });
}

inline QString ShowsBlack(const TImagePreview* preview) {
    return Difference(preview, [](int, int) { return kBlack; });
}

// The crop that Image1 shows, as the conversion reads it.
inline CanvasImage ShownCrop(const TForm1& form) {
    CanvasImage crop{};
    const QImage& shown = Control<TImagePreview>(form, "Image1")->Picture();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) crop[PixelSlot(x, y)] = SwapRedBlue(shown.pixel(x, y));
    }
    return crop;
}

// A conversion of the shown crop by the core alone.
inline std::unique_ptr<ConversionState> Reference(const TForm1& form, const Settings& settings) {
    auto state = std::make_unique<ConversionState>();
    NullReporter quiet;
    Process(ShownCrop(form), settings, *state, quiet);
    return state;
}

// Counts the paint events of a widget and, for a label, the text each one showed.
class PaintRecorder final : public QObject {
  public:
    explicit PaintRecorder(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    int paints = 0;
    QStringList texts;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint) {
            ++paints;
            if (const auto* label = qobject_cast<QLabel*>(widget_)) texts.append(label->text());
        }
        return false;
    }

  private:
    QWidget* widget_;
};

}  // namespace zimbor
