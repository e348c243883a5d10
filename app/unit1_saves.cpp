// The commands that write or run the conversion: Save Prg, Save Raw, Save Disk Image, Export PNG
// and Run in Emulator. Each writes what the previews show: when they show no conversion of the
// crop and settings as they stand (another picture, a moved crop, a changed setting, a
// preview-only run, a saved file viewed), the crop is converted first and shown, which takes
// milliseconds, and the status bar says so.

#include <QDir>
#include <QFileInfo>
#include <span>
#include <system_error>

#include "app/controls.hpp"
#include "app/emulator_run.hpp"
#include "app/images.hpp"
#include "app/preview_row.hpp"
#include "app/remembered.hpp"
#include "app/screen_view.hpp"
#include "app/unit1_work.hpp"
#include "c64/conversion_files.hpp"
#include "c64/d64.hpp"
#include "c64/files.hpp"
#include "io/atomic_save.hpp"
#include "io/png_writer.hpp"

namespace zimbor {
namespace {

// A name the user chose for one save, offered for another: a save's own extension at its end
// (any case) becomes this save's, so that pic.prg is offered as pic.d64 rather than written as
// pic.prg.d64; any other name is offered as it is.
QString WithSaveExtension(const QString& name, std::string_view extension) {
    const QString wanted = FromUtf8(extension);
    for (const std::string_view own : {kProgramExtension, kRawExtension, kDiskImageExtension}) {
        const QString suffix = FromUtf8(own);
        if (name.endsWith(suffix, Qt::CaseInsensitive) && name.size() > suffix.size() &&
            suffix.compare(wanted, Qt::CaseInsensitive) != 0) {
            return name.chopped(suffix.size()) + wanted;
        }
    }
    return name;
}

}  // namespace

void TForm1::SavePrg1Click() {
    Save(QStringLiteral("C64 prg file (*.prg)"), kProgramExtension, Output::Program);
}

void TForm1::SaveRaw1Click() {
    Save(QStringLiteral("Raw Data file (*.raw)"), kRawExtension, Output::Raw);
}

void TForm1::onSaveDiskImage() {
    Save(QStringLiteral("D64 disk image (*.d64)"), kDiskImageExtension, Output::Disk);
}

QDir TForm1::SaveFolder(DialogFolder dialog, const QFileInfo& picture) const {
    const QString folder = remembered_->Folder(dialog);
    return folder.isEmpty() ? picture.dir() : QDir(folder);
}

bool TForm1::AskTarget(FileDialog& dialog, std::string_view extension,
                       std::filesystem::path& target) {
    if (!dialogs_->Execute(this, dialog)) return false;
    target = WithExtension(ToPath(dialog.fileName), extension);
    std::error_code ignored;
    return !std::filesystem::exists(target, ignored) ||
           dialogs_->ConfirmReplace(this, FromPath(target));
}

QString TForm1::DoneText(bool converted, const QString& done) {
    return converted ? QStringLiteral("Converted the current settings, then ") +
                           done.at(0).toLower() + done.mid(1)
                     : done;
}

void TForm1::Save(const QString& filter, std::string_view extension, Output output) {
    Guarded([&] {
        // Without a picture there is nothing to save (the commands are greyed).
        if (!PictureOpen()) return;
        const bool converted = ConvertIfOutOfDate();
        const ConversionState& conversion = *work_->conversion;
        SaveDialog1.filters = QStringList{filter};
        // A new result is offered under its picture's name (cat.prg), in the folder saved in
        // last (else the picture's); once a name has been chosen for it, the dialog keeps that
        // name for the other saves, with their extension.
        const QFileInfo picture(work_->convertedPath);
        if (work_->namedResult != work_->result) {
            SaveDialog1.fileName = SaveFolder(DialogFolder::Save, picture)
                                       .filePath(picture.completeBaseName() + FromUtf8(extension));
        } else {
            SaveDialog1.fileName = WithSaveExtension(SaveDialog1.fileName, extension);
        }
        std::filesystem::path target;
        if (!AskTarget(SaveDialog1, extension, target)) return;
        work_->namedResult = work_->result;
        const ConversionFile file = output == Output::Program ? ConversionFile::Program
                                    : output == Output::Raw   ? ConversionFile::Raw
                                                              : ConversionFile::DiskImage;
        // The disk and its file are named after the picture, whatever the image's name.
        SaveFileAtomically(target, ConversionFileBytes(file, conversion.displayerTemplate,
                                                       conversion.memory, conversion.rawBuffer,
                                                       picture.completeBaseName().toStdString()));
        remembered_->SetFolder(DialogFolder::Save, FromPath(target.parent_path()));
        SetStatusText(DoneText(converted, QStringLiteral("Saved ") + FromPath(target)));
    });
}

QImage TForm1::ExportPicture() const {
    // The C64 screen of the last full conversion.
    if (screenView->isVisible()) {
        return ScaledScreen(ScreenPicture(zimbor::ShowScreen(LastShown())), screenView->Zoom(),
                            screenView->PalAspect());
    }
    const int zoom = previewStrip->FinalZoom();
    const ConversionResult result = work_->lastFull.value_or(ConversionResult{});
    // In the palette it was converted with, as the final preview shows it.
    const Plane picture =
        PictureFromBank(work_->conversion->rawBuffer, result.overlay, work_->convertedPalette);
    return PlaneImage(picture, kWidth, kHeight)
        .scaled(kWidth * zoom, kHeight * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void TForm1::onExportPng() {
    Guarded([&] {
        if (!PictureOpen()) return;
        const bool converted = ConvertIfOutOfDate();
        const bool screen = screenView->isVisible();
        const QFileInfo picture(work_->convertedPath);
        exportDialog.fileName = SaveFolder(DialogFolder::Export, picture)
                                    .filePath(picture.completeBaseName() +
                                              (screen ? QStringLiteral("-screen") : QString()) +
                                              QStringLiteral(".png"));
        std::filesystem::path target;
        if (!AskTarget(exportDialog, ".png", target)) return;
        const QImage rgb = ExportPicture().convertToFormat(QImage::Format_RGB888);
        const std::span bytes(rgb.constBits(), static_cast<std::size_t>(rgb.sizeInBytes()));
        SaveFileAtomically(target, EncodeRgbPng(bytes, rgb.width(), rgb.height(),
                                                static_cast<std::size_t>(rgb.bytesPerLine())));
        remembered_->SetFolder(DialogFolder::Export, FromPath(target.parent_path()));
        SetStatusText(DoneText(converted, QStringLiteral("Saved ") + FromPath(target)));
    });
}

void TForm1::onRunEmulator() {
    Guarded([&] {
        // Without a picture there is nothing to run (the command is greyed).
        if (!PictureOpen()) return;
        const bool converted = ConvertIfOutOfDate();
        const ConversionState& conversion = *work_->conversion;
        // The file is named after the picture, as the emulator shows its name.
        const TEmulatorRun::Started started = emulatorRun->Start(
            ConversionFileBytes(ConversionFile::Program, conversion.displayerTemplate,
                                conversion.memory, conversion.rawBuffer, {}),
            QFileInfo(work_->convertedPath).completeBaseName());
        SetStatusText(DoneText(
            converted,
            QStringLiteral("Started %1 with %2").arg(started.program, FromPath(started.file))));
    });
}

}  // namespace zimbor
