// Helpers shared by the framing and orientation tests: pictures to and from PPM files, and the
// independent tools (ImageMagick's convert, exiftool) that the results are compared with.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fixtures.hpp"
#include "intake/picture.hpp"
#include "tests/support/tools.hpp"

namespace zimbor::testsupport {

inline const std::string kConvert = ZIMBOR_CONVERT;
inline const std::string kExiftool = ZIMBOR_EXIFTOOL;

inline SourcePicture ToPicture(const fixtures::Netpbm& netpbm) {
    SourcePicture picture;
    picture.width = netpbm.width;
    picture.height = netpbm.height;
    picture.pixels.assign(
        static_cast<std::size_t>(netpbm.width) * static_cast<std::size_t>(netpbm.height), 0u);
    const auto channels = static_cast<std::size_t>(netpbm.channels);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const unsigned r = netpbm.samples[i * channels];
        const unsigned g = channels == 3 ? netpbm.samples[i * channels + 1] : r;
        const unsigned b = channels == 3 ? netpbm.samples[i * channels + 2] : r;
        picture.pixels[i] = fixtures::Canvas(r, g, b);
    }
    return picture;
}

inline SourcePicture ReadPpm(const std::filesystem::path& path) {
    return ToPicture(fixtures::ReadNetpbm(path));
}

inline void WritePpm(const std::filesystem::path& path, const SourcePicture& picture) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    for (const std::uint32_t p : picture.pixels) {
        const char rgb[3] = {static_cast<char>(p & 0xFF), static_cast<char>((p >> 8) & 0xFF),
                             static_cast<char>((p >> 16) & 0xFF)};
        out.write(rgb, 3);
    }
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace zimbor::testsupport
