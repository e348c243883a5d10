// The framing column left of the previews, top to bottom:
//   the overview of the crop | the picture's size and scale | the scale | its percentage |
//   "PAL aspect"
// Left of the crop preview, so that the row reads as the conversion runs: the whole picture,
// the crop taken from it, and what the crop becomes. The panel keeps its controls to itself:
// the window reads and sets the framing as a value, hears of every change, and shows the
// picture and the crop on the overview.
#pragma once

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "intake/framing.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace zimbor {

class TCropOverview;

// The scale's items in the scale box, in order.
enum ScaleItem : int {
    kScaleAsIs = 0,     // "100%"
    kScaleFit = 1,      // "Fit"
    kScaleFill = 2,     // "Fill"
    kScalePercent = 3,  // "Percent", the percentage in the box below it
};

class TFramingPanel : public QFrame {
    Q_OBJECT

  public:
    // The controls with their captions, ranges, start-up values (100%, no PAL aspect) and
    // tooltips, and an empty overview.
    explicit TFramingPanel(QWidget* parent = nullptr);

    // The framing as the controls stand now.
    Framing CurrentFraming() const;
    // Sets the controls to a framing, without FramingChanged.
    void SetFraming(const Framing& framing);

    // The overview of a picture: the scaled picture reduced to fit kOverviewWidth x
    // kOverviewHeight, the scaled picture's size, and beside it the size of the picture as
    // opened and the framing in zimbor-convert's terms.
    void ShowPicture(const QImage& reduced, QSize scaledSize, FrameSize opened,
                     const Framing& framing);
    // The crop's rectangle in the scaled picture's pixels.
    void ShowCrop(const QRect& crop);
    // No picture: an empty overview, no numbers.
    void ClearPicture();

  signals:
    // The scale, its percentage or "PAL aspect" changed.
    void FramingChanged();
    // The overview asks for the crop's top-left corner at this point of the scaled picture.
    void CropMoved(QPoint topLeft);

  private:
    // The percentage takes part with the scale Percent only.
    void FollowScale();

    TCropOverview* cropOverview = nullptr;  // the whole scaled picture with the crop on it
    QLabel* pictureSizeLabel = nullptr;     // the picture's size and scale
    QComboBox* scaleCombo = nullptr;        // the scale: 100%, Fit, Fill, Percent
    QSpinBox* percentSpin = nullptr;        // the percentage of Percent
    QCheckBox* palAspectCheck = nullptr;    // "PAL aspect"
};

}  // namespace zimbor
