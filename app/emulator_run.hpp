// Run in Emulator: the last full conversion's program file started in a C64 emulator beside the
// window. The file goes into a temporary folder that belongs to the window and is removed with
// it; the emulator is the one the environment names (ZIMBOR_EMULATOR, else VICE's x64sc on the
// PATH). The window waits only until the emulator has started, never for it to end; an emulator
// that ends with an error later is reported then. When the window goes, the emulators go too,
// without holding it up. Once the folder exists, SIGINT, SIGTERM and SIGHUP end the
// application's event loop instead of the program, so that the folder is removed as on any
// other exit.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

class QTemporaryDir;

namespace zimbor {

class TEmulatorRun : public QObject {
    Q_OBJECT

  public:
    explicit TEmulatorRun(QObject* parent = nullptr);
    // Asks the emulators that still run to end (their files go with the folder), kills those
    // that have not within 100 ms, and removes the folder.
    ~TEmulatorRun() override;
    TEmulatorRun(const TEmulatorRun&) = delete;
    TEmulatorRun& operator=(const TEmulatorRun&) = delete;

    // What a start did: the file the emulator was given and the program started.
    struct Started {
        std::filesystem::path file;
        QString program;
    };

    // Writes the program file as NAME.prg into a folder of its own inside the temporary folder
    // and starts the emulator on it, returning as soon as it runs. Throws EmulatorError when
    // there is no emulator (then nothing is written) or it cannot be started (the reason is in
    // the message, and the file is removed again), SaveError when the file cannot be written.
    Started Start(std::span<const std::uint8_t> programFile, const QString& name);

    // The temporary folder, or an empty string before the first start.
    QString Folder() const;

  signals:
    // An emulator ended with a non-zero exit status or crashed; the message says which, with
    // what it wrote to its standard error.
    void Failed(const QString& message);

  private:
    std::unique_ptr<QTemporaryDir> folder_;
    int runs_ = 0;
};

}  // namespace zimbor
