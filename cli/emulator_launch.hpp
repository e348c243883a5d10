// Starting the emulator from the command line and waiting for it (POSIX). The window starts it
// with QProcess instead and does not wait.
#pragma once

#include <string>
#include <vector>

#include "io/emulator.hpp"

namespace zimbor {

// Starts argv[0] (looked up on the PATH when it names no folder) with the other words as its
// arguments, and waits until it exits. Its standard error is captured, the last 4 KB of it, to
// report a failure in the emulator's own words; its standard input and output are ours. Signals
// start at their defaults in it, unblocked. Throws EmulatorError:
//   it cannot be started      cannot start x64sc: No such file or directory
//   it exits with a status    x64sc failed (exit status 1): <its standard error>
//   a signal ends it          x64sc was ended by signal 9 (Killed): <its standard error>
// A process that it leaves behind holding its standard error open is not waited for.
// With `outputToError` its standard output goes to our standard error instead, for when our
// standard output carries a file.
void LaunchAndWait(const std::vector<std::string>& argv, bool outputToError = false);

}  // namespace zimbor
