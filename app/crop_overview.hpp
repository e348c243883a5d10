// The overview of the crop: the whole scaled picture, small, with the crop's rectangle drawn on
// it and the rest of the picture dimmed. Dragging the rectangle moves the crop with the mouse; a
// press elsewhere centres the crop on that point and goes on as a drag. The overview only asks
// for a place (Moved): the window moves the scroll bars, which clamp it and redraw the crop. It
// takes the keyboard's focus, shows it with a frame in the highlight colour, and then moves the
// crop with the arrow keys.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace zimbor {

// The largest reduced picture the overview shows; a picture of another aspect is narrower or
// lower and centred.
inline constexpr int kOverviewWidth = 120;
inline constexpr int kOverviewHeight = 84;

class TCropOverview : public QWidget {
    Q_OBJECT

  public:
    explicit TCropOverview(QWidget* parent = nullptr);

    // The scaled picture reduced to fit kOverviewWidth x kOverviewHeight, and the scaled
    // picture's own size in pixels, which the crop's rectangle is given in.
    void ShowPicture(const QImage& reduced, QSize pictureSize);
    // Nothing to show: no picture, no rectangle.
    void Clear();
    // The crop's rectangle in the scaled picture's pixels.
    void ShowCrop(const QRect& crop);

    const QImage& Picture() const { return picture_; }
    QSize PictureSize() const { return pictureSize_; }
    QRect Crop() const { return crop_; }
    // Where the reduced picture lies in the widget, and the crop's rectangle as drawn on it.
    QRect PictureArea() const;
    QRect CropArea() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    // The crop's top-left corner is asked to move to this point of the scaled picture (it may
    // lie beyond the picture's ends; the scroll bars clamp it).
    void Moved(QPoint topLeft);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The arrow keys move the crop: a pixel, 8 with Shift.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The point of the scaled picture under a widget position.
    QPointF ToPicture(QPointF at) const;
    void DragTo(QPointF at);

    QImage picture_;
    QSize pictureSize_;
    QRect crop_;
    bool dragging_ = false;
    QPointF grip_;  // the press's place in the crop, in picture pixels
};

}  // namespace zimbor
