// Recognising a picture file by its first bytes and decoding it: the whole picture, or only the
// rectangle that a crop needs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "colour/palette.hpp"
#include "colour/planes.hpp"

namespace zimbor {

enum class PictureFormat { Unrecognised, Jpeg, Bmp, Png };

// The header test, on the first bytes of a file (up to 16 are looked at):
//   byte 6 is 'J' (the JFIF marker segment)     -> JPEG
//   otherwise byte 0 is 'B' (a Windows bitmap)  -> BMP
//   otherwise the file starts FF D8 FF          -> JPEG (Exif and other layouts)
//   otherwise the 8-byte PNG signature          -> PNG
// Fewer than 7 bytes is unrecognised. The file name plays no part.
PictureFormat RecognisePictureFormat(std::span<const std::uint8_t> header);

// Bytes the header test needs from the start of a file, and the test that a picture file (or
// standard input) passes before the rest of it is read: a JPEG, BMP or PNG by the header test, or
// a binary PPM ("P6"). Anything else is refused with kNotAPicture after the name.
inline constexpr std::size_t kPictureHeaderBytes = 16;
bool IsPictureStart(std::span<const std::uint8_t> header);
inline constexpr std::string_view kNotAPicture = "not a JPEG, BMP, PNG or PPM picture";

// Reads the first 16 bytes of a file and recognises it. A file that cannot be opened, and a
// folder, are unrecognised. Anything else that is not a regular file (a named pipe, a device,
// a socket) throws PictureError naming it, without a read: such a file would block or never end.
PictureFormat RecognisePictureFile(const std::filesystem::path& path);

// A decoded picture at its own size (or the part of it asked for); pixels are canvas colours
// 0x00BBGGRR, row after row.
struct SourcePicture {
    int width = kWidth;
    int height = kHeight;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kPixels, 0u);
    // Damage that the decoder found and worked around, each in plain words ("the picture data
    // ends early; the missing part is grey"); empty for a sound file.
    std::vector<std::string> warnings;

    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// A picture file that could not be decoded; the message names the file and the problem on one
// line.
class PictureError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The largest picture accepted, checked from the header before anything is allocated.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPicturePixels = 100'000'000;

// The size limits that a decode checks against the header; the defaults are the ones above.
// Smaller limits keep a fuzz run fast.
struct PictureLimits {
    int max_side = kMaxPictureSide;
    std::int64_t max_pixels = kMaxPicturePixels;
};

// Decodes the bytes of a picture in the given format, at full size. `name` is used in messages.
// Throws PictureError.
//   JPEG: accurate integer DCT, fancy upsampling, block smoothing; grey files give equal R, G,
//         B; CMYK and YCCK files are read as Adobe's inverted CMYK (255 = no ink).
//   PNG:  libpng; 16-bit samples are rounded to 8; alpha is composited onto black.
//   BMP:  our own reader (every layout Qt's reader took, read as it read them); alpha is
//         composited onto black.
// Each picture is decoded once, into the pixels returned (4 bytes a pixel; run-length BMP data
// is drawn into one more byte a pixel first).
// A header claiming more than the limits above is refused before anything is allocated; a
// damaged header is refused with what is wrong with it. Picture data that ends early or is
// damaged decodes to what could be read, the rest grey, with a warning saying so.
SourcePicture DecodePicture(std::span<const std::uint8_t> bytes, PictureFormat format,
                            const std::string& name, const PictureLimits& limits = PictureLimits{});

// A picture decoded as DecodePicture decodes it, except that a PNG's pixels that are not opaque
// are composited onto `matte` (a canvas colour, 0x00BBGGRR) rather than onto black; with a
// black matte the pixels are DecodePicture's. `transparent` says whether the PNG had any pixel
// that is not opaque; other formats decode as DecodePicture decodes them, never transparent.
struct MattedPicture {
    SourcePicture picture;
    bool transparent = false;
};
MattedPicture DecodePictureOnMatte(std::span<const std::uint8_t> bytes, PictureFormat format,
                                   const std::string& name, std::uint32_t matte);

// A rectangle of a picture, in its pixels.
struct PictureRegion {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The part of a picture that a region decode keeps.
struct PicturePart {
    SourcePicture picture;  // the region clipped to the picture; empty when they do not meet
    int left = 0;           // where `picture` lies in the whole picture
    int top = 0;
    int pictureWidth = 0;  // the whole picture's size
    int pictureHeight = 0;
    bool transparent = false;  // a PNG with a pixel of the part that is not opaque
};

// Decodes only what the region needs: a JPEG skips the rows above it and decodes only the
// columns near it, a PNG is decoded row by row and a BMP is read as a whole, and only the
// region's pixels are kept. The pixels are exactly those of the same rectangle of a full decode.
// The rest of the file is still read through to find damage, so the warnings are those of the
// whole picture. Throws PictureError as DecodePicture does.
PicturePart DecodePictureRegion(std::span<const std::uint8_t> bytes, PictureFormat format,
                                const std::string& name, const PictureRegion& region,
                                const PictureLimits& limits = PictureLimits{});

// A picture's size as its header gives it, without decoding; nullopt when the bytes (the whole
// file or its start) do not hold a size.
struct PictureSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};
std::optional<PictureSize> ReadPictureSize(std::span<const std::uint8_t> bytes,
                                           PictureFormat format);

// The memory a full decode of the picture may take, in bytes, from its header alone: the
// pixels, the byte a pixel that a palette BMP's run-length data is drawn into, and a JPEG's
// coefficients where the whole file must be buffered (progressive or multi-scan files). 0 when
// the decode refuses the picture before allocating (unrecognised, or beyond the limits); when
// the bytes hold no size, as much as the largest picture within the limits may take.
std::uint64_t EstimateDecodeBytes(std::span<const std::uint8_t> bytes, PictureFormat format,
                                  const PictureLimits& limits = PictureLimits{});

// The whole of a picture file, at most 1 GiB, read only when it is a regular file whose first
// bytes are a JPEG, BMP or PNG picture or a binary PPM (P6): anything else is refused after
// those bytes, so that a 1 GB file of zeros costs nothing. Throws PictureError (the message
// starts with the path as given, control characters escaped) when the file cannot be opened
// or read, is not a regular file, is larger, or is no picture.
std::vector<std::uint8_t> ReadPictureFile(const std::filesystem::path& path);

// How much memory loading a picture file may take: the file's size and EstimateDecodeBytes of
// its start, read without reading the whole file. Throws PictureError as ReadPictureFile does
// when the file cannot be opened or is not a regular file.
std::uint64_t EstimateLoadBytes(const std::filesystem::path& path);

// Reads and decodes a file in the given format; messages start with the path as given.
// Throws PictureError.
SourcePicture LoadPicture(const std::filesystem::path& path, PictureFormat format);

// A binary PPM (P6) crop, the lossless picture the command line also reads: exactly 144 x 168
// pixels, maximum value 255. It lies outside the header test above; LooksLikePpm tells it apart.

// True when the bytes start like a binary PPM ("P6").
bool LooksLikePpm(std::span<const std::uint8_t> bytes);

// The crop as canvas colours. Throws PictureError naming the file when it is not a P6 file, its
// header is malformed, its maximum value is not 255, it is of another size or truncated.
CanvasImage DecodePpmCrop(std::span<const std::uint8_t> bytes, const std::string& name);

}  // namespace zimbor
