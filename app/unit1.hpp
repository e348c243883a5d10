// The main window: every control the user works with, the handlers of the menu and the buttons,
// and the Process driver, which reads the settings from the controls and runs the conversion.
// The window is a shell: the picture, its crop and everything a conversion leaves behind live
// in one object it owns, and the work is done by the intake, the core and the file writers.
//
// The window, top to bottom, and the file that builds each part:
//   menu          menu.cpp: File (Open, Save Prg, Save Raw, Save Disk Image, Export PNG,
//                 Run in Emulator, Exit),
//                 View (zoom, C64 Screen, Upright Photos), About
//   titlelogo
//   framing       framing_panel.cpp, left of the previews: the overview of the crop
//                 (TCropOverview, crop_overview.cpp), the picture's size and scale, the scale,
//                 "PAL aspect"
//   previews      preview_row.cpp, laid out by TPreviewStrip (preview_strip.cpp): crop with its
//                 scroll bars and place | mapped | hires | sprite | final with its origin
//   settings      settings_panel.cpp: Process, Live | modes | distances, pixel error |
//                 Preview Only, Defaults, BG Col | tone sliders with their values
//   ProgressBar1, StatusBar1
// and beside it the C64 Screen window (TScreenView, screen_view.cpp) and the emulators started by
// Run in Emulator (TEmulatorRun, emulator_run.cpp). TLiveController
// (live.cpp) re-runs Process on every change while "Live" is checked. The picture as opened, its
// scaled copy and the crop live in a FramedCrop (framed_crop.cpp). This file wires them.
#pragma once

#include <QMainWindow>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/dialogs.hpp"
#include "c64/readback.hpp"
#include "colour/report.hpp"
#include "fli/process.hpp"
#include "intake/framing.hpp"

class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QImage;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QScrollBar;
class QSlider;
class QSpinBox;
class QStatusBar;

namespace zimbor {

class TCropOverview;
class TEmulatorRun;
class TFramingPanel;
class TForm2;
class TImagePreview;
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

    // Handlers, named after their controls. Each one shows an error that escapes it in a
    // message box and leaves the window as far as it got.
    void Exit1Click();
    void Open1Click();
    void ScrollBar1Change();
    void ScrollBar2Change();
    void Button1Click();  // "Process"
    void SaveRaw1Click();
    void SavePrg1Click();
    void onSaveDiskImage();  // "Save Disk Image": the program file on a .d64
    void About1Click();
    void Button2Click();            // "Defaults"
    void onExportPng();             // "Export PNG": the final picture, or the C64 screen when shown
    void onLiveToggled(bool live);  // "Live"
    void onLoadPaletteFile();       // "Load VICE palette..." chosen in the palette box
    void onRunEmulator();           // "Run in Emulator": the last full conversion in a C64 emulator
    void onFramingChanged();        // the scale, its percentage or "PAL aspect" changed
    void onUprightToggled();        // "Upright Photos" toggled

    // Opens a picture as "&Open" does once its dialog has returned the name: used by the
    // dialog, the command line and a file dropped on the window. A program or raw file saved by
    // this converter is opened for viewing instead.
    void OpenPicture(const QString& path);

    // Whether the final, hires and sprite previews show a saved file opened for viewing; the
    // next Process run or picture ends it.
    bool Viewing() const;

    // Paints the mapped, hires, sprite and final previews black and blanks the pixel-error label.
    void ClearPreviews();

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
    void SetStatusText(const QString& text);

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

    QLabel* titlelogo = nullptr;

    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    FileDialog OpenDialog1;
    FileDialog SaveDialog1;
    FileDialog ExportDialog1;
    FileDialog PaletteDialog1;

    TForm2* Form2 = nullptr;
    TScreenView* ScreenView1 = nullptr;    // "C64 Screen"
    TEmulatorRun* EmulatorRun1 = nullptr;  // the emulators started and their temporary folder

  signals:
    // The status bar's text was set (it may not be painted yet).
    void StatusChanged(const QString& text);
    // A Process run has ended, however it ended.
    void Processed();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Work;
    class FormReporter;

    QWidget* BuildContent();
    void ConnectCommands();
    void FitToContent();
    void FitPreviews();

    // Runs a handler's body; an exception that escapes it is shown in a message box.
    template <typename Body>
    void Guarded(Body&& body);
    // What a save writes: the program file, the raw bank, or the program file on a disk image.
    enum class Output { Program, Raw, Disk };
    void Save(const QString& filter, std::string_view extension, Output output);
    // Asks for the name to write to, with the extension; false when the user said no.
    bool AskTarget(FileDialog& dialog, std::string_view extension, std::filesystem::path& target);
    void ShowCrop();
    // Whether a picture has been opened (the crop shows one).
    bool PictureOpen() const;
    // The scroll bars set up for the crop as a new picture starts it, redrawing it through them.
    void StartPan();
    // The scroll bars' ranges and positions taken from the crop, without redrawing it.
    void FollowPan();
    // The overview and the numbers beside it, for the picture and framing as they stand.
    void ShowOverview();
    // The room the framing column takes beside the previews.
    int BesideStrip() const;
    void ShowResultState();
    // The C64 screen window shows the saved file being viewed, else the last full conversion.
    void ShowScreen();
    ShownPicture LastShown() const;
    // Shows a program or raw file in the previews and the C64 screen, and nothing else.
    void ViewSavedFile(const QString& path, SavedFileKind kind);
    void StopViewing();

    std::unique_ptr<WindowDialogs> dialogs_;
    std::unique_ptr<Work> work_;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* previewArea_ = nullptr;  // the framing column and the previews
    QLabel* statusPanel_ = nullptr;
    TLiveController* live_ = nullptr;
    TMainMenu* menu_ = nullptr;
    TSettingsPanel* settings_ = nullptr;
    TFramingPanel* framing_ = nullptr;
    TPreviewRow* previews_ = nullptr;
};

}  // namespace zimbor
