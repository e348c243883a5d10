#include "app/unit1.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/captions.hpp"
#include "app/controls.hpp"
#include "app/emulator_run.hpp"
#include "app/framing_panel.hpp"
#include "app/live.hpp"
#include "app/live_run.hpp"
#include "app/logos.hpp"
#include "app/menu.hpp"
#include "app/preview.hpp"
#include "app/preview_row.hpp"
#include "app/remembered.hpp"
#include "app/screen_view.hpp"
#include "app/settings_panel.hpp"
#include "app/unit1_work.hpp"
#include "app/unit2.hpp"
#include "colour/vpl.hpp"
#include "intake/palette_file.hpp"

namespace zimbor {
namespace {

// The progress bar's width at the status bar's end.
constexpr int kProgressWidth = 160;

// The previews' own scroll area: it asks for room for the strip as it is arranged, so that the
// window opens with the previews in full, and scrolls them when a fixed zoom needs more room
// than the window has.
class PreviewScrollArea final : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override {
        // A preview and a half: the rest scrolls.
        const int frame = 2 * frameWidth();
        return QSize(kWidth + frame, kHeight / 2 + frame);
    }
};

// The one local file a drag carries, or an empty string.
QString DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
    return urls.first().toLocalFile();
}

}  // namespace

TForm1::TForm1(std::unique_ptr<WindowDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(std::move(dialogs)), work_(std::make_unique<Work>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kMainWindowCaption));
    setWindowIcon(QIcon(QPixmap::fromImage(AboutLogo())));
    setAcceptDrops(true);

    setCentralWidget(BuildContent());

    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    statusPanel = Caption(QString(), StatusBar1, "statusPanel");
    // A long path is cut off at the window's edge rather than widen the window.
    statusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar1->addWidget(statusPanel, 1);
    // The progress bar stands at the status bar's end, and only while work runs.
    ProgressBar1 = Named(new QProgressBar(StatusBar1), "ProgressBar1");
    ProgressBar1->setRange(0, kHeight);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setToolTip(QStringLiteral("How far the running stage has gone"));
    ProgressBar1->setFixedWidth(kProgressWidth);
    StatusBar1->addPermanentWidget(ProgressBar1);
    ProgressBar1->hide();
    setStatusBar(StatusBar1);

    OpenDialog1.mode = FileDialog::Mode::Open;
    OpenDialog1.filters = {
        QStringLiteral("Pictures, crops and saved C64 files (*.jpg *.jpeg *.jpe *.jfif *.bmp "
                       "*.dib *.png *.ppm *.prg *.raw)"),
        QStringLiteral("JPEG pictures (*.jpg *.jpeg *.jpe *.jfif)"),
        QStringLiteral("BMP pictures (*.bmp *.dib)"),
        QStringLiteral("PNG pictures (*.png)"),
        QStringLiteral("PPM crops, 144 x 168 (*.ppm)"),
        QStringLiteral("Saved C64 programs and raw files (*.prg *.raw)"),
        QStringLiteral("All files (*)")};
    SaveDialog1.mode = FileDialog::Mode::Save;
    exportDialog.mode = FileDialog::Mode::Save;
    exportDialog.filters = {QStringLiteral("PNG picture (*.png)")};

    Form2 = new TForm2(this);
    Form2->hide();
    screenView = new TScreenView(this);
    screenView->hide();

    emulatorRun = new TEmulatorRun(this);
    connect(emulatorRun, &TEmulatorRun::Failed, this, [this](const QString& message) {
        // The status bar no longer says it was started, and what went wrong is in a box.
        const QString first = message.section(QLatin1Char('\n'), 0, 0);
        SetStatusText(first.left(1).toUpper() + first.mid(1));
        dialogs_->ShowError(this, message);
    });

    liveRunner_ = new TLiveRunner(this);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(50);
    connect(progressTimer_, &QTimer::timeout, this, &TForm1::FollowLiveProgress);
    live_ = new TLiveController([this] { StartLiveRun(); }, this);
    mainMenu = new TMainMenu(*this);
    mainMenu->ShareKeysWith(*screenView);
    ConnectParts();
    BuildGallery();
    FitToContent();
    Recall();
}

TForm1::~TForm1() {
    Remember();
}

void TForm1::ForgetSettings() {
    TRemembered::Forget();
}

void TForm1::Recall() {
    remembered_ = std::make_unique<TRemembered>();
    const WindowMemory m = remembered_->Window();
    if (!m.geometry.isEmpty()) restoreGeometry(m.geometry);
    if (!m.screenGeometry.isEmpty()) screenView->restoreGeometry(m.screenGeometry);
    SetZoom(m.zoom);
    SetFraming(m.framing);
    SetUpright(m.upright);
    settingsPanel->SetDitherWord(m.dither);
    settingsPanel->SetDistances(m.yuvDistance, m.skipYuvReduction);
    settingsPanel->ChoosePalette(m.palette);
    if (!m.paletteFile.isEmpty()) {
        // A palette file that has gone or changed is left out, and the status bar says so.
        try {
            const Palette palette = ReadVicePaletteFile(ToPath(m.paletteFile));
            settingsPanel->AddPalette(QFileInfo(m.paletteFile).fileName(), palette, m.paletteFile);
        } catch (const std::exception& e) {
            SetStatusText(QStringLiteral("The palette file remembered was not loaded: ") +
                          QString::fromLocal8Bit(e.what()));
        }
    }
    settingsPanel->SetLive(m.live);
    mainMenu->ShowRecentFiles(remembered_->RecentFiles());
}

void TForm1::Remember() {
    WindowMemory m;
    m.geometry = saveGeometry();
    // The C64 Screen window's place, once it has had one.
    m.screenGeometry =
        screenShown_ ? screenView->saveGeometry() : remembered_->Window().screenGeometry;
    m.zoom = previewStrip->FixedZoom();
    m.framing = ReadFraming();
    m.live = settingsPanel->Live();
    m.upright = mainMenu->Upright();
    m.dither = settingsPanel->DitherWord();
    m.yuvDistance = settingsPanel->YuvDistance();
    m.skipYuvReduction = settingsPanel->SkipYuvReduction();
    m.paletteFile = settingsPanel->PaletteFile();
    m.palette = m.paletteFile.isEmpty() ? settingsPanel->PaletteCaption() : QString();
    remembered_->SetWindow(m);
}

void TForm1::AddRecentFile(const QString& path) {
    remembered_->AddRecentFile(QFileInfo(path).absoluteFilePath());
    mainMenu->ShowRecentFiles(remembered_->RecentFiles());
}

void TForm1::DropGoneRecentFiles() {
    QStringList files = remembered_->RecentFiles();
    files.removeIf([](const QString& file) { return !QFileInfo::exists(file); });
    remembered_->SetRecentFiles(files);
    mainMenu->ShowRecentFiles(files);
}

void TForm1::onRecentFileChosen(const QString& path) {
    // One that can no longer be opened is dropped from the list; the status bar says why.
    if (OpenFile(path) != Opened::Refused) return;
    QStringList files = remembered_->RecentFiles();
    files.removeAll(path);
    remembered_->SetRecentFiles(files);
    mainMenu->ShowRecentFiles(files);
}

void TForm1::onClearRecent() {
    remembered_->SetRecentFiles({});
    mainMenu->ShowRecentFiles({});
}

QWidget* TForm1::BuildContent() {
    content_ = Named(new QWidget(this), "content");
    QWidget* content = content_;
    auto* layout = new QVBoxLayout(content);

    titlelogo = Named(new QLabel(content), "titlelogo");
    titlelogo->setPixmap(QPixmap::fromImage(TitleLogo()));
    // Decoration only: the layout may squeeze it, and FitTitle hides it where the window is too
    // low for it and the controls, so that it never holds the window larger than they need.
    titlelogo->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    titlelogo->setMinimumSize(1, 1);
    titlelogo->setMaximumSize(kTitleLogoWidth, kTitleLogoHeight);
    layout->addWidget(titlelogo, 0, Qt::AlignLeft);

    // The framing column, then the previews in an area of their own that takes the room the
    // window has and scrolls when a fixed zoom needs more.
    previewArea_ = Named(new QWidget(content), "previewArea");
    auto* previews = new QHBoxLayout(previewArea_);
    previews->setContentsMargins(0, 0, 0, 0);
    framingPanel = new TFramingPanel(previewArea_);
    previews->addWidget(framingPanel, 0, Qt::AlignTop);
    previewScroll_ = Named(new PreviewScrollArea(previewArea_), "previewScroll");
    previewScroll_->setFrameShape(QFrame::NoFrame);
    previewScroll_->setWidgetResizable(false);
    previewScroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    previewStrip = new TPreviewRow(previewScroll_);
    previewScroll_->setWidget(previewStrip);
    previewScroll_->viewport()->installEventFilter(this);
    previews->addWidget(previewScroll_, 1);
    layout->addWidget(previewArea_, 1);
    settingsPanel = new TSettingsPanel(content);
    layout->addWidget(settingsPanel, 0, Qt::AlignLeft);
    content->installEventFilter(this);
    return content;
}

void TForm1::ConnectParts() {
    connect(mainMenu, &TMainMenu::OpenRequested, this, &TForm1::Open1Click);
    connect(mainMenu, &TMainMenu::RecentFileChosen, this, &TForm1::onRecentFileChosen);
    connect(mainMenu, &TMainMenu::RecentMenuShowing, this, &TForm1::DropGoneRecentFiles);
    connect(mainMenu, &TMainMenu::ClearRecentRequested, this, &TForm1::onClearRecent);
    connect(mainMenu, &TMainMenu::SavePrgRequested, this, &TForm1::SavePrg1Click);
    connect(mainMenu, &TMainMenu::SaveRawRequested, this, &TForm1::SaveRaw1Click);
    connect(mainMenu, &TMainMenu::SaveDiskImageRequested, this, &TForm1::onSaveDiskImage);
    connect(mainMenu, &TMainMenu::ExportPngRequested, this, &TForm1::onExportPng);
    connect(mainMenu, &TMainMenu::RunEmulatorRequested, this, &TForm1::onRunEmulator);
    connect(mainMenu, &TMainMenu::ExitRequested, this, &TForm1::Exit1Click);
    connect(mainMenu, &TMainMenu::AboutRequested, this, &TForm1::About1Click);
    connect(mainMenu, &TMainMenu::ProcessRequested, this, &TForm1::Button1Click);
    connect(mainMenu, &TMainMenu::ZoomRequested, this, &TForm1::SetZoom);
    connect(mainMenu, &TMainMenu::ScreenToggled, screenView, &QWidget::setVisible);
    connect(screenView, &TScreenView::VisibilityChanged, mainMenu, &TMainMenu::ShowScreenShown);
    connect(screenView, &TScreenView::VisibilityChanged, this, [this](bool shown) {
        if (!shown) return;
        screenShown_ = true;
        ShowScreen();
    });

    connect(previewStrip, &TPreviewRow::HorizontalPanChanged, this, &TForm1::ScrollBar1Change);
    connect(previewStrip, &TPreviewRow::VerticalPanChanged, this, &TForm1::ScrollBar2Change);
    connect(framingPanel, &TFramingPanel::CropMoved, this,
            [this](QPoint topLeft) { MoveCrop(topLeft.x(), topLeft.y()); });
    connect(framingPanel, &TFramingPanel::FramingChanged, this, &TForm1::onFramingChanged);
    connect(mainMenu, &TMainMenu::UprightToggled, this, &TForm1::onUprightToggled);

    connect(settingsPanel, &TSettingsPanel::ProcessRequested, this, &TForm1::Button1Click);
    connect(settingsPanel, &TSettingsPanel::DefaultsRequested, this, &TForm1::Button2Click);
    connect(settingsPanel, &TSettingsPanel::LiveToggled, this, &TForm1::onLiveToggled);
    connect(liveRunner_, &TLiveRunner::Finished, this, &TForm1::LiveRunEnded);
    connect(settingsPanel, &TSettingsPanel::PaletteFileRequested, this, &TForm1::onLoadPaletteFile);

    // Every change of a setting asks for a Live run, or says that the result is out of date;
    // the pan, the framing and the picture do the same where they change the crop.
    connect(settingsPanel, &TSettingsPanel::Changed, this, &TForm1::FollowBackground);
    connect(settingsPanel, &TSettingsPanel::Changed, this, &TForm1::InputsChanged);
}

void TForm1::FitToContent() {
    // Settle the layouts from the innermost out, so that the sizes asked for below are those of
    // the controls as built.
    const QList<QWidget*> inside = content_->findChildren<QWidget*>();
    for (auto child = inside.crbegin(); child != inside.crend(); ++child) {
        if (QLayout* layout = (*child)->layout()) layout->activate();
    }
    content_->layout()->activate();
    layout()->invalidate();
    QSize wanted = sizeHint();
    if (const QScreen* where = screen()) {
        wanted = wanted.boundedTo(where->availableGeometry().size());
    }
    resize(wanted);
}

void TForm1::FitPreviews() {
    // The strip gets the room of its scroll area. The room is taken without scroll bars, so that
    // the bars that a choice brings or removes never change the choice.
    QSize available = previewScroll_->maximumViewportSize();
    StripArrangement choice = previewStrip->Choose(available);
    // A strip taller than the area brings a vertical scroll bar, which takes width.
    if (previewStrip->SizeFor(choice).height() > available.height()) {
        available.rwidth() -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        choice = previewStrip->Choose(available);
    }
    if (choice != previewStrip->Arrangement()) previewStrip->Apply(choice);
}

void TForm1::FitTitle() {
    // The banner shows when the window has room for it above the framing column and the
    // previews at their smallest, in one row.
    const QLayout* column = content_->layout();
    const QMargins margins = column->contentsMargins();
    const StripArrangement smallest{kMinZoom, kMinZoom, 4, true};
    const int row = std::max(previewStrip->SizeFor(smallest).height(),
                             framingPanel->minimumSizeHint().height());
    const int needed = margins.top() + margins.bottom() + kTitleLogoHeight + row +
                       settingsPanel->sizeHint().height() + 2 * column->spacing();
    const bool room = content_->height() >= needed;
    if (room != titlelogo->isVisibleTo(content_)) titlelogo->setVisible(room);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == content_) FitTitle();
        if (watched == previewScroll_->viewport()) FitPreviews();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The program ends with its main window: the C64 Screen window goes with it rather than
    // keep the program running on its own.
    screenView->close();
    QMainWindow::closeEvent(event);
}

void TForm1::About1Click() {
    Form2->exec();
}

QString TForm1::StatusText() const {
    return statusPanel->text();
}

void TForm1::SetStatusText(const QString& text) {
    // Names from outside may hold control characters: shown escaped, as the command line does.
    const QString shown = QString::fromStdString(EscapeControlCharacters(text.toStdString()));
    statusPanel->setText(shown);
    emit StatusChanged(shown);
}

void TForm1::SetZoom(int zoom) {
    previewStrip->SetFixedZoom(zoom);
    screenView->SetFixedZoom(previewStrip->FixedZoom());
    const int fixed = previewStrip->FixedZoom();
    mainMenu->ShowZoom(fixed);
    // The window keeps its size: the previews take its room, and scroll at a zoom that needs
    // more.
    FitPreviews();
}

int TForm1::Zoom() const {
    return previewStrip->Zoom();
}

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
