// The row of settings under the previews, left to right:
//   Process and Live | the dither modes | the two distances, the pixel error, the score and the
//   palette | Preview Only, Defaults and the background colour | the five tone sliders with
//   their values
// Each group is a column that takes more rows as settings are added; the dither modes are a
// TDitherChoice (dither_choice.cpp), which offers every mode of the core's table. The panel
// keeps its controls to itself: the window reads the settings as a value, hears of every
// change, and hears Process, Defaults, Live and a palette file asked for as signals.
#pragma once

#include <QWidget>
#include <vector>

#include "colour/palette.hpp"
#include "fli/process.hpp"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace zimbor {

class TDitherChoice;

class TSettingsPanel : public QWidget {
    Q_OBJECT

  public:
    // The controls with their captions, ranges, start-up values and tooltips. Each tone
    // slider's spin box is kept in step with it. "Process" starts greyed.
    explicit TSettingsPanel(QWidget* parent = nullptr);

    // The settings of a run, as the controls stand now.
    Settings CurrentSettings() const;
    // The palette the palette box shows.
    Palette CurrentPalette() const;
    // Every setting of the conversion back as it was at start-up ("Defaults"); Live stays.
    void ResetToDefaults();
    // A palette read from a VICE file, offered under `name` before "Load VICE palette..." from
    // now on, and chosen; `path` is the file's.
    void AddPalette(const QString& name, const Palette& palette, const QString& path = {});

    // The settings the window remembers between runs of the program, and setting them: the
    // dither mode (by its command-line word), the distances, Live and the palette (a built-in
    // one by its caption, or the path of the VICE file it was loaded from).
    QString DitherWord() const;
    void SetDitherWord(const QString& word);
    bool YuvDistance() const;
    bool SkipYuvReduction() const;
    void SetDistances(bool yuvDistance, bool skipYuvReduction);
    bool Live() const;
    void SetLive(bool live);
    QString PaletteCaption() const;
    QString PaletteFile() const;
    void ChoosePalette(const QString& caption);

    // "Process" can be clicked: there is a crop to convert.
    void SetProcessEnabled(bool enabled);
    bool ProcessEnabled() const;
    // The pixel error of the last run, as the conversion reports it.
    void ShowPixelError(const QString& text);
    // The score of a full conversion and, after a Best run, what it chose; or nothing.
    void ShowScore(const ConversionResult& result, bool bestRun);
    void ClearScore();
    // Chooses a dither mode as a click on its button or item would.
    void ChooseDither(DitherMode mode);

  signals:
    // A setting of the conversion changed (not Live).
    void Changed();
    void ProcessRequested();   // "Process" clicked
    void DefaultsRequested();  // "Defaults" clicked
    void LiveToggled(bool live);
    // "Load VICE palette..." was chosen: the palette box is back at the palette chosen before,
    // until AddPalette chooses the palette loaded.
    void PaletteFileRequested();

  private:
    // A palette chosen in the palette box, or "Load VICE palette...".
    void onPaletteChosen();
    // The background colours' swatches in the palette chosen.
    void ShowColours();

    QPushButton* Button1 = nullptr;   // "Process"
    QCheckBox* liveCheck = nullptr;   // "Live"
    TDitherChoice* Panel3 = nullptr;  // the dither mode group
    QFrame* Panel7 = nullptr;
    QCheckBox* CheckBox2 = nullptr;  // "YUV Distance"
    QCheckBox* CheckBox4 = nullptr;  // "Skip YUV Color reduction"
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;      // the pixel error percentage
    QLabel* scoreLabel = nullptr;  // the score of the last full conversion
    QLabel* bestLabel = nullptr;   // what the last Best run chose
    QLabel* paletteLabel = nullptr;
    // The palette: the built-in ones, the VICE files loaded, "Load VICE palette...".
    QComboBox* paletteCombo = nullptr;
    QFrame* Panel8 = nullptr;
    QCheckBox* CheckBox3 = nullptr;  // "Preview Only"
    QPushButton* Button2 = nullptr;  // "Defaults"
    QLabel* Label9 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // background colour
    QFrame* Panel9 = nullptr;        // the tone sliders
    QSlider* TrackBar1 = nullptr;    // red
    QSlider* TrackBar2 = nullptr;    // green
    QSlider* TrackBar3 = nullptr;    // blue
    QSlider* TrackBar4 = nullptr;    // brightness
    QSlider* TrackBar5 = nullptr;    // contrast
    QSpinBox* redSpin = nullptr;     // the sliders' values, in step with them
    QSpinBox* greenSpin = nullptr;
    QSpinBox* blueSpin = nullptr;
    QSpinBox* brightnessSpin = nullptr;
    QSpinBox* contrastSpin = nullptr;
    QFrame* Panel10 = nullptr;  // red swatch
    QFrame* Panel11 = nullptr;  // green swatch
    QFrame* Panel12 = nullptr;  // blue swatch
    QLabel* Label5 = nullptr;   // "B"
    QLabel* Label6 = nullptr;   // "C"

    // The palettes of the palette box's items, in its order (its last item, "Load VICE
    // palette...", has none): the built-in ones, then the VICE files loaded.
    std::vector<Palette> palettes_;
    std::vector<QString> paletteFiles_;  // the path of each, empty for the built-in ones
    int paletteChoice_ = 0;              // the item before a "Load..." that may fail
};

}  // namespace zimbor
