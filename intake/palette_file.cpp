#include "intake/palette_file.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace zimbor {

Palette ReadVicePaletteFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) {
        throw PaletteFileError(name + ": is a folder, not a palette file");
    }
    // A named pipe or a device would block the open or never end: only regular files are read.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        throw PaletteFileError(name + ": is not a regular file");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw PaletteFileError(name + ": cannot be read: " + std::strerror(errno));
    }
    std::string text;
    std::array<char, 4096> chunk;
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        text.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
        if (text.size() > kMaxPaletteFileSize) {
            throw PaletteFileError(name + ": larger than " + std::to_string(kMaxPaletteFileSize) +
                                   " bytes, too large for a palette file");
        }
    }
    if (file.bad()) {
        throw PaletteFileError(name + ": cannot be read: " + std::strerror(errno));
    }
    return ParseVicePalette(text, name);
}

}  // namespace zimbor
