// The program file built from the conversion's results, and the names of the saved files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "c64/bank.hpp"

namespace zimbor {

// A program file: load address $0800, then C64 memory $0800..$7FFF.
//   0 .. 4095      the displayer template (BASIC line, header bytes, display routine)
//   4096 .. 14337  zero
//   14338 ..       the bank $4000..$7FFF
inline constexpr std::size_t kProgramFileSize = 30722;
inline constexpr std::size_t kProgramBankOffset = 14338;  // $3802
using ProgramBuffer = std::array<std::uint8_t, kProgramFileSize>;

ProgramBuffer BuildProgramBuffer(const DisplayerTemplate& displayerTemplate,
                                 const C64Memory& memory);

inline constexpr std::string_view kProgramExtension = ".prg";
inline constexpr std::string_view kRawExtension = ".raw";

// The name with the extension appended, unless it already ends with it (ignoring case):
// pic gives pic.prg, pic.prg and PIC.PRG stay as they are, pic.raw gives pic.raw.prg.
std::filesystem::path WithExtension(const std::filesystem::path& name, std::string_view extension);

}  // namespace zimbor
