// The choice of dither mode in the settings row, and the words the window uses for a result's
// score and for what "Best" chose.
//
// The four modes the converter has always had are radio buttons of their own, as they always
// were; every other mode of kDitherModes (the error diffusions and threshold dithers in linear
// light, and "Best") is an item of one combo box beside a fifth radio button, so that the group
// stays five rows high however many modes there are. Choosing an item in the box checks its
// radio button. Every button and item has the mode's summary as its tooltip.
#pragma once

#include <QFrame>
#include <QString>

#include "fli/process.hpp"

class QComboBox;
class QRadioButton;

namespace zimbor {

// The mode's caption as the window shows it.
QString DitherCaption(DitherMode mode);
// "Caption: what the mode does", for a tooltip.
QString DitherTip(DitherMode mode);

// E.g. "Score 3.21 (SSIM 0.931)": the distance with two decimals and the SSIM with three, as
// zimbor-convert prints them.
QString ScoreText(const PictureScore& score);
// What the two numbers of a score mean, for a tooltip.
QString ScoreTip();
// What a Best run chose, e.g. "Best: Floyd-Steinberg, YUV distance, refined"; in brief,
// "Best: Floyd-Steinberg, YUV, refined".
QString BestText(const ConversionResult& result, bool brief = false);

class TDitherChoice : public QFrame {
    Q_OBJECT

  public:
    // The frame "Panel3" with RadioButton1..4 (Custom Dither, Forced Ordered, Selective
    // Ordered, None), then the radio button moreDitherRadio with the box ditherCombo; Selective
    // Ordered checked and the box at its first item.
    explicit TDitherChoice(QWidget* parent = nullptr);

    // The mode chosen.
    DitherMode Mode() const;
    // Checks the mode's button, or chooses its item in the box and checks the fifth button.
    void SetMode(DitherMode mode);
    // Selective Ordered, and the box back at its first item.
    void Reset();

  signals:
    // Another mode is chosen.
    void Changed();

  private:
    void TabToCheckedMode();

    QRadioButton* RadioButton1 = nullptr;  // "Custom Dither"
    QRadioButton* RadioButton2 = nullptr;  // "Forced Ordered"
    QRadioButton* RadioButton3 = nullptr;  // "Selective Ordered"
    QRadioButton* RadioButton4 = nullptr;  // "None"
    QRadioButton* moreDitherRadio = nullptr;
    QComboBox* ditherCombo = nullptr;  // the other modes of kDitherModes, in its order
};

}  // namespace zimbor
