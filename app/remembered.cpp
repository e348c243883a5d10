#include "app/remembered.hpp"

#include <algorithm>

namespace zimbor {
namespace {

// The keys, in groups as the ini file shows them.
constexpr char kGeometry[] = "window/geometry";
constexpr char kScreenGeometry[] = "window/screenGeometry";
constexpr char kZoom[] = "view/zoom";
constexpr char kUpright[] = "view/uprightPhotos";
constexpr char kScale[] = "framing/scale";  // "100%", "fit", "fill" or a percentage
constexpr char kPalAspect[] = "framing/palAspect";
constexpr char kLive[] = "conversion/live";
constexpr char kDither[] = "conversion/dither";
constexpr char kYuvDistance[] = "conversion/yuvDistance";
constexpr char kSkipYuvReduction[] = "conversion/skipYuvReduction";
constexpr char kPalette[] = "conversion/palette";
constexpr char kPaletteFile[] = "conversion/paletteFile";
constexpr char kRecentKey[] = "files/recent";

QString FolderKey(DialogFolder dialog) {
    switch (dialog) {
        case DialogFolder::Open:
            return QStringLiteral("folders/open");
        case DialogFolder::Save:
            return QStringLiteral("folders/save");
        case DialogFolder::Export:
            return QStringLiteral("folders/export");
        case DialogFolder::Palette:
            return QStringLiteral("folders/palette");
    }
    return {};
}

QString ScaleText(const Framing& framing) {
    switch (framing.mode) {
        case ScaleMode::Fit:
            return QStringLiteral("fit");
        case ScaleMode::Fill:
            return QStringLiteral("fill");
        case ScaleMode::Percent:
            break;
    }
    return QString::number(framing.percent);
}

// The framing a scale's text names; a text that names none is the start-up framing.
Framing ScaleFraming(const QString& text, bool palAspect) {
    Framing framing;
    framing.palAspect = palAspect;
    if (text == QStringLiteral("fit")) {
        framing.mode = ScaleMode::Fit;
    } else if (text == QStringLiteral("fill")) {
        framing.mode = ScaleMode::Fill;
    } else {
        bool number = false;
        const int percent = text.toInt(&number);
        if (number && percent >= kMinPercent && percent <= kMaxPercent) framing.percent = percent;
    }
    return framing;
}

QSettings::Format Format() {
    return QSettings::IniFormat;
}

}  // namespace

TRemembered::TRemembered()
    : settings_(Format(), QSettings::UserScope, QStringLiteral("zimbor"),
                QStringLiteral("zimbor")) {}

WindowMemory TRemembered::Window() const {
    WindowMemory m;
    m.geometry = settings_.value(kGeometry).toByteArray();
    m.screenGeometry = settings_.value(kScreenGeometry).toByteArray();
    m.zoom = std::clamp(settings_.value(kZoom, 0).toInt(), 0, 3);
    m.framing = ScaleFraming(settings_.value(kScale).toString(),
                             settings_.value(kPalAspect, false).toBool());
    m.live = settings_.value(kLive, false).toBool();
    m.upright = settings_.value(kUpright, true).toBool();
    m.dither = settings_.value(kDither).toString();
    m.yuvDistance = settings_.value(kYuvDistance, true).toBool();
    m.skipYuvReduction = settings_.value(kSkipYuvReduction, false).toBool();
    m.palette = settings_.value(kPalette).toString();
    m.paletteFile = settings_.value(kPaletteFile).toString();
    return m;
}

void TRemembered::SetWindow(const WindowMemory& m) {
    settings_.setValue(kGeometry, m.geometry);
    settings_.setValue(kScreenGeometry, m.screenGeometry);
    settings_.setValue(kZoom, m.zoom);
    settings_.setValue(kScale, ScaleText(m.framing));
    settings_.setValue(kPalAspect, m.framing.palAspect);
    settings_.setValue(kLive, m.live);
    settings_.setValue(kUpright, m.upright);
    settings_.setValue(kDither, m.dither);
    settings_.setValue(kYuvDistance, m.yuvDistance);
    settings_.setValue(kSkipYuvReduction, m.skipYuvReduction);
    settings_.setValue(kPalette, m.palette);
    settings_.setValue(kPaletteFile, m.paletteFile);
}

QStringList TRemembered::RecentFiles() const {
    QStringList files = settings_.value(kRecentKey).toStringList();
    files.removeAll(QString());
    files.removeDuplicates();
    return files.mid(0, kRecentFiles);
}

void TRemembered::SetRecentFiles(const QStringList& files) {
    settings_.setValue(kRecentKey, files.mid(0, kRecentFiles));
}

void TRemembered::AddRecentFile(const QString& file) {
    QStringList files = RecentFiles();
    files.removeAll(file);
    files.prepend(file);
    SetRecentFiles(files);
}

QString TRemembered::Folder(DialogFolder dialog) const {
    return settings_.value(FolderKey(dialog)).toString();
}

void TRemembered::SetFolder(DialogFolder dialog, const QString& folder) {
    settings_.setValue(FolderKey(dialog), folder);
}

void TRemembered::Forget() {
    TRemembered remembered;
    remembered.settings_.clear();
}

}  // namespace zimbor
