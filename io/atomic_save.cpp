#include "io/atomic_save.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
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
// an atomic state that the handler reads. (The table and the flag below are the only
// process-wide state: signal dispositions are process-wide themselves.)
//
// Two races are closed:
// - Creating a file and making it known are one step as far as the handler can tell. The name
//   is in its slot before the file exists, and the slot says "creating" while the thread makes
//   the file with the three signals blocked, so that the handler never runs on that thread in
//   between. A handler running on another thread meanwhile waits the moment it takes for the
//   creation to end, then removes the file.
// - Once a signal has come no save starts a new file: the handler raises a process-wide flag
//   first, and a thread checks it after its slot says "creating" and before it creates the file.
//   Either the handler sees the slot, or the thread sees the flag.

constexpr std::size_t kNameLength = 32;  // ".zimbor-XXXXXXXX.tmp" and its terminator
constexpr std::size_t kSlots = 512;      // files written at once; more are written unprotected

enum SlotState : int {
    kFree = 0,
    kReserved = 1,  // a thread fills in the name; no file yet
    kCreating = 2,  // the file may exist or be about to: the handler waits for the outcome
    kActive = 3,    // the file exists under that name
};

struct Slot {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[kNameLength] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

Slot g_slots[kSlots];
// The signal that is ending the program, or 0.
std::atomic<int> g_interrupted{0};

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// How long the handler waits for a creation to end: an open of a new file on a local disk takes
// microseconds; one that hangs (a stalled network file system) is not waited for.
constexpr int kCreationWaits = 2000;
constexpr long kCreationWaitNs = 100'000;

extern "C" void RemoveTemporariesAndDie(int signal_number) {
    g_interrupted.store(signal_number);
    for (Slot& slot : g_slots) {
        int state = slot.state.load();
        for (int waited = 0; state == kCreating && waited < kCreationWaits; ++waited) {
            struct timespec pause {
                0, kCreationWaitNs
            };
            ::nanosleep(&pause, nullptr);
            state = slot.state.load();
        }
        if (state == kActive || state == kCreating) ::unlinkat(slot.folder, slot.name, 0);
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

[[noreturn]] void FailInterrupted(const std::filesystem::path& path) {
    Fail(path, "the program is ending: " + std::string(::strsignal(g_interrupted.load())));
}

// The three signals held back in this thread while it lives.
class SignalsBlocked {
  public:
    SignalsBlocked() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int s : kCleanedSignals) sigaddset(&blocked, s);
        ::pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

  private:
    sigset_t previous_{};
};

// A slot of the table for one temporary file, from before it is created until after it is
// removed or renamed; none when the table is full.
class Registration {
  public:
    explicit Registration(int folder) {
        for (Slot& slot : g_slots) {
            int expected = kFree;
            if (slot.state.compare_exchange_strong(expected, kReserved)) {
                slot.folder = folder;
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

    // Creates the file `name` exclusively in the folder, known to the handler from the moment
    // it may exist. Returns the descriptor, or -1 with errno set; throws when a signal has come.
    int Create(const std::filesystem::path& path, int folder, const char* name) {
        const SignalsBlocked blocked;
        if (slot_ != nullptr) {
            std::snprintf(slot_->name, sizeof slot_->name, "%s", name);
            slot_->state.store(kCreating);
        }
        if (g_interrupted.load() != 0) {
            if (slot_ != nullptr) slot_->state.store(kReserved);
            FailInterrupted(path);
        }
        const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int error = errno;
        if (slot_ != nullptr) slot_->state.store(fd >= 0 ? kActive : kReserved);
        errno = error;
        return fd;
    }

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
int CreateTemporary(const std::filesystem::path& path, int folder, Registration& registration,
                    char (&name)[kNameLength]) {
    static constexpr int kAttempts = 16;
    std::random_device entropy;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::snprintf(name, sizeof name, ".zimbor-%08x.tmp", static_cast<unsigned>(entropy()));
        const int fd = registration.Create(path, folder, name);
        if (fd >= 0) return fd;
        if (errno != EEXIST) Fail(path, Reason(errno, "cannot create a file in its folder"));
    }
    Fail(path, "no free name for a temporary file in its folder");
}

// What a file that is not a regular file is, for the message.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

// Only a regular file (or a symbolic link to one) is ever replaced: a named pipe, a device or a
// socket of the target's name stays as it is, and so does a folder.
void RefuseIfNotRegular(const std::filesystem::path& path, int folder, const std::string& target,
                        struct stat& existing, bool& exists) {
    exists = ::fstatat(folder, target.c_str(), &existing, 0) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        Fail(path, std::string("it is ") + KindOf(existing.st_mode) +
                       ", not a file; only a regular file is replaced");
    }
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
    if (g_interrupted.load() != 0) FailInterrupted(path);

    const std::filesystem::path parent = path.parent_path();
    const Descriptor folder(
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) Fail(path, Reason(errno, "cannot open its folder"));
    const std::string target = path.filename().string();
    struct stat old {};
    bool replacing = false;
    RefuseIfNotRegular(path, folder.get(), target, old, replacing);

    char name[kNameLength];
    // Known to the signal handler from before the file exists until after it is removed or
    // renamed.
    Registration registered(folder.get());
    Descriptor file(CreateTemporary(path, folder.get(), registered, name));
    Discarded temporary(folder.get(), name);

    // Every step is checked: a full disk may show only at the sync or the close.
    int error = WriteAll(file.get(), bytes);
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (error == 0) {
        // A file that is replaced keeps its permissions, but not set-user-ID, set-group-ID or
        // the sticky bit: the new file is ours, not the program the old one may have been.
        RefuseIfNotRegular(path, folder.get(), target, old, replacing);
        if (replacing) ::fchmod(file.get(), old.st_mode & 0777);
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
