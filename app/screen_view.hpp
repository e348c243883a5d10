// The C64 Screen window: the last full conversion (or a saved file being viewed) as the C64
// shows it, the whole 320 x 200 display window with the background colour around the picture
// (and black below line 177, where the display routine switches the screen off), as the program
// file shows it on a PAL machine. "PAL aspect" draws the pixels 0.936 times as wide as they are
// high, as a PAL television shows them.
#pragma once

#include <QImage>
#include <QWidget>

#include "c64/readback.hpp"

class QCheckBox;
class QLabel;

namespace zimbor {

// A PAL C64 pixel is 0.936 times as wide as it is high: the VIC-II's pixel clock of 7.882 MHz
// against the 7.375 MHz that gives square pixels at PAL's line rate.
inline constexpr double kPalPixelAspect = 0.936;

// The screen at a whole zoom: every C64 pixel a zoom x zoom block; with the PAL aspect the
// width is then scaled by 0.936 (rounded to a whole pixel), smoothly, as a television would.
QImage ScaledScreen(const QImage& screen, int zoom, bool palAspect);

// The display window of a saved picture as a 320 x 200 RGB32 image.
QImage ScreenPicture(const ScreenImage& screen);

class TScreenView : public QWidget {
    Q_OBJECT

  public:
    explicit TScreenView(QWidget* parent = nullptr);

    // The screen to show, 320 x 200.
    void ShowScreen(const ScreenImage& screen);
    const QImage& Screen() const { return screen_; }

    // kFitZoom (0) fits the largest whole zoom into the window; 1..3 fixes it.
    void SetFixedZoom(int zoom);
    int Zoom() const;
    bool PalAspect() const;

    // What the window shows now: the screen at its zoom and aspect.
    QImage Picture() const;

  signals:
    // The window was shown or closed.
    void VisibilityChanged(bool visible);

  protected:
    void showEvent(QShowEvent* event) override;
    // Escape closes the window.
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    class Canvas;

    QCheckBox* screenPalAspectCheck = nullptr;  // "PAL aspect"
    QImage screen_;
    Canvas* canvas_ = nullptr;
    int fixedZoom_ = 0;
};

}  // namespace zimbor
