#include "app/unit1.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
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
#include <QVBoxLayout>

#include "app/captions.hpp"
#include "app/controls.hpp"
#include "app/emulator_run.hpp"
#include "app/framing_panel.hpp"
#include "app/live.hpp"
#include "app/logos.hpp"
#include "app/menu.hpp"
#include "app/preview_row.hpp"
#include "app/screen_view.hpp"
#include "app/settings_panel.hpp"
#include "app/unit1_work.hpp"
#include "app/unit2.hpp"

namespace zimbor {
namespace {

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

    scrollArea_ = new FittingScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setWidget(BuildContent());
    scrollArea_->installEventFilter(this);
    setCentralWidget(scrollArea_);

    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    statusPanel = Caption(QString(), StatusBar1, "statusPanel");
    // A long path is cut off at the window's edge rather than widen the window.
    statusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar1->addWidget(statusPanel, 1);
    setStatusBar(StatusBar1);

    OpenDialog1.mode = FileDialog::Mode::Open;
    OpenDialog1.filters = {
        QStringLiteral("Pictures and saved C64 files (*.jpg *.jpeg *.bmp *.png *.prg *.raw)"),
        QStringLiteral("All files (*)")};
    SaveDialog1.mode = FileDialog::Mode::Save;
    exportDialog.mode = FileDialog::Mode::Save;
    exportDialog.filters = {QStringLiteral("PNG picture (*.png)")};

    Form2 = new TForm2(this);
    Form2->hide();
    screenView = new TScreenView(this);
    screenView->hide();

    emulatorRun = new TEmulatorRun(this);
    connect(emulatorRun, &TEmulatorRun::Failed, this,
            [this](const QString& message) { dialogs_->ShowError(this, message); });

    live_ = new TLiveController([this] { Button1Click(); }, this);
    mainMenu = new TMainMenu(*this);
    ConnectParts();
    BuildGallery();
    FitToContent();
}

TForm1::~TForm1() = default;

QWidget* TForm1::BuildContent() {
    content_ = Named(new QWidget(scrollArea_), "content");
    QWidget* content = content_;
    auto* layout = new QVBoxLayout(content);
    // The content never shrinks below what its controls need; the scroll area scrolls instead.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    titlelogo = Named(new QLabel(content), "titlelogo");
    titlelogo->setPixmap(QPixmap::fromImage(TitleLogo()));
    titlelogo->setFixedSize(kTitleLogoWidth, kTitleLogoHeight);
    layout->addWidget(titlelogo, 0, Qt::AlignLeft);

    // The framing column, then the previews.
    previewArea_ = Named(new QWidget(content), "previewArea");
    auto* previews = new QHBoxLayout(previewArea_);
    previews->setContentsMargins(0, 0, 0, 0);
    // Always as large as the two ask, as the strip is.
    previews->setSizeConstraint(QLayout::SetFixedSize);
    framingPanel = new TFramingPanel(previewArea_);
    previews->addWidget(framingPanel, 0, Qt::AlignTop);
    previewStrip = new TPreviewRow(previewArea_);
    previews->addWidget(previewStrip, 0, Qt::AlignTop);
    layout->addWidget(previewArea_, 0, Qt::AlignLeft);
    settingsPanel = new TSettingsPanel(content);
    layout->addWidget(settingsPanel, 0, Qt::AlignLeft);

    ProgressBar1 = Named(new QProgressBar(content), "ProgressBar1");
    ProgressBar1->setRange(0, kHeight);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setToolTip(QStringLiteral("How far the running stage has gone"));
    layout->addWidget(ProgressBar1);
    layout->addStretch(1);
    return content;
}

void TForm1::ConnectParts() {
    connect(mainMenu, &TMainMenu::OpenRequested, this, &TForm1::Open1Click);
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
        if (shown) ShowScreen();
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
    connect(settingsPanel, &TSettingsPanel::PaletteFileRequested, this, &TForm1::onLoadPaletteFile);

    // With Live on, every change of a setting or of the crop asks for a run.
    const auto changed = [this] { live_->Request(); };
    connect(settingsPanel, &TSettingsPanel::Changed, live_, changed);
    connect(previewStrip, &TPreviewRow::HorizontalPanChanged, live_, changed);
    connect(previewStrip, &TPreviewRow::VerticalPanChanged, live_, changed);
}

void TForm1::FitToContent() {
    if (previewStrip->FixedZoom() != kFitZoom) {
        // Wrap the previews for the widest window the screen allows, then fit the window.
        if (const QScreen* where = screen()) {
            const int chrome = width() - scrollArea_->maximumViewportSize().width();
            const QMargins margins = content_->layout()->contentsMargins();
            previewStrip->FitTo(QSize(where->availableGeometry().width() - chrome - margins.left() -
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
    StripArrangement choice = previewStrip->Choose(available);
    // A strip taller than the area brings a vertical scroll bar, which takes width.
    if (previewStrip->SizeFor(choice).height() > available.height()) {
        available.rwidth() -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        choice = previewStrip->Choose(available);
    }
    if (choice != previewStrip->Arrangement()) {
        previewStrip->Apply(choice);
        // The strip's new size reaches the area around it at once; the content follows in the
        // next pass of the event loop, as it would if the strip stood in it directly.
        previewStrip->layout()->activate();
        previewArea_->layout()->activate();
    }
}

int TForm1::BesideStrip() const {
    return framingPanel->sizeHint().width() + previewArea_->layout()->spacing();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollArea_ && event->type() == QEvent::Resize) FitPreviews();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::About1Click() {
    Form2->exec();
}

QString TForm1::StatusText() const {
    return statusPanel->text();
}

void TForm1::SetStatusText(const QString& text) {
    statusPanel->setText(text);
    emit StatusChanged(text);
}

void TForm1::SetZoom(int zoom) {
    previewStrip->SetFixedZoom(zoom);
    screenView->SetFixedZoom(previewStrip->FixedZoom());
    const int fixed = previewStrip->FixedZoom();
    mainMenu->ShowZoom(fixed);
    if (fixed == kFitZoom) {
        FitPreviews();
    } else {
        FitToContent();
    }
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
