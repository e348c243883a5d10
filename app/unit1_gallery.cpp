// Compare Dithers: the window of every dither mode, what it converts, and the mode of a picture
// clicked in it.

#include "app/gallery_view.hpp"
#include "app/menu.hpp"
#include "app/settings_panel.hpp"
#include "app/unit1_work.hpp"

namespace zimbor {

void TForm1::BuildGallery() {
    galleryView = new TGalleryView(
        [this]() -> std::optional<GalleryInput> {
            if (!PictureOpen()) return std::nullopt;
            return GalleryInput{.crop = work_->crop.Working(), .settings = ReadSettings()};
        },
        this);
    galleryView->hide();
    connect(mainMenu, &TMainMenu::GalleryToggled, galleryView, &QWidget::setVisible);
    connect(galleryView, &TGalleryView::VisibilityChanged, mainMenu, &TMainMenu::ShowGalleryShown);
    // It follows every change of the crop or of the settings (its own picture clicked too).
    connect(settingsPanel, &TSettingsPanel::Changed, galleryView, &TGalleryView::Request);
    connect(this, &TForm1::CropShown, galleryView, &TGalleryView::Request);
    // A picture clicked is its mode chosen, as the settings would choose it: with Live on, a run
    // follows.
    connect(galleryView, &TGalleryView::ModeChosen, settingsPanel, &TSettingsPanel::ChooseDither);
}

}  // namespace zimbor
