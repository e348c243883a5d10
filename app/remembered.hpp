// What the window remembers from one run of the program to the next, in the user's settings
// (QSettings in ini format, as "zimbor/zimbor": ~/.config/zimbor/zimbor.ini on Linux): the
// window's place and size and the C64 Screen window's, the zoom, the framing, Live, Upright
// Photos, the dither mode, the distances and the palette (a VICE file by its path), the folder
// each file dialog was last used in, and the pictures and saved files opened last. The tone
// sliders, the background colour and Preview Only belong to the picture at hand and start afresh.
// `zimbor --reset-settings` forgets all of it.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

#include "intake/framing.hpp"

namespace zimbor {

// The values the window restores at start-up and keeps when it goes.
struct WindowMemory {
    QByteArray geometry;        // QWidget::saveGeometry of the main window; empty: none yet
    QByteArray screenGeometry;  // the same of the C64 Screen window
    int zoom = 0;               // kFitZoom or 1..3
    Framing framing{};
    bool live = false;
    bool upright = true;
    QString dither;  // the dither mode's command-line word; empty: the default
    bool yuvDistance = true;
    bool skipYuvReduction = false;
    QString palette;      // a built-in palette's caption; empty: the first
    QString paletteFile;  // a VICE palette file's path, chosen over `palette`
};

// The folders the file dialogs remember, one each.
enum class DialogFolder { Open, Save, Export, Palette };

class TRemembered {
  public:
    // The most pictures and saved files File > Open Recent lists.
    static constexpr int kRecentFiles = 10;

    // The user's settings as they are now.
    TRemembered();

    WindowMemory Window() const;
    void SetWindow(const WindowMemory& memory);

    // Newest first, at most kRecentFiles.
    QStringList RecentFiles() const;
    void SetRecentFiles(const QStringList& files);
    // `file` first, once, the oldest dropped beyond kRecentFiles.
    void AddRecentFile(const QString& file);

    // Empty when the dialog has not been used yet.
    QString Folder(DialogFolder dialog) const;
    void SetFolder(DialogFolder dialog, const QString& folder);

    // Forgets everything remembered (zimbor --reset-settings).
    static void Forget();

  private:
    QSettings settings_;
};

}  // namespace zimbor
