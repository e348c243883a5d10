// What the window says of names from outside, and how it ends on a signal: a picture or an
// emulator named with control characters shows them escaped, in the status bar and in an error;
// SIGINT, SIGTERM and SIGHUP end the event loop, and the Run in Emulator folder goes with the
// window, as when it is closed.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <vector>

#include "app/emulator_run.hpp"
#include "window_support.hpp"

namespace zimbor {
namespace {

QString WriteScript(const QTemporaryDir& dir, const QString& name, const QString& body) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(("#!/bin/sh\n" + body).toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

}  // namespace

class WindowNamesTest : public QObject {
    Q_OBJECT

  private slots:
    // A picture named with an escape sequence and an emulator whose name and output hold them:
    // the status bar and the error show them escaped, the error's lines kept.
    void namesFromOutsideAreShownEscaped() {
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("cat\x1b]0;owned\x07.jpg"));
        QVERIFY(QFile::copy(ExamplePath("cat.jpg"), picture));
        const QString emulator = WriteScript(
            dir, QStringLiteral("emu\x1b[2J"),
            QStringLiteral("printf 'no display\\033[31m\\nsecond line\\n' >&2\nexit 3\n"));
        qputenv("ZIMBOR_EMULATOR", ("'" + emulator + "'").toUtf8());

        Window w;
        w.Open(picture);
        QVERIFY(!w->StatusText().contains(QChar(0x1b)));
        QVERIFY2(w->StatusText().contains(QStringLiteral("cat\\e]0;owned\\x07.jpg")),
                 qPrintable(w->StatusText()));
        w.Control<QPushButton>("Button1")->click();
        w.Control<QAction>("runEmulatorAction")->trigger();
        QVERIFY2(w->StatusText().contains(QStringLiteral("emu\\e[2J with ")),
                 qPrintable(w->StatusText()));
        QTRY_COMPARE_WITH_TIMEOUT(w.dialogs->errors.size(), qsizetype{1}, 15000);
        const QString error = w.dialogs->errors.front();
        QVERIFY(!error.contains(QChar(0x1b)));
        QVERIFY2(error.endsWith(QStringLiteral("emu\\e[2J ended with exit status 3:\n"
                                               "no display\\e[31m\nsecond line")),
                 qPrintable(error));
        qunsetenv("ZIMBOR_EMULATOR");
    }

    // Each of the three signals ends the event loop, not the program; the emulator run and its
    // folder then go as on any other exit.
    void aSignalEndsTheLoopAndTheFolderGoes() {
        QTemporaryDir dir;
        const QString emulator =
            WriteScript(dir, QStringLiteral("emulator"), QStringLiteral("exec sleep 30\n"));
        qputenv("ZIMBOR_EMULATOR", ("'" + emulator + "'").toUtf8());
        for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
            auto run = std::make_unique<TEmulatorRun>();
            const std::vector<std::uint8_t> program(100, 0x42);
            run->Start(program, QStringLiteral("picture"));
            const QString folder = run->Folder();
            QVERIFY(QDir(folder).exists());

            std::raise(signalNumber);
            // Longer than that, and the loop did not end.
            QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
            QCOMPARE(QCoreApplication::exec(), 0);
            run.reset();
            QVERIFY2(!QDir(folder).exists(), qPrintable(folder));
        }
        qunsetenv("ZIMBOR_EMULATOR");
    }
};

}  // namespace zimbor

QTEST_MAIN(zimbor::WindowNamesTest)
#include "window_names_test.moc"
