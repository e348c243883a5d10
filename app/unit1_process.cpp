// Process and what it leaves: the reports shown during a run, the result the saves hold, the C64
// screen; Defaults, Live and the palette files.

#include <QFileInfo>
#include <QProgressBar>
#include <QStatusBar>

#include "app/controls.hpp"
#include "app/live.hpp"
#include "app/live_run.hpp"
#include "app/menu.hpp"
#include "app/preview_row.hpp"
#include "app/remembered.hpp"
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
    Guarded([&] { RunProcess(ReadSettings()); });
    emit Processed();
}

void TForm1::RunProcess(const Settings& settings) {
    // A Live run under way is of no use any more, and the user asked for this one's status.
    liveRunner_->Cancel();
    work_->keepLoadStatus = false;
    // Every run shows its own previews in place of a saved file's.
    StopViewing();
    const ConversionInputs inputs = CurrentInputs();
    std::optional<ConversionResult> result;
    {
        FormReporter reporter(*this);
        result = Process(work_->crop.Working(), settings, *work_->conversion, reporter);
    }
    if (result->fullConversion) {
        settingsPanel->ShowScore(*result, settings.dither == DitherMode::Best);
        work_->lastFull = result;
        ++work_->result;
        work_->convertedPath = work_->picturePath;
        work_->convertedPalette = settings.palette;
        work_->fullInputs = inputs;
        work_->fullShown = true;
        if (screenView->isVisible()) ShowScreen();
    } else {
        // The final, hires and sprite previews are black after a preview-only run.
        work_->fullShown = false;
    }
    ShowResultState();
}

bool TForm1::ConvertIfOutOfDate() {
    if (!ResultOutOfDate()) return false;
    Settings settings = ReadSettings();
    settings.previewOnly = false;
    RunProcess(settings);
    emit Processed();
    return true;
}

bool TForm1::ResultOutOfDate() const {
    // Without a picture there is nothing to convert, and nothing to save.
    if (!PictureOpen()) return false;
    return !work_->lastFull || !work_->fullShown || work_->viewed ||
           !SameInputs(work_->fullInputs, CurrentInputs());
}

ConversionInputs TForm1::CurrentInputs() const {
    return ConversionInputs{.crop = work_->crop.Working(), .settings = ReadSettings()};
}

void TForm1::InputsChanged() {
    // With Live on, the run that follows brings the previews up to date and says so; without
    // it, the note and the status bar say at once that they are not.
    live_->Request();
    if (!live_->Enabled()) ShowResultState();
}

void TForm1::Button2Click() {
    settingsPanel->ResetToDefaults();
}

void TForm1::StartLiveRun() {
    if (!settingsPanel->ProcessEnabled()) return;
    liveRunner_->Start(work_->crop.Working(), ReadSettings());
    // The progress bar shows only for a run long enough to be seen.
    if (!progressTimer_->isActive()) {
        liveStarted_.start();
        progressTimer_->start();
    }
}

void TForm1::FollowLiveProgress() {
    if (!liveRunner_->Busy()) {
        progressTimer_->stop();
        ProgressBar1->hide();
        return;
    }
    if (liveStarted_.elapsed() < kProgressDelayMs) return;
    ProgressBar1->setValue(static_cast<int>(liveRunner_->Fraction() * ProgressBar1->maximum()));
    ProgressBar1->show();
}

void TForm1::LiveRunEnded() {
    const std::unique_ptr<TLiveRunner::Outcome> outcome = liveRunner_->TakeOutcome();
    if (!outcome) return;
    progressTimer_->stop();
    ProgressBar1->hide();
    Guarded([&] {
        StopViewing();
        {
            FormReporter reporter(*this);
            outcome->reports->ReplayTo(reporter);
        }
        if (outcome->result.fullConversion) {
            // The run's state holds the bank and the buffers the saves write.
            std::swap(work_->conversion, outcome->state);
            settingsPanel->ShowScore(outcome->result, outcome->settings.dither == DitherMode::Best);
            work_->lastFull = outcome->result;
            ++work_->result;
            work_->convertedPath = work_->picturePath;
            work_->convertedPalette = outcome->settings.palette;
            work_->fullInputs = ConversionInputs{outcome->crop, outcome->settings};
            work_->fullShown = true;
            if (screenView->isVisible()) ShowScreen();
        } else {
            work_->fullShown = false;
        }
        liveRunner_->Recycle(std::move(outcome->state));
        ShowResultState();
        // A damaged picture's warning outlasts the run that follows its Open.
        if (work_->keepLoadStatus) {
            work_->keepLoadStatus = false;
            SetStatusText(work_->loadStatus);
        }
    });
    emit Processed();
}

void TForm1::onLiveToggled(bool live) {
    if (!live) liveRunner_->Cancel();
    live_->SetEnabled(live);
    // Turning Live on brings the previews up to the settings at once.
    live_->Request();
}

void TForm1::onLoadPaletteFile() {
    Guarded([&] {
        paletteDialog.filters =
            QStringList{QStringLiteral("VICE palette (*.vpl)"), QStringLiteral("All files (*)")};
        paletteDialog.folder = remembered_->Folder(DialogFolder::Palette);
        if (!dialogs_->Execute(this, paletteDialog)) return;
        const QFileInfo chosen(paletteDialog.fileName);
        remembered_->SetFolder(DialogFolder::Palette, chosen.absolutePath());
        const Palette palette = ReadVicePaletteFile(ToPath(paletteDialog.fileName));
        settingsPanel->AddPalette(chosen.fileName(), palette, chosen.absoluteFilePath());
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
    return work_->conversion->conversionDone;
}

std::optional<ConversionResult> TForm1::LastConversion() const {
    return work_->lastFull;
}

namespace {

QString OutOfDateStatus() {
    return QStringLiteral(
        "Out of date: the crop or the settings changed since the last Process "
        "(F5)");
}

}  // namespace

void TForm1::ShowResultState() {
    // With a picture open, the saves write the conversion of what it shows, converting it
    // first when needed.
    mainMenu->SetResultCommandsEnabled(PictureOpen());
    if (work_->viewed) {
        previewStrip->ShowResultOrigin(
            QStringLiteral("viewing ") + QFileInfo(work_->viewedPath).fileName(),
            QStringLiteral("The final, hires and sprite previews show %1 as it was saved. Process "
                           "converts the crop; Save Prg, Save Raw, Save Disk Image, Export PNG "
                           "and Run in Emulator convert it first.")
                .arg(work_->viewedPath));
        previewStrip->ShowOutOfDate(QString());
        return;
    }
    previewStrip->ShowResultOrigin(QString(), QString());
    const bool outOfDate = ResultOutOfDate();
    previewStrip->ShowOutOfDate(!outOfDate ? QString()
                                : work_->fullShown
                                    ? QStringLiteral("Out of date \u2014 press Process (F5)")
                                    : QStringLiteral("Not converted \u2014 press Process (F5)"));
    // The status bar never claims a result that the previews no longer show, nor the other
    // way round.
    if (outOfDate && StatusText() == FromUtf8(status::kProcessed)) {
        SetStatusText(OutOfDateStatus());
    } else if (!outOfDate && StatusText() == OutOfDateStatus()) {
        SetStatusText(FromUtf8(status::kProcessed));
    }
}

ShownPicture TForm1::LastShown() const {
    ShownPicture shown;
    if (const std::optional<ConversionResult>& result = work_->lastFull) {
        shown.overlayColour = result->overlay;
        shown.backgroundColour = result->background;
        shown.palette = work_->convertedPalette;
        shown.pixels =
            PictureFromBank(work_->conversion->rawBuffer, result->overlay, work_->convertedPalette);
    }
    return shown;
}

void TForm1::ShowScreen() {
    screenView->ShowScreen(zimbor::ShowScreen(work_->viewed ? *work_->viewed : LastShown()));
}

}  // namespace zimbor
