#include "app/preview_row.hpp"

#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/controls.hpp"
#include "app/preview.hpp"

namespace zimbor {
namespace {

// The space between a preview and its frame: narrow, so that the five previews and the framing
// column stand in one row in a window 960 pixels wide.
constexpr int kPreviewMargin = 2;

// A framed preview: the image with a margin around it.
TImagePreview* PreviewIn(QFrame* panel, const char* name, const QString& tip) {
    auto* image = Named(new TImagePreview(panel), name);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(kPreviewMargin, kPreviewMargin, kPreviewMargin, kPreviewMargin);
    layout->addWidget(image);
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    image->setToolTip(tip);
    return image;
}

}  // namespace

TPreviewRow::TPreviewRow(QWidget* parent) : TPreviewStrip(parent) {
    setObjectName(QStringLiteral("previewStrip"));

    Panel1 = FramedPanel(this, "Panel1");
    Image1 = PreviewIn(Panel1, "Image1",
                       QStringLiteral("The crop that Process converts: drag it or turn the wheel "
                                      "to move it (with Shift, sideways), or move it with the "
                                      "arrow keys (with Shift, by 8 pixels)"));
    Image1->SetPannable(true);

    // The pan: both scroll bars run from a negative minimum to 0, the picture's top-left corner.
    ScrollBar1 = Named(new QScrollBar(Qt::Horizontal, this), "ScrollBar1");
    ScrollBar2 = Named(new QScrollBar(Qt::Vertical, this), "ScrollBar2");
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2}) {
        bar->setRange(0, 0);
        bar->setValue(0);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        bar->setEnabled(false);
        // Reached by Tab, like every control.
        bar->setFocusPolicy(Qt::StrongFocus);
    }
    ScrollBar1->setToolTip(QStringLiteral("Move the crop across the picture"));
    ScrollBar2->setToolTip(QStringLiteral("Move the crop up and down the picture"));
    cropPlaceLabel = Caption(QString(), this, "cropPlaceLabel");
    cropPlaceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cropPlaceLabel->setToolTip(
        QStringLiteral("Where the crop's top-left corner lies in the picture as scaled, and its "
                       "size: zimbor-convert takes the same place as --x and --y"));
    // As wide as the widest place there can be, so that the strip never changes size with it.
    cropPlaceLabel->setMinimumSize(cropPlaceLabel->fontMetrics().size(
        0, QStringLiteral("x 16240, y 16216\nin 16384 x 16384")));

    Panel2 = FramedPanel(this, "Panel2");
    Image2 = PreviewIn(Panel2, "Image2", QStringLiteral("The crop reduced to the 16 C64 colours"));
    Panel5 = FramedPanel(this, "Panel5");
    Image4 = PreviewIn(Panel5, "Image4",
                       QStringLiteral("The hires layer: two colours in every 8 x 1 cell"));
    Panel6 = FramedPanel(this, "Panel6");
    Image5 = PreviewIn(Panel6, "Image5",
                       QStringLiteral("The sprite overlay: one colour that can cover any pixel"));
    Panel4 = FramedPanel(this, "Panel4");
    Image3 = PreviewIn(Panel4, "Image3",
                       QStringLiteral("The final picture: the hires layer under the sprite "
                                      "overlay, as the C64 shows it"));
    Label1 = Caption(QStringLiteral("Image converted to C64 Cols"), this, "Label1");
    Label2 = Caption(QStringLiteral("HI-res FLI Layer"), this, "Label2");
    Label3 = Caption(QStringLiteral("Sprite Overlay"), this, "Label3");
    Label4 = Caption(QStringLiteral("Final Processed C64 Image"), this, "Label4");
    // A caption wider than its preview wraps rather than widen the row.
    for (QLabel* caption : {Label1, Label2, Label3, Label4}) {
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    resultOriginLabel = Caption(QString(), this, "resultOriginLabel");
    resultOriginLabel->setMinimumHeight(resultOriginLabel->fontMetrics().height());
    staleLabel = Caption(QString(), this, "staleLabel");
    staleLabel->setWordWrap(true);
    staleLabel->setAlignment(Qt::AlignCenter);
    staleLabel->setMargin(3);
    staleLabel->setAutoFillBackground(true);
    {
        // White on a deep orange, which stands out on any picture.
        QPalette colours = staleLabel->palette();
        colours.setColor(QPalette::Window, QColor(170, 60, 0, 230));
        colours.setColor(QPalette::WindowText, Qt::white);
        staleLabel->setPalette(colours);
        QFont bold = staleLabel->font();
        bold.setBold(true);
        staleLabel->setFont(bold);
    }
    staleLabel->hide();

    // Crop (vertical pan beside it, horizontal pan and its place below) | mapped | hires layer |
    // sprite layer | final.
    AddCell(Panel1, Image1, {ScrollBar1, cropPlaceLabel}, ScrollBar2);
    AddCell(Panel2, Image2, {Label1});
    AddCell(Panel5, Image4, {Label2});
    AddCell(Panel6, Image5, {Label3});
    AddCell(Panel4, Image3, {Label4, resultOriginLabel});
    Image3->AddOverlay(staleLabel, TImagePreview::Overlay::Top);
    // What to do first, where the crop will be.
    hintLabel = Caption(QStringLiteral("Open or drop a picture\n\nFile > Open (Ctrl+O), or drag "
                                       "one here from a file manager"),
                        this, "hintLabel");
    hintLabel->setWordWrap(true);
    hintLabel->setAlignment(Qt::AlignCenter);
    hintLabel->setMargin(6);
    Image1->AddOverlay(hintLabel, TImagePreview::Overlay::Whole);

    connect(Image1, &TImagePreview::Dragged, this, &TPreviewRow::PanBy);
    // An arrow key moves the crop over the picture: the pan the other way.
    connect(Image1, &TImagePreview::CropStepped, this,
            [this](QPoint step) { PanBy(QPoint(-step.x(), -step.y())); });
    // The crop's frame in the highlight colour while the crop has the keyboard's focus.
    connect(Image1, &TImagePreview::FocusChanged, this, [this](bool focused) {
        QPalette colours = Panel1->palette();
        colours.setColor(QPalette::Window, palette().color(QPalette::Highlight));
        Panel1->setPalette(focused ? colours : palette());
        Panel1->setAutoFillBackground(focused);
    });
    connect(Image1, &TImagePreview::Wheeled, this, &TPreviewRow::PanBy);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TPreviewRow::HorizontalPanChanged);
    connect(ScrollBar2, &QScrollBar::valueChanged, this, &TPreviewRow::VerticalPanChanged);
}

void TPreviewRow::ShowCrop(const CanvasImage& crop, QPoint corner, QSize scaled) {
    Image1->ShowCanvas(crop);
    hintLabel->hide();
    cropPlaceLabel->setText(QStringLiteral("x %1, y %2\nin %3 x %4")
                                .arg(corner.x())
                                .arg(corner.y())
                                .arg(scaled.width())
                                .arg(scaled.height()));
}

TImagePreview* TPreviewRow::PreviewOf(Preview which) const {
    switch (which) {
        case Preview::Mapped:
            return Image2;
        case Preview::Final:
            return Image3;
        case Preview::Sprite:
            return Image5;
        case Preview::Hires:
            return Image4;
    }
    return Image2;
}

void TPreviewRow::ShowPlane(Preview which, const Plane& plane) {
    PreviewOf(which)->ShowPlane(plane);
}

void TPreviewRow::ClearResults() {
    for (TImagePreview* preview : {Image2, Image3, Image4, Image5}) preview->Clear();
}

void TPreviewRow::ShowSaved(const Plane& final, const Plane& hires, const Plane& sprite) {
    Image2->Clear();
    Image3->ShowPlane(final);
    Image4->ShowPlane(hires);
    Image5->ShowPlane(sprite);
}

void TPreviewRow::ShowResultOrigin(const QString& note, const QString& tip) {
    // The note never makes its cell wider than the narrowest preview; the tooltip has it whole.
    resultOriginLabel->setText(
        resultOriginLabel->fontMetrics().elidedText(note, Qt::ElideMiddle, kWidth));
    resultOriginLabel->setToolTip(tip);
}

void TPreviewRow::ShowOutOfDate(const QString& note) {
    staleLabel->setText(note);
    staleLabel->setToolTip(note.isEmpty()
                               ? QString()
                               : QStringLiteral("The final picture is not the conversion of the "
                                                "crop and the settings as they stand. Process (F5) "
                                                "converts them; the saves convert them first."));
    staleLabel->setVisible(!note.isEmpty());
    Image3->LayOutOverlays();
}

int TPreviewRow::HorizontalPan() const {
    return ScrollBar1->value();
}

int TPreviewRow::VerticalPan() const {
    return ScrollBar2->value();
}

void TPreviewRow::Pan(int horizontal, int vertical) {
    ScrollBar1->setValue(horizontal);
    ScrollBar2->setValue(vertical);
}

void TPreviewRow::PanBy(QPoint delta) {
    // Through the scroll bars, which clamp and redraw as when the user moves them.
    Pan(ScrollBar1->value() + delta.x(), ScrollBar2->value() + delta.y());
}

void TPreviewRow::StartPan(ScrollRange horizontal, ScrollRange vertical, int horizontalStart,
                           int verticalStart) {
    ScrollBar1->setEnabled(true);
    ScrollBar2->setEnabled(true);
    // A bar that moves back to 0 here is signalled, and the window redraws the new picture
    // there; every such draw lies within the one at (0, 0), so the crop ends as just drawn.
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2}) {
        bar->setValue(0);
        bar->setRange(0, 0);
    }
    ScrollBar1->setRange(horizontal.min, horizontal.max);
    ScrollBar2->setRange(vertical.min, vertical.max);
    // Away from 0 only when framed so, over a scaled picture that covers the crop.
    ScrollBar1->setValue(horizontalStart);
    ScrollBar2->setValue(verticalStart);
}

void TPreviewRow::FollowPan(ScrollRange horizontal, ScrollRange vertical, int horizontalPosition,
                            int verticalPosition) {
    const QSignalBlocker quiet1(ScrollBar1);
    const QSignalBlocker quiet2(ScrollBar2);
    ScrollBar1->setRange(horizontal.min, horizontal.max);
    ScrollBar2->setRange(vertical.min, vertical.max);
    ScrollBar1->setValue(horizontalPosition);
    ScrollBar2->setValue(verticalPosition);
}

int TPreviewRow::Zoom() const {
    return Image1->Zoom();
}

int TPreviewRow::FinalZoom() const {
    return Image3->Zoom();
}

}  // namespace zimbor
