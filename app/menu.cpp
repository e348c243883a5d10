/*
 * Builds the main window's menu bar and actions, and turns their triggered and toggled signals
 * into TMainMenu's own signals. Every command comes from one lambda that makes the action a direct
 * child of this object, which ShareKeysWith relies on. The Recent submenu is rebuilt from a list
 * on each ShowRecentFiles call. The Show and Set methods mirror the window's state into enabled
 * flags and check marks; for the checkable actions tied to toggled this also emits their signal,
 * while the zoom actions, tied to triggered, stay quiet.
 */
#include "app/menu.hpp"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/controls.hpp"
#include "app/preview_strip.hpp"

namespace zimbor {

TMainMenu::TMainMenu(QMainWindow& window) : QObject(&window) {
    setObjectName(QStringLiteral("mainMenu"));
    MainMenu1 = Named(window.menuBar(), "MainMenu1");
    // One action per command, with its standard shortcut where the platform has one.
    const auto command = [this, &window](QMenu* menu, const char* caption, const char* name,
                                         QList<QKeySequence> keys, const char* tip) {
        // The action's parent is this menu object, not the window, so findChildren in
        // ShareKeysWith finds it; with no menu it is added to the window only, where its shortcuts
        // work without a menu item.
        auto* action = Named(new QAction(QString::fromLatin1(caption), this), name);
        action->setShortcuts(keys);
        action->setToolTip(QString::fromLatin1(tip));
        action->setStatusTip(QString::fromLatin1(tip));
        if (menu != nullptr) {
            menu->addAction(action);
        } else {
            window.addAction(action);
        }
        return action;
    };

    // The platform's keys for a standard command, and the usual ones where it has none.
    const auto standard = [](QKeySequence::StandardKey key, const QKeySequence& usual) {
        // keyBindings can be empty on a platform without the standard key; the usual sequence is
        // appended only when absent, so it is never listed twice.
        QList<QKeySequence> keys = QKeySequence::keyBindings(key);
        if (!keys.contains(usual)) keys.append(usual);
        return keys;
    };

    File1 = Named(MainMenu1->addMenu(QStringLiteral("&File")), "File1");
    Open1 = command(File1, "&Open", "Open1",
                    standard(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)),
                    "Open a JPEG, BMP or PNG picture, or view a program or raw file saved by this "
                    "converter");
    recentMenu = Named(File1->addMenu(QStringLiteral("Open &Recent")), "recentMenu");
    recentMenu->setToolTipsVisible(true);
    // Made outside the command lambda, so it gets no shortcut and joins no menu here;
    // ShowRecentFiles places it last each time.
    clearRecentAction =
        Named(new QAction(QStringLiteral("&Clear Recent"), this), "clearRecentAction");
    clearRecentAction->setToolTip(QStringLiteral("Forget the pictures and files opened last"));
    clearRecentAction->setStatusTip(clearRecentAction->toolTip());
    connect(clearRecentAction, &QAction::triggered, this, &TMainMenu::ClearRecentRequested);
    connect(recentMenu, &QMenu::aboutToShow, this, &TMainMenu::RecentMenuShowing);
    // With no files the submenu holds only a separator and Clear Recent, and it is disabled.
    ShowRecentFiles({});
    SavePrg1 =
        command(File1, "&Save Prg", "SavePrg1",
                standard(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)),
                "Save the conversion as a C64 program: LOAD it and RUN it (the crop is converted "
                "first when the previews do not show its conversion)");
    SaveRaw1 =
        command(File1, "Save &Raw", "SaveRaw1",
                standard(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
                "Save the conversion as the raw 16 KB bank $4000-$7FFF (converted first when "
                "out of date)");
    saveDiskAction =
        command(File1, "Save &Disk Image", "saveDiskAction", {QKeySequence(Qt::CTRL | Qt::Key_D)},
                "Save the conversion as a C64 program on a 1541 disk image (.d64), for an "
                "emulator, an SD2IEC or an Ultimate (converted first when out of date)");
    exportPngAction =
        command(File1, "&Export PNG", "exportPngAction", {QKeySequence(Qt::CTRL | Qt::Key_E)},
                "Save the final picture, or the C64 screen when its window is open, "
                "as a PNG picture at the zoom shown");
    File1->addSeparator();
    runEmulatorAction = command(File1, "Run in E&mulator", "runEmulatorAction",
                                {QKeySequence(Qt::CTRL | Qt::Key_R)},
                                "Start a C64 emulator on the conversion (converted first when out "
                                "of date): VICE's x64sc, or the command line in ZIMBOR_EMULATOR");
    File1->addSeparator();
    Exit1 = command(File1, "&Exit", "Exit1",
                    standard(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)),
                    "Close the window");
    // Nothing to save or run before the first full conversion.
    SetResultCommandsEnabled(false);

    viewMenu = Named(MainMenu1->addMenu(QStringLiteral("&View")), "viewMenu");
    // A default QActionGroup is exclusive, so checking one zoom unchecks the others.
    auto* zooms = new QActionGroup(this);  // one zoom at a time
    zoomFitAction =
        command(viewMenu, "&Fit to Window", "zoomFitAction", {QKeySequence(Qt::CTRL | Qt::Key_0)},
                "Enlarge the previews as far as the window allows");
    zoom1Action = command(viewMenu, "&1x", "zoom1Action", {QKeySequence(Qt::CTRL | Qt::Key_1)},
                          "Show the previews at their own size");
    zoom2Action = command(viewMenu, "&2x", "zoom2Action", {QKeySequence(Qt::CTRL | Qt::Key_2)},
                          "Show every preview pixel as 2 x 2 screen pixels");
    zoom3Action = command(viewMenu, "&3x", "zoom3Action", {QKeySequence(Qt::CTRL | Qt::Key_3)},
                          "Show every preview pixel as 3 x 3 screen pixels");
    const std::pair<QAction*, int> zoomActions[] = {
        {zoomFitAction, kFitZoom}, {zoom1Action, 1}, {zoom2Action, 2}, {zoom3Action, 3}};
    for (auto [action, zoom] : zoomActions) {
        action->setCheckable(true);
        zooms->addAction(action);
        // The init-capture copies this pair's zoom into the lambda, because structured bindings
        // cannot be captured directly before C++20.
        connect(action, &QAction::triggered, this,
                [this, zoom = zoom] { emit ZoomRequested(zoom); });
    }
    zoomFitAction->setChecked(true);
    viewMenu->addSeparator();
    c64ScreenAction =
        command(viewMenu, "C64 &Screen", "c64ScreenAction", {},
                "Show the last full conversion, or the saved file being viewed, as a C64 "
                "shows it, with the background colour around it");
    c64ScreenAction->setCheckable(true);
    compareDithersAction = command(viewMenu, "Compare &Dithers", "compareDithersAction",
                                   {QKeySequence(Qt::CTRL | Qt::Key_G)},
                                   "Show the crop in every dither mode side by side with its "
                                   "score, following every change; click one to choose it");
    compareDithersAction->setCheckable(true);
    viewMenu->addSeparator();
    uprightAction = command(viewMenu, "&Upright Photos", "uprightAction", {},
                            "Turn a JPEG upright as its Exif Orientation tag says; unchecked, "
                            "its pixels are shown as stored (zimbor-convert "
                            "--ignore-orientation)");
    uprightAction->setCheckable(true);
    uprightAction->setChecked(true);

    // Created without a menu, so it lands on the window; it is then also added to the bar as a
    // top-level item rather than inside a menu.
    About1 = command(nullptr, "&About", "About1",
                     standard(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)),
                     "About this program");
    MainMenu1->addAction(About1);

    // "Process" is a button; its action carries the keys.
    processAction = command(nullptr, "Process", "processAction",
                            {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_Return),
                             QKeySequence(Qt::CTRL | Qt::Key_Enter)},
                            "Convert the crop with these settings");
    // Stays disabled until SetProcessEnabled(true).
    processAction->setEnabled(false);

    connect(Open1, &QAction::triggered, this, &TMainMenu::OpenRequested);
    connect(SavePrg1, &QAction::triggered, this, &TMainMenu::SavePrgRequested);
    connect(SaveRaw1, &QAction::triggered, this, &TMainMenu::SaveRawRequested);
    connect(saveDiskAction, &QAction::triggered, this, &TMainMenu::SaveDiskImageRequested);
    connect(exportPngAction, &QAction::triggered, this, &TMainMenu::ExportPngRequested);
    connect(runEmulatorAction, &QAction::triggered, this, &TMainMenu::RunEmulatorRequested);
    connect(Exit1, &QAction::triggered, this, &TMainMenu::ExitRequested);
    // Tied to toggled rather than triggered, so ShowScreenShown, ShowGalleryShown and SetUpright
    // also emit these signals whenever they change the check mark; setting the current state emits
    // nothing.
    connect(c64ScreenAction, &QAction::toggled, this, &TMainMenu::ScreenToggled);
    connect(compareDithersAction, &QAction::toggled, this, &TMainMenu::GalleryToggled);
    connect(uprightAction, &QAction::toggled, this, &TMainMenu::UprightToggled);
    connect(About1, &QAction::triggered, this, &TMainMenu::AboutRequested);
    connect(processAction, &QAction::triggered, this, &TMainMenu::ProcessRequested);
}

void TMainMenu::SetResultCommandsEnabled(bool enabled) {
    for (QAction* save : {SavePrg1, SaveRaw1, saveDiskAction, exportPngAction, runEmulatorAction}) {
        save->setEnabled(enabled);
    }
}

void TMainMenu::SetProcessEnabled(bool enabled) {
    processAction->setEnabled(enabled);
}

// setChecked does not emit triggered, so mirroring a zoom here never comes back as ZoomRequested.
void TMainMenu::ShowZoom(int zoom) {
    zoomFitAction->setChecked(zoom == kFitZoom);
    zoom1Action->setChecked(zoom == 1);
    zoom2Action->setChecked(zoom == 2);
    zoom3Action->setChecked(zoom == 3);
}

void TMainMenu::ShowRecentFiles(const QStringList& files) {
    // The files' actions go with the menu's contents; "Clear Recent" stays.
    recentMenu->removeAction(clearRecentAction);
    for (QAction* old : recentMenu->actions()) {
        recentMenu->removeAction(old);
        // deleteLater defers each deletion to the event loop; the separator added on the last call
        // goes too.
        old->deleteLater();
    }
    int number = 0;
    for (const QString& file : files) {
        ++number;
        // The first nine have their number as the accelerator.
        const QString prefix = number < 10 ? QStringLiteral("&%1 ").arg(number) : QString();
        QAction* open = recentMenu->addAction(prefix + QFileInfo(file).fileName());
        open->setObjectName(QStringLiteral("recentFileAction"));
        // Data and tips keep the full path while the text shows only the name; the lambda holds
        // its own copy of the path.
        open->setData(file);
        open->setToolTip(file);
        open->setStatusTip(file);
        connect(open, &QAction::triggered, this, [this, file] { emit RecentFileChosen(file); });
    }
    recentMenu->addSeparator();
    recentMenu->addAction(clearRecentAction);
    // An empty list disables the whole submenu, Clear Recent with it.
    recentMenu->setEnabled(!files.isEmpty());
}

void TMainMenu::ShowScreenShown(bool shown) {
    c64ScreenAction->setChecked(shown);
}

void TMainMenu::ShowGalleryShown(bool shown) {
    compareDithersAction->setChecked(shown);
}

bool TMainMenu::Upright() const {
    return uprightAction->isChecked();
}

void TMainMenu::SetUpright(bool upright) {
    uprightAction->setChecked(upright);
}

void TMainMenu::ShareKeysWith(QWidget& window) const {
    // Only direct children count: the command actions qualify, while the recent-file actions,
    // owned by recentMenu, do not. Of those, only actions with a shortcut are added, so the other
    // window answers the same keys.
    for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        if (!action->shortcuts().isEmpty()) window.addAction(action);
    }
}

}  // namespace zimbor
