// Whether a file on disk is a program or raw file saved by this converter, judged as the window's
// Open judges it: by its size and its first bytes (c64/readback.hpp has the rule).
#pragma once

#include <filesystem>

#include "c64/readback.hpp"

namespace zimbor {

// A file that cannot be read, or is no regular file, is neither.
SavedFileKind RecogniseSavedFile(const std::filesystem::path& path);

}  // namespace zimbor
