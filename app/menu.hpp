// The main window's menu, built from actions: one QAction per command, with its shortcut in the
// platform's standard form, a tooltip and a status tip.
//   File   Open, Open Recent, Save Prg, Save Raw, Save Disk Image, Export PNG | Run in Emulator
//          | Exit
//   View   Fit to Window, 1x, 2x, 3x | C64 Screen, Compare Dithers | Upright Photos
//   About
// and Process, whose keys (F5, Ctrl+Return) work anywhere in the window. The menu keeps its
// actions to itself: a command chosen is a signal, and the window says which commands are
// available and which zoom is shown.
#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class QWidget;
class QMenu;
class QMenuBar;

namespace zimbor {

class TMainMenu : public QObject {
    Q_OBJECT

  public:
    // Fills the window's menu bar and gives the window the keys of About and Process. The
    // saves, Run in Emulator and Process start greyed; the zoom is Fit to Window, Upright
    // Photos checked.
    explicit TMainMenu(QMainWindow& window);

    // Save Prg, Save Raw, Save Disk Image, Export PNG and Run in Emulator: there is a full
    // conversion to write.
    void SetResultCommandsEnabled(bool enabled);
    // Process's keys: there is a crop to convert.
    void SetProcessEnabled(bool enabled);
    // Checks the zoom shown: kFitZoom or 1..3.
    void ShowZoom(int zoom);
    // Checks or unchecks C64 Screen as its window is shown or closed.
    void ShowScreenShown(bool shown);
    // File > Open Recent: the files, newest first, each by its name with its path in its
    // tooltip, then "Clear Recent"; greyed when there are none.
    void ShowRecentFiles(const QStringList& files);
    // Checks or unchecks Compare Dithers as its window is shown or closed.
    void ShowGalleryShown(bool shown);
    // Upright Photos: whether JPEGs are turned as their Exif tag says.
    bool Upright() const;
    void SetUpright(bool upright);
    // Gives another window of the program the commands' keys, so that they work there as in
    // the main window (F5, Ctrl+S, Ctrl+Q from the C64 Screen window).
    void ShareKeysWith(QWidget& window) const;

  signals:
    void OpenRequested();
    void RecentFileChosen(const QString& path);
    void ClearRecentRequested();
    // File > Open Recent is about to open: the window may drop files that have gone.
    void RecentMenuShowing();
    void SavePrgRequested();
    void SaveRawRequested();
    void SaveDiskImageRequested();
    void ExportPngRequested();
    void RunEmulatorRequested();
    void ExitRequested();
    void ZoomRequested(int zoom);  // kFitZoom or 1..3
    void ScreenToggled(bool shown);
    void GalleryToggled(bool shown);
    void UprightToggled(bool upright);
    void AboutRequested();
    void ProcessRequested();

  private:
    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;  // "&File"
    QAction* Open1 = nullptr;
    QMenu* recentMenu = nullptr;  // "Open &Recent"
    QAction* clearRecentAction = nullptr;
    QAction* SavePrg1 = nullptr;
    QAction* SaveRaw1 = nullptr;
    QAction* saveDiskAction = nullptr;
    QAction* exportPngAction = nullptr;
    QAction* runEmulatorAction = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* viewMenu = nullptr;  // "&View": the previews' zoom and the C64 screen
    QAction* zoomFitAction = nullptr;
    QAction* zoom1Action = nullptr;
    QAction* zoom2Action = nullptr;
    QAction* zoom3Action = nullptr;
    QAction* c64ScreenAction = nullptr;
    QAction* compareDithersAction = nullptr;  // the window of every dither mode side by side
    QAction* uprightAction = nullptr;  // "Upright Photos": JPEGs turned as their Exif tag says
    QAction* About1 = nullptr;
    QAction* processAction = nullptr;  // the keys of "Process"
};

}  // namespace zimbor
