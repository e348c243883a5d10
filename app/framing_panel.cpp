#include "app/framing_panel.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "app/controls.hpp"
#include "app/crop_overview.hpp"
#include "colour/planes.hpp"

namespace zimbor {
namespace {

// Tighter than a settings group's, so that the column is no taller than the previews at 1x.
constexpr int kColumnMargin = 4;
constexpr int kColumnSpacing = 4;
// The lines of the numbers: size, scale, the scale's option, the PAL aspect's option.
constexpr int kNumberLines = 4;
// The percentage "Percent" starts at.
constexpr int kStartPercent = 50;

// The picture's size as opened, the scale as a percentage (with the PAL aspect, of the height;
// the width is scaled by 125 / 117 times as much), and zimbor-convert's options for the framing,
// a line each.
QString FramingNumbers(FrameSize picture, const Framing& framing) {
    QString percent;
    switch (framing.mode) {
        case ScaleMode::Percent:
            percent = QString::number(framing.percent);
            break;
        case ScaleMode::Fit:
        case ScaleMode::Fill: {
            // The factor that makes one side exactly fit, as ScaledSize chooses it.
            const double width = framing.palAspect ? picture.width * double{kPalAspectNumerator} /
                                                         kPalAspectDenominator
                                                   : picture.width;
            const double toWidth = kWidth / width;
            const double toHeight = static_cast<double>(kHeight) / picture.height;
            double scale = framing.mode == ScaleMode::Fit ? std::min(toWidth, toHeight)
                                                          : std::max(toWidth, toHeight);
            // Where a side would pass the largest picture, the scale is lowered to it.
            scale = std::min({scale, kMaxPictureSide / width,
                              static_cast<double>(kMaxPictureSide) / picture.height});
            scale *= 100;
            percent = QString::number(scale, 'f', scale >= 100 ? 0 : scale >= 1 ? 1 : 2);
            break;
        }
    }
    QString text =
        QStringLiteral("%1 x %2\nat %3%").arg(picture.width).arg(picture.height).arg(percent);
    for (const std::string& option : FramingOptions(framing)) {
        text += QLatin1Char('\n') + QString::fromStdString(option);
    }
    return text;
}

}  // namespace

TFramingPanel::TFramingPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("framingPanel"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kColumnMargin, kColumnMargin, kColumnMargin, kColumnMargin);
    column->setSpacing(kColumnSpacing);

    cropOverview = Named(new TCropOverview(this), "cropOverview");
    cropOverview->setToolTip(
        QStringLiteral("The whole picture as scaled, with the crop's rectangle: drag the "
                       "rectangle, or click elsewhere to move the crop there"));

    pictureSizeLabel = Caption(QString(), this, "pictureSizeLabel");
    pictureSizeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pictureSizeLabel->setToolTip(
        QStringLiteral("The picture's size as opened, the scale, and the option that gives "
                       "zimbor-convert the same scale"));
    pictureSizeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pictureSizeLabel->setFixedSize(kOverviewWidth,
                                   pictureSizeLabel->fontMetrics().lineSpacing() * kNumberLines);

    scaleCombo = Named(new QComboBox(this), "scaleCombo");
    scaleCombo->setEditable(false);
    scaleCombo->addItems({QStringLiteral("100%"), QStringLiteral("Fit"), QStringLiteral("Fill"),
                          QStringLiteral("Percent")});
    scaleCombo->setCurrentIndex(kScaleAsIs);
    scaleCombo->setToolTip(QStringLiteral(
        "The scale of the picture before the crop: 100% as it is; Fit: all of it inside the "
        "crop, on black; Fill: the crop covered, with the rest to pan over; Percent: the "
        "percentage below"));

    percentSpin = Named(new QSpinBox(this), "percentSpin");
    percentSpin->setRange(kMinPercent, kMaxPercent);
    percentSpin->setValue(kStartPercent);
    percentSpin->setSuffix(QStringLiteral(" %"));
    percentSpin->setAccelerated(true);
    // A typed number takes effect on Return or when the box is left, not at every digit: each
    // one would scale the picture again.
    percentSpin->setKeyboardTracking(false);
    percentSpin->setEnabled(false);
    percentSpin->setToolTip(
        QStringLiteral("The picture's scale when the scale is Percent (zimbor-convert --resize)"));

    palAspectCheck = Named(new QCheckBox(QStringLiteral("PAL aspect"), this), "palAspectCheck");
    palAspectCheck->setToolTip(QStringLiteral(
        "Stretch the picture sideways by 1 / 0.936 before the crop: a C64 pixel on a PAL screen "
        "is narrower than it is high, and so circles stay round (zimbor-convert --pal-aspect)"));

    for (QWidget* widget :
         {static_cast<QWidget*>(cropOverview), static_cast<QWidget*>(pictureSizeLabel),
          static_cast<QWidget*>(scaleCombo), static_cast<QWidget*>(percentSpin),
          static_cast<QWidget*>(palAspectCheck)}) {
        column->addWidget(widget);
    }
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    const auto changed = [this] {
        FollowScale();
        emit FramingChanged();
    };
    connect(scaleCombo, &QComboBox::currentIndexChanged, this, changed);
    connect(percentSpin, &QSpinBox::valueChanged, this, changed);
    connect(palAspectCheck, &QCheckBox::toggled, this, changed);
    connect(cropOverview, &TCropOverview::Moved, this, &TFramingPanel::CropMoved);
}

Framing TFramingPanel::CurrentFraming() const {
    Framing framing;
    framing.palAspect = palAspectCheck->isChecked();
    switch (scaleCombo->currentIndex()) {
        case kScaleFit:
            framing.mode = ScaleMode::Fit;
            break;
        case kScaleFill:
            framing.mode = ScaleMode::Fill;
            break;
        case kScalePercent:
            framing.percent = percentSpin->value();
            break;
        default:
            break;
    }
    return framing;
}

void TFramingPanel::SetFraming(const Framing& framing) {
    {
        const QSignalBlocker quiet1(scaleCombo);
        const QSignalBlocker quiet2(percentSpin);
        const QSignalBlocker quiet3(palAspectCheck);
        switch (framing.mode) {
            case ScaleMode::Fit:
                scaleCombo->setCurrentIndex(kScaleFit);
                break;
            case ScaleMode::Fill:
                scaleCombo->setCurrentIndex(kScaleFill);
                break;
            case ScaleMode::Percent:
                if (framing.percent == kMaxPercent) {
                    scaleCombo->setCurrentIndex(kScaleAsIs);
                } else {
                    scaleCombo->setCurrentIndex(kScalePercent);
                    percentSpin->setValue(framing.percent);
                }
                break;
        }
        palAspectCheck->setChecked(framing.palAspect);
    }
    FollowScale();
}

void TFramingPanel::FollowScale() {
    percentSpin->setEnabled(scaleCombo->currentIndex() == kScalePercent);
}

void TFramingPanel::ShowPicture(const QImage& reduced, QSize scaledSize, FrameSize opened,
                                const Framing& framing) {
    cropOverview->ShowPicture(reduced, scaledSize);
    pictureSizeLabel->setText(FramingNumbers(opened, framing));
}

void TFramingPanel::ShowCrop(const QRect& crop) {
    cropOverview->ShowCrop(crop);
}

void TFramingPanel::ClearPicture() {
    cropOverview->Clear();
    pictureSizeLabel->clear();
}

}  // namespace zimbor
