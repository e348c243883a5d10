// Recognising a saved program or raw file when it is opened, after the picture header test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "c64/files.hpp"
#include "c64/readback.hpp"
#include "conversions.hpp"

namespace zimbor {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ProgramFile(int background) {
    return testing::NoiseProgramFile(background);
}

Bytes RawFile(int background) {
    return testing::NoiseRawFile(background);
}

Bytes Changed(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

Bytes Resized(Bytes bytes, std::size_t size) {
    bytes.resize(size, 0);
    return bytes;
}

struct KindCase {
    const char* what;
    std::function<Bytes()> file;
    SavedFileKind expected;
};

const KindCase kKinds[] = {
    {"a program file", [] { return ProgramFile(0); }, SavedFileKind::Program},
    {"a program file on light grey", [] { return ProgramFile(15); }, SavedFileKind::Program},
    {"a colour byte out of range is still a program file (its reader refuses it)",
     [] { return Changed(ProgramFile(0), kOverlayColourByte, 200); }, SavedFileKind::Program},
    {"a raw file", [] { return RawFile(6); }, SavedFileKind::Raw},
    {"any 16384 bytes are a raw file", [] { return Bytes(16384, 'B'); }, SavedFileKind::Raw},
    {"load address $0801", [] { return Changed(ProgramFile(0), 0, 0x01); }, SavedFileKind::None},
    {"load address $0900", [] { return Changed(ProgramFile(0), 1, 0x09); }, SavedFileKind::None},
    {"another signature", [] { return Changed(ProgramFile(0), 23, 'o'); }, SavedFileKind::None},
    {"a program file one byte short", [] { return Resized(ProgramFile(0), 30721); },
     SavedFileKind::None},
    {"a program file one byte long", [] { return Resized(ProgramFile(0), 30723); },
     SavedFileKind::None},
    {"a raw file one byte short", [] { return Resized(RawFile(0), 16383); }, SavedFileKind::None},
    {"a raw file one byte long", [] { return Resized(RawFile(0), 16385); }, SavedFileKind::None},
    {"nothing", [] { return Bytes(); }, SavedFileKind::None},
    {"a program file's head alone", [] { return Resized(ProgramFile(0), 4096); },
     SavedFileKind::None},
};

TEST(RecogniseSavedFile, BySizeAndHeader) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.file();
        EXPECT_EQ(RecogniseSavedFile(bytes), c.expected);
        // From the size and the first 32 bytes alike (io/ reads those of a file on disk).
        EXPECT_EQ(RecogniseSavedFile(bytes.size(), std::span(bytes).first(
                                                       std::min<std::size_t>(32, bytes.size()))),
                  c.expected);
    }
}

TEST(RecogniseSavedFile, AProgramFileNeedsItsHeader) {
    const Bytes program = ProgramFile(0);
    EXPECT_EQ(RecogniseSavedFile(program.size(), std::span(program).first(24)),
              SavedFileKind::Program);
    EXPECT_EQ(RecogniseSavedFile(program.size(), std::span(program).first(23)),
              SavedFileKind::None);
}

}  // namespace
}  // namespace zimbor
