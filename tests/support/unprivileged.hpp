// Tests about permission bits (a folder without write permission, a file without read
// permission) mean nothing to root, who passes them all, and CI runs as root. Such a test starts
// with ZIMBOR_RUN_UNPRIVILEGED(): run by an ordinary user it simply goes on; run by root it runs
// again as the unprivileged user nobody, and its result is that run's.
//
// How: this process forks; the child drops root for good (no supplementary groups, then group and
// user nobody: setgroups, setresgid, setresuid) and executes this same test program again
// through /proc/self/exe, which needs no search permission on the folders above the binary, with
// --gtest_filter naming only the current test. TMPDIR and TEST_TMPDIR point at a fresh folder
// that nobody owns, so the test's scratch files are nobody's own. The child's output is the
// parent's report: its test must have passed, not been skipped. Header only (GoogleTest, POSIX).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace zimbor::testsupport {

struct UnprivilegedRun {
    int status = -1;  // the child's exit status, -1 when it did not exit normally
    std::string output;
    std::string problem;  // why it could not run at all
};

// Runs the current test again as nobody. Only for root.
inline UnprivilegedRun RunCurrentTestAsNobody() {
    UnprivilegedRun run;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();

    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* nobody = ::getpwnam("nobody")) {
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }

    std::string folder = "/tmp/zimbor-as-nobody-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr || ::chown(folder.c_str(), uid, gid) != 0) {
        run.problem = "cannot make a folder for user nobody: " + std::string(std::strerror(errno));
        return run;
    }

    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("TMPDIR=") || entry.starts_with("TEST_TMPDIR=") ||
            entry.starts_with("GTEST_")) {
            continue;
        }
        environment.push_back(entry);
    }
    environment.push_back("TMPDIR=" + folder);
    environment.push_back("TEST_TMPDIR=" + folder + "/");
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = "zimbor-test-as-nobody";
    std::string filter = "--gtest_filter=" + name;
    std::string colour = "--gtest_color=no";
    char* argv[] = {program.data(), filter.data(), colour.data(), nullptr};
    const char dropFailed[] = "cannot become user nobody\n";
    const char execFailed[] = "cannot execute /proc/self/exe as user nobody\n";

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        run.problem = "pipe: " + std::string(std::strerror(errno));
        return run;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0 || ::geteuid() != uid) {
            (void)!::write(STDERR_FILENO, dropFailed, sizeof dropFailed - 1);
            ::_exit(125);
        }
        if (::chdir(folder.c_str()) == 0) ::execve("/proc/self/exe", argv, envp.data());
        (void)!::write(STDERR_FILENO, execFailed, sizeof execFailed - 1);
        ::_exit(126);
    }
    ::close(pipeEnds[1]);
    if (pid < 0) {
        ::close(pipeEnds[0]);
        run.problem = "fork: " + std::string(std::strerror(errno));
        return run;
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return run;
}

// True when this process is root and the current test has been run as nobody (any failure
// already reported); false when the caller should go on with the test itself.
inline bool RanAsNobodyInstead() {
    if (::geteuid() != 0) return false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string passed =
        "[       OK ] " + std::string(info->test_suite_name()) + "." + info->name();
    const UnprivilegedRun run = RunCurrentTestAsNobody();
    if (!run.problem.empty()) {
        ADD_FAILURE() << "running as root, and the test cannot run as user nobody: " << run.problem;
    } else if (run.status != 0 || run.output.find(passed) == std::string::npos) {
        ADD_FAILURE() << "running as root; the test run again as user nobody did not pass "
                         "(exit status "
                      << run.status << "):\n"
                      << run.output;
    }
    return true;
}

}  // namespace zimbor::testsupport

#define ZIMBOR_RUN_UNPRIVILEGED()                                \
    do {                                                         \
        if (::zimbor::testsupport::RanAsNobodyInstead()) return; \
    } while (false)
