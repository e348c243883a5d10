/*
 * Provides the Qt implementation of WindowDialogs: each question is a modal dialog run with exec,
 * which returns once the user answers. Execute and AskColour write the answer back into the
 * request only when it is accepted, so a cancel leaves the request as it was. MakeQtDialogs hands
 * the caller sole ownership of the object it makes.
 */
#include "app/dialogs.hpp"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include "app/captions.hpp"
#include "app/images.hpp"

namespace zimbor {
namespace {

class QtDialogs final : public WindowDialogs {
  public:
    bool Execute(QWidget* parent, FileDialog& request) override {
        QFileDialog dialog(parent);
        const bool save = request.mode == FileDialog::Mode::Save;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving accepts a name that does not exist yet; opening demands an existing file.
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // The extension is appended after the dialog, so the window asks about the final name
        // itself rather than letting the dialog ask about the typed one.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(request.filters);
        // An empty folder or name is left to the dialog's own default rather than set.
        if (!request.folder.isEmpty()) dialog.setDirectory(request.folder);
        if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
        if (dialog.exec() != QDialog::Accepted) return false;
        const QStringList chosen = dialog.selectedFiles();
        // An accepted dialog with no selection is still treated as cancelled, and fileName stays
        // untouched.
        if (chosen.isEmpty()) return false;
        request.fileName = chosen.first();
        return true;
    }

    bool ConfirmReplace(QWidget* parent, const QString& path) override {
        const QString text = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                 .arg(QDir::toNativeSeparators(path));
        // No is the default button, so pressing Enter keeps the existing file.
        return QMessageBox::question(parent, QString::fromUtf8(kApplicationName), text,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }

    void ShowError(QWidget* parent, const QString& message) override {
        QMessageBox::critical(parent, QString::fromUtf8(kApplicationName), message);
    }

    bool AskColour(QWidget* parent, ColourQuestion& question) override {
        QDialog dialog(parent);
        dialog.setWindowTitle(question.title);
        auto* layout = new QVBoxLayout(&dialog);
        auto* label = new QLabel(question.label, &dialog);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
        auto* colours = new QComboBox(&dialog);
        // The object name lets the box be found by name among the dialog's children.
        colours->setObjectName(QStringLiteral("colourBox"));
        for (qsizetype i = 0; i < question.names.size(); ++i) {
            // A name without a matching colour still gets an item, with a swatch made from a
            // default QColor, so each item's index stays equal to its index in names.
            const QColor colour = i < question.colours.size() ? question.colours[i] : QColor();
            colours->addItem(QIcon(Swatch(colour.rgb(), colours->iconSize())), question.names[i]);
        }
        // question.value picks the item offered; on OK the index then chosen is written back into
        // it.
        colours->setCurrentIndex(question.value);
        // The buddy ties the label to the box, so focus given to the label goes to the box.
        label->setBuddy(colours);
        layout->addWidget(colours);
        auto* buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        // Every widget is a child of this stack dialog, so all of them are destroyed on return,
        // whatever the answer.
        if (dialog.exec() != QDialog::Accepted) return false;
        question.value = colours->currentIndex();
        return true;
    }
};

}  // namespace

std::unique_ptr<WindowDialogs> MakeQtDialogs() {
    return std::make_unique<QtDialogs>();
}

}  // namespace zimbor
