// The main window: the handlers of the menu and the buttons, and the Process driver, which reads
// the settings and runs the conversion. The window is a shell: its parts keep their controls to
// themselves and speak in values and signals; the picture, its crop and everything a conversion
// leaves behind live in one object it owns; the work is done by the intake, the core and the
// file writers.
//
// The window, top to bottom, and the class that is each part:
//   menu          TMainMenu (menu.cpp): File (Open, Save Prg, Save Raw, Save Disk Image,
//                 Export PNG, Run in Emulator, Exit), View (zoom, C64 Screen, Compare Dithers,
//                 Upright Photos), About
//   titlelogo     the banner, hidden where the window is too low for it and the controls
//   framing       TFramingPanel (framing_panel.cpp), left of the previews: the overview of the
//                 crop (TCropOverview, crop_overview.cpp), the picture's size and scale, the
//                 scale, "PAL aspect"
//   previews      TPreviewRow (preview_row.cpp), laid out as a TPreviewStrip
//                 (preview_strip.cpp): crop with its scroll bars and place | mapped | hires |
//                 sprite | final with its notes; in a scroll area of their own (previewScroll)
//                 that takes the room the window leaves, so that no zoom resizes the window
//   settings      TSettingsPanel (settings_panel.cpp): Process, Live | modes | distances, pixel
//                 error, palette | Preview Only, Defaults, BG Col | tone sliders with their values
//   StatusBar1    with ProgressBar1 at its end while work runs
// and beside it the About window (TForm2, unit2.cpp), the C64 Screen window (TScreenView,
// screen_view.cpp) and the emulators started by Run in Emulator (TEmulatorRun,
// emulator_run.cpp). TLiveController (live.cpp) asks for a run on every change while "Live" is
// checked, and TLiveRunner (live_run.cpp) makes it on a thread of its own. The picture as opened,
// its scaled copy and the crop live in a FramedCrop (framed_crop.cpp).
// The Compare Dithers window (TGalleryView, gallery_view.cpp) shows the crop in every dither
// mode.
//
// The window's own code, by concern:
//   unit1.cpp          building the window and wiring its parts; its size; zoom, status, drops
//   unit1_open.cpp     opening a picture, its framing and pan; viewing a saved file
//   unit1_process.cpp  Process, Defaults, Live, the palette files; what the saves hold and
//                      whether the previews still show it
//   unit1_saves.cpp    Save Prg, Save Raw, Save Disk Image, Export PNG, Run in Emulator
//   unit1_gallery.cpp  Compare Dithers: what it converts, and a picture clicked in it
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "app/dialogs.hpp"
#include "c64/readback.hpp"
#include "fli/process.hpp"
#include "intake/framing.hpp"

class QCloseEvent;
class QDir;
class QFileInfo;
class QDragEnterEvent;
class QDropEvent;
class QImage;
class QLabel;
class QProgressBar;
class QScrollArea;
class QStatusBar;
class QTimer;

namespace zimbor {

class TEmulatorRun;
class TForm2;
class TFramingPanel;
class TGalleryView;
class TLiveController;
class TLiveRunner;
class TMainMenu;
class TPreviewRow;
class TRemembered;
enum class DialogFolder;
class TScreenView;
class TSettingsPanel;
struct ConversionInputs;

class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    // The window as it was left the last time (app/remembered.hpp); Defaults still gives the
    // converter's own settings.
    explicit TForm1(std::unique_ptr<WindowDialogs> dialogs, QWidget* parent = nullptr);
    // Remembers the window for the next time.
    ~TForm1() override;

    // Forgets what the windows remembered: the next one starts as at the first start.
    static void ForgetSettings();

    // Opens a picture as "&Open" does once its dialog has returned the name: used by the
    // dialog, File > Open Recent, the command line and a file dropped on the window. A 144 x 168
    // PPM crop is a picture too; a program or raw file saved by this converter is opened for
    // viewing instead. What opens goes first in File > Open Recent.
    void OpenPicture(const QString& path);
    // Whether the final, hires and sprite previews show a saved file opened for viewing; the
    // next Process run or picture ends it.
    bool Viewing() const;

    // The settings of a run, as the controls stand now.
    Settings ReadSettings() const;

    // The framing in front of the crop, as the controls stand now, and setting the controls to
    // one (a picture already open is framed anew).
    Framing ReadFraming() const;
    void SetFraming(const Framing& framing);
    // View > Upright Photos: JPEGs turned as their Exif tag says.
    void SetUpright(bool upright);
    // Moves the crop's top-left corner to (x, y) of the scaled picture, as --x and --y give it,
    // through the scroll bars (which clamp it).
    void MoveCrop(int x, int y);
    // The crop's top-left corner in the scaled picture.
    QPoint CropCorner() const;

    // The text of the status bar's only panel.
    QString StatusText() const;

    // Whether a full conversion has finished since start-up.
    bool ConversionDone() const;
    // What the last full conversion found, once there has been one.
    std::optional<ConversionResult> LastConversion() const;

    // The previews' zoom: kFitZoom (0) fits them to the window, 1 to 3 fixes it; the window
    // keeps its size and the previews scroll where they need more room.
    void SetZoom(int zoom);
    // The zoom of the crop preview, as it stands now.
    int Zoom() const;

    // What Export PNG writes: the final picture of the last full conversion at the final
    // preview's zoom, in its palette, or the C64 screen as its window shows it when that window
    // is open.
    QImage ExportPicture() const;

    // Whether the previews show something other than the conversion of the picture, crop and
    // settings as they stand: nothing converted yet, a change since, a preview-only run, a
    // saved file viewed. The saves then convert first. False without a picture.
    bool ResultOutOfDate() const;

  signals:
    // The status bar's text was set (it may not be painted yet).
    void StatusChanged(const QString& text);
    // A run has ended, however it ended: Process, a Live run whose outcome is shown, or the
    // conversion a save makes first.
    void Processed();
    // The crop preview shows another crop: a picture opened, panned, framed or turned.
    void CropShown();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Work;
    class FormReporter;

    // Handlers, named after their controls as the converter has always named them, or after
    // what they do for the commands added since. Each one shows an error that escapes it in a
    // message box and leaves the window as far as it got.
    void Open1Click();
    void onRecentFileChosen(const QString& path);  // File > Open Recent
    void onClearRecent();                          // File > Open Recent > Clear Recent
    void SavePrg1Click();
    void SaveRaw1Click();
    void onSaveDiskImage();  // "Save Disk Image": the program file on a .d64
    void onExportPng();      // "Export PNG": the final picture, or the C64 screen when shown
    void onRunEmulator();    // "Run in Emulator": the last full conversion in a C64 emulator
    void Exit1Click();
    void About1Click();
    void onUprightToggled();  // "Upright Photos"
    void ScrollBar1Change();
    void ScrollBar2Change();
    void onFramingChanged();        // the scale, its percentage or "PAL aspect"
    void Button1Click();            // "Process"
    void Button2Click();            // "Defaults"
    void onLiveToggled(bool live);  // "Live"
    void StartLiveRun();            // a Live run of the crop and settings as they stand
    void FollowLiveProgress();      // the progress bar during a Live run
    void LiveRunEnded();            // its outcome shown, and kept when it is a full conversion
    void onLoadPaletteFile();       // "Load VICE palette..." chosen in the palette box

    // Building the window (unit1.cpp).
    // What the window remembers between runs of the program, restored and kept.
    void Recall();
    void Remember();
    void AddRecentFile(const QString& path);
    // Drops the recent files that no longer exist, before the menu shows them.
    void DropGoneRecentFiles();
    QWidget* BuildContent();
    void ConnectParts();
    // The window's first size: the controls and the previews at their smallest zoom, as far as
    // the screen allows.
    void FitToContent();
    // The previews arranged for the room of their scroll area.
    void FitPreviews();
    // The banner shown or hidden for the window's height.
    void FitTitle();
    void SetStatusText(const QString& text);

    // Runs a handler's body; an exception that escapes it is shown in a message box.
    template <typename Body>
    void Guarded(Body&& body);

    // The picture and its crop (unit1_open.cpp).
    // Opens a picture or views a saved file: whether it did, or the user cancelled, or the
    // file was refused or failed (the window then says why).
    enum class Opened { Opened, Cancelled, Refused };
    Opened OpenFile(const QString& path);
    // The background colour (BG Col in the palette) as a canvas colour: what a transparent PNG
    // is composited onto.
    std::uint32_t BackgroundCanvasColour() const;
    // What the status bar adds after "Loaded ..." for a transparent PNG.
    QString TransparencyNote() const;
    // A transparent PNG composited again when the background colour has changed.
    void FollowBackground();
    // Whether a picture has been opened (the crop shows one).
    bool PictureOpen() const;
    void ShowCrop();
    // The scroll bars set up for the crop as a new picture starts it, redrawing it through them.
    void StartPan();
    // The scroll bars' ranges and positions taken from the crop, without redrawing it.
    void FollowPan();
    // The overview and the numbers beside it, for the picture and framing as they stand.
    void ShowOverview();
    // Shows a program or raw file in the previews and the C64 screen, and nothing else.
    // False when the user cancelled the question for a raw file's overlay colour.
    bool ViewSavedFile(const QString& path, SavedFileKind kind);
    void StopViewing();

    // The results (unit1_process.cpp).
    // One Process run with these settings, its result shown and, when full, kept for the saves.
    void RunProcess(const Settings& settings);
    // A full conversion of the crop as it stands, when the result is out of date; whether one
    // was made.
    bool ConvertIfOutOfDate();
    ConversionInputs CurrentInputs() const;
    // A setting, the crop, the framing or the picture changed.
    void InputsChanged();
    // Paints the mapped, hires, sprite and final previews black and blanks the pixel error.
    void ClearPreviews();
    // The commands that write the conversion, the note under the final preview when it is a
    // saved file's or out of date, and a status bar that claims no result it does not show.
    void ShowResultState();
    // The C64 screen window shows the saved file being viewed, else the last full conversion.
    void ShowScreen();
    ShownPicture LastShown() const;

    // Compare Dithers (unit1_gallery.cpp): its window, fed with the crop and the settings.
    void BuildGallery();

    // The saves (unit1_saves.cpp).
    // What a save writes: the program file, the raw bank, or the program file on a disk image.
    enum class Output { Program, Raw, Disk };
    void Save(const QString& filter, std::string_view extension, Output output);
    // Asks for the name to write to, with the extension; false when the user said no.
    bool AskTarget(FileDialog& dialog, std::string_view extension, std::filesystem::path& target);
    // The folder a save dialog offers: where it saved last, else the picture's.
    QDir SaveFolder(DialogFolder dialog, const QFileInfo& picture) const;
    // What a save says it did, with what it did first when it converted.
    static QString DoneText(bool converted, const QString& done);

    // The parts, each under its object name.
    TMainMenu* mainMenu = nullptr;
    QLabel* titlelogo = nullptr;
    TFramingPanel* framingPanel = nullptr;
    TPreviewRow* previewStrip = nullptr;
    TSettingsPanel* settingsPanel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* statusPanel = nullptr;        // the status bar's only panel
    TForm2* Form2 = nullptr;              // "About"
    TScreenView* screenView = nullptr;    // "C64 Screen"
    TGalleryView* galleryView = nullptr;  // "Compare Dithers"
    TEmulatorRun* emulatorRun = nullptr;  // the emulators started and their temporary folder

    FileDialog OpenDialog1;
    FileDialog SaveDialog1;  // shared by the saves, which offer the name chosen last
    FileDialog exportDialog;
    FileDialog paletteDialog;

    std::unique_ptr<WindowDialogs> dialogs_;
    std::unique_ptr<TRemembered> remembered_;
    bool screenShown_ = false;  // the C64 Screen window has been open
    std::unique_ptr<Work> work_;
    QWidget* content_ = nullptr;            // the central widget
    QScrollArea* previewScroll_ = nullptr;  // the previews' own room
    QWidget* previewArea_ = nullptr;        // the framing column and the previews
    TLiveController* live_ = nullptr;
    TLiveRunner* liveRunner_ = nullptr;
    // How long a Live run has been under way, looked at while it runs; the progress bar shows
    // once it has run for kProgressDelayMs.
    static constexpr int kProgressDelayMs = 200;
    QTimer* progressTimer_ = nullptr;
    QElapsedTimer liveStarted_;
};

}  // namespace zimbor
