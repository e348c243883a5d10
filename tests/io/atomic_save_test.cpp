#include "io/atomic_save.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/unprivileged.hpp"

namespace zimbor {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
}

Bytes Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class SaveFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        folder_ = fs::temp_directory_path() / ("zimbor-io-test-" + std::to_string(random()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }

    // Expects SaveError whose message names the file.
    static std::string SaveErrorMessage(const fs::path& path, std::span<const std::uint8_t> bytes) {
        try {
            SaveFileAtomically(path, bytes);
        } catch (const SaveError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
            return e.what();
        }
        ADD_FAILURE() << "no SaveError for " << path;
        return {};
    }

    fs::path folder_;
    const Bytes bytes_ = Bytes(30722, 0xA5);
};

TEST_F(SaveFile, WritesANewFileAndReplacesAnExistingOne) {
    const fs::path target = folder_ / "pic.prg";
    SaveFileAtomically(target, bytes_);
    EXPECT_EQ(Contents(target), bytes_);

    const Bytes other(16384, 0x3C);
    SaveFileAtomically(target, other);
    EXPECT_EQ(Contents(target), other);
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"pic.prg"});
}

TEST_F(SaveFile, ReplacedFileKeepsItsPermissions) {
    const fs::path target = folder_ / "pic.prg";
    Write(target, {1, 2, 3});
    const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(target, kept);
    SaveFileAtomically(target, bytes_);
    EXPECT_EQ(fs::status(target).permissions(), kept);
}

// Just before the rename the new file is complete under its temporary name, and the target is
// still the old file.
TEST_F(SaveFile, BeforeTheRenameTheNewFileIsCompleteBesideTheOldOne) {
    const fs::path target = folder_ / "pic.prg";
    const Bytes old{1, 2, 3, 4};
    Write(target, old);
    bool called = false;
    SaveFileAtomically(target, bytes_, {.beforeRename = [&](const fs::path& temporary) {
                           called = true;
                           EXPECT_EQ(temporary.parent_path(), folder_);
                           const std::string name = temporary.filename().string();
                           EXPECT_TRUE(name.starts_with(".zimbor-")) << name;
                           EXPECT_TRUE(name.ends_with(".tmp")) << name;
                           EXPECT_EQ(Contents(temporary), bytes_);
                           EXPECT_EQ(Contents(target), old);
                       }});
    EXPECT_TRUE(called);
    EXPECT_EQ(Contents(target), bytes_);
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"pic.prg"});
}

// A save that fails after the file is written, before the rename, leaves the folder as it was.
TEST_F(SaveFile, FailureBeforeTheRenameRemovesTheTemporaryFile) {
    const fs::path target = folder_ / "pic.prg";
    const Bytes old{1, 2, 3, 4};
    Write(target, old);
    const auto fail = [](const fs::path&) { throw std::runtime_error("stopped"); };
    EXPECT_THROW(SaveFileAtomically(target, bytes_, {.beforeRename = fail}), std::runtime_error);
    EXPECT_EQ(Contents(target), old);
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"pic.prg"});
}

TEST_F(SaveFile, MissingFolderFailsAndCreatesNothing) {
    const std::string message = SaveErrorMessage(folder_ / "absent" / "pic.prg", bytes_);
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
    EXPECT_TRUE(Entries(folder_).empty());
}

TEST_F(SaveFile, TargetThatIsAFolderFailsAndStaysAsItWas) {
    const fs::path target = folder_ / "pic.prg";
    fs::create_directory(target);
    Write(target / "inside", {1, 2, 3});
    SaveErrorMessage(target, bytes_);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(Entries(target), std::vector<std::string>{"inside"});
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"pic.prg"});
}

TEST_F(SaveFile, ReadOnlyFolderFailsAndKeepsTheOldFile) {
    ZIMBOR_RUN_UNPRIVILEGED();  // permission bits do not stop root
    const fs::path target = folder_ / "pic.prg";
    const Bytes old{1, 2, 3, 4};
    Write(target, old);
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    {
        // Whoever may create files regardless (root) cannot be refused this way.
        std::ofstream probe(folder_ / "probe");
        if (probe) {
            probe.close();
            fs::remove(folder_ / "probe");
            GTEST_SKIP() << "the folder stays writable for this user";
        }
    }
    const std::string message = SaveErrorMessage(target, bytes_);
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
    EXPECT_EQ(Contents(target), old);
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"pic.prg"});
}

// A write that stops part-way (here at the file size limit, as on a full disk) leaves neither
// a partial file nor a damaged old one.
TEST_F(SaveFile, WriteThatStopsPartWayKeepsTheOldFile) {
    const fs::path target = folder_ / "pic.prg";
    const Bytes old(100, 0x11);
    Write(target, old);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        SaveFileAtomically(target, bytes_);
    } catch (const SaveError& e) {
        message = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_NE(message.find(target.string()), std::string::npos) << message;
    EXPECT_EQ(Contents(target), old);
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"pic.prg"});
}

TEST_F(SaveFile, NameWithoutFileNameFails) {
    SaveErrorMessage(folder_ / "", bytes_);
}

// A signal that ends the program while its save waits before the rename: zimbor_paused_save,
// ended by each of the three signals once its temporary file is complete, leaves the old file
// and no temporary one, and dies of the signal, as its sender expects.
TEST_F(SaveFile, SignalBeforeTheRenameLeavesNoTemporaryFile) {
    constexpr std::size_t kSize = 30722;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const fs::path target = folder_ / "out.prg";
        Write(target, Bytes(10, 0xAB));  // an old file of that name
        const std::string size = std::to_string(kSize);
        const pid_t pid = fork();
        if (pid == 0) {
            for (const int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execl(ZIMBOR_PAUSED_SAVE, ZIMBOR_PAUSED_SAVE, target.c_str(), size.c_str(), nullptr);
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // Wait for the complete temporary file, then signal.
        bool signalled = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!signalled && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : Entries(folder_)) {
                std::error_code ec;
                if (name.starts_with(".zimbor-") && fs::file_size(folder_ / name, ec) == kSize) {
                    kill(pid, sig);
                    signalled = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!signalled) kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(signalled) << "no complete temporary file appeared";
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(Entries(folder_), std::vector<std::string>{"out.prg"});
        EXPECT_EQ(Contents(target), Bytes(10, 0xAB));
    }
}

}  // namespace
}  // namespace zimbor
