// One 144 x 168 preview: keeps its own picture and paints it enlarged by a whole factor, every
// picture pixel a square block, so that the C64's pixels stay sharp.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <utility>
#include <vector>

class QLabel;

#include "colour/planes.hpp"

namespace zimbor {

inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 4;

class TImagePreview : public QWidget {
    Q_OBJECT

  public:
    explicit TImagePreview(QWidget* parent = nullptr);

    // Replace the picture at once and schedule the widget for repainting: the next pass of the
    // event loop paints the last picture shown. Each emits Shown.
    void ShowCanvas(const CanvasImage& canvas);  // canvas colours 0x00BBGGRR
    void ShowPlane(const Plane& plane);          // plane colours 0xRRGGBB
    void Clear();                                // all black

    // The picture at 144 x 168, RGB32.
    const QImage& Picture() const { return picture_; }
    // Whether a picture has been shown since start-up: until then the preview is painted as an
    // empty place in the window's own colours rather than as a black picture.
    bool Shows() const { return shows_; }

    void SetZoom(int zoom);
    int Zoom() const { return zoom_; }

    // Whether dragging, the wheel and the arrow keys pan the picture (the crop preview only);
    // such a preview takes the keyboard's focus by Tab and by a click.
    void SetPannable(bool pannable);

    // A label laid over the picture, a child of the preview: a note across its top, or a hint
    // over all of it. Each is kept in place as the preview grows; after a label's text changes,
    // LayOutOverlays fits its height again.
    enum class Overlay { Top, Whole };
    void AddOverlay(QLabel* label, Overlay where);
    void LayOutOverlays();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    // The picture was replaced (it may not be painted yet).
    void Shown();
    // The picture was dragged by this many picture pixels since the last signal.
    void Dragged(QPoint delta);
    // The wheel asks to move the picture by this many picture pixels.
    void Wheeled(QPoint delta);
    // An arrow key asks to move the crop over the picture by this many pixels: one, eight with
    // Shift (a character cell).
    void CropStepped(QPoint delta);
    // The preview took or lost the keyboard's focus.
    void FocusChanged(bool focused);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    std::vector<std::pair<QLabel*, Overlay>> overlays_;
    QImage picture_;
    bool shows_ = false;
    int zoom_ = kMinZoom;
    bool pannable_ = false;
    bool dragging_ = false;
    QPoint pressPosition_;  // widget pixels
    QPoint dragged_;        // picture pixels already signalled in this drag
    QPoint wheelRemainder_;
};

}  // namespace zimbor
