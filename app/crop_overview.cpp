/*
 * Draws a small copy of the scaled picture with the crop's rectangle on it, and turns mouse and
 * arrow-key input into requests to move the crop. ShowPicture and ShowCrop store what the window
 * gives. PictureArea centres the reduced image inside a one-pixel border, CropArea maps the crop
 * from scaled-picture pixels onto it, and paintEvent draws both. Input never changes crop_ itself:
 * presses, drags and arrow keys only emit Moved with a new top-left corner, and the rectangle
 * moves when the window answers with ShowCrop.
 */
#include "app/crop_overview.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "app/controls.hpp"

namespace zimbor {
namespace {

// A frame of one pixel around the picture, inside the widget.
constexpr int kBorder = 1;

}  // namespace

// Opaque painting is allowed because paintEvent fills the whole widget first; strong focus lets
// Tab and clicks give it the arrow keys.
TCropOverview::TCropOverview(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TCropOverview::keyPressEvent(QKeyEvent* event) {
    const QPoint step = ArrowStep(*event);
    // Other keys, and arrows with no crop to move, go to the base class so a parent can still
    // handle them.
    if (step.isNull() || crop_.isNull()) {
        QWidget::keyPressEvent(event);
        return;
    }
    emit Moved(crop_.topLeft() + step);
    event->accept();
}

void TCropOverview::ShowPicture(const QImage& reduced, QSize pictureSize) {
    picture_ = reduced;
    pictureSize_ = pictureSize;
    update();
}

void TCropOverview::Clear() {
    picture_ = QImage();
    pictureSize_ = QSize();
    crop_ = QRect();
    dragging_ = false;
    update();
}

void TCropOverview::ShowCrop(const QRect& crop) {
    // An equal rectangle repaints nothing, so repeated reports during a drag cost no redraw.
    if (crop == crop_) return;
    crop_ = crop;
    update();
}

QSize TCropOverview::sizeHint() const {
    // With the constants here that is 122 x 86: the largest reduced picture plus the border on
    // each side.
    return QSize(kOverviewWidth + 2 * kBorder, kOverviewHeight + 2 * kBorder);
}

QRect TCropOverview::PictureArea() const {
    if (picture_.isNull()) return {};
    const QSize inside = size() - QSize(2 * kBorder, 2 * kBorder);
    // Centred in the inside: a 120 x 60 picture in a 122 x 86 widget starts at (1, 1 + (84 - 60) /
    // 2) = (1, 13).
    return QRect(QPoint(kBorder + (inside.width() - picture_.width()) / 2,
                        kBorder + (inside.height() - picture_.height()) / 2),
                 picture_.size());
}

QRect TCropOverview::CropArea() const {
    const QRect area = PictureArea();
    if (area.isEmpty() || pictureSize_.isEmpty() || crop_.isNull()) return {};
    // The edges of the crop at the reduced picture's scale, rounded to whole pixels; never less
    // than a pixel across, so that it stays in sight on a long panorama.
    const double sx = static_cast<double>(area.width()) / pictureSize_.width();
    // For a 320 x 200 picture shown 120 x 75 at (1, 5), both scales are 0.375. A crop at (40, 0)
    // of 160 x 200 gives left 16, top 5, right edge 1 + 75 = 76 and bottom edge 80, so the drawn
    // rectangle runs from (16, 5) to (75, 79).
    const double sy = static_cast<double>(area.height()) / pictureSize_.height();
    const int left = area.left() + static_cast<int>(std::lround(crop_.left() * sx));
    const int top = area.top() + static_cast<int>(std::lround(crop_.top() * sy));
    const int right = area.left() + static_cast<int>(std::lround((crop_.right() + 1) * sx));
    const int bottom = area.top() + static_cast<int>(std::lround((crop_.bottom() + 1) * sy));
    // right and bottom are exclusive edges, hence the minus one; max keeps at least one pixel when
    // a narrow crop rounds to nothing.
    return QRect(QPoint(left, top), QPoint(std::max(left, right - 1), std::max(top, bottom - 1)));
}

QPointF TCropOverview::ToPicture(QPointF at) const {
    const QRect area = PictureArea();
    // The inverse of CropArea's scaling. It divides by the area's size and is reached only from a
    // press that found the picture area non-empty, or from the drag that press began.
    return QPointF((at.x() - area.left()) * pictureSize_.width() / area.width(),
                   (at.y() - area.top()) * pictureSize_.height() / area.height());
}

void TCropOverview::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The whole widget is filled, as the opaque-paint attribute requires; with focus, the
    // outermost pixel (the border) is outlined in the highlight colour.
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    if (hasFocus()) {
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    const QRect area = PictureArea();
    if (area.isEmpty()) return;
    painter.drawImage(area.topLeft(), picture_);
    const QRect crop = CropArea();
    if (crop.isEmpty()) return;
    // The picture outside the crop dimmed, the crop outlined in white with black around it,
    // which shows on light and dark pictures alike.
    QRegion outside(area);
    outside -= QRegion(crop);
    painter.setClipRegion(outside);
    // The clip keeps this translucent black to the picture outside the crop.
    painter.fillRect(area, QColor(0, 0, 0, 96));
    painter.setClipping(false);
    painter.setPen(Qt::black);
    // Black a pixel outside the crop, then white on the crop's own edge pixels. drawRect with a
    // one-pixel pen reaches one pixel past the right and bottom, hence the -1 on the white one.
    painter.drawRect(crop.adjusted(-1, -1, 1, 1));
    painter.setPen(Qt::white);
    painter.drawRect(crop.adjusted(0, 0, -1, -1));
}

void TCropOverview::mousePressEvent(QMouseEvent* event) {
    // Only a left press on a shown picture with a crop starts a drag; other presses go to the base
    // class.
    if (event->button() != Qt::LeftButton || PictureArea().isEmpty() || crop_.isNull()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF at = event->position();
    if (CropArea().contains(at.toPoint())) {
        // Held where it was taken.
        grip_ = ToPicture(at) - QPointF(crop_.topLeft());
    } else {
        // Centred on the point, and held by its centre from then on.
        grip_ = QPointF(crop_.width() / 2.0, crop_.height() / 2.0);
        // Emitted at once, so a single click already moves the crop.
        DragTo(at);
    }
    dragging_ = true;
    event->accept();
}

void TCropOverview::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    DragTo(event->position());
    event->accept();
}

void TCropOverview::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left button's release ends the drag; releasing another button mid-drag leaves it
    // going.
    if (!dragging_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    event->accept();
}

void TCropOverview::DragTo(QPointF at) {
    // A press outside a 160 x 200 crop at picture point (200, 100) grips its centre (80, 100), so
    // Moved asks for the corner (120, 0). The corner is rounded to whole pixels and may fall
    // beyond the picture.
    const QPointF corner = ToPicture(at) - grip_;
    emit Moved(QPoint(static_cast<int>(std::lround(corner.x())),
                      static_cast<int>(std::lround(corner.y()))));
}

}  // namespace zimbor
