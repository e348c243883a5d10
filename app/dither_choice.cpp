#include "app/dither_choice.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "app/controls.hpp"

namespace zimbor {
namespace {

// The modes with radio buttons of their own, in the order of their buttons.
constexpr DitherMode kButtonModes[] = {DitherMode::Custom, DitherMode::Forced,
                                       DitherMode::Selective, DitherMode::None};

bool HasButton(DitherMode mode) {
    return std::find(std::begin(kButtonModes), std::end(kButtonModes), mode) !=
           std::end(kButtonModes);
}

// The box is as wide as this many characters; a longer caption is cut short in it (its list
// shows it whole).
constexpr int kComboCharacters = 12;

}  // namespace

QString DitherCaption(DitherMode mode) {
    return FromUtf8(TextOf(mode).caption);
}

QString DitherTip(DitherMode mode) {
    return DitherCaption(mode) + QStringLiteral(": ") + FromUtf8(TextOf(mode).summary);
}

QString ScoreText(const PictureScore& score) {
    return QStringLiteral("Score %1 (SSIM %2)")
        .arg(score.distance, 0, 'f', 2)
        .arg(score.ssim, 0, 'f', 3);
}

QString ScoreTip() {
    return QStringLiteral(
        "How close the final picture looks to the crop (after the tone sliders) when both are "
        "seen from a little way off, so that a fine dither counts as the mix of its colours.\n"
        "Score: the mean difference by eye (OKLab), where 0 is the same picture and 1 about 1% "
        "of the way from black to white. Lower is closer.\n"
        "SSIM: how well the shapes and edges of the crop survive, from 0 to 1. Higher is "
        "closer.");
}

QString BestText(const ConversionResult& result, bool brief) {
    const QString distance = result.yuvDistance ? QStringLiteral("YUV") : QStringLiteral("RGB");
    return QStringLiteral("Best: %1, %2%3")
        .arg(DitherCaption(result.dither),
             brief ? distance : distance + QStringLiteral(" distance"),
             result.refined ? QStringLiteral(", refined") : QString());
}

TDitherChoice::TDitherChoice(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel3"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* modes = new QVBoxLayout(this);

    // The modes of old, one button each, as they always were.
    const char* names[] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4"};
    QRadioButton** buttons[] = {&RadioButton1, &RadioButton2, &RadioButton3, &RadioButton4};
    for (std::size_t i = 0; i < std::size(kButtonModes); ++i) {
        auto* button = Named(new QRadioButton(DitherCaption(kButtonModes[i]), this), names[i]);
        button->setToolTip(DitherTip(kButtonModes[i]));
        modes->addWidget(button);
        *buttons[i] = button;
    }
    RadioButton3->setChecked(true);

    // Every other mode: a button whose caption is the box beside it.
    auto* more = new QHBoxLayout;
    more->setSpacing(0);
    moreDitherRadio = Named(new QRadioButton(this), "moreDitherRadio");
    moreDitherRadio->setAccessibleName(QStringLiteral("More dither modes"));
    ditherCombo = Named(new QComboBox(this), "ditherCombo");
    ditherCombo->setEditable(false);
    ditherCombo->setAccessibleName(moreDitherRadio->accessibleName());
    for (const DitherModeText& m : kDitherModes) {
        if (HasButton(m.mode)) continue;
        ditherCombo->addItem(DitherCaption(m.mode), static_cast<int>(m.mode));
        ditherCombo->setItemData(ditherCombo->count() - 1, DitherTip(m.mode), Qt::ToolTipRole);
    }
    ditherCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ditherCombo->setMinimumContentsLength(kComboCharacters);
    ditherCombo->setCurrentIndex(0);
    const auto tip = [this] {
        const QString mode = ditherCombo->currentData(Qt::ToolTipRole).toString();
        ditherCombo->setToolTip(QStringLiteral("More dither modes: ") + mode);
        moreDitherRadio->setToolTip(ditherCombo->toolTip());
    };
    tip();
    more->addWidget(moreDitherRadio);
    more->addWidget(ditherCombo, 1);
    modes->addLayout(more);

    for (QRadioButton* mode :
         {RadioButton1, RadioButton2, RadioButton3, RadioButton4, moreDitherRadio}) {
        // The button that is checked reports it; the one that is unchecked is the same change.
        connect(mode, &QRadioButton::toggled, this, [this](bool on) {
            if (!on) return;
            TabToCheckedMode();
            emit Changed();
        });
    }
    TabToCheckedMode();
    connect(ditherCombo, &QComboBox::currentIndexChanged, this, [this, tip] {
        tip();
        if (moreDitherRadio->isChecked()) emit Changed();
    });
    // An item chosen in the box is the mode, also the one the box showed already.
    connect(ditherCombo, &QComboBox::activated, moreDitherRadio,
            [this] { moreDitherRadio->setChecked(true); });
}

void TDitherChoice::TabToCheckedMode() {
    // The buttons are one stop of Tab, at the mode chosen; the arrow keys go from it to the
    // others and choose them. The box is a stop of its own.
    for (QRadioButton* button :
         {RadioButton1, RadioButton2, RadioButton3, RadioButton4, moreDitherRadio}) {
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

DitherMode TDitherChoice::Mode() const {
    if (RadioButton1->isChecked()) return DitherMode::Custom;
    if (RadioButton2->isChecked()) return DitherMode::Forced;
    if (RadioButton4->isChecked()) return DitherMode::None;
    if (moreDitherRadio->isChecked()) {
        return static_cast<DitherMode>(ditherCombo->currentData().toInt());
    }
    return DitherMode::Selective;
}

void TDitherChoice::SetMode(DitherMode mode) {
    switch (mode) {
        case DitherMode::Custom:
            RadioButton1->setChecked(true);
            return;
        case DitherMode::Forced:
            RadioButton2->setChecked(true);
            return;
        case DitherMode::Selective:
            RadioButton3->setChecked(true);
            return;
        case DitherMode::None:
            RadioButton4->setChecked(true);
            return;
        default:
            break;
    }
    // The item first: with the button already checked, that is the change; else checking the
    // button is.
    ditherCombo->setCurrentIndex(ditherCombo->findData(static_cast<int>(mode)));
    moreDitherRadio->setChecked(true);
}

void TDitherChoice::Reset() {
    // The button first, so that the box goes back without a change of its own.
    RadioButton3->setChecked(true);
    ditherCombo->setCurrentIndex(0);
}

}  // namespace zimbor
