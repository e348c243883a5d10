// The window's modal questions: the file dialogs, the message boxes and the colour question. The
// window calls them through this interface only, so that the tests can answer them without a user.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace zimbor {

// What a file dialog shows, and what it returns. The window keeps one per dialog: the open
// dialog starts in the folder it was last used in with an empty name; the save dialog, shared
// by the saves, keeps the name chosen last.
struct FileDialog {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QString fileName;     // the name in the file name box; after Execute, the full path chosen
    QStringList filters;  // name filters, e.g. "C64 prg file (*.prg)"
    QString folder;       // where the dialog starts when the name has no folder of its own
};

// What a question for one of the 16 C64 colours shows, and what it returns.
struct ColourQuestion {
    QString title;
    QString label;
    QStringList names;      // each colour's number and name, "8 (Orange)"
    QList<QColor> colours;  // each as the palette shows it
    int value = 0;          // the colour offered; after AskColour, the colour chosen
};

class WindowDialogs {
  public:
    virtual ~WindowDialogs() = default;
    // Shows the dialog modally. True when the user confirmed a name, which is then in fileName;
    // false when cancelled, with the dialog left as it was.
    virtual bool Execute(QWidget* parent, FileDialog& dialog) = 0;
    // Asks whether the existing file may be replaced; true for yes.
    virtual bool ConfirmReplace(QWidget* parent, const QString& path) = 0;
    // Shows an error in a message box and returns when the user has closed it.
    virtual void ShowError(QWidget* parent, const QString& message) = 0;
    // Asks for one of the colours, each shown with its swatch and name. True when the user
    // confirmed one, which is then in value; false when cancelled.
    virtual bool AskColour(QWidget* parent, ColourQuestion& question) = 0;
};

// The real dialogs: QFileDialog, QMessageBox and a dialog with a box of colours.
std::unique_ptr<WindowDialogs> MakeQtDialogs();

}  // namespace zimbor
