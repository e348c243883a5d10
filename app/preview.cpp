/*
 * Keeps a 144 x 168 RGB32 picture and paints it scaled by a whole zoom with repeated pixels. The
 * Show methods and Clear replace the picture, mark it shown and emit Shown. SetZoom fixes the
 * widget's size to sizeHint. A pannable preview does not move anything itself: it turns drags,
 * wheel turns and arrow keys into signals counted in whole picture pixels. Overlay labels are
 * fitted again on every resize.
 */
#include "app/preview.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "app/controls.hpp"
#include "app/images.hpp"

namespace zimbor {
namespace {

// One wheel notch is 120 units of angle and moves the picture by one character cell, 8 pixels.
constexpr int kWheelUnitsPerPixel = 120 / 8;

}  // namespace

TImagePreview::TImagePreview(QWidget* parent)
    : QWidget(parent), picture_(kWidth, kHeight, QImage::Format_RGB32) {
    picture_.fill(Qt::black);
    // Every paint covers the whole widget, with the Mid colour or with the picture at the fixed
    // size, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TImagePreview::ShowCanvas(const CanvasImage& canvas) {
    picture_ = BgrImage(canvas, kWidth, kHeight);
    shows_ = true;
    update();
    emit Shown();
}

void TImagePreview::ShowPlane(const Plane& plane) {
    picture_ = PlaneImage(plane, kWidth, kHeight);
    shows_ = true;
    update();
    emit Shown();
}

// Clear counts as showing: from then on the preview paints black rather than the empty Mid colour.
void TImagePreview::Clear() {
    picture_.fill(Qt::black);
    shows_ = true;
    update();
    emit Shown();
}

void TImagePreview::SetZoom(int zoom) {
    // An out-of-range zoom is clamped, so 0 becomes 1 and 7 becomes 4. A zoom equal to the current
    // one skips the resize and the repaint.
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == zoom_) return;
    zoom_ = zoom;
    // The fixed size follows the zoom: at zoom 2 the preview is 288 x 336.
    setFixedSize(sizeHint());
    updateGeometry();
    update();
}

void TImagePreview::SetPannable(bool pannable) {
    pannable_ = pannable;
    setCursor(pannable ? Qt::OpenHandCursor : Qt::ArrowCursor);
    setFocusPolicy(pannable ? Qt::StrongFocus : Qt::NoFocus);
}

void TImagePreview::keyPressEvent(QKeyEvent* event) {
    // A preview that is not pannable, or a key for which ArrowStep gives a null step, passes the
    // key on to QWidget.
    const QPoint step = pannable_ ? ArrowStep(*event) : QPoint();
    if (step.isNull()) {
        QWidget::keyPressEvent(event);
        return;
    }
    emit CropStepped(step);
    event->accept();
}

void TImagePreview::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    emit FocusChanged(true);
}

void TImagePreview::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    emit FocusChanged(false);
}

void TImagePreview::AddOverlay(QLabel* label, Overlay where) {
    label->setParent(this);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlays_.emplace_back(label, where);
    LayOutOverlays();
}

void TImagePreview::LayOutOverlays() {
    // A Whole label covers the preview. A Top label takes its height for the preview's width,
    // capped at the preview's height.
    for (auto [label, where] : overlays_) {
        if (where == Overlay::Whole) {
            label->setGeometry(rect());
        } else {
            const int height = label->hasHeightForWidth() ? label->heightForWidth(width())
                                                          : label->sizeHint().height();
            label->setGeometry(0, 0, width(), std::min(height, this->height()));
        }
    }
}

void TImagePreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOutOverlays();
}

QSize TImagePreview::sizeHint() const {
    return QSize(kWidth * zoom_, kHeight * zoom_);
}

void TImagePreview::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (!shows_) {
        painter.fillRect(rect(), palette().color(QPalette::Mid));
        return;
    }
    // Without smooth pixmap transformation the painter scales by repeating pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The target rectangle equals sizeHint, so the picture fills the widget exactly.
    painter.drawImage(QRect(0, 0, kWidth * zoom_, kHeight * zoom_), picture_);
}

void TImagePreview::mousePressEvent(QMouseEvent* event) {
    if (!pannable_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    pressPosition_ = event->position().toPoint();
    dragged_ = QPoint();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void TImagePreview::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Whole picture pixels since the press; the rest of a pixel waits for the next move.
    const QPoint moved = event->position().toPoint() - pressPosition_;
    // Division truncates toward zero. At zoom 3, a move of 7 gives a total of 2, and a later move
    // of 9 signals 1 more. A move of -7 gives -2.
    const QPoint total(moved.x() / zoom_, moved.y() / zoom_);
    const QPoint delta = total - dragged_;
    dragged_ = total;
    if (!delta.isNull()) emit Dragged(delta);
    event->accept();
}

void TImagePreview::mouseReleaseEvent(QMouseEvent* event) {
    // A release of another button during a drag falls through, and the drag goes on.
    if (!dragging_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
    event->accept();
}

void TImagePreview::wheelEvent(QWheelEvent* event) {
    if (!pannable_) {
        QWidget::wheelEvent(event);
        return;
    }
    QPoint angle = event->angleDelta();
    // Shift turns the plain wheel sideways, as in most viewers.
    if ((event->modifiers() & Qt::ShiftModifier) && angle.x() == 0) angle = QPoint(angle.y(), 0);
    // With 15 units per pixel, one notch of 120 gives 8 pixels. A touchpad step of 20 gives 1
    // pixel and carries 5 units to the next event.
    const QPoint units = wheelRemainder_ + angle;
    const QPoint pixels(units.x() / kWheelUnitsPerPixel, units.y() / kWheelUnitsPerPixel);
    wheelRemainder_ = units - pixels * kWheelUnitsPerPixel;
    // Turning the wheel away from the user shows more of the picture's top (or left): the
    // picture moves down (or right), as it does when dragged that way.
    if (!pixels.isNull()) emit Wheeled(pixels);
    event->accept();
}

}  // namespace zimbor
