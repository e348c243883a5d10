/*
 * Builds the row of conversion settings and turns its controls into a Settings value and signals.
 * The constructor lays out the columns, fills the palette box with the built-in palettes followed
 * by a last "Load VICE palette..." item, and connects every conversion control to Changed.
 * palettes_ and paletteFiles_ run parallel to the palette box's items, so one index picks both a
 * palette and its file. paletteChoice_ holds the last real palette chosen, so that picking the
 * load item can fall back to it. The getters and setters after the constructor read and restore
 * what the window remembers between runs.
 */
#include "app/settings_panel.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/controls.hpp"
#include "app/dither_choice.hpp"
#include "app/images.hpp"
#include "colour/palettes.hpp"
#include "colour/tone.hpp"
#include "fli/process.hpp"

namespace zimbor {
namespace {

// The side of the colour swatches beside the tone sliders and the background colours, and the
// width of a palette's strip of its 16 colours (two pixels a colour and its frame).
constexpr int kSwatchSide = 14;
// Two pixels for each colour plus two for the frame: with 16 colours, 2 x 16 + 2 = 34 pixels.
constexpr int kStripWidth = 2 * kColourCount + 2;
// The characters of a palette's name that its box shows without widening.
constexpr int kPaletteNameLength = 9;
// The tone sliders' least width: about two and a half steps of the value a pixel of travel, and
// narrow enough for the settings to fit a window 960 pixels wide.
constexpr int kSliderWidth = 200;

// A plain boxed square painted in one colour through its palette's Window role.
QFrame* Swatch(QColor colour, QWidget* parent, const char* name) {
    auto* swatch = Named(new QFrame(parent), name);
    swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
    swatch->setFixedSize(kSwatchSide, kSwatchSide);
    // Without auto-fill the frame would not paint the Window colour set below, and the swatch
    // would show the parent's background.
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
    return swatch;
}

// Every tone slider starts at 0, the same value ResetToDefaults puts it back to.
QSlider* ToneSlider(QWidget* parent, const char* name, const QString& tip) {
    auto* slider = Named(new QSlider(Qt::Horizontal, parent), name);
    slider->setRange(kSliderMin, kSliderMax);
    slider->setValue(0);
    slider->setMinimumWidth(kSliderWidth);
    slider->setToolTip(tip);
    return slider;
}

// The slider's value as a number to read and type; each follows the other.
QSpinBox* ValueBox(QSlider* slider, QWidget* parent, const char* name) {
    auto* box = Named(new QSpinBox(parent), name);
    // The box takes the slider's range, so it never holds a value the slider would clamp.
    box->setRange(slider->minimum(), slider->maximum());
    box->setValue(slider->value());
    box->setToolTip(slider->toolTip());
    // Holding an arrow steps faster the longer it is held.
    box->setAccelerated(true);
    // The two connections do not loop: QSlider and QSpinBox emit valueChanged only when the value
    // actually changes, so the echo stops after one round.
    QObject::connect(slider, &QSlider::valueChanged, box, &QSpinBox::setValue);
    QObject::connect(box, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    return box;
}

QCheckBox* Check(const char* caption, QWidget* parent, const char* name, const char* tip) {
    auto* box = Named(new QCheckBox(QString::fromLatin1(caption), parent), name);
    box->setToolTip(QString::fromLatin1(tip));
    return box;
}

}  // namespace

TSettingsPanel::TSettingsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsPanel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Process, and Live beside it.
    auto* run = new QVBoxLayout;
    // Greyed until the window calls SetProcessEnabled(true).
    Button1 = Named(new QPushButton(QStringLiteral("Process"), this), "Button1");
    Button1->setEnabled(false);
    Button1->setToolTip(QStringLiteral("Convert the crop with these settings (F5 or Ctrl+Return)"));
    liveCheck = Check("Live", this, "liveCheck",
                      "Convert again at once whenever a setting or the crop changes");
    run->addWidget(Button1);
    run->addWidget(liveCheck);
    run->addStretch(1);
    layout->addLayout(run);

    // The dither modes: one parent, so exactly one of them is checked.
    Panel3 = new TDitherChoice(this);
    layout->addWidget(Panel3, 0, Qt::AlignTop);

    // The distances, with the pixel error of the last conversion below them.
    auto* distances = new QVBoxLayout;
    Panel7 = FramedPanel(this, "Panel7");
    auto* checks = new QVBoxLayout(Panel7);
    CheckBox2 = Check("YUV Distance", Panel7, "CheckBox2",
                      "Compare colours by brightness and tint (Y, U, V) as the eye does, "
                      "rather than by red, green and blue");
    CheckBox2->setChecked(true);
    CheckBox4 = Check("Skip YUV Color reduction", Panel7, "CheckBox4",
                      "Reduce to the C64 colours by red, green and blue even when YUV "
                      "Distance is on; the conversion after it still uses Y, U, V");
    checks->addWidget(CheckBox2);
    checks->addWidget(CheckBox4);
    distances->addWidget(Panel7);
    auto* error = new QHBoxLayout;
    Label7 = Caption(QStringLiteral("Pixel error amount %"), this, "Label7");
    Label8 = Caption(QString(), this, "Label8");
    // Sized for three digits, so the row keeps its width as the percentage grows from one digit to
    // "100".
    Label8->setMinimumWidth(Label8->fontMetrics().horizontalAdvance(QStringLiteral("100")));
    const QString errorTip = QStringLiteral(
        "The share of pixels in which the final picture differs from the crop reduced to the "
        "C64 colours");
    Label7->setToolTip(errorTip);
    Label8->setToolTip(errorTip);
    error->addWidget(Label7);
    error->addWidget(Label8);
    error->addStretch(1);
    distances->addLayout(error);
    // The score of the last full conversion, and what Best chose.
    scoreLabel = Caption(QString(), this, "scoreLabel");
    scoreLabel->setToolTip(ScoreTip());
    // Shown only after a Best run, cut short at the column's width.
    bestLabel = Caption(QString(), this, "bestLabel");
    // Ignored width keeps a long Best text from widening the column; ShowScore cuts it to Panel7's
    // width.
    bestLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bestLabel->hide();
    distances->addWidget(scoreLabel);
    distances->addWidget(bestLabel);
    // The palette: the built-in ones by their captions, then the VICE files loaded.
    auto* palette = new QHBoxLayout;
    paletteLabel = Caption(QStringLiteral("Palette"), this, "paletteLabel");
    paletteCombo = Named(new QComboBox(this), "paletteCombo");
    paletteCombo->setEditable(false);
    // Each palette beside the strip of its 16 colours. The box is as wide as a short name asks,
    // so that it never widens the row; its list shows the names whole.
    paletteCombo->setIconSize(QSize(kStripWidth, kSwatchSide));
    // Together with the next line, the box is as wide as nine characters plus the strip icon,
    // whatever the palettes' names.
    paletteCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    paletteCombo->setMinimumContentsLength(kPaletteNameLength);
    // One entry in palettes_ and one in paletteFiles_ for each item, so that item i's palette is
    // palettes_[i]; built-in palettes have an empty path.
    for (const NamedPalette& p : kBuiltInPalettes) {
        paletteCombo->addItem(QIcon(PaletteStrip(p.palette.colours, paletteCombo->iconSize())),
                              FromUtf8(p.caption));
        palettes_.push_back(p.palette);
        paletteFiles_.emplace_back();
    }
    // The load item has no entry in palettes_, so CurrentPalette and PaletteFile fall back to
    // their defaults for it.
    paletteCombo->addItem(QStringLiteral("Load VICE palette..."));
    paletteCombo->setCurrentIndex(0);
    paletteCombo->setToolTip(
        QStringLiteral("The colours the C64 shows: the conversion matches the picture against "
                       "them and the previews show them. Saved files hold colour numbers, so "
                       "they do not change"));
    paletteLabel->setToolTip(paletteCombo->toolTip());
    paletteLabel->setBuddy(paletteCombo);
    palette->addWidget(paletteLabel);
    palette->addWidget(paletteCombo, 1);
    distances->addLayout(palette);
    distances->addStretch(1);
    layout->addLayout(distances);

    // Preview only, the defaults and the background colour.
    Panel8 = FramedPanel(this, "Panel8");
    auto* ending = new QVBoxLayout(Panel8);
    CheckBox3 = Check("Preview Only", Panel8, "CheckBox3",
                      "Stop after the reduction to the C64 colours: quicker, and nothing new to "
                      "save");
    Button2 = Named(new QPushButton(QStringLiteral("Defaults"), Panel8), "Button2");
    Button2->setToolTip(
        QStringLiteral("Put every setting of the conversion back as it was at start-up; the "
                       "picture, its scale, the crop and the previews stay"));
    auto* background = new QHBoxLayout;
    Label9 = Caption(QStringLiteral("BG Col"), Panel8, "Label9");
    ComboBox1 = Named(new QComboBox(Panel8), "ComboBox1");
    ComboBox1->setEditable(false);
    // Each colour beside its swatch, in the palette chosen.
    ComboBox1->setIconSize(QSize(kSwatchSide, kSwatchSide));
    // Items go in the order of C64ColourNames, because CurrentSettings passes the item's index on
    // as the background colour number.
    for (std::string_view name : C64ColourNames) ComboBox1->addItem(FromUtf8(name));
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setToolTip(
        QStringLiteral("The background colour: the C64 screen around the picture (View > C64 "
                       "Screen shows it)"));
    Label9->setToolTip(ComboBox1->toolTip());
    Label9->setBuddy(ComboBox1);
    background->addWidget(Label9);
    background->addWidget(ComboBox1, 1);
    ending->addWidget(CheckBox3);
    ending->addWidget(Button2);
    ending->addLayout(background);
    layout->addWidget(Panel8, 0, Qt::AlignTop);

    // The tone sliders: red, green, blue with their swatches, brightness "B", contrast "C".
    Panel9 = FramedPanel(this, "Panel9");
    auto* tone = new QGridLayout(Panel9);
    tone->setVerticalSpacing(2);
    TrackBar1 = ToneSlider(Panel9, "TrackBar1", QStringLiteral("Red: added to every pixel's red"));
    TrackBar2 =
        ToneSlider(Panel9, "TrackBar2", QStringLiteral("Green: added to every pixel's green"));
    TrackBar3 =
        ToneSlider(Panel9, "TrackBar3", QStringLiteral("Blue: added to every pixel's blue"));
    TrackBar4 =
        ToneSlider(Panel9, "TrackBar4", QStringLiteral("Brightness: added to all three colours"));
    TrackBar5 = ToneSlider(
        Panel9, "TrackBar5",
        QStringLiteral("Contrast: scales every colour about the middle grey by (C + 100) / 100: "
                       "above 0 spreads them apart, below 0 draws them together"));
    redSpin = ValueBox(TrackBar1, Panel9, "redSpin");
    greenSpin = ValueBox(TrackBar2, Panel9, "greenSpin");
    blueSpin = ValueBox(TrackBar3, Panel9, "blueSpin");
    brightnessSpin = ValueBox(TrackBar4, Panel9, "brightnessSpin");
    contrastSpin = ValueBox(TrackBar5, Panel9, "contrastSpin");
    Panel10 = Swatch(QColor(255, 0, 0), Panel9, "Panel10");
    Panel11 = Swatch(QColor(0, 128, 0), Panel9, "Panel11");
    Panel12 = Swatch(QColor(0, 0, 255), Panel9, "Panel12");
    Label5 = Caption(QStringLiteral("B"), Panel9, "Label5");
    Label6 = Caption(QStringLiteral("C"), Panel9, "Label6");
    const std::tuple<QWidget*, QSlider*, QSpinBox*> rows[] = {{Panel10, TrackBar1, redSpin},
                                                              {Panel11, TrackBar2, greenSpin},
                                                              {Panel12, TrackBar3, blueSpin},
                                                              {Label5, TrackBar4, brightnessSpin},
                                                              {Label6, TrackBar5, contrastSpin}};
    int line = 0;
    QWidget* before = nullptr;
    // Each row puts its marker, slider and value box in grid columns 0, 1 and 2.
    for (auto [marker, slider, value] : rows) {
        marker->setToolTip(slider->toolTip());
        tone->addWidget(marker, line, 0, Qt::AlignCenter);
        tone->addWidget(slider, line, 1);
        tone->addWidget(value, line, 2);
        ++line;
        // Tab goes along the rows: each slider, then its value.
        if (before != nullptr) QWidget::setTabOrder(before, slider);
        QWidget::setTabOrder(slider, value);
        before = value;
    }
    // Stretch 1: the tone column takes the row's spare width, and the sliders widen with it.
    layout->addWidget(Panel9, 1, Qt::AlignTop);

    connect(Button1, &QPushButton::clicked, this, &TSettingsPanel::ProcessRequested);
    connect(Button2, &QPushButton::clicked, this, &TSettingsPanel::DefaultsRequested);
    connect(liveCheck, &QCheckBox::toggled, this, &TSettingsPanel::LiveToggled);
    // activated fires only on a choice made by the user. The setCurrentIndex calls in
    // ChoosePalette, AddPalette and ResetToDefaults therefore never reach onPaletteChosen.
    connect(paletteCombo, &QComboBox::activated, this, &TSettingsPanel::onPaletteChosen);
    for (QSlider* slider : {TrackBar1, TrackBar2, TrackBar3, TrackBar4, TrackBar5}) {
        connect(slider, &QSlider::valueChanged, this, &TSettingsPanel::Changed);
    }
    connect(Panel3, &TDitherChoice::Changed, this, &TSettingsPanel::Changed);
    for (QCheckBox* box : {CheckBox2, CheckBox3, CheckBox4}) {
        connect(box, &QCheckBox::toggled, this, &TSettingsPanel::Changed);
    }
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TSettingsPanel::Changed);
    // Qt calls slots in the order they were connected, so the swatches follow the new palette
    // before Changed reaches the window.
    connect(paletteCombo, &QComboBox::currentIndexChanged, this, &TSettingsPanel::ShowColours);
    connect(paletteCombo, &QComboBox::currentIndexChanged, this, &TSettingsPanel::Changed);
    // The palette box was set to item 0 before this connection existed, so the first swatches are
    // drawn by hand.
    ShowColours();
}

// Gives each background item i a swatch of colour i in the palette chosen; the bound keeps i
// inside both the box and the palette.
void TSettingsPanel::ShowColours() {
    const Palette palette = CurrentPalette();
    for (int i = 0; i < ComboBox1->count() && i < kColourCount; ++i) {
        ComboBox1->setItemIcon(i,
                               QIcon(Swatch(static_cast<QRgb>(palette[i]), ComboBox1->iconSize())));
    }
}

Settings TSettingsPanel::CurrentSettings() const {
    Settings settings;
    // The sliders are read rather than the spin boxes; the two are kept in step, so either gives
    // the same value.
    settings.tone = Tone{.red = TrackBar1->value(),
                         .green = TrackBar2->value(),
                         .blue = TrackBar3->value(),
                         .brightness = TrackBar4->value(),
                         .contrast = TrackBar5->value()};
    settings.dither = Panel3->Mode();
    settings.yuvDistance = CheckBox2->isChecked();
    settings.skipYuvReduction = CheckBox4->isChecked();
    settings.previewOnly = CheckBox3->isChecked();
    settings.background = ComboBox1->currentIndex();
    settings.palette = CurrentPalette();
    return settings;
}

// Gives the palette of the current item; for the load item, or for index -1 when nothing is
// chosen, it gives a default Palette{}.
Palette TSettingsPanel::CurrentPalette() const {
    const int index = paletteCombo->currentIndex();
    return index >= 0 && index < static_cast<int>(palettes_.size())
               ? palettes_[static_cast<std::size_t>(index)]
               : Palette{};
}

// Each setter emits its change signal only if the value differs, so Defaults may send Changed
// several times or not at all. liveCheck is left as it is.
void TSettingsPanel::ResetToDefaults() {
    for (QSlider* slider : {TrackBar1, TrackBar2, TrackBar3, TrackBar4, TrackBar5}) {
        slider->setValue(0);
    }
    CheckBox2->setChecked(true);
    CheckBox3->setChecked(false);
    CheckBox4->setChecked(false);
    Panel3->Reset();
    ComboBox1->setCurrentIndex(0);
    paletteCombo->setCurrentIndex(0);
    // setCurrentIndex does not fire activated, so the fall-back choice is reset here by hand.
    paletteChoice_ = 0;
}

void TSettingsPanel::onPaletteChosen() {
    // The load item is always last, since AddPalette inserts before it.
    const int load = paletteCombo->count() - 1;  // "Load VICE palette..."
    if (paletteCombo->currentIndex() != load) {
        paletteChoice_ = paletteCombo->currentIndex();
        return;
    }
    // Back to the palette chosen before, unless a file is loaded: a cancelled or refused load
    // changes nothing.
    paletteCombo->setCurrentIndex(paletteChoice_);
    emit PaletteFileRequested();
}

// Keeps palettes_.size() equal to the item count minus one. For example, with three built-in
// palettes the load item is at 3: the new palette is inserted at 3, pushed to palettes_[3], and
// the load item moves to 4.
void TSettingsPanel::AddPalette(const QString& name, const Palette& palette, const QString& path) {
    const int load = paletteCombo->count() - 1;
    palettes_.push_back(palette);
    paletteFiles_.push_back(path);
    paletteCombo->insertItem(load, QIcon(PaletteStrip(palette.colours, paletteCombo->iconSize())),
                             name);
    // This emits currentIndexChanged, so the swatches are redrawn and Changed is sent, but
    // activated is not.
    paletteCombo->setCurrentIndex(load);
    paletteChoice_ = load;
}

void TSettingsPanel::SetProcessEnabled(bool enabled) {
    Button1->setEnabled(enabled);
}

bool TSettingsPanel::ProcessEnabled() const {
    return Button1->isEnabled();
}

void TSettingsPanel::ShowPixelError(const QString& text) {
    Label8->setText(text);
}

void TSettingsPanel::ShowScore(const ConversionResult& result, bool bestRun) {
    scoreLabel->setText(ScoreText(result.score));
    // The shown line uses BestText with true, cut to the distances column's width with an
    // ellipsis; the tooltip below carries BestText's other form whole.
    const QString best = bestRun ? BestText(result, true) : QString();
    bestLabel->setText(
        bestLabel->fontMetrics().elidedText(best, Qt::ElideRight, Panel7->sizeHint().width()));
    bestLabel->setToolTip(bestRun ? BestText(result) : QString());
    // Without a Best run the label is hidden as well as emptied, so it takes no room in the
    // column.
    bestLabel->setVisible(bestRun);
}

void TSettingsPanel::ClearScore() {
    scoreLabel->clear();
    bestLabel->clear();
    bestLabel->hide();
}

void TSettingsPanel::ChooseDither(DitherMode mode) {
    Panel3->SetMode(mode);
}

}  // namespace zimbor

namespace zimbor {

QString TSettingsPanel::DitherWord() const {
    // The mode's command-line word, taken from the same settings a run would use.
    return FromUtf8(TextOf(CurrentSettings().dither).word);
}

void TSettingsPanel::SetDitherWord(const QString& word) {
    // A word FindDitherWord does not know leaves the dither mode as it was.
    if (const DitherModeText* mode = FindDitherWord(word.toStdString())) {
        Panel3->SetMode(mode->mode);
    }
}

bool TSettingsPanel::YuvDistance() const {
    return CheckBox2->isChecked();
}

bool TSettingsPanel::SkipYuvReduction() const {
    return CheckBox4->isChecked();
}

void TSettingsPanel::SetDistances(bool yuvDistance, bool skipYuvReduction) {
    CheckBox2->setChecked(yuvDistance);
    CheckBox4->setChecked(skipYuvReduction);
}

bool TSettingsPanel::Live() const {
    return liveCheck->isChecked();
}

void TSettingsPanel::SetLive(bool live) {
    liveCheck->setChecked(live);
}

QString TSettingsPanel::PaletteCaption() const {
    return paletteCombo->currentText();
}

QString TSettingsPanel::PaletteFile() const {
    const int index = paletteCombo->currentIndex();
    // Gives the path of the current item's palette: empty for a built-in palette, and also empty
    // for the load item or no choice.
    return index >= 0 && index < static_cast<int>(paletteFiles_.size())
               ? paletteFiles_[static_cast<std::size_t>(index)]
               : QString();
}

void TSettingsPanel::ChoosePalette(const QString& caption) {
    // findText returns the first item with that caption, so if a loaded file's name repeats a
    // built-in caption, the built-in palette is chosen.
    const int index = paletteCombo->findText(caption);
    // Only a palette: never "Load VICE palette...".
    if (index >= 0 && index < static_cast<int>(palettes_.size())) {
        paletteCombo->setCurrentIndex(index);
        paletteChoice_ = index;
    }
}

}  // namespace zimbor
