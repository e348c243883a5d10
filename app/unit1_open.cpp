// Opening a picture, its framing, its crop and the pan; opening a saved file for viewing.

#include <QFileInfo>
#include <QProgressBar>
#include <system_error>

#include "app/captions.hpp"
#include "app/controls.hpp"
#include "app/crop_overview.hpp"
#include "app/framing_panel.hpp"
#include "app/images.hpp"
#include "app/live.hpp"
#include "app/menu.hpp"
#include "app/preview_row.hpp"
#include "app/remembered.hpp"
#include "app/saved_view.hpp"
#include "app/screen_view.hpp"
#include "app/settings_panel.hpp"
#include "app/unit1_work.hpp"
#include "c64/files.hpp"
#include "intake/input_file.hpp"
#include "intake/picture.hpp"
#include "io/saved_files.hpp"

namespace zimbor {
namespace {

// Why a file cannot be opened, when the header test turned it down or refused to read it: a
// folder, a named pipe, a device and a socket are all told the same way.
QString Refusal(const QString& path) {
    const std::filesystem::path file = ToPath(path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return QStringLiteral("%1 cannot be read: %2")
            .arg(path, QString::fromLocal8Bit(error.message().c_str()));
    }
    if (!std::filesystem::exists(status)) return QStringLiteral("%1 does not exist").arg(path);
    if (std::filesystem::is_directory(status)) return QStringLiteral("%1 is a folder").arg(path);
    if (std::filesystem::is_fifo(status)) {
        return QStringLiteral("%1 is a named pipe, not a file").arg(path);
    }
    if (std::filesystem::is_character_file(status) || std::filesystem::is_block_file(status)) {
        return QStringLiteral("%1 is a device, not a file").arg(path);
    }
    if (std::filesystem::is_socket(status)) {
        return QStringLiteral("%1 is a socket, not a file").arg(path);
    }
    QFile reader(path);
    if (!reader.open(QIODevice::ReadOnly)) {
        return QStringLiteral("%1 cannot be read: %2").arg(path, reader.errorString());
    }
    return QStringLiteral(
               "%1 is not a JPEG, BMP or PNG picture, nor a 144 x 168 PPM crop, nor a program "
               "or raw file saved by this converter")
        .arg(path);
}

// Whether a file starts as a binary PPM (P6), the crop the command line also reads.
bool StartsAsPpm(const std::filesystem::path& file) {
    try {
        return LooksLikePpm(ReadFileStart(file, 2).bytes);
    } catch (const PictureError&) {
        return false;
    }
}

bool SameFraming(const Framing& a, const Framing& b) {
    return a.mode == b.mode && a.palAspect == b.palAspect &&
           (a.mode != ScaleMode::Percent || a.percent == b.percent);
}

}  // namespace

void TForm1::Open1Click() {
    // The dialog starts in the folder it was last used in, with an empty name.
    OpenDialog1.fileName.clear();
    OpenDialog1.folder = remembered_->Folder(DialogFolder::Open);
    bool chosen = false;
    Guarded([&] { chosen = dialogs_->Execute(this, OpenDialog1); });
    if (!chosen) return;
    remembered_->SetFolder(DialogFolder::Open, QFileInfo(OpenDialog1.fileName).absolutePath());
    OpenPicture(OpenDialog1.fileName);
}

void TForm1::OpenPicture(const QString& path) {
    OpenFile(path);
}

TForm1::Opened TForm1::OpenFile(const QString& path) {
    Opened opened = Opened::Refused;
    Guarded([&] {
        const std::filesystem::path file = ToPath(path);
        PictureFormat format = PictureFormat::Unrecognised;
        try {
            format = RecognisePictureFile(file);
        } catch (const PictureError&) {
            // A named pipe, a device or a socket, which is never read.
            SetStatusText(QStringLiteral("Not opened: ") + Refusal(path));
            return;
        }
        const bool ppm = format == PictureFormat::Unrecognised && StartsAsPpm(file);
        if (format == PictureFormat::Unrecognised && !ppm) {
            // After the pictures, the files this converter saves, which are shown as they are.
            const SavedFileKind saved = RecogniseSavedFile(file);
            if (saved != SavedFileKind::None) {
                opened = ViewSavedFile(path, saved) ? Opened::Opened : Opened::Cancelled;
                if (opened == Opened::Opened) AddRecentFile(path);
                return;
            }
            // Any other file changes nothing, but the status bar says so rather than go on
            // naming the picture loaded before.
            SetStatusText(QStringLiteral("Not opened: ") + Refusal(path));
            return;
        }
        // A decoder error leaves here, with everything as it was.
        SourcePicture picture;
        ExifOrientation orientation = ExifOrientation::Upright;
        std::vector<std::uint8_t> transparentPng;
        {
            std::vector<std::uint8_t> bytes = ReadPictureFile(file);
            if (ppm) {
                // The crop itself, 144 x 168.
                const CanvasImage crop = DecodePpmCrop(bytes, file.string());
                picture.pixels.assign(crop.begin(), crop.end());
            } else {
                // A JFIF file, a BMP and a PNG have no Exif tag and stay as they are.
                if (format == PictureFormat::Jpeg) orientation = ReadJpegOrientation(bytes);
                MattedPicture matted =
                    DecodePictureOnMatte(bytes, format, file.string(), BackgroundCanvasColour());
                picture = std::move(matted.picture);
                // Kept, to be composited again onto another background colour.
                if (matted.transparent) transparentPng = std::move(bytes);
            }
        }
        const bool turn = mainMenu->Upright();
        if (turn) picture = OrientPicture(std::move(picture), orientation);
        // Damage the decoder found: the picture still loads, and the status bar says so.
        QString damage;
        for (const std::string& warning : picture.warnings) {
            damage += (damage.isEmpty() ? QStringLiteral("; warning: ") : QStringLiteral("; ")) +
                      QString::fromStdString(warning);
        }
        const bool transparent = !transparentPng.empty();

        work_->crop.Load(std::move(picture), ReadFraming());
        work_->orientation = orientation;
        work_->turned = turn;
        work_->transparentPng = std::move(transparentPng);
        work_->matte = BackgroundCanvasColour();
        ++work_->picture;
        work_->picturePath = path;
        StopViewing();
        ShowCrop();
        StartPan();
        ShowOverview();
        settingsPanel->SetProcessEnabled(true);
        mainMenu->SetProcessEnabled(true);
        setWindowTitle(QFileInfo(path).fileName() + QStringLiteral(" - ") +
                       QString::fromUtf8(kApplicationName));
        work_->loadStatus = FromUtf8(status::kLoadedPrefix) + path +
                            (transparent ? TransparencyNote() : QString()) + damage;
        work_->keepLoadStatus = !damage.isEmpty() || transparent;
        SetStatusText(work_->loadStatus);
        ClearPreviews();
        work_->fullShown = false;
        ShowResultState();
        AddRecentFile(path);
        opened = Opened::Opened;
        live_->Request();
    });
    return opened;
}

std::uint32_t TForm1::BackgroundCanvasColour() const {
    const Settings settings = ReadSettings();
    return PlaneToCanvas(settings.palette[settings.background]);
}

QString TForm1::TransparencyNote() const {
    const int background = ReadSettings().background;
    return QStringLiteral("; its transparent parts are shown on the background colour, %1 (BG Col)")
        .arg(FromUtf8(C64ColourNames[static_cast<std::size_t>(background)]));
}

void TForm1::FollowBackground() {
    // A transparent PNG stands on the background colour: on another colour it is composited
    // again from its file's bytes as opened, with the crop where it was.
    if (work_->transparentPng.empty() || work_->matte == BackgroundCanvasColour()) return;
    Guarded([&] {
        SourcePicture picture =
            DecodePictureOnMatte(work_->transparentPng, PictureFormat::Png,
                                 work_->picturePath.toStdString(), BackgroundCanvasColour())
                .picture;
        const int horizontal = previewStrip->HorizontalPan();
        const int vertical = previewStrip->VerticalPan();
        work_->crop.Load(std::move(picture), ReadFraming());
        work_->matte = BackgroundCanvasColour();
        ShowCrop();
        StartPan();
        previewStrip->Pan(horizontal, vertical);
        ShowOverview();
    });
}

bool TForm1::PictureOpen() const {
    return work_->picture > 0;
}

void TForm1::ShowCrop() {
    const FramedCrop& crop = work_->crop;
    const QPoint corner(-crop.HorizontalPosition(), -crop.VerticalPosition());
    previewStrip->ShowCrop(crop.Working(), corner,
                           QSize(crop.Framed().width, crop.Framed().height));
    framingPanel->ShowCrop(QRect(corner, QSize(kWidth, kHeight)));
    emit CropShown();
}

void TForm1::StartPan() {
    // Where the framing starts the crop: the top-left corner, or the middle for Fill.
    previewStrip->StartPan(work_->crop.Horizontal(), work_->crop.Vertical(),
                           work_->crop.HorizontalPosition(), work_->crop.VerticalPosition());
}

void TForm1::FollowPan() {
    previewStrip->FollowPan(work_->crop.Horizontal(), work_->crop.Vertical(),
                            work_->crop.HorizontalPosition(), work_->crop.VerticalPosition());
}

void TForm1::ScrollBar1Change() {
    Guarded([&] {
        work_->crop.Pan(previewStrip->HorizontalPan(), previewStrip->VerticalPan());
        ShowCrop();
    });
    InputsChanged();
}

void TForm1::ScrollBar2Change() {
    ScrollBar1Change();
}

void TForm1::MoveCrop(int x, int y) {
    previewStrip->Pan(-x, -y);
}

QPoint TForm1::CropCorner() const {
    return QPoint(-previewStrip->HorizontalPan(), -previewStrip->VerticalPan());
}

void TForm1::ShowOverview() {
    if (!PictureOpen()) {
        framingPanel->ClearPicture();
        return;
    }
    const SourcePicture& framed = work_->crop.Framed();
    const SourcePicture overview = work_->crop.Overview(kOverviewWidth, kOverviewHeight);
    const SourcePicture& opened = work_->crop.Picture();
    framingPanel->ShowPicture(BgrImage(overview.pixels, overview.width, overview.height),
                              QSize(framed.width, framed.height),
                              FrameSize{opened.width, opened.height}, work_->crop.CurrentFraming());
}

Framing TForm1::ReadFraming() const {
    return framingPanel->CurrentFraming();
}

void TForm1::SetFraming(const Framing& framing) {
    framingPanel->SetFraming(framing);
    onFramingChanged();
}

void TForm1::onFramingChanged() {
    if (!PictureOpen()) return;
    const Framing framing = ReadFraming();
    if (SameFraming(framing, work_->crop.CurrentFraming())) return;
    Guarded([&] { work_->crop.Reframe(framing); });
    // The controls say what the crop shows, also when the picture could not be scaled so.
    if (!SameFraming(ReadFraming(), work_->crop.CurrentFraming())) {
        SetFraming(work_->crop.CurrentFraming());
        return;
    }
    FollowPan();
    ShowCrop();
    ShowOverview();
    InputsChanged();
}

void TForm1::SetUpright(bool upright) {
    mainMenu->SetUpright(upright);
}

void TForm1::onUprightToggled() {
    const bool turn = mainMenu->Upright();
    if (!PictureOpen() || turn == work_->turned) return;
    if (work_->orientation != ExifOrientation::Upright) {
        // The picture is turned from what the window holds rather than decoded again: the file
        // may have changed since.
        Guarded([&] { work_->crop.Turn(turn ? work_->orientation : Inverse(work_->orientation)); });
        ShowCrop();
        StartPan();
        ShowOverview();
        InputsChanged();
    }
    work_->turned = turn;
}

bool TForm1::ViewSavedFile(const QString& path, SavedFileKind kind) {
    // A saved file is far smaller than a picture may be: 30722 or 16384 bytes.
    constexpr std::uint64_t kMostSavedFileBytes = 1 << 20;
    const std::vector<std::uint8_t> bytes = ReadRegularFile(ToPath(path), kMostSavedFileBytes);
    const QString name = QFileInfo(path).fileName();
    int overlay = 0;
    if (kind == SavedFileKind::Raw) {
        // The raw bank does not hold the overlay colour: the user picks it from the 16, each
        // by its number and name beside its colour.
        ColourQuestion question{
            .title = QStringLiteral("Overlay colour"),
            .label = QStringLiteral("%1 does not hold the overlay colour.\nShow it with the "
                                    "overlay colour:")
                         .arg(name),
            .names = {},
            .colours = {},
            .value = 0};
        const Palette palette = settingsPanel->CurrentPalette();
        for (int i = 0; i < kColourCount; ++i) {
            question.names.append(ColourName(i));
            question.colours.append(QColor::fromRgb(static_cast<QRgb>(palette[i])));
        }
        if (!dialogs_->AskColour(this, question)) return false;
        overlay = question.value;
    }
    SavedView view;
    try {
        view = ReadSavedView(bytes, kind, overlay, settingsPanel->CurrentPalette());
    } catch (const SavedFileError& e) {
        throw SavedFileError(QFile::encodeName(path).toStdString() + ": " + e.what());
    }

    // Only the previews show it: the crop, the settings, Process and what the saves write stay
    // as they were. The colour-reduced crop has no part in a saved file.
    work_->viewed = view.shown;
    work_->viewedPath = path;
    work_->fullShown = false;
    previewStrip->ShowSaved(view.shown.pixels, view.hires, view.sprite);
    settingsPanel->ShowPixelError(FromUtf8(status::kBlankPixelError));
    settingsPanel->ClearScore();
    ShowResultState();
    if (screenView->isVisible()) ShowScreen();
    SetStatusText(QStringLiteral("Viewing %1: overlay %2, background %3")
                      .arg(name, ColourName(view.shown.overlayColour),
                           ColourName(view.shown.backgroundColour)));
    return true;
}

void TForm1::StopViewing() {
    if (!work_->viewed) return;
    work_->viewed.reset();
    work_->viewedPath.clear();
    ShowResultState();
    if (screenView->isVisible()) ShowScreen();
}

bool TForm1::Viewing() const {
    return work_->viewed.has_value();
}

}  // namespace zimbor
