#include "app/preview_strip.hpp"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QWidgetItem>
#include <algorithm>

#include "app/preview.hpp"

namespace zimbor {
namespace {

// Between the cells of the strip, and between a panel and what belongs to it.
constexpr int kCellSpacing = 4;
constexpr int kInnerSpacing = 2;

// How the four other previews may wrap: one row, two rows of two, one column.
constexpr int kColumnChoices[] = {4, 2, 1};

QSize HintOf(QWidget* widget) {
    return QWidgetItem(widget).sizeHint();
}

// A caption that wraps (a word-wrapped label): on one line where the panel is as wide, else as
// wide as the panel, on as many lines as it then takes.
const QLabel* Wrapping(const QWidget* widget) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label != nullptr && label->wordWrap() ? label : nullptr;
}

QSize CaptionSize(const QLabel& label, int panelWidth) {
    const QMargins frame = label.contentsMargins();
    const int line = label.fontMetrics().horizontalAdvance(label.text()) + 2 * label.margin() +
                     frame.left() + frame.right() + 1;
    const int width = std::min(line, panelWidth);
    return QSize(width, label.heightForWidth(width));
}

}  // namespace

TPreviewStrip::TPreviewStrip(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TPreviewStrip::AddCell(QFrame* panel, TImagePreview* preview,
                            const std::vector<QWidget*>& below, QWidget* beside) {
    // Panel | beside
    // below[0]
    // below[1] ...
    auto* box = new QWidget(this);
    box->setObjectName(panel->objectName() + QStringLiteral("Cell"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kInnerSpacing);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    panel->setParent(box);
    grid->addWidget(panel, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    if (beside != nullptr) {
        beside->setParent(box);
        grid->addWidget(beside, 0, 1);
    }
    int row = 1;
    for (QWidget* widget : below) {
        widget->setParent(box);
        // A scroll bar spans the preview; a caption stands under the middle of the cell.
        if (widget->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag) {
            grid->addWidget(widget, row++, 0);
        } else {
            grid->addWidget(widget, row++, 0, 1, -1, Qt::AlignHCenter);
        }
    }
    cells_.push_back(Cell{box, panel, preview, below, beside});
    Apply(arrangement_);
    Place();
}

void TPreviewStrip::SetFixedZoom(int zoom) {
    fixedZoom_ = zoom == kFitZoom ? kFitZoom : std::clamp(zoom, kMinZoom, kMaxZoom);
}

QSize TPreviewStrip::CellSize(const Cell& cell, int zoom) const {
    // The panel grows with its preview; what surrounds the preview stays as it is.
    const QSize frame = HintOf(cell.panel) - HintOf(cell.preview);
    const QSize panel = frame + QSize(kWidth * zoom, kHeight * zoom);
    int width = panel.width();
    if (cell.beside != nullptr) width += kInnerSpacing + HintOf(cell.beside).width();
    int height = panel.height();
    for (QWidget* widget : cell.below) {
        const QLabel* caption = Wrapping(widget);
        const QSize hint =
            caption != nullptr ? CaptionSize(*caption, panel.width()) : HintOf(widget);
        width = std::max(width, hint.width());
        height += kInnerSpacing + hint.height();
    }
    return QSize(width, height);
}

QSize TPreviewStrip::SizeFor(const StripArrangement& a) const {
    if (cells_.size() < 2) return QSize();
    const std::size_t others = cells_.size() - 1;
    const auto columns = static_cast<std::size_t>(a.columns);
    std::vector<int> widths(columns, 0);
    std::vector<int> heights((others + columns - 1) / columns, 0);
    for (std::size_t i = 0; i < others; ++i) {
        const QSize size = CellSize(cells_[i], a.zoom);
        widths[i % columns] = std::max(widths[i % columns], size.width());
        heights[i / columns] = std::max(heights[i / columns], size.height());
    }
    const auto total = [](const std::vector<int>& sizes) {
        int sum = 0;
        for (int size : sizes) sum += size;
        return sum + kCellSpacing * (static_cast<int>(sizes.size()) - 1);
    };
    const QSize last = CellSize(cells_.back(), a.finalZoom);
    if (a.finalBeside) {
        return QSize(total(widths) + kCellSpacing + last.width(),
                     std::max(total(heights), last.height()));
    }
    return QSize(std::max(total(widths), last.width()),
                 last.height() + kCellSpacing + total(heights));
}

bool TPreviewStrip::Fits(const StripArrangement& a, QSize available) const {
    const QSize size = SizeFor(a);
    return size.width() <= available.width() && size.height() <= available.height();
}

StripArrangement TPreviewStrip::Choose(QSize available) const {
    if (fixedZoom_ != kFitZoom) {
        // The zoom is the user's; only the width decides how the previews wrap.
        const QSize wide(available.width(), QWIDGETSIZE_MAX);
        for (bool beside : {true, false}) {
            for (int columns : kColumnChoices) {
                const StripArrangement a{fixedZoom_, fixedZoom_, columns, beside};
                if (Fits(a, wide)) return a;
            }
        }
        return StripArrangement{fixedZoom_, fixedZoom_, 1, false};
    }
    // The final picture first, as large as it will go; then the others; then the fewest rows.
    for (int largest = kMaxFitZoom; largest >= kMinZoom; --largest) {
        for (int zoom = largest; zoom >= kMinZoom; --zoom) {
            for (int columns : kColumnChoices) {
                const StripArrangement a{zoom, largest, columns, true};
                if (Fits(a, available)) return a;
            }
        }
    }
    // Too small for any: the smallest previews, wrapped to the width.
    const QSize wide(available.width(), QWIDGETSIZE_MAX);
    for (bool beside : {true, false}) {
        for (int columns : kColumnChoices) {
            const StripArrangement a{kMinZoom, kMinZoom, columns, beside};
            if (Fits(a, wide)) return a;
        }
    }
    return StripArrangement{kMinZoom, kMinZoom, 1, false};
}

void TPreviewStrip::FitTo(QSize available) {
    Apply(Choose(available));
}

void TPreviewStrip::Apply(const StripArrangement& arrangement) {
    const bool moved = arrangement.columns != arrangement_.columns ||
                       arrangement.finalBeside != arrangement_.finalBeside;
    arrangement_ = arrangement;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const bool last = i + 1 == cells_.size();
        const int zoom = last ? arrangement.finalZoom : arrangement.zoom;
        Cell& cell = cells_[i];
        cell.preview->SetZoom(zoom);
        // A caption wider than its panel wraps to the panel's width.
        const int panelWidth = (HintOf(cell.panel) - HintOf(cell.preview)).width() + kWidth * zoom;
        for (QWidget* widget : cell.below) {
            if (const QLabel* caption = Wrapping(widget)) {
                widget->setFixedWidth(CaptionSize(*caption, panelWidth).width());
            }
        }
    }
    if (moved) Place();
    // The new sizes reach the cells and the strip at once, from the inside out, rather than over
    // the next passes of the event loop.
    for (const Cell& cell : cells_) {
        for (QLayout* layout : {cell.panel->layout(), cell.box->layout()}) {
            if (layout == nullptr) continue;
            layout->invalidate();
            layout->activate();
        }
    }
    if (grid_ != nullptr) {
        grid_->invalidate();
        grid_->activate();
    }
}

void TPreviewStrip::Place() {
    // A new grid each time, so that no row or column of an earlier arrangement lingers.
    delete grid_;
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(kCellSpacing);
    grid_->setSizeConstraint(QLayout::SetFixedSize);
    if (cells_.empty()) return;
    const int columns = arrangement_.columns;
    const int others = static_cast<int>(cells_.size()) - 1;
    const int rows = (others + columns - 1) / columns;
    const int first = arrangement_.finalBeside ? 0 : 1;  // row of the first of the others
    for (int i = 0; i < others; ++i) {
        grid_->addWidget(cells_[static_cast<std::size_t>(i)].box, first + i / columns, i % columns,
                         Qt::AlignLeft | Qt::AlignTop);
    }
    QWidget* finalCell = cells_.back().box;
    if (arrangement_.finalBeside) {
        grid_->addWidget(finalCell, 0, columns, rows, 1, Qt::AlignLeft | Qt::AlignTop);
    } else {
        grid_->addWidget(finalCell, 0, 0, 1, columns, Qt::AlignLeft | Qt::AlignTop);
    }
}

}  // namespace zimbor
