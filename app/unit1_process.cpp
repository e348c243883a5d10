// Process and what it leaves: the reports shown during a run, the result the saves hold, the C64
// screen; Defaults, Live and the palette files.

#include <QFileInfo>
#include <QProgressBar>
#include <QStatusBar>

#include "app/controls.hpp"
#include "app/live.hpp"
#include "app/menu.hpp"
#include "app/preview_row.hpp"
#include "app/screen_view.hpp"
#include "app/settings_panel.hpp"
#include "app/unit1_work.hpp"
#include "colour/vpl.hpp"
#include "intake/palette_file.hpp"

namespace zimbor {

// The conversion's reports, shown in the window's controls. Nothing is painted during the run:
// each report changes what its control holds and schedules a repaint, and the next pass of the
// event loop paints the last state of every control in one frame. The progress bar is the
// exception, since it repaints itself at once on every visible change (and works out whether a
// change is visible at some cost): it takes the position the run ended with when the run ends.
class TForm1::FormReporter final : public Reporter {
  public:
    explicit FormReporter(TForm1& form) : form_(form), progress_(form.ProgressBar1->value()) {}
    ~FormReporter() override { form_.ProgressBar1->setValue(progress_); }
    FormReporter(const FormReporter&) = delete;
    FormReporter& operator=(const FormReporter&) = delete;

    void SetStatus(std::string_view text) override { form_.SetStatusText(FromUtf8(text)); }
    void RepaintStatus() override { form_.StatusBar1->update(); }
    void SetProgress(int position) override { progress_ = position; }
    void ShowPlane(Preview which, const Plane& plane) override {
        form_.previewStrip->ShowPlane(which, plane);
    }
    void ClearPreviews() override { form_.ClearPreviews(); }
    void SetPixelErrorText(std::string_view text) override {
        form_.settingsPanel->ShowPixelError(FromUtf8(text));
    }

  private:
    TForm1& form_;
    int progress_;
};

void TForm1::Button1Click() {
    if (!settingsPanel->ProcessEnabled()) return;
    Guarded([&] {
        // Every run shows its own previews in place of a saved file's.
        StopViewing();
        std::optional<ConversionResult> result;
        const Settings settings = ReadSettings();
        {
            FormReporter reporter(*this);
            result = Process(work_->crop.Working(), settings, work_->conversion, reporter);
        }
        if (result->fullConversion) {
            settingsPanel->ShowScore(*result, settings.dither == DitherMode::Best);
            work_->lastFull = result;
            ++work_->result;
            work_->convertedPicture = work_->picture;
            work_->convertedPath = work_->picturePath;
            work_->convertedPalette = settingsPanel->CurrentPalette();
            ShowResultState();
            if (screenView->isVisible()) ShowScreen();
        }
    });
    emit Processed();
}

void TForm1::Button2Click() {
    settingsPanel->ResetToDefaults();
}

void TForm1::onLiveToggled(bool live) {
    live_->SetEnabled(live);
    // Turning Live on brings the previews up to the settings at once.
    live_->Request();
}

void TForm1::onLoadPaletteFile() {
    Guarded([&] {
        paletteDialog.filters =
            QStringList{QStringLiteral("VICE palette (*.vpl)"), QStringLiteral("All files (*)")};
        if (!dialogs_->Execute(this, paletteDialog)) return;
        const Palette palette = ReadVicePaletteFile(ToPath(paletteDialog.fileName));
        settingsPanel->AddPalette(QFileInfo(paletteDialog.fileName).fileName(), palette);
        SetStatusText(QStringLiteral("Palette loaded from ") + paletteDialog.fileName);
    });
}

Settings TForm1::ReadSettings() const {
    return settingsPanel->CurrentSettings();
}

void TForm1::ClearPreviews() {
    previewStrip->ClearResults();
    settingsPanel->ShowPixelError(FromUtf8(status::kBlankPixelError));
    settingsPanel->ClearScore();
}

bool TForm1::ConversionDone() const {
    return work_->conversion.conversionDone;
}

std::optional<ConversionResult> TForm1::LastConversion() const {
    return work_->lastFull;
}

void TForm1::ShowResultState() {
    const bool done = work_->lastFull.has_value();
    mainMenu->SetResultCommandsEnabled(done);
    if (work_->viewed) {
        previewStrip->ShowResultOrigin(
            QStringLiteral("viewing ") + QFileInfo(work_->viewedPath).fileName(),
            QStringLiteral("The final, hires and sprite previews show %1 as it was saved. Save "
                           "Prg, Save Raw, Save Disk Image, Export PNG and Run in Emulator use "
                           "the last full conversion; Process converts the crop.")
                .arg(work_->viewedPath));
        return;
    }
    // The saves write the last full conversion, which may be of a picture opened before.
    const bool earlier = done && work_->convertedPicture != work_->picture;
    previewStrip->ShowResultOrigin(
        earlier ? QStringLiteral("from ") + QFileInfo(work_->convertedPath).fileName() : QString(),
        earlier ? QStringLiteral("Save Prg, Save Raw, Save Disk Image, Export PNG and Run in "
                                 "Emulator use the last full conversion, made from %1")
                      .arg(work_->convertedPath)
                : QString());
}

ShownPicture TForm1::LastShown() const {
    ShownPicture shown;
    if (const std::optional<ConversionResult>& result = work_->lastFull) {
        shown.overlayColour = result->overlay;
        shown.backgroundColour = result->background;
        shown.palette = work_->convertedPalette;
        shown.pixels =
            PictureFromBank(work_->conversion.rawBuffer, result->overlay, work_->convertedPalette);
    }
    return shown;
}

void TForm1::ShowScreen() {
    screenView->ShowScreen(zimbor::ShowScreen(work_->viewed ? *work_->viewed : LastShown()));
}

}  // namespace zimbor
