#include "app/gallery_view.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/controls.hpp"
#include "app/dither_choice.hpp"
#include "app/images.hpp"

namespace zimbor {
namespace {

constexpr int kTileMargin = 6;
constexpr int kTextGap = 4;
// The caption, the score, and for Best the mode and the distance it chose.
constexpr int kTextLines = 4;
constexpr int kMarkWidth = 3;
constexpr int kMaxGalleryZoom = 3;
// The most columns the window opens with: the thirteen tiles in two rows.
constexpr int kMaxColumns = 7;
// The gold of the frame and star of the lowest score.
constexpr QRgb kLowestGold = 0xFFD4A017u;
constexpr char kStar[] = "\u2605";

QString BestNote() {
    return QStringLiteral("follows when changes pause");
}

QString NoPicture() {
    return QStringLiteral("Open a picture to compare its dithers");
}

// What Best chose, on two lines: the mode, then the distance and whether it was refined.
QStringList ChosenLines(const ConversionResult& result) {
    return {DitherCaption(result.dither),
            (result.yuvDistance ? QStringLiteral("YUV distance") : QStringLiteral("RGB distance")) +
                (result.refined ? QStringLiteral(", refined") : QString())};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A tile.
// ---------------------------------------------------------------------------------------------

TGalleryTile::TGalleryTile(DitherMode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    setObjectName(QStringLiteral("galleryTile-") + FromUtf8(TextOf(mode).word));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(DitherCaption(mode));
    note_ = mode == DitherMode::Best ? QStringLiteral("Best ") + BestNote()
                                     : QStringLiteral("Converting...");
    UpdateTip();
}

void TGalleryTile::ShowPicture(const GalleryPicture& picture) {
    if (!picture.error.empty()) {
        ShowNote(QStringLiteral("Cannot convert: ") + QString::fromStdString(picture.error));
        return;
    }
    picture_ = PlaneImage(picture.final, kWidth, kHeight);
    scaled_ = QImage();
    result_ = picture.result;
    note_.clear();
    stale_ = false;
    UpdateTip();
    update();
}

void TGalleryTile::ShowNote(const QString& note) {
    picture_ = QImage();
    scaled_ = QImage();
    result_.reset();
    note_ = note;
    stale_ = false;
    UpdateTip();
    update();
}

void TGalleryTile::SetStale(bool stale) {
    if (stale == stale_) return;
    stale_ = stale;
    UpdateTip();
    update();
}

void TGalleryTile::SetMarks(bool lowest, bool chosen) {
    if (lowest == lowest_ && chosen == chosen_) return;
    lowest_ = lowest;
    chosen_ = chosen;
    UpdateTip();
    update();
}

void TGalleryTile::SetZoom(int zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    scaled_ = QImage();
    updateGeometry();
    update();
}

QString TGalleryTile::Caption() const {
    return DitherCaption(mode_) + (lowest_ ? QStringLiteral(" ") + QString::fromUtf8(kStar) : "");
}

QString TGalleryTile::ScoreLine() const {
    return result_ ? ScoreText(result_->score) : QString();
}

QStringList TGalleryTile::Lines() const {
    QStringList lines = {Caption(), ScoreLine()};
    if (mode_ == DitherMode::Best && result_) lines += ChosenLines(*result_);
    return lines;
}

void TGalleryTile::UpdateTip() {
    QString tip = DitherTip(mode_);
    if (result_) tip += QStringLiteral("\n") + ScoreText(result_->score);
    if (mode_ == DitherMode::Best && result_) {
        tip += QStringLiteral("\n") + BestText(*result_);
        if (stale_)
            tip += QStringLiteral("\nOf the crop before the last change: Best ") + BestNote();
    }
    if (lowest_) {
        tip += QStringLiteral("\n") + QString::fromUtf8(kStar) +
               QStringLiteral(" The lowest score of the single modes");
    }
    tip += QStringLiteral("\nClick to choose this mode");
    setToolTip(tip);
}

QSize TGalleryTile::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const int text = metrics.horizontalAdvance(QStringLiteral("Score 99.99 (SSIM 0.999)"));
    return QSize(std::max(kWidth * zoom_, text) + 2 * kTileMargin,
                 kHeight * zoom_ + kTextGap + kTextLines * metrics.lineSpacing() + 2 * kTileMargin);
}

void TGalleryTile::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect whole = rect();
    if (chosen_) {
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlpha(70);
        painter.fillRect(whole, tint);
    }
    const QRect picture((width() - kWidth * zoom_) / 2, kTileMargin, kWidth * zoom_,
                        kHeight * zoom_);
    if (picture_.isNull()) {
        painter.fillRect(picture, palette().color(QPalette::Mid));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(picture.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, note_);
    } else {
        if (scaled_.isNull()) {
            scaled_ =
                picture_.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        if (stale_) painter.setOpacity(0.3);
        painter.drawImage(picture.topLeft(), scaled_);
        painter.setOpacity(1);
        if (stale_) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(picture.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                             QStringLiteral("Of an earlier crop or settings: Best ") + BestNote());
        }
    }
    if (lowest_) {
        painter.setPen(QPen(QColor::fromRgba(kLowestGold), kMarkWidth));
        painter.drawRect(whole.adjusted(1, 1, -2, -2));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        painter.drawRect(
            whole.adjusted(kMarkWidth + 1, kMarkWidth + 1, -kMarkWidth - 2, -kMarkWidth - 2));
    }

    // The caption in bold, then the other lines, each cut short at the tile's width.
    const int lineHeight = fontMetrics().lineSpacing();
    const int textWidth = width() - 2 * kTileMargin;
    QRect line(kTileMargin, picture.bottom() + 1 + kTextGap, textWidth, lineHeight);
    QFont bold = font();
    bold.setBold(true);
    painter.setPen(palette().color(QPalette::WindowText));
    const QStringList lines = Lines();
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QFont face = n == 0 ? bold : font();
        painter.setFont(face);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop,
                         QFontMetrics(face).elidedText(lines[n], Qt::ElideRight, textWidth));
        line.translate(0, lineHeight);
    }
}

void TGalleryTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked(mode_);
    }
}

void TGalleryTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        emit Clicked(mode_);
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The window.
// ---------------------------------------------------------------------------------------------

TGalleryView::TGalleryView(Source source, QWidget* parent)
    : QWidget(parent, Qt::Window), source_(std::move(source)) {
    setObjectName(QStringLiteral("galleryView"));
    setWindowTitle(QStringLiteral("Compare Dithers"));
    auto* layout = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    galleryHint = Caption(
        QStringLiteral("The crop in every dither mode. %1 marks the lowest score: the picture "
                       "closest to the crop by eye. Click a picture to choose its mode.")
            .arg(QString::fromUtf8(kStar)),
        this, "galleryHint");
    galleryHint->setWordWrap(true);
    galleryHint->setToolTip(ScoreTip());
    galleryStatus = Caption(QString(), this, "galleryStatus");
    auto* zoomLabel = Caption(QStringLiteral("Zoom"), this, "galleryZoomLabel");
    galleryZoom = Named(new QComboBox(this), "galleryZoom");
    for (int zoom = 1; zoom <= kMaxGalleryZoom; ++zoom) {
        galleryZoom->addItem(QStringLiteral("%1x").arg(zoom), zoom);
    }
    galleryZoom->setToolTip(
        QStringLiteral("Every picture pixel as a block of this many screen "
                       "pixels across and down"));
    zoomLabel->setBuddy(galleryZoom);
    header->addWidget(galleryHint, 1);
    header->addWidget(galleryStatus);
    header->addSpacing(12);
    header->addWidget(zoomLabel);
    header->addWidget(galleryZoom);
    layout->addLayout(header);

    galleryScroll = Named(new QScrollArea(this), "galleryScroll");
    galleryScroll->setWidgetResizable(true);
    galleryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    galleryTiles = Named(new QWidget(galleryScroll), "galleryTiles");
    grid_ = new QGridLayout(galleryTiles);
    grid_->setSpacing(4);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (const DitherModeText& m : kDitherModes) {
        auto* tile = new TGalleryTile(m.mode, galleryTiles);
        tile->SetZoom(zoom_);
        tiles_[static_cast<std::size_t>(m.mode)] = tile;
        connect(tile, &TGalleryTile::Clicked, this, &TGalleryView::ModeChosen);
    }
    galleryScroll->setWidget(galleryTiles);
    galleryScroll->viewport()->installEventFilter(this);
    layout->addWidget(galleryScroll, 1);
    Arrange(true);

    requestTimer_ = new QTimer(this);
    requestTimer_->setSingleShot(true);
    requestTimer_->setInterval(0);
    connect(requestTimer_, &QTimer::timeout, this, &TGalleryView::SubmitInput);
    connect(galleryZoom, &QComboBox::activated, this,
            [this] { SetZoom(galleryZoom->currentData().toInt()); });
    galleryZoom->setCurrentIndex(zoom_ - 1);
    ShowStatus();
}

TGalleryView::~TGalleryView() {
    // The workers end before the window they deliver to.
    runner_.reset();
}

void TGalleryView::Request() {
    if (runner_) requestTimer_->start();
}

void TGalleryView::SetRunnerOptions(const GalleryRunner::Options& options) {
    options_ = options;
    if (runner_) StartRunner();
}

void TGalleryView::StartRunner() {
    runner_.reset();
    {
        const std::lock_guard lock(mailbox_);
        pictures_.reset();
        best_.reset();
    }
    submitted_.reset();
    submittedInput_ = shownInput_ = bestInput_ = 0;
    runner_ = std::make_unique<GalleryRunner>(
        [this](std::shared_ptr<const GalleryUpdate> update) {
            const std::lock_guard lock(mailbox_);
            (update->best ? best_ : pictures_) = std::move(update);
            if (posted_) return;
            posted_ = true;
            QMetaObject::invokeMethod(this, &TGalleryView::TakeDeliveries, Qt::QueuedConnection);
        },
        options_);
    Request();
}

TGalleryTile* TGalleryView::Tile(DitherMode mode) const {
    return tiles_[static_cast<std::size_t>(mode)];
}

GalleryCounts TGalleryView::Counts() const {
    return runner_ ? runner_->Counts() : GalleryCounts{};
}

void TGalleryView::SetZoom(int zoom) {
    zoom_ = std::clamp(zoom, 1, kMaxGalleryZoom);
    galleryZoom->setCurrentIndex(zoom_ - 1);
    for (TGalleryTile* tile : tiles_) tile->SetZoom(zoom_);
    Arrange(true);
}

void TGalleryView::SubmitInput() {
    if (!runner_) return;
    std::optional<GalleryInput> input = source_();
    if (!input) {
        submitted_.reset();
        for (TGalleryTile* tile : tiles_) tile->ShowNote(NoPicture());
        ShowMarks();
        ShowStatus();
        return;
    }
    chosen_ = input->settings.dither;
    ShowMarks();
    if (submitted_ && SameConversion(*submitted_, *input)) return;
    submittedInput_ = runner_->Submit(*input);
    submitted_ = std::move(input);
    ShowStatus();
}

void TGalleryView::TakeDeliveries() {
    std::shared_ptr<const GalleryUpdate> pictures;
    std::shared_ptr<const GalleryUpdate> best;
    {
        const std::lock_guard lock(mailbox_);
        pictures = std::move(pictures_);
        best = std::move(best_);
        posted_ = false;
    }
    if (!runner_) return;  // closed meanwhile
    if (pictures) ShowPictures(*pictures);
    if (best) ShowBest(*best);
}

void TGalleryView::ShowPictures(const GalleryUpdate& update) {
    if (update.input <= shownInput_) return;
    shownInput_ = update.input;
    runSeconds_ = update.seconds;
    runCpuSeconds_ = update.cpuSeconds;
    for (const GalleryPicture& picture : update.pictures) Tile(picture.mode)->ShowPicture(picture);
    TGalleryTile* best = Tile(DitherMode::Best);
    if (best->Result()) {
        best->SetStale(bestInput_ < shownInput_);
    } else {
        best->ShowNote(QStringLiteral("Best ") + BestNote());
    }
    ShowMarks();
    ShowStatus();
    emit Updated();
}

void TGalleryView::ShowBest(const GalleryUpdate& update) {
    bestInput_ = update.input;
    bestSeconds_ = update.seconds;
    bestCpuSeconds_ = update.cpuSeconds;
    TGalleryTile* tile = Tile(DitherMode::Best);
    tile->ShowPicture(update.pictures.front());
    tile->SetStale(bestInput_ < shownInput_);
    ShowStatus();
    emit BestUpdated();
}

void TGalleryView::ShowMarks() {
    // The star goes to the lowest distance of the single modes shown: Best, which tries them
    // all, is at most that by its making.
    const TGalleryTile* lowest = nullptr;
    for (const TGalleryTile* tile : tiles_) {
        if (tile->Mode() == DitherMode::Best || !tile->Result()) continue;
        if (!lowest || tile->Result()->score.distance < lowest->Result()->score.distance) {
            lowest = tile;
        }
    }
    for (TGalleryTile* tile : tiles_) {
        tile->SetMarks(tile == lowest, submitted_ && tile->Mode() == chosen_);
    }
}

void TGalleryView::ShowStatus() {
    QString status;
    if (runner_ && !submitted_) {
        status = NoPicture();
    } else if (submittedInput_ > shownInput_) {
        status = QStringLiteral("Converting...");
    } else if (bestInput_ < shownInput_) {
        status = QStringLiteral("Best ") + BestNote();
    }
    galleryStatus->setText(status);
}

void TGalleryView::Arrange(bool force) {
    const int tileWidth = tiles_.front()->sizeHint().width() + grid_->horizontalSpacing();
    const QMargins margins = grid_->contentsMargins();
    const int room = galleryScroll->viewport()->width() - margins.left() - margins.right();
    const int columns = std::clamp(room / tileWidth, 1, static_cast<int>(tiles_.size()));
    if (columns == columns_ && !force) return;
    columns_ = columns;
    for (TGalleryTile* tile : tiles_) grid_->removeWidget(tile);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const int n = static_cast<int>(i);
        grid_->addWidget(tiles_[i], n / columns, n % columns);
    }
}

void TGalleryView::FitToScreen() {
    const QScreen* where = parentWidget() != nullptr ? parentWidget()->screen() : screen();
    if (where == nullptr) return;
    const QSize available = where->availableGeometry().size();
    const QMargins margins = layout()->contentsMargins();
    const int header = layout()->itemAt(0)->sizeHint().height() + layout()->spacing();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int frame = 2 * galleryScroll->frameWidth();
    // The frame the window system puts around the window, roughly.
    constexpr int kDecoration = 40;
    const auto fits = [&](int zoom) {
        TGalleryTile probe(DitherMode::Best);
        probe.SetZoom(zoom);
        const QSize tile = probe.sizeHint();
        return margins.top() + header + frame + tile.height() + margins.bottom() + kDecoration <=
                   available.height() &&
               margins.left() + frame + tile.width() + bar + margins.right() <= available.width();
    };
    // 2x when a whole tile fits the screen at 2x; the window scrolls to the others.
    SetZoom(fits(2) ? 2 : 1);
    const QSize tile = tiles_.front()->sizeHint();
    const int step = tile.width() + grid_->horizontalSpacing();
    const QMargins inner = grid_->contentsMargins();
    const int room = available.width() - margins.left() - margins.right() - frame - bar -
                     inner.left() - inner.right();
    const int columns = std::clamp(room / step, 1, kMaxColumns);
    const int rows = (static_cast<int>(tiles_.size()) + columns - 1) / columns;
    const int width = margins.left() + frame + inner.left() + columns * step + inner.right() + bar +
                      margins.right();
    const int height = margins.top() + header + frame + inner.top() +
                       rows * (tile.height() + grid_->verticalSpacing()) + inner.bottom() +
                       margins.bottom();
    resize(std::min(width, available.width()), std::min(height, available.height() - kDecoration));
}

void TGalleryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!fitted_) {
        fitted_ = true;
        FitToScreen();
    }
    if (!runner_) StartRunner();
    emit VisibilityChanged(true);
}

void TGalleryView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising (the window system's own hiding) is not closing.
    if (event->spontaneous()) return;
    runner_.reset();
    requestTimer_->stop();
    {
        const std::lock_guard lock(mailbox_);
        pictures_.reset();
        best_.reset();
    }
    emit VisibilityChanged(false);
}

void TGalleryView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TGalleryView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == galleryScroll->viewport() && event->type() == QEvent::Resize) Arrange();
    return QWidget::eventFilter(watched, event);
}

}  // namespace zimbor
