// Reading a VICE palette file from disk: the file's text goes to the parser (colour/vpl.hpp, whose
// tests hold the text's rules); the reader refuses what is no palette file before reading it.
#include "intake/palette_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "colour/palettes.hpp"

namespace zimbor {
namespace {

std::string Plain(int r, int g, int b) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X\n", r, g, b);
    return text;
}

class PaletteFiles : public testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("zimbor-palette-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string Refusal(const std::filesystem::path& path) {
        try {
            ReadVicePaletteFile(path);
        } catch (const PaletteFileError& e) {
            return e.what();
        }
        return "accepted";
    }

    std::filesystem::path folder_;
};

TEST_F(PaletteFiles, ReadFromDisk) {
    const Palette pepto = FindBuiltInPalette("pepto")->palette;
    std::string text;
    for (const std::int32_t c : pepto.colours) text += Plain(RedOf(c), GreenOf(c), BlueOf(c));
    EXPECT_EQ(ReadVicePaletteFile(Write("pepto.vpl", text)), pepto);
}

TEST_F(PaletteFiles, RefusedFiles) {
    EXPECT_EQ(Refusal(folder_ / "missing.vpl"),
              (folder_ / "missing.vpl").string() + ": cannot be read: No such file or directory");
    EXPECT_EQ(Refusal(folder_), folder_.string() + ": is a folder, not a palette file");
    // A named pipe would block the read until a writer came: it is refused unopened.
    const std::filesystem::path pipe = folder_ / "pipe.vpl";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(Refusal(pipe), pipe.string() + ": is not a regular file");
    const std::filesystem::path large =
        Write("large.vpl", std::string(kMaxPaletteFileSize + 1, '#'));
    EXPECT_EQ(Refusal(large),
              large.string() + ": larger than 1048576 bytes, too large for a palette file");
    const std::filesystem::path bad = Write("bad.vpl", "00 00 00\n");
    EXPECT_EQ(Refusal(bad),
              bad.string() + ": line 1: the file ends after 1 colour; a palette file holds 16");
}

}  // namespace
}  // namespace zimbor
