// The entry point: the application, the main window, and a picture named on the command line
// with its framing (app/arguments.hpp).
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <string>

#include "app/arguments.hpp"
#include "app/captions.hpp"
#include "app/dialogs.hpp"
#include "app/unit1.hpp"
#include "zimbor/version.hpp"

namespace {

// Prints the usage or the version, and says so, when the arguments ask for either.
bool Answered(const zimbor::ParsedArguments& parsed) {
    if (!parsed.error.isEmpty()) return false;
    if (parsed.arguments.help) {
        std::fputs(zimbor::kWindowUsage, stdout);
        return true;
    }
    if (parsed.arguments.version) {
        std::printf("zimbor %s\n", std::string(zimbor::kZimborVersion).c_str());
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    // --help and --version need no window: they are answered before Qt looks for a display.
    // Arguments with Qt's own options in them wait for the parse below.
    {
        QStringList early;
        for (int k = 1; k < argc; ++k) early << QString::fromLocal8Bit(argv[k]);
        if (Answered(zimbor::ParseWindowArguments(early))) return 0;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(zimbor::kApplicationName));
    // Qt has taken its own options (-platform, -style, ...) out of the arguments already.
    const zimbor::ParsedArguments parsed =
        zimbor::ParseWindowArguments(QApplication::arguments().mid(1));
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "zimbor: %s\n%s", qPrintable(parsed.error), zimbor::kWindowUsage);
        return 2;
    }
    if (Answered(parsed)) return 0;
    const zimbor::WindowArguments& arguments = parsed.arguments;
    try {
        if (arguments.resetSettings) zimbor::TForm1::ForgetSettings();
        zimbor::TForm1 form1(zimbor::MakeQtDialogs());
        // The options, where given, over what the window remembers.
        if (arguments.framingGiven) form1.SetFraming(arguments.framing);
        if (!arguments.upright) form1.SetUpright(false);
        form1.show();
        // zimbor PICTURE opens the picture as "&Open" would, then puts the crop where --x and
        // --y say.
        if (!arguments.picture.isEmpty()) {
            form1.OpenPicture(QFileInfo(arguments.picture).absoluteFilePath());
            if (arguments.x || arguments.y) {
                const QPoint corner = form1.CropCorner();
                form1.MoveCrop(arguments.x.value_or(corner.x()), arguments.y.value_or(corner.y()));
            }
        }
        QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QString::fromUtf8(zimbor::kApplicationName),
                              QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QString::fromUtf8(zimbor::kApplicationName), QString());
    }
    return 0;
}
