// Opening a picture, its framing, its crop and the pan; opening a saved file for viewing.

#include <QFileInfo>
#include <QProgressBar>
#include <system_error>

#include "app/controls.hpp"
#include "app/crop_overview.hpp"
#include "app/framing_panel.hpp"
#include "app/images.hpp"
#include "app/live.hpp"
#include "app/menu.hpp"
#include "app/preview_row.hpp"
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

// Why a file cannot be opened, when the header test turned it down.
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
    QFile reader(path);
    if (!reader.open(QIODevice::ReadOnly)) {
        return QStringLiteral("%1 cannot be read: %2").arg(path, reader.errorString());
    }
    return QStringLiteral(
               "%1 is not a JPEG, BMP or PNG picture, nor a program or raw file "
               "saved by this converter")
        .arg(path);
}

bool SameFraming(const Framing& a, const Framing& b) {
    return a.mode == b.mode && a.palAspect == b.palAspect &&
           (a.mode != ScaleMode::Percent || a.percent == b.percent);
}

}  // namespace

void TForm1::Open1Click() {
    // The pattern goes into the file name box before every Open, so the dialog never offers
    // the previous picture's name.
    OpenDialog1.fileName = QStringLiteral("*.jpg;*.bmp");
    bool chosen = false;
    Guarded([&] { chosen = dialogs_->Execute(this, OpenDialog1); });
    if (chosen) OpenPicture(OpenDialog1.fileName);
}

void TForm1::OpenPicture(const QString& path) {
    Guarded([&] {
        const std::filesystem::path file = ToPath(path);
        const PictureFormat format = RecognisePictureFile(file);
        if (format == PictureFormat::Unrecognised) {
            // After the pictures, the files this converter saves, which are shown as they are.
            const SavedFileKind saved = RecogniseSavedFile(file);
            if (saved != SavedFileKind::None) {
                ViewSavedFile(path, saved);
                return;
            }
            // Any other file changes nothing, but the status bar says so rather than go on
            // naming the picture loaded before.
            SetStatusText(QStringLiteral("Not opened: ") + Refusal(path));
            return;
        }
        ProgressBar1->setValue(0);
        // A decoder error leaves here, with everything but the progress bar as it was.
        SourcePicture picture;
        ExifOrientation orientation = ExifOrientation::Upright;
        {
            const std::vector<std::uint8_t> bytes = ReadPictureFile(file);
            // A JFIF file, a BMP and a PNG have no Exif tag and stay as they are.
            if (format == PictureFormat::Jpeg) orientation = ReadJpegOrientation(bytes);
            picture = DecodePicture(bytes, format, file.string());
        }
        const bool turn = mainMenu->Upright();
        if (turn) picture = OrientPicture(std::move(picture), orientation);
        // Damage the decoder found: the picture still loads, and the status bar says so.
        QString damage;
        for (const std::string& warning : picture.warnings) {
            damage += (damage.isEmpty() ? QStringLiteral("; warning: ") : QStringLiteral("; ")) +
                      QString::fromStdString(warning);
        }

        work_->crop.Load(std::move(picture), ReadFraming());
        work_->orientation = orientation;
        work_->turned = turn;
        ++work_->picture;
        work_->picturePath = path;
        StopViewing();
        ShowCrop();
        StartPan();
        ShowOverview();
        ProgressBar1->setValue(0);
        settingsPanel->SetProcessEnabled(true);
        mainMenu->SetProcessEnabled(true);
        SetStatusText(FromUtf8(status::kLoadedPrefix) + path + damage);
        ClearPreviews();
        ShowResultState();
        live_->Request();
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
    live_->Request();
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
        live_->Request();
    }
    work_->turned = turn;
}

void TForm1::ViewSavedFile(const QString& path, SavedFileKind kind) {
    // A saved file is far smaller than a picture may be: 30722 or 16384 bytes.
    constexpr std::uint64_t kMostSavedFileBytes = 1 << 20;
    const std::vector<std::uint8_t> bytes = ReadRegularFile(ToPath(path), kMostSavedFileBytes);
    const QString name = QFileInfo(path).fileName();
    int overlay = 0;
    if (kind == SavedFileKind::Raw) {
        // The raw bank does not hold the overlay colour.
        NumberQuestion question{
            .title = QStringLiteral("Overlay colour"),
            .label = QStringLiteral("%1 does not hold the overlay colour.\nShow it with the "
                                    "overlay colour (0..15):")
                         .arg(name),
            .value = 0,
            .minimum = 0,
            .maximum = kColourCount - 1};
        if (!dialogs_->AskNumber(this, question)) return;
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
    previewStrip->ShowSaved(view.shown.pixels, view.hires, view.sprite);
    settingsPanel->ShowPixelError(FromUtf8(status::kBlankPixelError));
    settingsPanel->ClearScore();
    ShowResultState();
    if (screenView->isVisible()) ShowScreen();
    SetStatusText(QStringLiteral("Viewing %1: overlay %2, background %3")
                      .arg(name)
                      .arg(view.shown.overlayColour)
                      .arg(view.shown.backgroundColour));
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
