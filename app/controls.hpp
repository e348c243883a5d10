// Small helpers that build the window's controls the same way wherever they are made.
#pragma once

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPoint>
#include <QString>
#include <string_view>

#include "colour/palette.hpp"

namespace zimbor {

// The control under its name, as the tests and the style sheet find it.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A C64 colour by its number and name, as the command line gives it: "8 (Orange)".
inline QString ColourName(int index) {
    return QStringLiteral("%1 (%2)").arg(index).arg(
        FromUtf8(C64ColourNames[static_cast<std::size_t>(index & 15)]));
}

// A raised frame around a group of controls or a preview.
inline QFrame* FramedPanel(QWidget* parent, const char* name) {
    auto* panel = Named(new QFrame(parent), name);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    return panel;
}

// How far an arrow key moves the crop: a pixel, or a character cell (8 pixels) with Shift; none
// for any other key or with another modifier.
inline QPoint ArrowStep(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) return {};
    const int step = modifiers == Qt::ShiftModifier ? 8 : 1;
    switch (event.key()) {
        case Qt::Key_Left:
            return QPoint(-step, 0);
        case Qt::Key_Right:
            return QPoint(step, 0);
        case Qt::Key_Up:
            return QPoint(0, -step);
        case Qt::Key_Down:
            return QPoint(0, step);
        default:
            return {};
    }
}

// A label that shows its text as it is, never as markup.
inline QLabel* Caption(const QString& text, QWidget* parent, const char* name) {
    auto* label = Named(new QLabel(text, parent), name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace zimbor
