#include "app/unit1.hpp"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageWriter>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <span>
#include <system_error>

#include "app/captions.hpp"
#include "app/controls.hpp"
#include "app/crop_overview.hpp"
#include "app/emulator_run.hpp"
#include "app/framed_crop.hpp"
#include "app/framing_panel.hpp"
#include "app/images.hpp"
#include "app/live.hpp"
#include "app/logos.hpp"
#include "app/menu.hpp"
#include "app/preview.hpp"
#include "app/preview_row.hpp"
#include "app/preview_strip.hpp"
#include "app/saved_view.hpp"
#include "app/screen_view.hpp"
#include "app/settings_panel.hpp"
#include "app/unit2.hpp"
#include "c64/d64.hpp"
#include "c64/files.hpp"
#include "c64/readback.hpp"
#include "colour/palettes.hpp"
#include "colour/vpl.hpp"
#include "intake/crop.hpp"
#include "intake/input_file.hpp"
#include "intake/orientation.hpp"
#include "intake/picture.hpp"

namespace zimbor {

// Everything the window keeps between handlers: the picture with its crop, what the conversion
// leaves behind (about 1.2 MB together, hence on the heap), and where both came from.
struct TForm1::Work {
    FramedCrop crop;
    // The Exif orientation of the picture as stored, and whether the crop's picture is turned
    // as it says.
    ExifOrientation orientation = ExifOrientation::Upright;
    bool turned = false;
    ConversionState conversion;
    std::optional<ConversionResult> lastFull;  // the result the saves write
    // Each successful Open is a new picture, even of the same file.
    int picture = 0;
    QString picturePath;
    // The picture the saved result was converted from.
    int convertedPicture = 0;
    QString convertedPath;
    // The saved result to which the save dialog's name belongs; until one is chosen for a new
    // result, the dialog suggests the picture's own name.
    int namedResult = -1;
    int result = 0;  // counts the full conversions
    // A saved file opened for viewing, while the final, hires and sprite previews show it.
    std::optional<ShownPicture> viewed;
    QString viewedPath;
    Palette convertedPalette{};  // the palette of the saved result
};

namespace {

std::filesystem::path ToPath(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

QString FromPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// A scroll area that asks for the whole of its content, so that the window opens at the size
// of its controls and shows scroll bars only on a screen too small for them.
class FittingScrollArea final : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

// Why a file cannot be opened, when the header test turned it down.
QString Refusal(const QString& path) {
    const std::filesystem::path file = ToPath(path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return QStringLiteral("%1 cannot be read: %2")
            .arg(path, QString::fromLocal8Bit(error.message().c_str()));
    }
    if (!std::filesystem::exists(status)) return QStringLiteral("%1 does not exist").arg(path);
    if (std::filesystem::is_directory(status)) return QStringLiteral("%1 is a folder").arg(path);
    QFile reader(path);
    if (!reader.open(QIODevice::ReadOnly)) {
        return QStringLiteral("%1 cannot be read: %2").arg(path, reader.errorString());
    }
    return QStringLiteral(
               "%1 is not a JPEG, BMP or PNG picture, nor a program or raw file "
               "saved by this converter")
        .arg(path);
}

bool SameFraming(const Framing& a, const Framing& b) {
    return a.mode == b.mode && a.palAspect == b.palAspect &&
           (a.mode != ScaleMode::Percent || a.percent == b.percent);
}

// A name the user chose for one save, offered for another: a save's own extension at its end
// (any case) becomes this save's, so that pic.prg is offered as pic.d64 rather than written as
// pic.prg.d64; any other name is offered as it is.
QString WithSaveExtension(const QString& name, std::string_view extension) {
    const QString wanted = FromUtf8(extension);
    for (const std::string_view own : {kProgramExtension, kRawExtension, kDiskImageExtension}) {
        const QString suffix = FromUtf8(own);
        if (name.endsWith(suffix, Qt::CaseInsensitive) && name.size() > suffix.size() &&
            suffix.compare(wanted, Qt::CaseInsensitive) != 0) {
            return name.chopped(suffix.size()) + wanted;
        }
    }
    return name;
}

QByteArray EncodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw SaveError("cannot encode the PNG: " + writer.errorString().toStdString());
    return bytes;
}

}  // namespace

// The conversion's reports, shown in the window's controls. Nothing is painted during the run:
// each report changes what its control holds and schedules a repaint, and the next pass of the
// event loop paints the last state of every control in one frame. The progress bar is the
// exception, since it repaints itself at once on every visible change (and works out whether a
// change is visible at some cost): it takes the position the run ended with when the run ends.
class TForm1::FormReporter final : public Reporter {
  public:
    explicit FormReporter(TForm1& form) : form_(form), progress_(form.ProgressBar1->value()) {}
    ~FormReporter() override { form_.ProgressBar1->setValue(progress_); }
    FormReporter(const FormReporter&) = delete;
    FormReporter& operator=(const FormReporter&) = delete;

    void SetStatus(std::string_view text) override { form_.SetStatusText(FromUtf8(text)); }
    void RepaintStatus() override { form_.StatusBar1->update(); }
    void SetProgress(int position) override { progress_ = position; }
    void ShowPlane(Preview which, const Plane& plane) override {
        form_.previews_->ShowPlane(which, plane);
    }
    void ClearPreviews() override { form_.ClearPreviews(); }
    void SetPixelErrorText(std::string_view text) override {
        form_.settings_->ShowPixelError(FromUtf8(text));
    }

  private:
    TForm1& form_;
    int progress_;
};

TForm1::TForm1(std::unique_ptr<WindowDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(std::move(dialogs)), work_(std::make_unique<Work>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kMainWindowCaption));
    setWindowIcon(QIcon(QPixmap::fromImage(AboutLogo())));
    setAcceptDrops(true);

    scrollArea_ = new FittingScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setWidget(BuildContent());
    scrollArea_->installEventFilter(this);
    setCentralWidget(scrollArea_);

    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    statusPanel_ = Caption(QString(), StatusBar1, "StatusPanel");
    // A long path is cut off at the window's edge rather than widen the window.
    statusPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar1->addWidget(statusPanel_, 1);
    setStatusBar(StatusBar1);

    OpenDialog1.mode = FileDialog::Mode::Open;
    OpenDialog1.filters = {
        QStringLiteral("Pictures and saved C64 files (*.jpg *.jpeg *.bmp *.png *.prg *.raw)"),
        QStringLiteral("All files (*)")};
    SaveDialog1.mode = FileDialog::Mode::Save;
    ExportDialog1.mode = FileDialog::Mode::Save;
    ExportDialog1.filters = {QStringLiteral("PNG picture (*.png)")};

    Form2 = new TForm2(this);
    Form2->hide();
    ScreenView1 = new TScreenView(this);
    ScreenView1->hide();

    EmulatorRun1 = new TEmulatorRun(this);
    connect(EmulatorRun1, &TEmulatorRun::Failed, this,
            [this](const QString& message) { dialogs_->ShowError(this, message); });

    live_ = new TLiveController([this] { Button1Click(); }, this);
    menu_ = new TMainMenu(*this);
    ConnectCommands();
    FitToContent();
}

TForm1::~TForm1() = default;

QWidget* TForm1::BuildContent() {
    content_ = Named(new QWidget(scrollArea_), "Content");
    QWidget* content = content_;
    auto* layout = new QVBoxLayout(content);
    // The content never shrinks below what its controls need; the scroll area scrolls instead.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    titlelogo = Named(new QLabel(content), "titlelogo");
    titlelogo->setPixmap(QPixmap::fromImage(TitleLogo()));
    titlelogo->setFixedSize(kTitleLogoWidth, kTitleLogoHeight);
    layout->addWidget(titlelogo, 0, Qt::AlignLeft);

    // The framing column, then the previews.
    previewArea_ = Named(new QWidget(content), "PreviewArea");
    auto* previews = new QHBoxLayout(previewArea_);
    previews->setContentsMargins(0, 0, 0, 0);
    // Always as large as the two ask, as the strip is.
    previews->setSizeConstraint(QLayout::SetFixedSize);
    framing_ = new TFramingPanel(previewArea_);
    previews->addWidget(framing_, 0, Qt::AlignTop);
    previews_ = new TPreviewRow(previewArea_);
    previews->addWidget(previews_, 0, Qt::AlignTop);
    layout->addWidget(previewArea_, 0, Qt::AlignLeft);
    settings_ = new TSettingsPanel(content);
    layout->addWidget(settings_, 0, Qt::AlignLeft);

    ProgressBar1 = Named(new QProgressBar(content), "ProgressBar1");
    ProgressBar1->setRange(0, kHeight);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setToolTip(QStringLiteral("How far the running stage has gone"));
    layout->addWidget(ProgressBar1);
    layout->addStretch(1);
    return content;
}

void TForm1::ConnectCommands() {
    connect(menu_, &TMainMenu::OpenRequested, this, &TForm1::Open1Click);
    connect(menu_, &TMainMenu::SavePrgRequested, this, &TForm1::SavePrg1Click);
    connect(menu_, &TMainMenu::SaveRawRequested, this, &TForm1::SaveRaw1Click);
    connect(menu_, &TMainMenu::SaveDiskImageRequested, this, &TForm1::onSaveDiskImage);
    connect(menu_, &TMainMenu::ExportPngRequested, this, &TForm1::onExportPng);
    connect(menu_, &TMainMenu::RunEmulatorRequested, this, &TForm1::onRunEmulator);
    connect(menu_, &TMainMenu::ExitRequested, this, &TForm1::Exit1Click);
    connect(menu_, &TMainMenu::AboutRequested, this, &TForm1::About1Click);
    connect(menu_, &TMainMenu::ProcessRequested, this, &TForm1::Button1Click);
    connect(menu_, &TMainMenu::ZoomRequested, this, &TForm1::SetZoom);
    connect(menu_, &TMainMenu::ScreenToggled, ScreenView1, &QWidget::setVisible);
    connect(ScreenView1, &TScreenView::VisibilityChanged, menu_, &TMainMenu::ShowScreenShown);
    connect(ScreenView1, &TScreenView::VisibilityChanged, this, [this](bool shown) {
        if (shown) ShowScreen();
    });

    connect(previews_, &TPreviewRow::HorizontalPanChanged, this, &TForm1::ScrollBar1Change);
    connect(previews_, &TPreviewRow::VerticalPanChanged, this, &TForm1::ScrollBar2Change);
    connect(framing_, &TFramingPanel::CropMoved, this,
            [this](QPoint topLeft) { MoveCrop(topLeft.x(), topLeft.y()); });
    connect(framing_, &TFramingPanel::FramingChanged, this, &TForm1::onFramingChanged);
    connect(menu_, &TMainMenu::UprightToggled, this, &TForm1::onUprightToggled);

    connect(settings_, &TSettingsPanel::ProcessRequested, this, &TForm1::Button1Click);
    connect(settings_, &TSettingsPanel::DefaultsRequested, this, &TForm1::Button2Click);
    connect(settings_, &TSettingsPanel::LiveToggled, this, &TForm1::onLiveToggled);
    connect(settings_, &TSettingsPanel::PaletteFileRequested, this, &TForm1::onLoadPaletteFile);

    // With Live on, every change of a setting or of the crop asks for a run.
    const auto changed = [this] { live_->Request(); };
    connect(settings_, &TSettingsPanel::Changed, live_, changed);
    connect(previews_, &TPreviewRow::HorizontalPanChanged, live_, changed);
    connect(previews_, &TPreviewRow::VerticalPanChanged, live_, changed);
}

void TForm1::FitToContent() {
    if (previews_->FixedZoom() != kFitZoom) {
        // Wrap the previews for the widest window the screen allows, then fit the window.
        if (const QScreen* where = screen()) {
            const int chrome = width() - scrollArea_->maximumViewportSize().width();
            const QMargins margins = content_->layout()->contentsMargins();
            previews_->FitTo(QSize(where->availableGeometry().width() - chrome - margins.left() -
                                       margins.right() - BesideStrip(),
                                   QWIDGETSIZE_MAX));
        }
    }
    // Settle the layouts from the innermost out, so that the sizes asked for below are those of
    // the new zoom rather than the last one.
    const QList<QWidget*> inside = content_->findChildren<QWidget*>();
    for (auto child = inside.crbegin(); child != inside.crend(); ++child) {
        if (QLayout* layout = (*child)->layout()) layout->activate();
    }
    content_->layout()->activate();
    scrollArea_->updateGeometry();
    layout()->invalidate();
    QSize wanted = sizeHint();
    if (const QScreen* where = screen()) {
        // Where the screen cuts the window short, the scroll bar that appears takes room from
        // the other direction, so that direction asks for it too.
        const QSize available = where->availableGeometry().size();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        if (wanted.width() > available.width()) wanted.rheight() += bar;
        if (wanted.height() > available.height()) wanted.rwidth() += bar;
        wanted = wanted.boundedTo(available);
    }
    resize(wanted);
    // A shown window fits its previews now; a new one does when it is shown and laid out.
    if (isVisible()) FitPreviews();
}

void TForm1::FitPreviews() {
    // The strip gets what the window's content area leaves once the rest of the content has
    // what it asks for. The area is taken without scroll bars, so that the bars that a choice
    // brings or removes never change the choice.
    const QSize area = scrollArea_->maximumViewportSize();
    QLayout* column = content_->layout();
    const QMargins margins = column->contentsMargins();
    int rest = margins.top() + margins.bottom();
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem* item = column->itemAt(i);
        if (item->widget() == previewArea_ || item->spacerItem() != nullptr) continue;
        rest += item->sizeHint().height() + column->spacing();
    }
    QSize available(area.width() - margins.left() - margins.right() - BesideStrip(),
                    area.height() - rest);
    StripArrangement choice = previews_->Choose(available);
    // A strip taller than the area brings a vertical scroll bar, which takes width.
    if (previews_->SizeFor(choice).height() > available.height()) {
        available.rwidth() -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        choice = previews_->Choose(available);
    }
    if (choice != previews_->Arrangement()) {
        previews_->Apply(choice);
        // The strip's new size reaches the area around it at once; the content follows in the
        // next pass of the event loop, as it would if the strip stood in it directly.
        previews_->layout()->activate();
        previewArea_->layout()->activate();
    }
}

int TForm1::BesideStrip() const {
    return framing_->sizeHint().width() + previewArea_->layout()->spacing();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollArea_ && event->type() == QEvent::Resize) FitPreviews();
    return QMainWindow::eventFilter(watched, event);
}

template <typename Body>
void TForm1::Guarded(Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        dialogs_->ShowError(this, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        dialogs_->ShowError(this, QString());
    }
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::Open1Click() {
    // The pattern goes into the file name box before every Open, so the dialog never offers
    // the previous picture's name.
    OpenDialog1.fileName = QStringLiteral("*.jpg;*.bmp");
    bool chosen = false;
    Guarded([&] { chosen = dialogs_->Execute(this, OpenDialog1); });
    if (chosen) OpenPicture(OpenDialog1.fileName);
}

void TForm1::OpenPicture(const QString& path) {
    Guarded([&] {
        const std::filesystem::path file = ToPath(path);
        const PictureFormat format = RecognisePictureFile(file);
        if (format == PictureFormat::Unrecognised) {
            // After the pictures, the files this converter saves, which are shown as they are.
            const SavedFileKind saved = RecogniseSavedFile(file);
            if (saved != SavedFileKind::None) {
                ViewSavedFile(path, saved);
                return;
            }
            // Any other file changes nothing, but the status bar says so rather than go on
            // naming the picture loaded before.
            SetStatusText(QStringLiteral("Not opened: ") + Refusal(path));
            return;
        }
        ProgressBar1->setValue(0);
        // A decoder error leaves here, with everything but the progress bar as it was.
        SourcePicture picture;
        ExifOrientation orientation = ExifOrientation::Upright;
        {
            const std::vector<std::uint8_t> bytes = ReadPictureFile(file);
            // A JFIF file, a BMP and a PNG have no Exif tag and stay as they are.
            if (format == PictureFormat::Jpeg) orientation = ReadJpegOrientation(bytes);
            picture = DecodePicture(bytes, format, file.string());
        }
        const bool turn = menu_->Upright();
        if (turn) picture = OrientPicture(std::move(picture), orientation);
        // Damage the decoder found: the picture still loads, and the status bar says so.
        QString damage;
        for (const std::string& warning : picture.warnings) {
            damage += (damage.isEmpty() ? QStringLiteral("; warning: ") : QStringLiteral("; ")) +
                      QString::fromStdString(warning);
        }

        work_->crop.Load(std::move(picture), ReadFraming());
        work_->orientation = orientation;
        work_->turned = turn;
        ++work_->picture;
        work_->picturePath = path;
        StopViewing();
        ShowCrop();
        StartPan();
        ShowOverview();
        ProgressBar1->setValue(0);
        settings_->SetProcessEnabled(true);
        menu_->SetProcessEnabled(true);
        SetStatusText(FromUtf8(status::kLoadedPrefix) + path + damage);
        ClearPreviews();
        ShowResultState();
        live_->Request();
    });
}

bool TForm1::PictureOpen() const {
    return work_->picture > 0;
}

void TForm1::StartPan() {
    // Where the framing starts the crop: the top-left corner, or the middle for Fill.
    previews_->StartPan(work_->crop.Horizontal(), work_->crop.Vertical(),
                        work_->crop.HorizontalPosition(), work_->crop.VerticalPosition());
}

void TForm1::FollowPan() {
    previews_->FollowPan(work_->crop.Horizontal(), work_->crop.Vertical(),
                         work_->crop.HorizontalPosition(), work_->crop.VerticalPosition());
}

void TForm1::ShowOverview() {
    if (!PictureOpen()) {
        framing_->ClearPicture();
        return;
    }
    const SourcePicture& framed = work_->crop.Framed();
    const SourcePicture overview = work_->crop.Overview(kOverviewWidth, kOverviewHeight);
    const SourcePicture& opened = work_->crop.Picture();
    framing_->ShowPicture(BgrImage(overview.pixels, overview.width, overview.height),
                          QSize(framed.width, framed.height),
                          FrameSize{opened.width, opened.height}, work_->crop.CurrentFraming());
}

Framing TForm1::ReadFraming() const {
    return framing_->CurrentFraming();
}

void TForm1::SetFraming(const Framing& framing) {
    framing_->SetFraming(framing);
    onFramingChanged();
}

void TForm1::MoveCrop(int x, int y) {
    previews_->Pan(-x, -y);
}

QPoint TForm1::CropCorner() const {
    return QPoint(-previews_->HorizontalPan(), -previews_->VerticalPan());
}

void TForm1::onFramingChanged() {
    if (!PictureOpen()) return;
    const Framing framing = ReadFraming();
    if (SameFraming(framing, work_->crop.CurrentFraming())) return;
    Guarded([&] { work_->crop.Reframe(framing); });
    // The controls say what the crop shows, also when the picture could not be scaled so.
    if (!SameFraming(ReadFraming(), work_->crop.CurrentFraming())) {
        SetFraming(work_->crop.CurrentFraming());
        return;
    }
    FollowPan();
    ShowCrop();
    ShowOverview();
    live_->Request();
}

void TForm1::SetUpright(bool upright) {
    menu_->SetUpright(upright);
}

void TForm1::onUprightToggled() {
    const bool turn = menu_->Upright();
    if (!PictureOpen() || turn == work_->turned) return;
    if (work_->orientation != ExifOrientation::Upright) {
        // The picture is turned from what the window holds rather than decoded again: the file
        // may have changed since.
        Guarded([&] { work_->crop.Turn(turn ? work_->orientation : Inverse(work_->orientation)); });
        ShowCrop();
        StartPan();
        ShowOverview();
        live_->Request();
    }
    work_->turned = turn;
}

void TForm1::ViewSavedFile(const QString& path, SavedFileKind kind) {
    // A saved file is far smaller than a picture may be: 30722 or 16384 bytes.
    constexpr std::uint64_t kMostSavedFileBytes = 1 << 20;
    const std::vector<std::uint8_t> bytes = ReadRegularFile(ToPath(path), kMostSavedFileBytes);
    const QString name = QFileInfo(path).fileName();
    int overlay = 0;
    if (kind == SavedFileKind::Raw) {
        // The raw bank does not hold the overlay colour.
        NumberQuestion question{
            .title = QStringLiteral("Overlay colour"),
            .label = QStringLiteral("%1 does not hold the overlay colour.\nShow it with the "
                                    "overlay colour (0..15):")
                         .arg(name),
            .value = 0,
            .minimum = 0,
            .maximum = kColourCount - 1};
        if (!dialogs_->AskNumber(this, question)) return;
        overlay = question.value;
    }
    SavedView view;
    try {
        view = ReadSavedView(bytes, kind, overlay, settings_->CurrentPalette());
    } catch (const SavedFileError& e) {
        throw SavedFileError(QFile::encodeName(path).toStdString() + ": " + e.what());
    }

    // Only the previews show it: the crop, the settings, Process and what the saves write stay
    // as they were. The colour-reduced crop has no part in a saved file.
    work_->viewed = view.shown;
    work_->viewedPath = path;
    previews_->ShowSaved(view.shown.pixels, view.hires, view.sprite);
    settings_->ShowPixelError(FromUtf8(status::kBlankPixelError));
    ShowResultState();
    if (ScreenView1->isVisible()) ShowScreen();
    SetStatusText(QStringLiteral("Viewing %1: overlay %2, background %3")
                      .arg(name)
                      .arg(view.shown.overlayColour)
                      .arg(view.shown.backgroundColour));
}

void TForm1::StopViewing() {
    if (!work_->viewed) return;
    work_->viewed.reset();
    work_->viewedPath.clear();
    ShowResultState();
    if (ScreenView1->isVisible()) ShowScreen();
}

bool TForm1::Viewing() const {
    return work_->viewed.has_value();
}

void TForm1::ScrollBar1Change() {
    Guarded([&] {
        work_->crop.Pan(previews_->HorizontalPan(), previews_->VerticalPan());
        ShowCrop();
    });
}

void TForm1::ScrollBar2Change() {
    ScrollBar1Change();
}

void TForm1::Button1Click() {
    if (!settings_->ProcessEnabled()) return;
    Guarded([&] {
        // Every run shows its own previews in place of a saved file's.
        StopViewing();
        std::optional<ConversionResult> result;
        {
            FormReporter reporter(*this);
            result = Process(work_->crop.Working(), ReadSettings(), work_->conversion, reporter);
        }
        if (result->fullConversion) {
            work_->lastFull = result;
            ++work_->result;
            work_->convertedPicture = work_->picture;
            work_->convertedPath = work_->picturePath;
            work_->convertedPalette = settings_->CurrentPalette();
            ShowResultState();
            if (ScreenView1->isVisible()) ShowScreen();
        }
    });
    emit Processed();
}

void TForm1::SavePrg1Click() {
    Save(QStringLiteral("C64 prg file (*.prg)"), kProgramExtension, Output::Program);
}

void TForm1::SaveRaw1Click() {
    Save(QStringLiteral("Raw Data file (*.raw)"), kRawExtension, Output::Raw);
}

void TForm1::onSaveDiskImage() {
    Save(QStringLiteral("D64 disk image (*.d64)"), kDiskImageExtension, Output::Disk);
}

bool TForm1::AskTarget(FileDialog& dialog, std::string_view extension,
                       std::filesystem::path& target) {
    if (!dialogs_->Execute(this, dialog)) return false;
    target = WithExtension(ToPath(dialog.fileName), extension);
    std::error_code ignored;
    return !std::filesystem::exists(target, ignored) ||
           dialogs_->ConfirmReplace(this, FromPath(target));
}

void TForm1::Save(const QString& filter, std::string_view extension, Output output) {
    Guarded([&] {
        const ConversionState& conversion = work_->conversion;
        // Before the first full conversion there is nothing to save (the commands are greyed).
        if (!conversion.conversionDone) return;
        SaveDialog1.filters = QStringList{filter};
        // A new result is offered under its picture's name (cat.prg); once a name has been
        // chosen for it, the dialog keeps that name for the other saves, with their extension.
        const QFileInfo picture(work_->convertedPath);
        if (work_->namedResult != work_->result) {
            SaveDialog1.fileName =
                picture.dir().filePath(picture.completeBaseName() + FromUtf8(extension));
        } else {
            SaveDialog1.fileName = WithSaveExtension(SaveDialog1.fileName, extension);
        }
        std::filesystem::path target;
        if (!AskTarget(SaveDialog1, extension, target)) return;
        work_->namedResult = work_->result;
        switch (output) {
            case Output::Program:
                SaveFileAtomically(
                    target, BuildProgramBuffer(conversion.displayerTemplate, conversion.memory));
                break;
            case Output::Raw:
                SaveFileAtomically(target, conversion.rawBuffer);
                break;
            case Output::Disk:
                // The disk and its file are named after the picture, whatever the image's name.
                SaveFileAtomically(
                    target, BuildDiskImage(
                                BuildProgramBuffer(conversion.displayerTemplate, conversion.memory),
                                picture.completeBaseName().toStdString()));
                break;
        }
        SetStatusText(QStringLiteral("Saved ") + FromPath(target));
    });
}

QImage TForm1::ExportPicture() const {
    // The C64 screen of the last full conversion, even while the window shows a saved file.
    if (ScreenView1->isVisible()) {
        return ScaledScreen(ScreenPicture(zimbor::ShowScreen(LastShown())), ScreenView1->Zoom(),
                            ScreenView1->PalAspect());
    }
    const int zoom = previews_->FinalZoom();
    const ConversionResult result = work_->lastFull.value_or(ConversionResult{});
    const Plane picture = PictureFromBank(work_->conversion.rawBuffer, result.overlay);
    return PlaneImage(picture, kWidth, kHeight)
        .scaled(kWidth * zoom, kHeight * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void TForm1::onExportPng() {
    Guarded([&] {
        if (!work_->lastFull) return;
        const bool screen = ScreenView1->isVisible();
        const QFileInfo picture(work_->convertedPath);
        ExportDialog1.fileName = picture.dir().filePath(
            picture.completeBaseName() + (screen ? QStringLiteral("-screen") : QString()) +
            QStringLiteral(".png"));
        std::filesystem::path target;
        if (!AskTarget(ExportDialog1, ".png", target)) return;
        const QByteArray png = EncodePng(ExportPicture());
        SaveFileAtomically(target, std::span(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                             static_cast<std::size_t>(png.size())));
        SetStatusText(QStringLiteral("Saved ") + FromPath(target));
    });
}

void TForm1::onRunEmulator() {
    Guarded([&] {
        const ConversionState& conversion = work_->conversion;
        // Before the first full conversion there is nothing to run (the command is greyed).
        if (!conversion.conversionDone) return;
        // The file is named after the picture, as the emulator shows its name.
        const TEmulatorRun::Started started =
            EmulatorRun1->Start(BuildProgramBuffer(conversion.displayerTemplate, conversion.memory),
                                QFileInfo(work_->convertedPath).completeBaseName());
        SetStatusText(
            QStringLiteral("Started %1 with %2").arg(started.program, FromPath(started.file)));
    });
}

void TForm1::About1Click() {
    Form2->exec();
}

void TForm1::Button2Click() {
    settings_->ResetToDefaults();
}

void TForm1::onLoadPaletteFile() {
    Guarded([&] {
        PaletteDialog1.filters =
            QStringList{QStringLiteral("VICE palette (*.vpl)"), QStringLiteral("All files (*)")};
        if (!dialogs_->Execute(this, PaletteDialog1)) return;
        const Palette palette = ReadVicePaletteFile(ToPath(PaletteDialog1.fileName));
        settings_->AddPalette(QFileInfo(PaletteDialog1.fileName).fileName(), palette);
        SetStatusText(QStringLiteral("Palette loaded from ") + PaletteDialog1.fileName);
    });
}

void TForm1::onLiveToggled(bool live) {
    live_->SetEnabled(live);
    // Turning Live on brings the previews up to the settings at once.
    live_->Request();
}

void TForm1::ClearPreviews() {
    previews_->ClearResults();
    settings_->ShowPixelError(FromUtf8(status::kBlankPixelError));
}

Settings TForm1::ReadSettings() const {
    return settings_->CurrentSettings();
}

QString TForm1::StatusText() const {
    return statusPanel_->text();
}

void TForm1::SetStatusText(const QString& text) {
    statusPanel_->setText(text);
    emit StatusChanged(text);
}

bool TForm1::ConversionDone() const {
    return work_->conversion.conversionDone;
}

std::optional<ConversionResult> TForm1::LastConversion() const {
    return work_->lastFull;
}

void TForm1::SetZoom(int zoom) {
    previews_->SetFixedZoom(zoom);
    ScreenView1->SetFixedZoom(previews_->FixedZoom());
    const int fixed = previews_->FixedZoom();
    menu_->ShowZoom(fixed);
    if (fixed == kFitZoom) {
        FitPreviews();
    } else {
        FitToContent();
    }
}

int TForm1::Zoom() const {
    return previews_->Zoom();
}

void TForm1::ShowCrop() {
    const FramedCrop& crop = work_->crop;
    const QPoint corner(-crop.HorizontalPosition(), -crop.VerticalPosition());
    previews_->ShowCrop(crop.Working(), corner, QSize(crop.Framed().width, crop.Framed().height));
    framing_->ShowCrop(QRect(corner, QSize(kWidth, kHeight)));
}

void TForm1::ShowResultState() {
    const bool done = work_->lastFull.has_value();
    menu_->SetResultCommandsEnabled(done);
    if (work_->viewed) {
        previews_->ShowResultOrigin(
            QStringLiteral("viewing ") + QFileInfo(work_->viewedPath).fileName(),
            QStringLiteral("The final, hires and sprite previews show %1 as it was saved. Save "
                           "Prg, Save Raw, Save Disk Image, Export PNG and Run in Emulator use "
                           "the last full conversion; Process converts the crop.")
                .arg(work_->viewedPath));
        return;
    }
    // The saves write the last full conversion, which may be of a picture opened before.
    const bool earlier = done && work_->convertedPicture != work_->picture;
    previews_->ShowResultOrigin(
        earlier ? QStringLiteral("from ") + QFileInfo(work_->convertedPath).fileName() : QString(),
        earlier ? QStringLiteral("Save Prg, Save Raw, Save Disk Image, Export PNG and Run in "
                                 "Emulator use the last full conversion, made from %1")
                      .arg(work_->convertedPath)
                : QString());
}

ShownPicture TForm1::LastShown() const {
    ShownPicture shown;
    if (const std::optional<ConversionResult>& result = work_->lastFull) {
        shown.overlayColour = result->overlay;
        shown.backgroundColour = result->background;
        shown.palette = work_->convertedPalette;
        shown.pixels =
            PictureFromBank(work_->conversion.rawBuffer, result->overlay, work_->convertedPalette);
    }
    return shown;
}

void TForm1::ShowScreen() {
    ScreenView1->ShowScreen(zimbor::ShowScreen(work_->viewed ? *work_->viewed : LastShown()));
}

namespace {

// The one local file a drag carries, or an empty string.
QString DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
    return urls.first().toLocalFile();
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString file = DroppedFile(event->mimeData());
    if (file.isEmpty()) return;
    event->acceptProposedAction();
    OpenPicture(file);
}

}  // namespace zimbor
