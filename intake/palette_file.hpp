// Reading a VICE palette file (.vpl) from disk; colour/vpl.hpp parses its text.
#pragma once

#include <filesystem>

#include "colour/vpl.hpp"

namespace zimbor {

// The palette in the file. Throws PaletteFileError, also for a file that cannot be read: only a
// regular file of at most kMaxPaletteFileSize bytes is read, never a folder, a pipe or a device.
Palette ReadVicePaletteFile(const std::filesystem::path& path);

}  // namespace zimbor
