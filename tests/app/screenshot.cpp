// Takes the README's picture of the window: opens a picture, pans to a crop, presses "Process"
// and grabs the window from the screen. Needs a real display (xcb), e.g. under xvfb-run:
//   zimbor_window_screenshot [--gallery] [FRAMING] PICTURE OUTPUT.png [X Y [ZOOM | WIDTHxHEIGHT]]
// FRAMING is the window's own options (--fit, --fill, --resize N, --pal-aspect, ...); X and Y
// are the crop's top-left corner in the scaled picture; a zoom of 1 to 3 fixes the previews'
// zoom, a size gives the window that size with the previews fitted to it. --gallery grabs the
// Compare Dithers window instead, once every mode and Best are shown in it; a zoom or a size is
// then the gallery's, which takes the largest zoom at which every picture is in sight.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/arguments.hpp"
#include "app/dialogs.hpp"
#include "app/gallery_view.hpp"
#include "app/unit1.hpp"

namespace {

// Lets the window manager (if any) and the X server show the window before it is grabbed.
void Settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The window as at the first start, whatever the user's own settings, which it leaves alone.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QStringList arguments = QApplication::arguments();
    const bool gallery = arguments.removeAll(QStringLiteral("--gallery")) > 0;
    // The framing options come first; --resize takes the next word.
    QStringList framing;
    while (arguments.size() > 1 && arguments.at(1).startsWith(QStringLiteral("--"))) {
        framing << arguments.takeAt(1);
        if (framing.last() == QStringLiteral("--resize") && arguments.size() > 1) {
            framing << arguments.takeAt(1);
        }
    }
    const zimbor::ParsedArguments parsed = zimbor::ParseWindowArguments(framing);
    if (!parsed.error.isEmpty() ||
        (arguments.size() != 3 && arguments.size() != 5 && arguments.size() != 6)) {
        std::fputs(
            "usage: zimbor_window_screenshot [--gallery] [FRAMING] PICTURE OUTPUT.png "
            "[X Y [ZOOM | WxH]]\n",
            stderr);
        return 2;
    }
    zimbor::TForm1 form(zimbor::MakeQtDialogs());
    form.SetFraming(parsed.arguments.framing);
    form.SetUpright(parsed.arguments.upright);
    form.move(0, 0);
    form.show();
    form.OpenPicture(QFileInfo(arguments.at(1)).absoluteFilePath());
    if (arguments.size() >= 5) form.MoveCrop(arguments.at(3).toInt(), arguments.at(4).toInt());
    const QStringList size =
        arguments.size() == 6 ? arguments.at(5).split(QLatin1Char('x')) : QStringList();
    if (arguments.size() == 6 && !gallery) {
        if (size.size() == 2) {
            form.resize(size.at(0).toInt(), size.at(1).toInt());
        } else {
            form.SetZoom(arguments.at(5).toInt());
        }
    }
    form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    Settle(500);

    QWidget* shown = &form;
    if (gallery) {
        auto* view = form.findChild<zimbor::TGalleryView*>(QStringLiteral("galleryView"));
        form.findChild<QAction*>(QStringLiteral("compareDithersAction"))->trigger();
        view->move(0, 0);
        if (size.size() == 2) {
            view->resize(size.at(0).toInt(), size.at(1).toInt());
            const QScrollBar* bar =
                view->findChild<QScrollArea*>(QStringLiteral("galleryScroll"))->verticalScrollBar();
            for (int zoom = 3; zoom >= 1; --zoom) {
                view->SetZoom(zoom);
                Settle(100);
                if (!bar->isVisible()) break;
            }
        } else if (arguments.size() == 6) {
            view->SetZoom(arguments.at(5).toInt());
        }
        // Every mode, then Best once the changes have paused.
        QElapsedTimer waited;
        waited.start();
        while ((view->ShownInput() == 0 || view->BestInput() < view->ShownInput()) &&
               waited.elapsed() < 30000) {
            Settle(50);
        }
        view->raise();
        view->activateWindow();
        Settle(500);
        shown = view;
    }

    const QPixmap shot = shown->screen()->grabWindow(shown->winId());
    if (shot.isNull() || !shot.save(arguments.at(2))) {
        std::fputs("could not grab or save the window\n", stderr);
        return 1;
    }
    return 0;
}
