// A file's path as a word of another program's command line.
#pragma once

#include <filesystem>

namespace zimbor {

// The path, with "./" before it when it is relative and begins with "-": a program given
// "-x.prg" would read it as an option, "./-x.prg" is a file to it.
inline std::filesystem::path AsArgument(const std::filesystem::path& path) {
    const std::string& text = path.native();
    return !text.empty() && text.front() == '-' ? std::filesystem::path(".") / path : path;
}

}  // namespace zimbor
