#include "c64/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "c64/conversion_files.hpp"
#include "c64/d64.hpp"
#include "conversions.hpp"

namespace zimbor {
namespace {

namespace fs = std::filesystem;
using testing::Convert;

std::vector<std::uint8_t> Slice(std::span<const std::uint8_t> bytes, std::size_t first,
                                std::size_t end) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(first),
            bytes.begin() + static_cast<std::ptrdiff_t>(end)};
}

// ---------------------------------------------------------------------------------------------
// The bytes of the files.
// ---------------------------------------------------------------------------------------------

TEST(ProgramFile, HeadGapAndBankOfAConversion) {
    const auto [state, result] = Convert(*testing::Noise(7), Settings{.background = 0});
    const ProgramBuffer file = BuildProgramBuffer(state->displayerTemplate, state->memory);
    static_assert(sizeof(file) == 30722);

    const auto o = static_cast<std::uint8_t>(result.overlay);
    const std::vector<std::uint8_t> head = {
        0x00, 0x08, 0x00, 0x0C, 0x08, 0x0A, 0x00, 0x9E, 0x32, 0x30, 0x36,
        0x32, 0x00, 0x00, 0x00, 0x00, 0x4C, 0x1E, 0x08, 'z',  'i',  'm',
        'b',  'r',  0x00, o,    0x00, 0x00, 0x40, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(Slice(file, 0, 32), head);
    // The routine is the template's; the gap up to the bank is zero.
    EXPECT_EQ(Slice(file, 32, 2442), Slice(MakeDisplayerTemplate(), 32, 2442));
    const std::vector<std::uint8_t> gap = Slice(file, 2442, kProgramBankOffset);
    EXPECT_TRUE(std::ranges::all_of(gap, [](std::uint8_t b) { return b == 0; }));
    // The bank is the raw file's.
    EXPECT_EQ(Slice(file, kProgramBankOffset, kProgramFileSize),
              Slice(state->rawBuffer, 0, kBankSize));
}

TEST(ProgramFile, BuildsAreRepeatableAndFollowTheLatestConversionsColours) {
    auto state = std::make_unique<ConversionState>();
    NullReporter quiet;
    // All black: overlay colour 0 wins; background "Black".
    Process(*testing::Flat(0), Settings{.background = 0}, *state, quiet);
    const ProgramBuffer first = BuildProgramBuffer(state->displayerTemplate, state->memory);
    EXPECT_EQ(BuildProgramBuffer(state->displayerTemplate, state->memory), first);
    EXPECT_EQ(first[25], 0);
    EXPECT_EQ(first[26], 0);

    // The noise needs an overlay colour other than black; background "L Grey".
    const ConversionResult noise =
        Process(*testing::Noise(3), Settings{.background = 15}, *state, quiet);
    const ProgramBuffer second = BuildProgramBuffer(state->displayerTemplate, state->memory);
    EXPECT_NE(second[25], 0);
    EXPECT_EQ(second[25], noise.overlay);
    EXPECT_EQ(second[26], 0x0F);
}

TEST(RawFile, PointersSolidBlockAndBackground) {
    struct Case {
        int background;
        std::uint8_t firstByte;
    };
    for (const Case c : {Case{0, 0x00}, Case{6, 0x66}}) {  // "Black", "Blue"
        const auto state =
            Convert(*testing::Gradient(), Settings{.background = c.background}).state;
        const RawBuffer& raw = state->rawBuffer;
        static_assert(sizeof(raw) == 16384);
        EXPECT_EQ(raw[0], c.firstByte) << "background " << c.background;
        EXPECT_EQ(Slice(raw, 0x03F8, 0x0400),
                  (std::vector<std::uint8_t>{0xEF, 0x80, 0x84, 0x85, 0x89, 0x8A, 0x8E, 0x00}));
        EXPECT_EQ(Slice(raw, 0x1FF8, 0x2000),
                  (std::vector<std::uint8_t>{0xEF, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0x00}));
        const std::vector<std::uint8_t> solid = Slice(raw, 0x3BC0, 0x3C00);
        EXPECT_TRUE(std::ranges::all_of(solid, [](std::uint8_t b) { return b == 0xFF; }));
    }
}

// The one builder that the window and the command line save from: each kind is the file it
// names, built from the same conversion, and the same each time.
TEST(ConversionFiles, EachKindIsItsFile) {
    const auto state = Convert(*testing::Noise(13), Settings{.background = 2}).state;
    const auto bytes = [&](ConversionFile file, std::string_view name) {
        return ConversionFileBytes(file, state->displayerTemplate, state->memory, state->rawBuffer,
                                   name);
    };
    const ProgramBuffer program = BuildProgramBuffer(state->displayerTemplate, state->memory);
    const std::vector<std::uint8_t> programBytes = Slice(program, 0, program.size());

    EXPECT_EQ(bytes(ConversionFile::Program, "cat"), programBytes);
    EXPECT_EQ(bytes(ConversionFile::Raw, "cat"), Slice(state->rawBuffer, 0, kBankSize));
    EXPECT_EQ(bytes(ConversionFile::DiskImage, "cat"), BuildDiskImage(programBytes, "cat"));
    // The name is the disk's alone; the same conversion gives the same files each time.
    EXPECT_EQ(bytes(ConversionFile::Program, "dog"), programBytes);
    EXPECT_EQ(bytes(ConversionFile::Raw, ""), bytes(ConversionFile::Raw, "dog"));
    EXPECT_NE(bytes(ConversionFile::DiskImage, "dog"), bytes(ConversionFile::DiskImage, "cat"));
    EXPECT_EQ(bytes(ConversionFile::DiskImage, "dog"), bytes(ConversionFile::DiskImage, "dog"));

    // A raw file is the bank as the conversion copied it, not the memory as it is now.
    const RawBuffer raw = state->rawBuffer;
    state->memory[kBankStart] ^= 0xFF;
    EXPECT_EQ(bytes(ConversionFile::Raw, ""), Slice(raw, 0, kBankSize));
    EXPECT_NE(bytes(ConversionFile::Program, ""), programBytes);

    EXPECT_EQ(ExtensionOf(ConversionFile::Program), ".prg");
    EXPECT_EQ(ExtensionOf(ConversionFile::Raw), ".raw");
    EXPECT_EQ(ExtensionOf(ConversionFile::DiskImage), ".d64");
}

// ---------------------------------------------------------------------------------------------
// Names.
// ---------------------------------------------------------------------------------------------

TEST(WithExtension, AppendsOnlyWhenMissing) {
    struct Case {
        const char* name;
        std::string_view extension;
        const char* expected;
    };
    const Case cases[] = {
        {"pic", kProgramExtension, "pic.prg"},
        {"pic.prg", kProgramExtension, "pic.prg"},
        {"PIC.PRG", kProgramExtension, "PIC.PRG"},
        {"pic.Prg", kProgramExtension, "pic.Prg"},
        {"pic.raw", kProgramExtension, "pic.raw.prg"},
        {"pic.prg", kRawExtension, "pic.prg.raw"},
        {"pic.RAW", kRawExtension, "pic.RAW"},
        {"pic.prgx", kProgramExtension, "pic.prgx.prg"},
        {"picprg", kProgramExtension, "picprg.prg"},
        {"dir.prg/pic", kProgramExtension, "dir.prg/pic.prg"},
        {"out/pic.jpg", kRawExtension, "out/pic.jpg.raw"},
        {"pic", kDiskImageExtension, "pic.d64"},
        {"PIC.D64", kDiskImageExtension, "PIC.D64"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithExtension(c.name, c.extension), fs::path(c.expected)) << c.name;
    }
}

}  // namespace
}  // namespace zimbor
