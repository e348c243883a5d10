#include "app/emulator_run.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "c64/files.hpp"
#include "intake/text.hpp"
#include "io/argument_path.hpp"
#include "io/atomic_save.hpp"
#include "io/emulator.hpp"

namespace zimbor {
namespace {

// How long the start of a program may take: the time to load and execute it, not to run it.
constexpr int kStartTimeoutMs = 10000;
// How much of an emulator's standard error is kept for a report: the end of it.
constexpr qsizetype kKeptErrorBytes = 4096;
// How long the emulators still running when the window goes have, together, to end by
// themselves before they are killed: short, since the program ends only after them, and an
// emulator may take a second or more to shut down (VICE does).
constexpr int kEndTimeoutMs = 100;

QString FromLocal(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

std::filesystem::path ToPath(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

// Text from outside (a file or program name, what an emulator said) as the window shows it:
// control characters escaped, line by line.
QString Shown(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = QString::fromStdString(EscapeControlCharacters(line.toStdString()));
    }
    return lines.join(QLatin1Char('\n'));
}

// SIGINT, SIGTERM and SIGHUP end the window as closing it does, once a temporary folder exists:
// the handler only writes the signal's number into a pipe, and the event loop, reading it, ends
// (with every loop inside it, a dialog's too), so that the window and its TEmulatorRun are
// destroyed as on any other exit and the folder goes with them. A signal the program ignores (under
// nohup, say) stays ignored; the handler replaces any other, the atomic save's among them: the
// window saves on its own thread, between two events, so a save is complete or not begun when the
// loop ends.
int g_signalPipe[2] = {-1, -1};

extern "C" void OnEndingSignal(int signalNumber) {
    const int saved = errno;
    const char number = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &number, 1);
    errno = saved;
}

void QuitOnEndingSignals() {
    if (g_signalPipe[0] >= 0 || QCoreApplication::instance() == nullptr) return;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // Lives as long as the application object.
    auto* notifier =
        new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char numbers[16];
        while (::read(g_signalPipe[0], numbers, sizeof numbers) > 0) {
        }
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) == 0 &&
            ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_IGN)) {
            ::sigaction(signalNumber, &action, nullptr);
        }
    }
}

// The reason in a start failure's message without the name of the system call ("execvp:
// Permission denied" says "Permission denied").
QString StartFailureReason(const QString& error) {
    const qsizetype colon = error.indexOf(QStringLiteral(": "));
    return error.startsWith(QStringLiteral("exec")) && colon > 0 ? error.mid(colon + 2) : error;
}

}  // namespace

TEmulatorRun::TEmulatorRun(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("emulatorRun"));
}

TEmulatorRun::~TEmulatorRun() {
    const QList<QProcess*> running = findChildren<QProcess*>(Qt::FindDirectChildrenOnly);
    for (QProcess* process : running) {
        // Nothing is reported any more: the window is going.
        process->disconnect(this);
        process->terminate();
    }
    // An emulator that does not end in time is killed, which is at once.
    QDeadlineTimer deadline(kEndTimeoutMs);
    for (QProcess* process : running) {
        process->waitForFinished(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    for (QProcess* process : running) {
        if (process->state() == QProcess::NotRunning) continue;
        process->kill();
        process->waitForFinished();
    }
}

QString TEmulatorRun::Folder() const {
    return folder_ ? folder_->path() : QString();
}

TEmulatorRun::Started TEmulatorRun::Start(std::span<const std::uint8_t> programFile,
                                          const QString& name) {
    if (!folder_) {
        QuitOnEndingSignals();
        auto folder =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zimbor-XXXXXX"));
        if (!folder->isValid()) {
            throw SaveError("cannot make a temporary folder in " +
                            QFile::encodeName(QDir::tempPath()).toStdString() + ": " +
                            folder->errorString().toStdString());
        }
        folder_ = std::move(folder);
    }
    // Every start has a folder of its own, so that no emulator's file is replaced by a later
    // one's.
    const QString runFolder = folder_->filePath(QString::number(++runs_));
    const QString fileName = (name.isEmpty() ? QStringLiteral("picture") : name) +
                             QString::fromLatin1(kProgramExtension.data(),
                                                 static_cast<qsizetype>(kProgramExtension.size()));
    const std::filesystem::path file = ToPath(runFolder + QLatin1Char('/') + fileName);

    // The command first: without an emulator nothing is written.
    const std::vector<std::string> words =
        EmulatorCommand(AsArgument(file), EmulatorEnvironment::FromProcess());
    if (!QDir().mkpath(runFolder)) {
        throw SaveError("cannot make the folder " + QFile::encodeName(runFolder).toStdString());
    }
    SaveFileAtomically(file, programFile);

    auto* process = new QProcess(this);
    const QString program = FromLocal(words.front());
    QStringList arguments;
    for (auto word = words.begin() + 1; word != words.end(); ++word) arguments << FromLocal(*word);
    process->setProgram(program);
    process->setArguments(arguments);
    // The emulator reads nothing from the window and may say as much as it likes on its
    // standard output; its standard error is kept for a report.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(kStartTimeoutMs)) {
        const QString reason = StartFailureReason(process->errorString());
        delete process;
        QDir(runFolder).removeRecursively();
        throw EmulatorError("cannot start the emulator " +
                            QFile::encodeName(program).toStdString() + ": " +
                            reason.toLocal8Bit().toStdString());
    }

    auto errors = std::make_shared<QByteArray>();
    const auto keep = [process, errors] {
        errors->append(process->readAllStandardError());
        if (errors->size() > kKeptErrorBytes) *errors = errors->right(kKeptErrorBytes);
    };
    connect(process, &QProcess::readyReadStandardError, this, keep);
    connect(process, &QProcess::finished, this,
            [this, process, program, errors, keep](int code, QProcess::ExitStatus status) {
                keep();
                process->deleteLater();
                if (status == QProcess::NormalExit && code == 0) return;
                QString message =
                    status == QProcess::CrashExit
                        ? QStringLiteral("the emulator %1 crashed").arg(Shown(program))
                        : QStringLiteral("the emulator %1 ended with exit status %2")
                              .arg(Shown(program))
                              .arg(code);
                const QString said = QString::fromLocal8Bit(*errors).trimmed();
                if (!said.isEmpty()) message += QStringLiteral(":\n") + Shown(said);
                emit Failed(message);
            });
    return {file, program};
}

}  // namespace zimbor
