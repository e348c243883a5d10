/*
 * Judges a path by handing its size and up to 32 leading bytes to the span overload of
 * RecogniseSavedFile, once it is known to be a regular file whose size can be read.
 */
#include "io/saved_files.hpp"

#include <array>
#include <cstdint>
#include <fstream>
#include <span>
#include <system_error>

namespace zimbor {

SavedFileKind RecogniseSavedFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return SavedFileKind::None;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return SavedFileKind::None;
    std::ifstream file(path, std::ios::binary);
    std::array<std::uint8_t, 32> header{};
    file.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
    const auto got = static_cast<std::size_t>(file.gcount());
    // A file shorter than 32 bytes fails the read but still yields its bytes, so only a read that
    // got nothing is refused.
    if (!file && got == 0) return SavedFileKind::None;
    return RecogniseSavedFile(size, std::span(header).first(got));
}

}  // namespace zimbor
