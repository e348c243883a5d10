// Recognising a saved program or raw file on disk: by its size and first bytes, as from memory;
// what cannot be read as a regular file is neither.
#include "io/saved_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/c64/conversions.hpp"

namespace zimbor {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

TEST(RecogniseSavedFileOnDisk, AsFromMemory) {
    const fs::path folder =
        fs::temp_directory_path() / ("zimbor-saved-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const auto write = [&](const std::string& name, const Bytes& bytes) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    Bytes shortProgram = testing::NoiseProgramFile(0);
    shortProgram.pop_back();
    const struct {
        const char* what;
        fs::path path;
        SavedFileKind expected;
    } cases[] = {
        {"a program file", write("pic.prg", testing::NoiseProgramFile(3)), SavedFileKind::Program},
        {"a raw file", write("pic.raw", testing::NoiseRawFile(3)), SavedFileKind::Raw},
        {"a program file one byte short", write("short.prg", shortProgram), SavedFileKind::None},
        {"an empty file", write("empty", {}), SavedFileKind::None},
        {"a missing file", folder / "absent", SavedFileKind::None},
        {"a folder", folder, SavedFileKind::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RecogniseSavedFile(c.path), c.expected);
    }
    // A named pipe is never opened: an open would wait for a writer.
    const fs::path pipe = folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(RecogniseSavedFile(pipe), SavedFileKind::None);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace zimbor
