// The files a conversion is saved as, built as bytes in one place for the window and the
// command line.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "c64/bank.hpp"

namespace zimbor {

enum class ConversionFile {
    Program,    // .prg: the display routine and the bank, to LOAD and RUN on the C64
    Raw,        // .raw: the bank $4000..$7FFF alone
    DiskImage,  // .d64: a 1541 disk holding the program file
};

// .prg, .raw or .d64.
std::string_view ExtensionOf(ConversionFile file);

// The bytes of one of a conversion's files, from what the conversion left behind: the displayer
// template and the memory make the program file, the raw buffer is the raw file. The disk and
// the program file on it are named after the picture (DiskFileName(pictureName)); the other
// files have no use for the name. (The program file always fits on the disk.)
std::vector<std::uint8_t> ConversionFileBytes(ConversionFile file,
                                              const DisplayerTemplate& displayerTemplate,
                                              const C64Memory& memory, const RawBuffer& rawBuffer,
                                              std::string_view pictureName);

}  // namespace zimbor
