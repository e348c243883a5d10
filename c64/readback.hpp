// Reading a saved file back into the picture the C64 shows, from the bank layout alone: the
// colour screens, the hires bitmap and the overlay sprites as the VIC-II fetches them.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "c64/bank.hpp"
#include "colour/planes.hpp"

namespace zimbor {

// A file that is not a picture file of ours; the message says what is wrong with it.
class SavedFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a saved file shows: the 144 x 168 picture and its two colours. A saved file holds colour
// numbers only; the picture shows them in the palette it was read with.
struct ShownPicture {
    Plane pixels{};         // plane colours 0xRRGGBB of the palette, indexed y * 144 + x
    int overlayColour = 0;  // palette index of the six overlay sprites
    int backgroundColour = 0;
    Palette palette{};  // the colours the numbers are shown in
};

// The picture of a bank $4000-$7FFF: pixel (x, y) shows the overlay colour where its sprite bit
// is set, else the high nibble of its colour byte (screen y mod 8) for a set bitmap bit and the
// low nibble for a clear one, each in its colour of the palette. overlayColour must be 0..15.
Plane PictureFromBank(std::span<const std::uint8_t, kBankSize> bank, int overlayColour,
                      const Palette& palette = {});

// A program file: 30722 bytes, load address $0800, the signature "zimbr" at bytes 19..23, the
// overlay colour at byte 25 and the background colour at byte 26 (both 0..15).
// Throws SavedFileError.
ShownPicture ReadProgramFile(std::span<const std::uint8_t> bytes, const Palette& palette = {});

// A raw file: 16384 bytes of the bank. It does not hold the overlay colour, so the caller gives
// it (0..15); the background colour is that of the screen cells outside the picture window
// (the low nibble of screen 0's first cell). Throws SavedFileError.
ShownPicture ReadRawFile(std::span<const std::uint8_t> bytes, int overlayColour,
                         const Palette& palette = {});

// Which of our files a file is, by its exact size and its first bytes:
//   30722 bytes, load address $0800 and "zimbr" at bytes 19..23   a program file
//   16384 bytes                                                     a raw file
//   anything else                                                   neither
// `header` holds the file's first bytes, 24 at least for a program file. Colour bytes out of
// range do not matter here; the readers above refuse them with a message.
//
// This test comes after the picture header test, which takes a JPEG, BMP or PNG of either size.
// It never takes our own files: a program file starts $00 $08 and has $00 at byte 6 (the BASIC
// line number's high byte); a raw file starts with eleven screen cells left of the picture,
// whose two nibbles are both the background colour ($00, $11, ... $FF). So byte 0 is never 'B',
// byte 6 never 'J', and neither FF D8 FF nor the PNG signature starts either.
enum class SavedFileKind { None, Program, Raw };
SavedFileKind RecogniseSavedFile(std::uintmax_t size, std::span<const std::uint8_t> header);
// The same for the whole of a file's bytes (io/saved_files.hpp looks at a file on disk).
SavedFileKind RecogniseSavedFile(std::span<const std::uint8_t> bytes);

// The display window of the C64 screen, 320 x 200 pixels from raster line 51 down.
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenPictureLeft = kPictureFirstColumn * 8;  // 88
inline constexpr int kScreenPictureTop = 0;
// The display routine switches to a black invalid mode on raster line 228: the window is black
// from its line 177 down.
inline constexpr int kScreenBlackFrom = 228 - 51;

struct ScreenImage {
    std::vector<std::int32_t> pixels = std::vector<std::int32_t>(kScreenWidth * kScreenHeight);

    std::int32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
    }
};

// The display window as the program file's routine shows it: the picture at pixels 88..231 of
// lines 0..167, the background colour around it down to line 176, black (colour 0) below; in
// the picture's palette.
ScreenImage ShowScreen(const ShownPicture& picture);

}  // namespace zimbor
