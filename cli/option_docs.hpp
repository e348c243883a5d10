// What the option table gives besides the parser: the manual page and the bash completion
// script (made at build time by zimbor_convert_docs), and --help (UsageText in options.hpp).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zimbor::cli {

// The manual page zimbor-convert.1, in roff with the man macros.
std::string ManPage();

// A bash completion script for zimbor-convert: the options, and for each option's value the
// words it may be, files or folders.
std::string BashCompletion();

// A command line that the manual page shows, and what it does.
struct Example {
    std::string_view what;
    std::vector<std::string_view> args;  // after the program name
    std::string_view redirection;        // shell redirections after the arguments, if any
};

std::span<const Example> Examples();

}  // namespace zimbor::cli
