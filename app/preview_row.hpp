// The row of previews under the title, left to right:
//   crop (vertical pan beside it; horizontal pan and the crop's place below) | mapped |
//   hires layer | sprite layer | final picture (with a note of where its result came from)
// each framed, with its caption below, laid out and scaled as a TPreviewStrip. The row keeps
// its previews, scroll bars and captions to itself: the window shows pictures in it, sets the
// pan, and hears the scroll bars move.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include "app/preview_strip.hpp"
#include "colour/planes.hpp"
#include "colour/report.hpp"
#include "intake/crop.hpp"

class QFrame;
class QLabel;
class QScrollBar;

namespace zimbor {

class TImagePreview;

class TPreviewRow : public TPreviewStrip {
    Q_OBJECT

  public:
    // The previews black, their captions, the scroll bars at 0 .. 0 and greyed, and no place.
    explicit TPreviewRow(QWidget* parent = nullptr);

    // The crop as the conversion reads it, with its top-left corner in the scaled picture and
    // the scaled picture's size below it, as zimbor-convert's --x and --y take the corner. The
    // hint over the crop, "Open or drop a picture", goes with the first.
    void ShowCrop(const CanvasImage& crop, QPoint corner, QSize scaled);
    // A plane of the conversion in its preview.
    void ShowPlane(Preview which, const Plane& plane);
    // The mapped, hires, sprite and final previews all black.
    void ClearResults();
    // A saved file's pictures: the final picture with its hires and sprite layers; the mapped
    // preview black, as a saved file has no colour-reduced crop.
    void ShowSaved(const Plane& final, const Plane& hires, const Plane& sprite);
    // The note under the final preview, cut short in the middle where it is wider than the
    // preview, and its tooltip.
    void ShowResultOrigin(const QString& note, const QString& tip);
    // The note across the top of the final preview that it does not show the conversion of the
    // crop and settings as they stand; none when empty.
    void ShowOutOfDate(const QString& note);

    // The pan: the scroll bars' positions, 0 or negative.
    int HorizontalPan() const;
    int VerticalPan() const;
    // Moves the scroll bars as the user does: each clamps and signals its change.
    void Pan(int horizontal, int vertical);
    // The scroll bars enabled for a new picture's ranges and moved to the crop's start: each
    // goes back to 0 first (signalled where it moves), then to the start.
    void StartPan(ScrollRange horizontal, ScrollRange vertical, int horizontalStart,
                  int verticalStart);
    // The scroll bars' ranges and positions set to those of the crop, without a signal.
    void FollowPan(ScrollRange horizontal, ScrollRange vertical, int horizontalPosition,
                   int verticalPosition);

    // The zoom of the crop preview (and the mapped, hires and sprite ones), and of the final
    // picture.
    int Zoom() const;
    int FinalZoom() const;

  signals:
    // A scroll bar moved, by the user or by Pan or StartPan.
    void HorizontalPanChanged(int position);
    void VerticalPanChanged(int position);

  private:
    // Dragging the crop or turning the wheel over it moves it through the scroll bars.
    void PanBy(QPoint delta);
    TImagePreview* PreviewOf(Preview which) const;

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel4 = nullptr;
    QFrame* Panel5 = nullptr;
    QFrame* Panel6 = nullptr;
    TImagePreview* Image1 = nullptr;  // the crop
    TImagePreview* Image2 = nullptr;  // MappedImage
    TImagePreview* Image3 = nullptr;  // FinalImage
    TImagePreview* Image4 = nullptr;  // HiresLayer
    TImagePreview* Image5 = nullptr;  // SpriteLayer
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QScrollBar* ScrollBar1 = nullptr;     // horizontal pan, 0 or negative
    QScrollBar* ScrollBar2 = nullptr;     // vertical pan, 0 or negative
    QLabel* cropPlaceLabel = nullptr;     // the crop's place in the picture and its size
    QLabel* resultOriginLabel = nullptr;  // "viewing <file>"
    QLabel* staleLabel = nullptr;         // over the final preview: out of date
    QLabel* hintLabel = nullptr;          // over the crop until a picture is opened
};

}  // namespace zimbor
