#include "io/atomic_save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <system_error>

namespace zimbor {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& reason) {
    throw SaveError("cannot save \"" + path.string() + "\": " + reason);
}

std::string Reason(int error, const char* fallback) {
    return error != 0 ? std::generic_category().message(error) : std::string(fallback);
}

// --- Temporary files and the signals that end the program.
//
// A file being written exists first under a temporary name beside its target. When SIGINT,
// SIGTERM or SIGHUP ends the program before the rename, the handler removes every such file,
// then lets the signal end the program as it would have. The handler may only use
// async-signal-safe calls and must not wait for a lock, so the files being written are kept in
// a fixed table of slots: the folder's descriptor and the temporary file's name, published by
// an atomic state that the handler reads. (The table is the one piece of process-wide state:
// signal dispositions are process-wide themselves.)

constexpr std::size_t kNameLength = 32;  // ".zimbor-XXXXXXXX.tmp" and its terminator
constexpr std::size_t kSlots = 512;      // files written at once; more are written unprotected

enum SlotState : int { kFree = 0, kFilling = 1, kActive = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[kNameLength] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

Slot g_slots[kSlots];

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndDie(int signal_number) {
    for (Slot& slot : g_slots) {
        if (slot.state.load() == kActive) ::unlinkat(slot.folder, slot.name, 0);
    }
    // The default action again, and the same signal: it is delivered when the handler
    // returns, and ends the program with the status its sender expects.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
    ::raise(signal_number);
}

// Installs the handler once, for each signal whose action is still the default: a signal the
// program ignores (under nohup, say) or handles itself is left alone.
void InstallSignalHandlers() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndDie;
        sigemptyset(&action.sa_mask);
        for (const int s : kCleanedSignals) sigaddset(&action.sa_mask, s);
        for (const int s : kCleanedSignals) {
            struct sigaction current {};
            if (::sigaction(s, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
                current.sa_handler == SIG_DFL) {
                ::sigaction(s, &action, nullptr);
            }
        }
    });
}

// A temporary file known to the signal handler while it exists.
class Registration {
  public:
    Registration(int folder, const char* name) {
        for (Slot& slot : g_slots) {
            int expected = kFree;
            if (slot.state.compare_exchange_strong(expected, kFilling)) {
                slot.folder = folder;
                std::snprintf(slot.name, sizeof slot.name, "%s", name);
                slot.state.store(kActive);
                slot_ = &slot;
                return;
            }
        }
    }
    ~Registration() {
        if (slot_ != nullptr) slot_->state.store(kFree);
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

  private:
    Slot* slot_ = nullptr;
};

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, returning close's result (a full disk may show only here).
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

// The temporary file's name in its folder, removed when it goes unless it was renamed: a save
// that fails, for whatever reason, leaves the folder as it was.
class Discarded {
  public:
    Discarded(int folder, const char* name) : folder_(folder), name_(name) {}
    ~Discarded() {
        if (!renamed_) ::unlinkat(folder_, name_, 0);
    }
    Discarded(const Discarded&) = delete;
    Discarded& operator=(const Discarded&) = delete;
    void Renamed() { renamed_ = true; }

  private:
    int folder_;
    const char* name_;
    bool renamed_ = false;
};

// A name in the target's folder that no other file has: the file is created exclusively, and a
// clash only means another try with another name.
int CreateTemporary(const std::filesystem::path& path, int folder, char (&name)[kNameLength]) {
    static constexpr int kAttempts = 16;
    std::random_device entropy;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::snprintf(name, sizeof name, ".zimbor-%08x.tmp", static_cast<unsigned>(entropy()));
        const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) Fail(path, Reason(errno, "cannot create a file in its folder"));
    }
    Fail(path, "no free name for a temporary file in its folder");
}

// Writes all the bytes; returns 0 or the error.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

void SaveFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                        const SaveHooks& hooks) {
    if (!path.has_filename()) Fail(path, "no file name");
    InstallSignalHandlers();

    const std::filesystem::path parent = path.parent_path();
    const Descriptor folder(
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) Fail(path, Reason(errno, "cannot open its folder"));
    const std::string target = path.filename().string();

    char name[kNameLength];
    Descriptor file(CreateTemporary(path, folder.get(), name));
    // Known to the signal handler until after it is removed or renamed.
    const Registration registered(folder.get(), name);
    Discarded temporary(folder.get(), name);

    // Every step is checked: a full disk may show only at the sync or the close.
    int error = WriteAll(file.get(), bytes);
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (error == 0) {
        // A file that is replaced keeps its permissions.
        struct stat old {};
        if (::fstatat(folder.get(), target.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode)) {
            ::fchmod(file.get(), old.st_mode & 07777);
        }
    }
    if (file.Close() != 0 && error == 0) error = errno;
    if (error != 0) Fail(path, Reason(error, "the file could not be written completely"));
    if (hooks.beforeRename) hooks.beforeRename(parent / name);

    // Replacing by rename is atomic: the target is the old file or the whole new one.
    if (::renameat(folder.get(), name, folder.get(), target.c_str()) != 0) {
        Fail(path, Reason(errno, "cannot rename the written file into place"));
    }
    temporary.Renamed();
    // The rename is an entry in the folder: sync the folder too, so that the new name survives
    // a power cut. Some file systems cannot sync a folder; the file itself is safe by then.
    ::fsync(folder.get());
}

}  // namespace zimbor
