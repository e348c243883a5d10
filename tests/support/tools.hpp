// The independent programs some tests compare our results with (cjpeg and djpeg, ImageMagick,
// exiftool, cc1541). A test that needs one that is missing skips on a developer's machine and
// says which Debian package to install; in CI (CI set in the environment and not empty, "0" or
// "false"), where scripts/install-deps installs them all, it fails instead, so that a check
// nobody runs cannot pass unnoticed.
//
// GoogleTest:  ZIMBOR_REQUIRE_TOOL(kCjpeg, "cjpeg", "libjpeg-turbo-progs");
// Qt Test:     ZIMBOR_QREQUIRE_TOOL(Exiftool(), "exiftool", "libimage-exiftool-perl");
//
// The path is the one found when the build was configured (empty when none was) or at run time;
// one that no longer names an executable file counts as missing. Header only, so that the
// conversion core's build, which has no Qt, can use it too.
#pragma once

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zimbor::testsupport {

inline bool RunningInCi() {
    const char* ci = std::getenv("CI");
    if (ci == nullptr) return false;
    std::string value(ci);
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !value.empty() && value != "0" && value != "false";
}

inline bool ToolFound(std::string_view path) {
    return !path.empty() && ::access(std::string(path).c_str(), X_OK) == 0;
}

inline std::string MissingToolMessage(std::string_view tool, std::string_view package) {
    std::string message =
        std::string(tool) + " not found: install the Debian package " + std::string(package);
    if (RunningInCi()) message += " (CI is set: a missing tool fails the test)";
    return message;
}

}  // namespace zimbor::testsupport

#define ZIMBOR_REQUIRE_TOOL(path, tool, package)                                      \
    do {                                                                              \
        if (!::zimbor::testsupport::ToolFound(path)) {                                \
            if (::zimbor::testsupport::RunningInCi()) {                               \
                FAIL() << ::zimbor::testsupport::MissingToolMessage(tool, package);   \
            }                                                                         \
            GTEST_SKIP() << ::zimbor::testsupport::MissingToolMessage(tool, package); \
        }                                                                             \
    } while (false)

#define ZIMBOR_QREQUIRE_TOOL(path, tool, package)                                       \
    do {                                                                                \
        if (!::zimbor::testsupport::ToolFound((path).toStdString())) {                  \
            const std::string zimborMissingTool =                                       \
                ::zimbor::testsupport::MissingToolMessage(tool, package);               \
            if (::zimbor::testsupport::RunningInCi()) QFAIL(zimborMissingTool.c_str()); \
            QSKIP(zimborMissingTool.c_str());                                           \
        }                                                                               \
    } while (false)
