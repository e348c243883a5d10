// VICE palette files (.vpl): the 16 C64 colours as an emulator user has them.
//
//   # comment                 a # starts a comment, to the end of the line
//   00 00 00 0                R G B in hexadecimal (00..FF), and an optional fourth field (the
//   FF FF FF E                emulator's dither value), which is ignored
//
// Exactly 16 colour lines, in C64 order; blank lines and comment lines anywhere.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "colour/palette.hpp"

namespace zimbor {

// A palette file that cannot be read or used. The message is one line that names the file, the
// line and the problem: "pal.vpl: line 7: "G0" is not a hexadecimal number".
class PaletteFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// No palette file comes near this size; a larger file is refused (intake/palette_file.hpp).
inline constexpr std::size_t kMaxPaletteFileSize = 1 << 20;

// The palette in the text of a VICE palette file; `name` names the file in the messages. Refuses
// (PaletteFileError) too few or too many colour lines, a line without three hexadecimal
// components, a component above FF, and a palette the conversion cannot use: two colours with
// the same R, G, B or the same Y, U, V.
Palette ParseVicePalette(std::string_view text, std::string_view name);

}  // namespace zimbor
