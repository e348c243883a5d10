// What the main window's source files share and nothing else includes: the state the window
// keeps between handlers, the guard around each handler, and file names between Qt and the
// standard library.
#pragma once

#include <QFile>
#include <QString>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/framed_crop.hpp"
#include "app/unit1.hpp"
#include "c64/readback.hpp"
#include "colour/palette.hpp"
#include "fli/process.hpp"
#include "intake/orientation.hpp"
#include "intake/text.hpp"

namespace zimbor {

// What a full conversion is made from: the crop as the conversion reads it and the settings that
// shape its result. "Preview Only" stops a run short of a result, so it is not one of them.
struct ConversionInputs {
    CanvasImage crop{};
    Settings settings{};
};

// Whether two sets of inputs give the same conversion.
inline bool SameInputs(const ConversionInputs& a, const ConversionInputs& b) {
    const Settings& s = a.settings;
    const Settings& t = b.settings;
    return s.tone.red == t.tone.red && s.tone.green == t.tone.green && s.tone.blue == t.tone.blue &&
           s.tone.brightness == t.tone.brightness && s.tone.contrast == t.tone.contrast &&
           s.dither == t.dither && s.yuvDistance == t.yuvDistance &&
           s.skipYuvReduction == t.skipYuvReduction && s.background == t.background &&
           s.palette == t.palette && a.crop == b.crop;
}

// Everything the window keeps between handlers: the picture with its crop, what the conversion
// leaves behind (about 1.2 MB together, hence on the heap), and where both came from.
struct TForm1::Work {
    FramedCrop crop;
    // The Exif orientation of the picture as stored, and whether the crop's picture is turned
    // as it says.
    ExifOrientation orientation = ExifOrientation::Upright;
    bool turned = false;
    // A PNG with transparent pixels: its file as opened, and the canvas colour it is
    // composited onto now.
    std::vector<std::uint8_t> transparentPng;
    std::uint32_t matte = 0;
    // The state of the conversion shown; a Live run's own state takes its place when the run
    // is a full conversion.
    std::unique_ptr<ConversionState> conversion = std::make_unique<ConversionState>();
    std::optional<ConversionResult> lastFull;  // the result the saves write
    // What the last full conversion was made from, and whether the final, hires and sprite
    // previews show it (not after a new picture, a preview-only run or a saved file viewed).
    ConversionInputs fullInputs;
    bool fullShown = false;
    // Each successful Open is a new picture, even of the same file.
    int picture = 0;
    QString picturePath;
    // What Open said of a damaged picture: the Live run that follows it keeps it in sight.
    QString loadStatus;
    bool keepLoadStatus = false;
    // The picture the last full conversion was made from.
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
        // One line, names with control characters escaped (a message of ours has none else).
        dialogs_->ShowError(this, QString::fromLocal8Bit(EscapeControlCharacters(e.what())));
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
