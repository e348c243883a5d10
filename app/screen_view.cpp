#include "app/screen_view.hpp"

#include <QCheckBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/images.hpp"
#include "app/preview.hpp"
#include "app/preview_strip.hpp"

namespace zimbor {
namespace {

// The screen window opens at this zoom and fits up to the larger one.
constexpr int kOpeningZoom = 2;
constexpr int kMaxScreenZoom = 6;

int ScaledWidth(int zoom, bool palAspect) {
    const int width = kScreenWidth * zoom;
    return palAspect ? static_cast<int>(std::lround(width * kPalPixelAspect)) : width;
}

}  // namespace

QImage ScreenPicture(const ScreenImage& screen) {
    return PlaneImage(screen.pixels, kScreenWidth, kScreenHeight);
}

QImage ScaledScreen(const QImage& screen, int zoom, bool palAspect) {
    // Whole blocks first, so that the only smoothing is the PAL squeeze across the lines.
    const QImage blocks = screen.scaled(screen.width() * zoom, screen.height() * zoom,
                                        Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!palAspect) return blocks;
    return blocks.scaled(ScaledWidth(zoom, true), blocks.height(), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
}

// Paints the screen at the view's zoom and aspect, in the middle of whatever room it gets.
class TScreenView::Canvas final : public QWidget {
  public:
    explicit Canvas(TScreenView& view) : QWidget(&view), view_(view) {
        setObjectName(QStringLiteral("screenCanvas"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The largest zoom whose picture fits the canvas, at least 1.
    int FitZoom() const {
        int zoom = 1;
        while (zoom < kMaxScreenZoom && ScaledWidth(zoom + 1, view_.PalAspect()) <= width() &&
               kScreenHeight * (zoom + 1) <= height()) {
            ++zoom;
        }
        return zoom;
    }

    const QImage& Picture(int zoom, bool palAspect) {
        if (cached_.isNull() || cachedZoom_ != zoom || cachedPal_ != palAspect) {
            cached_ = ScaledScreen(view_.screen_, zoom, palAspect);
            cachedZoom_ = zoom;
            cachedPal_ = palAspect;
        }
        return cached_;
    }
    void Forget() {
        cached_ = QImage();
        update();
    }

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        const QImage& picture = Picture(view_.Zoom(), view_.PalAspect());
        painter.drawImage((width() - picture.width()) / 2, (height() - picture.height()) / 2,
                          picture);
    }
    void resizeEvent(QResizeEvent* /*event*/) override { update(); }

  private:
    TScreenView& view_;
    QImage cached_;
    int cachedZoom_ = 0;
    bool cachedPal_ = false;
};

TScreenView::TScreenView(QWidget* parent)
    : QWidget(parent, Qt::Window), screen_(kScreenWidth, kScreenHeight, QImage::Format_RGB32) {
    setObjectName(QStringLiteral("screenView"));
    setWindowTitle(QStringLiteral("C64 Screen"));
    screen_.fill(Qt::black);

    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    canvas_ = new Canvas(*this);
    canvas_->setToolTip(
        QStringLiteral("The last full conversion as a C64 shows it: the whole screen, with the "
                       "background colour around the picture. This is what Save Prg writes. "
                       "A saved file opened for viewing shows here while it is viewed."));
    scroll->setWidget(canvas_);
    layout->addWidget(scroll, 1);

    screenPalAspectCheck = new QCheckBox(QStringLiteral("PAL aspect"), this);
    screenPalAspectCheck->setObjectName(QStringLiteral("screenPalAspectCheck"));
    screenPalAspectCheck->setToolTip(
        QStringLiteral("Draw the pixels 0.936 times as wide as they are high, as a PAL "
                       "television shows them"));
    connect(screenPalAspectCheck, &QCheckBox::toggled, this, [this] {
        SetFixedZoom(fixedZoom_);
        canvas_->Forget();
    });
    layout->addWidget(screenPalAspectCheck);

    SetFixedZoom(kFitZoom);
    // Room for the screen at the opening zoom, and for the check box below it.
    const QMargins margins = layout->contentsMargins();
    resize(kScreenWidth * kOpeningZoom + margins.left() + margins.right(),
           kScreenHeight * kOpeningZoom + layout->spacing() +
               screenPalAspectCheck->sizeHint().height() + margins.top() + margins.bottom());
}

void TScreenView::ShowScreen(const ScreenImage& screen) {
    screen_ = ScreenPicture(screen);
    canvas_->Forget();
}

void TScreenView::SetFixedZoom(int zoom) {
    fixedZoom_ = zoom == kFitZoom ? kFitZoom : std::clamp(zoom, kMinZoom, kMaxScreenZoom);
    // A fixed zoom asks for room for its picture (the window scrolls where the screen is too
    // small); fitting needs room for the smallest.
    const int least = fixedZoom_ == kFitZoom ? 1 : fixedZoom_;
    canvas_->setMinimumSize(ScaledWidth(least, PalAspect()), kScreenHeight * least);
    canvas_->Forget();
}

int TScreenView::Zoom() const {
    return fixedZoom_ == kFitZoom ? canvas_->FitZoom() : fixedZoom_;
}

bool TScreenView::PalAspect() const {
    return screenPalAspectCheck != nullptr && screenPalAspectCheck->isChecked();
}

QImage TScreenView::Picture() const {
    return ScaledScreen(screen_, Zoom(), PalAspect());
}

void TScreenView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TScreenView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    emit VisibilityChanged(true);
}

void TScreenView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising (the window system's own hiding) is not closing.
    if (!event->spontaneous()) emit VisibilityChanged(false);
}

}  // namespace zimbor
