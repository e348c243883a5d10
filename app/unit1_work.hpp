// What the main window's source files share and nothing else includes: the state the window
// keeps between handlers, the guard around each handler, and file names between Qt and the
// standard library.
#pragma once

#include <QFile>
#include <QString>
#include <exception>
#include <filesystem>
#include <optional>

#include "app/framed_crop.hpp"
#include "app/unit1.hpp"
#include "c64/readback.hpp"
#include "colour/palette.hpp"
#include "fli/process.hpp"
#include "intake/orientation.hpp"

namespace zimbor {

// Everything the window keeps between handlers: the picture with its crop, what the conversion
// leaves behind (about 1.2 MB together, hence on the heap), and where both came from.
struct TForm1::Work {
    FramedCrop crop;
    // The Exif orientation of the picture as stored, and whether the crop's picture is turned
    // as it says.
    ExifOrientation orientation = ExifOrientation::Upright;
    bool turned = false;
    ConversionState conversion;
    std::optional<ConversionResult> lastFull;  // the result the saves write
    // Each successful Open is a new picture, even of the same file.
    int picture = 0;
    QString picturePath;
    // The picture the saved result was converted from.
    int convertedPicture = 0;
    QString convertedPath;
    // The saved result to which the save dialog's name belongs; until one is chosen for a new
    // result, the dialog suggests the picture's own name.
    int namedResult = -1;
    int result = 0;  // counts the full conversions
    // A saved file opened for viewing, while the final, hires and sprite previews show it.
    std::optional<ShownPicture> viewed;
    QString viewedPath;
    Palette convertedPalette{};  // the palette of the saved result
};

template <typename Body>
void TForm1::Guarded(Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        dialogs_->ShowError(this, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        dialogs_->ShowError(this, QString());
    }
}

inline std::filesystem::path ToPath(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

inline QString FromPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

}  // namespace zimbor
