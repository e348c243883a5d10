// The decoders behind DecodePicture and DecodePictureRegion, and what they share: the size
// check, the messages, the region arithmetic and the grey that stands in for missing pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "intake/picture.hpp"

namespace zimbor::intake {

// What a decoder is asked for.
struct DecodeRequest {
    PictureLimits limits{};
    std::optional<PictureRegion> region;  // nullopt: the whole picture
    // A JPEG decoded at 1 / this of its size by libjpeg's scaled decoding: 1, 2, 4 or 8. The
    // region, and the part's sizes, are then in the scaled picture's pixels. Other formats: 1.
    int scaleDenominator = 1;
    // The canvas colour a PNG's pixels that are not opaque are composited onto.
    std::uint32_t matte = 0;
};

// The decoder for the format; an unrecognised one throws PictureError.
PicturePart Decode(std::span<const std::uint8_t> bytes, PictureFormat format,
                   const std::string& name, const DecodeRequest& request);

// libjpeg-turbo through the libjpeg API.
PicturePart DecodeJpeg(std::span<const std::uint8_t> bytes, const std::string& name,
                       const DecodeRequest& request);
// libpng.
PicturePart DecodePng(std::span<const std::uint8_t> bytes, const std::string& name,
                      const DecodeRequest& request);
// Our own reader, for every layout of Windows and OS/2 bitmaps.
PicturePart DecodeBmp(std::span<const std::uint8_t> bytes, const std::string& name,
                      const DecodeRequest& request);

// The sizes in the headers, for ReadPictureSize and EstimateDecodeBytes; nullopt when the
// bytes hold none. The JPEG one also gives the bytes of coefficients that libjpeg keeps for the
// whole picture when the file must be buffered (progressive or multi-scan), else 0; the BMP one
// the bits per pixel.
std::optional<PictureSize> JpegHeaderSize(std::span<const std::uint8_t> bytes,
                                          std::uint64_t* bufferedBytes);
std::optional<PictureSize> PngHeaderSize(std::span<const std::uint8_t> bytes);
std::optional<PictureSize> BmpHeaderSize(std::span<const std::uint8_t> bytes, int* bitsPerPixel);

// How much of a file an estimate of its load reads for the header: a JPEG's frame header follows
// its Exif and other segments, which rarely pass 256 KiB.
inline constexpr std::size_t kEstimateHeaderBytes = 256 * 1024;

// Throws the size error when a header's size is beyond the limits (or not positive).
void CheckPictureSize(std::int64_t width, std::int64_t height, const PictureLimits& limits,
                      const std::string& name);

// "name: problem", the name's control characters escaped and the first letter of a library's
// sentence-case message lowered ("Not a JPEG file" -> "not a JPEG file", "JPEG datastream ..."
// stays as it is).
PictureError MakeError(const std::string& name, std::string_view problem);

// The same first-letter rule, for warnings and folded library messages.
std::string LowerFirst(std::string_view text);

// The part of a width x height picture that a request keeps, with its pixels allocated (and
// not yet written): the region clipped to the picture, or the whole picture.
PicturePart StartPart(const DecodeRequest& request, int width, int height);

// The grey that stands in for pixels the file does not hold: what a JPEG decoder shows for a
// block without data (the middle of every channel).
inline constexpr std::uint32_t kMissingGrey = 0x808080;

// Plain-words warnings shared by the decoders.
inline constexpr std::string_view kEndsEarlyGrey =
    "the picture data ends early; the missing part is grey";

// Alpha composited onto black, rounded as Qt's premultiplication rounds (x * a / 255).
constexpr std::uint32_t OntoBlack(std::uint32_t value, std::uint32_t alpha) {
    const std::uint32_t t = value * alpha;
    return (t + (t >> 8) + 0x80) >> 8;
}

// Alpha composited onto a matte's channel: the value's share and the matte's, each rounded as
// OntoBlack rounds; onto black exactly OntoBlack.
constexpr std::uint32_t OntoMatte(std::uint32_t value, std::uint32_t matte, std::uint32_t alpha) {
    const std::uint32_t sum = OntoBlack(value, alpha) + OntoBlack(matte, 255 - alpha);
    return sum > 255 ? 255 : sum;
}

}  // namespace zimbor::intake
