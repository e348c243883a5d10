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
//   titlelogo
//   framing       TFramingPanel (framing_panel.cpp), left of the previews: the overview of the
//                 crop (TCropOverview, crop_overview.cpp), the picture's size and scale, the
//                 scale, "PAL aspect"
//   previews      TPreviewRow (preview_row.cpp), laid out as a TPreviewStrip
//                 (preview_strip.cpp): crop with its scroll bars and place | mapped | hires |
//                 sprite | final with its origin
//   settings      TSettingsPanel (settings_panel.cpp): Process, Live | modes | distances, pixel
//                 error, palette | Preview Only, Defaults, BG Col | tone sliders with their values
//   ProgressBar1, StatusBar1
// and beside it the About window (TForm2, unit2.cpp), the C64 Screen window (TScreenView,
// screen_view.cpp) and the emulators started by Run in Emulator (TEmulatorRun,
// emulator_run.cpp). TLiveController (live.cpp) re-runs Process on every change while "Live" is
// checked. The picture as opened, its scaled copy and the crop live in a FramedCrop
// (framed_crop.cpp). The Compare Dithers window (TGalleryView, gallery_view.cpp) shows the crop in
// every dither mode.
//
// The window's own code, by concern:
//   unit1.cpp          building the window and wiring its parts; its size; zoom, status, drops
//   unit1_open.cpp     opening a picture, its framing and pan; viewing a saved file
//   unit1_process.cpp  Process, Defaults, Live, the palette files; what the saves hold
//   unit1_saves.cpp    Save Prg, Save Raw, Save Disk Image, Export PNG, Run in Emulator
//   unit1_gallery.cpp  Compare Dithers: what it converts, and a picture clicked in it
#pragma once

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

class QDragEnterEvent;
class QDropEvent;
class QImage;
class QLabel;
class QProgressBar;
class QScrollArea;
class QStatusBar;

namespace zimbor {

class TEmulatorRun;
class TForm2;
class TFramingPanel;
class TGalleryView;
class TLiveController;
class TMainMenu;
class TPreviewRow;
class TScreenView;
class TSettingsPanel;

class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    explicit TForm1(std::unique_ptr<WindowDialogs> dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // Opens a picture as "&Open" does once its dialog has returned the name: used by the
    // dialog, the command line and a file dropped on the window. A program or raw file saved by
    // this converter is opened for viewing instead.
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

    // Whether a full conversion has finished since start-up (the saves do nothing before).
    bool ConversionDone() const;
    // What the last full conversion found, once there has been one.
    std::optional<ConversionResult> LastConversion() const;

    // The previews' zoom: kFitZoom (0) fits them to the window, 1 to 3 fixes it and the window
    // fits itself to the new size.
    void SetZoom(int zoom);
    // The zoom of the crop preview, as it stands now.
    int Zoom() const;

    // What Export PNG writes: the final picture of the last full conversion at the final
    // preview's zoom, or the C64 screen as its window shows it when that window is open.
    QImage ExportPicture() const;

  signals:
    // The status bar's text was set (it may not be painted yet).
    void StatusChanged(const QString& text);
    // A Process run has ended, however it ended.
    void Processed();
    // The crop preview shows another crop: a picture opened, panned, framed or turned.
    void CropShown();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Work;
    class FormReporter;

    // Handlers, named after their controls as the converter has always named them, or after
    // what they do for the commands added since. Each one shows an error that escapes it in a
    // message box and leaves the window as far as it got.
    void Open1Click();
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
    void onLoadPaletteFile();       // "Load VICE palette..." chosen in the palette box

    // Building the window (unit1.cpp).
    QWidget* BuildContent();
    void ConnectParts();
    void FitToContent();
    void FitPreviews();
    // The room the framing column takes beside the previews.
    int BesideStrip() const;
    void SetStatusText(const QString& text);

    // Runs a handler's body; an exception that escapes it is shown in a message box.
    template <typename Body>
    void Guarded(Body&& body);

    // The picture and its crop (unit1_open.cpp).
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
    void ViewSavedFile(const QString& path, SavedFileKind kind);
    void StopViewing();

    // The results (unit1_process.cpp).
    // Paints the mapped, hires, sprite and final previews black and blanks the pixel error.
    void ClearPreviews();
    // The commands that write the last full conversion, and the note of where it came from.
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
    std::unique_ptr<Work> work_;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* previewArea_ = nullptr;  // the framing column and the previews
    TLiveController* live_ = nullptr;
};

}  // namespace zimbor
