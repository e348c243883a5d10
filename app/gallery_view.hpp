// The Compare Dithers window: the crop converted in every dither mode, side by side, each final
// picture with its mode's caption and its score, the lowest score of the single modes marked
// with a star and a gold frame, the mode chosen in the settings tinted. A click on a picture
// chooses its mode.
//
// While it is open the window is a live view of its own: every change of the crop or of a setting
// that changes the pictures converts them all again on the gallery's worker threads
// (GalleryRunner), and the window shows the pictures of the newest input whose conversions are
// all done, never a mix of two. Best, which takes about twenty conversions' time, follows once
// the changes pause; until then its tile shows the Best of an earlier input, faded, and says so.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/gallery_runner.hpp"

class QComboBox;
class QGridLayout;
class QLabel;
class QScrollArea;
class QTimer;

namespace zimbor {

// One mode's picture with its caption, score and marks.
class TGalleryTile : public QWidget {
    Q_OBJECT

  public:
    TGalleryTile(DitherMode mode, QWidget* parent = nullptr);

    DitherMode Mode() const { return mode_; }

    // A conversion in the tile's mode.
    void ShowPicture(const GalleryPicture& picture);
    // No picture, with a note in its place.
    void ShowNote(const QString& note);
    // The picture is of an earlier input than the others (Best while the changes go on).
    void SetStale(bool stale);
    // The lowest score of the gallery; the mode chosen in the settings.
    void SetMarks(bool lowest, bool chosen);
    void SetZoom(int zoom);

    // The picture at 144 x 168 (null before the first) and the conversion it came from.
    const QImage& Picture() const { return picture_; }
    const std::optional<ConversionResult>& Result() const { return result_; }
    bool Lowest() const { return lowest_; }
    bool Chosen() const { return chosen_; }
    bool Stale() const { return stale_; }
    // The lines under the picture, as shown: the caption (with a star for the lowest score),
    // the score, and for Best the mode and the distance it chose.
    QString Caption() const;
    QString ScoreLine() const;
    QStringList Lines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    void Clicked(DitherMode mode);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void UpdateTip();

    DitherMode mode_;
    QImage picture_;
    QImage scaled_;  // the picture at the zoom
    std::optional<ConversionResult> result_;
    QString note_;  // in place of a picture
    int zoom_ = 2;
    bool lowest_ = false;
    bool chosen_ = false;
    bool stale_ = false;
};

class TGalleryView : public QWidget {
    Q_OBJECT

  public:
    // The crop and the settings as they stand, or nothing when no picture is open.
    using Source = std::function<std::optional<GalleryInput>()>;

    explicit TGalleryView(Source source, QWidget* parent = nullptr);
    ~TGalleryView() override;

    // The crop or a setting changed: while the window is open, its pictures follow once the
    // event loop comes round (however many changes came meanwhile), if they would change.
    void Request();

    // The options of the conversions from now on (a test slows them, or makes every change
    // cut the run under way short); an open window starts over with them.
    void SetRunnerOptions(const GalleryRunner::Options& options);

    // The tile of a mode (Best too).
    TGalleryTile* Tile(DitherMode mode) const;
    // The number of the input whose pictures the tiles show (0 before the first), of the one
    // Best's tile shows, and of the last handed to the conversions; they count from 1 each time
    // the window opens.
    int ShownInput() const { return shownInput_; }
    int BestInput() const { return bestInput_; }
    int SubmittedInput() const { return submittedInput_; }
    // The conversions' counts since the window opened.
    GalleryCounts Counts() const;
    // How long the run of the pictures shown took, and the processor time of its conversions;
    // the same of Best's picture.
    double RunSeconds() const { return runSeconds_; }
    double RunCpuSeconds() const { return runCpuSeconds_; }
    double BestSeconds() const { return bestSeconds_; }
    double BestCpuSeconds() const { return bestCpuSeconds_; }

    int Zoom() const { return zoom_; }
    void SetZoom(int zoom);

  signals:
    // A picture was clicked.
    void ModeChosen(DitherMode mode);
    // The pictures of a newer input are shown; Best's picture of a newer input is shown.
    void Updated();
    void BestUpdated();
    // The window was opened or closed.
    void VisibilityChanged(bool visible);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // New workers for the options, converting the crop as it stands.
    void StartRunner();
    // The pending request: the input handed to the conversions if it changes the pictures.
    void SubmitInput();
    // The conversions' deliveries, taken on the window's thread.
    void TakeDeliveries();
    void ShowPictures(const GalleryUpdate& update);
    void ShowBest(const GalleryUpdate& update);
    void ShowMarks();
    void ShowStatus();
    // The tiles in as many columns as the window's width holds.
    void Arrange(bool force = false);
    // The zoom that fits the screen, and a window size for it.
    void FitToScreen();

    Source source_;
    GalleryRunner::Options options_;
    std::unique_ptr<GalleryRunner> runner_;
    QTimer* requestTimer_ = nullptr;
    std::optional<GalleryInput> submitted_;
    int submittedInput_ = 0;
    int shownInput_ = 0;
    int bestInput_ = 0;
    double runSeconds_ = 0;
    double runCpuSeconds_ = 0;
    double bestSeconds_ = 0;
    double bestCpuSeconds_ = 0;
    DitherMode chosen_ = DitherMode::Selective;
    int zoom_ = 2;
    int columns_ = 0;
    bool fitted_ = false;

    // What the workers delivered and the window has not taken yet.
    std::mutex mailbox_;
    std::shared_ptr<const GalleryUpdate> pictures_;
    std::shared_ptr<const GalleryUpdate> best_;
    bool posted_ = false;

    QLabel* galleryHint = nullptr;
    QLabel* galleryStatus = nullptr;
    QComboBox* galleryZoom = nullptr;
    QScrollArea* galleryScroll = nullptr;
    QWidget* galleryTiles = nullptr;
    QGridLayout* grid_ = nullptr;
    std::array<TGalleryTile*, kDitherModes.size()> tiles_{};
};

}  // namespace zimbor
