// The header test, reading a picture file, sizes from headers, and the choice of decoder.
#include "intake/picture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "intake/decoders.hpp"
#include "intake/input_file.hpp"
#include "intake/text.hpp"

namespace zimbor {

namespace {

// The test needs byte 6, so a shorter file is never recognised.
constexpr std::size_t kShortestHeader = 7;

constexpr std::uint8_t kLetterJ = 0x4A;  // offset 6 of a JFIF file: "JFIF" in its APP0 segment
constexpr std::uint8_t kLetterB = 0x42;  // offset 0 of a Windows bitmap: "BM"
// Start-of-image marker and the first byte of the next marker: every JPEG, whatever segment
// comes first (Exif APP1, a bare DQT, ...).
constexpr std::array<std::uint8_t, 3> kJpegStart = {0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A binary PPM, the command line's crop format.
constexpr std::array<std::uint8_t, 2> kPpmStart = {'P', '6'};

// A file larger than this is not read into memory: no picture within the size limits needs
// anywhere near as much.
constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t{1} << 30;

template <std::size_t N>
bool StartsWith(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& prefix) {
    return bytes.size() >= N && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::uint32_t ReadBig(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < count; ++i) v = v << 8 | bytes[at + i];
    return v;
}

}  // namespace

PictureFormat RecognisePictureFormat(std::span<const std::uint8_t> header) {
    if (header.size() < kShortestHeader) return PictureFormat::Unrecognised;
    if (header[6] == kLetterJ) return PictureFormat::Jpeg;
    if (header[0] == kLetterB) return PictureFormat::Bmp;
    if (StartsWith(header, kJpegStart)) return PictureFormat::Jpeg;
    if (StartsWith(header, kPngSignature)) return PictureFormat::Png;
    return PictureFormat::Unrecognised;
}

bool IsPictureStart(std::span<const std::uint8_t> header) {
    return RecognisePictureFormat(header) != PictureFormat::Unrecognised ||
           StartsWith(header, kPpmStart);
}

PictureFormat RecognisePictureFile(const std::filesystem::path& path) {
    // Non-blocking, so that a named pipe without a writer does not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return PictureFormat::Unrecognised;
    struct stat info {};
    const bool looked = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!looked || S_ISDIR(info.st_mode)) return PictureFormat::Unrecognised;
    // A regular file is read, with the same checks as every other read; a pipe or a device is
    // refused there, with its message.
    try {
        return RecognisePictureFormat(ReadFileStart(path, kPictureHeaderBytes).bytes);
    } catch (const PictureError&) {
        if (S_ISREG(info.st_mode)) return PictureFormat::Unrecognised;  // e.g. no permission
        throw;
    }
}

SourcePicture DecodePicture(std::span<const std::uint8_t> bytes, PictureFormat format,
                            const std::string& name, const PictureLimits& limits) {
    return intake::Decode(bytes, format, name, {.limits = limits, .region = std::nullopt}).picture;
}

MattedPicture DecodePictureOnMatte(std::span<const std::uint8_t> bytes, PictureFormat format,
                                   const std::string& name, std::uint32_t matte) {
    PicturePart part =
        intake::Decode(bytes, format, name, {.region = std::nullopt, .matte = matte});
    return MattedPicture{std::move(part.picture), part.transparent};
}

PicturePart DecodePictureRegion(std::span<const std::uint8_t> bytes, PictureFormat format,
                                const std::string& name, const PictureRegion& region,
                                const PictureLimits& limits) {
    return intake::Decode(bytes, format, name, {.limits = limits, .region = region});
}

std::optional<PictureSize> ReadPictureSize(std::span<const std::uint8_t> bytes,
                                           PictureFormat format) {
    switch (format) {
        case PictureFormat::Jpeg:
            return intake::JpegHeaderSize(bytes, nullptr);
        case PictureFormat::Bmp:
            return intake::BmpHeaderSize(bytes, nullptr);
        case PictureFormat::Png:
            return intake::PngHeaderSize(bytes);
        case PictureFormat::Unrecognised:
            break;
    }
    return std::nullopt;
}

std::uint64_t EstimateDecodeBytes(std::span<const std::uint8_t> bytes, PictureFormat format,
                                  const PictureLimits& limits) {
    constexpr std::uint64_t kPixelBytes = 4;
    std::optional<PictureSize> size;
    std::uint64_t extra = 0;
    switch (format) {
        case PictureFormat::Unrecognised:
            return 0;  // refused without decoding (or a PPM crop, read as it is)
        case PictureFormat::Jpeg:
            size = intake::JpegHeaderSize(bytes, &extra);
            break;
        case PictureFormat::Png:
            size = intake::PngHeaderSize(bytes);
            break;
        case PictureFormat::Bmp: {
            int bits = 0;
            size = intake::BmpHeaderSize(bytes, &bits);
            if (size && bits <= 8) {
                // Run-length data is drawn into one byte a pixel beside the picture's pixels;
                // counted for every palette bitmap, which at worst overestimates.
                extra = static_cast<std::uint64_t>(size->width) *
                        static_cast<std::uint64_t>(size->height);
            }
            break;
        }
    }
    if (!size) {
        // No size to go by: as much as the largest picture the limits let through may take,
        // its pixels and, at worst, the coefficients of a progressive CMYK JPEG (four
        // components at full resolution, 2 bytes a sample).
        constexpr std::uint64_t kWorstBytesPerPixel = kPixelBytes + 4 * 2;
        return static_cast<std::uint64_t>(limits.max_pixels) * kWorstBytesPerPixel;
    }
    if (size->width <= 0 || size->height <= 0 || size->width > limits.max_side ||
        size->height > limits.max_side || size->width * size->height > limits.max_pixels) {
        return 0;  // refused from the header, before anything is allocated
    }
    return static_cast<std::uint64_t>(size->width * size->height) * kPixelBytes + extra;
}

std::vector<std::uint8_t> ReadPictureFile(const std::filesystem::path& path) {
    // The start first: a file of no known kind is refused without reading the rest.
    const FileStart start = ReadFileStart(path, kPictureHeaderBytes);
    if (!IsPictureStart(start.bytes)) throw intake::MakeError(path.string(), kNotAPicture);
    return ReadRegularFile(path, kMaxPictureFileBytes);
}

std::uint64_t EstimateLoadBytes(const std::filesystem::path& path) {
    const FileStart start = ReadFileStart(path, intake::kEstimateHeaderBytes);
    return start.size + EstimateDecodeBytes(start.bytes, RecognisePictureFormat(start.bytes));
}

SourcePicture LoadPicture(const std::filesystem::path& path, PictureFormat format) {
    return DecodePicture(ReadPictureFile(path), format, path.string());
}

namespace intake {

namespace {

PicturePart DecodeAs(std::span<const std::uint8_t> bytes, PictureFormat format,
                     const std::string& name, const DecodeRequest& request) {
    switch (format) {
        case PictureFormat::Jpeg:
            return DecodeJpeg(bytes, name, request);
        case PictureFormat::Bmp:
            return DecodeBmp(bytes, name, request);
        case PictureFormat::Png:
            return DecodePng(bytes, name, request);
        case PictureFormat::Unrecognised:
            break;
    }
    throw MakeError(name, "not a JPEG, BMP or PNG file");
}

constexpr std::array<std::uint8_t, 2> kJpegSoi = {0xFF, 0xD8};
constexpr std::array<std::uint8_t, 2> kBmpSignature = {'B', 'M'};

// What the decoder said of a file that the header test took for a picture on a single letter,
// said as what it is: a file that is no picture. Any other file's error stays as it is.
PictureError Recognised(const PictureError& error, std::span<const std::uint8_t> bytes,
                        PictureFormat format, const std::string& name) {
    const bool weak = RecognisePictureFormat(bytes) == format &&
                      ((format == PictureFormat::Jpeg && !StartsWith(bytes, kJpegSoi)) ||
                       (format == PictureFormat::Bmp && !StartsWith(bytes, kBmpSignature)));
    if (!weak) return error;
    // The decoder's message without the name before it.
    std::string why = error.what();
    const std::string prefix = EscapeControlCharacters(name) + ": ";
    if (why.starts_with(prefix)) why.erase(0, prefix.size());
    const auto replaced = [&](std::string_view start, std::string_view by) {
        if (why.starts_with(start)) why = std::string(by) + why.substr(start.size());
    };
    std::string looks;
    if (format == PictureFormat::Jpeg) {
        // "J" at byte 6, where a JPEG's JFIF segment has it.
        looks = "a JPEG";
        replaced("not a JPEG file: starts with", "it does not start as one: it starts with");
    } else {
        // "B" at byte 0, where a bitmap's "BM" starts.
        looks = "a BMP";
        replaced("the BMP header is damaged:", "its header is damaged:");
        replaced("cannot read the BMP file:", "it cannot be read as one:");
    }
    return MakeError(
        name, "not a picture this converter reads (it looks like " + looks + ", but " + why + ")");
}

}  // namespace

PicturePart Decode(std::span<const std::uint8_t> bytes, PictureFormat format,
                   const std::string& name, const DecodeRequest& request) {
    try {
        return DecodeAs(bytes, format, name, request);
    } catch (const PictureError& e) {
        throw Recognised(e, bytes, format, name);
    }
}

void CheckPictureSize(std::int64_t width, std::int64_t height, const PictureLimits& limits,
                      const std::string& name) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0) throw MakeError(name, "picture has no pixels (" + size + ")");
    if (width > limits.max_side || height > limits.max_side || width * height > limits.max_pixels) {
        throw MakeError(name, "picture too large: " + size + " pixels (at most " +
                                  std::to_string(limits.max_side) + " on a side and " +
                                  std::to_string(limits.max_pixels) + " in all)");
    }
}

std::string LowerFirst(std::string_view problem) {
    std::string text(problem);
    const auto is_lower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
    if (text.size() >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
        is_lower(text[1])) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

PictureError MakeError(const std::string& name, std::string_view problem) {
    return PictureError(EscapeControlCharacters(name) + ": " +
                        EscapeControlCharacters(LowerFirst(problem)));
}

PicturePart StartPart(const DecodeRequest& request, int width, int height) {
    PicturePart part;
    part.pictureWidth = width;
    part.pictureHeight = height;
    PictureRegion r{0, 0, width, height};
    if (request.region) {
        // Clipped to the picture, in 64 bits so that no corner far outside can overflow.
        const PictureRegion& want = *request.region;
        const std::int64_t x0 = std::clamp<std::int64_t>(want.left, 0, width);
        const std::int64_t y0 = std::clamp<std::int64_t>(want.top, 0, height);
        const std::int64_t x1 =
            std::clamp<std::int64_t>(std::int64_t{want.left} + std::max(want.width, 0), x0, width);
        const std::int64_t y1 =
            std::clamp<std::int64_t>(std::int64_t{want.top} + std::max(want.height, 0), y0, height);
        r = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
             static_cast<int>(y1 - y0)};
    }
    part.left = r.left;
    part.top = r.top;
    part.picture.width = r.width;
    part.picture.height = r.height;
    // Allocated without being filled: every decoder writes every pixel it keeps.
    part.picture.pixels = std::vector<std::uint32_t>(static_cast<std::size_t>(r.width) *
                                                     static_cast<std::size_t>(r.height));
    return part;
}

std::optional<PictureSize> PngHeaderSize(std::span<const std::uint8_t> bytes) {
    // The signature, then the IHDR chunk: length, "IHDR", width and height (big-endian).
    if (bytes.size() < 24 || !std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR")) {
        return std::nullopt;
    }
    return PictureSize{ReadBig(bytes, 16, 4), ReadBig(bytes, 20, 4)};
}

std::optional<PictureSize> JpegHeaderSize(std::span<const std::uint8_t> bytes,
                                          std::uint64_t* bufferedBytes) {
    // Marker segments from the start: FF, the marker, a two-byte length counting itself; the
    // frame header (SOFn) holds the size and the components' sampling factors. The file is
    // buffered whole when the frame is progressive, or when the first scan does not hold every
    // component (several sequential scans).
    std::optional<PictureSize> size;
    int components = 0;
    double coefficientsPerPixel = 0;  // coefficient blocks' share of the picture, all components
    bool buffered = false;
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) return size;  // not a marker where one should be: stop looking
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;  // markers without a segment
            continue;
        }
        if (marker == 0xD9) break;  // end of image
        const std::size_t length = ReadBig(bytes, at + 2, 2);
        if (length < 2) break;
        const std::size_t body = at + 4;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !size && body + 6 <= bytes.size()) {
            size = PictureSize{ReadBig(bytes, body + 3, 2), ReadBig(bytes, body + 1, 2)};
            components = bytes[body + 5];
            buffered = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            int hmax = 1;
            int vmax = 1;
            const std::size_t listed = std::min<std::size_t>(static_cast<std::size_t>(components),
                                                             (bytes.size() - body - 6) / 3);
            for (std::size_t c = 0; c < listed; ++c) {
                const std::uint8_t factors = bytes[body + 6 + 3 * c + 1];
                hmax = std::max(hmax, factors >> 4);
                vmax = std::max(vmax, factors & 15);
            }
            for (std::size_t c = 0; c < listed; ++c) {
                const std::uint8_t factors = bytes[body + 6 + 3 * c + 1];
                coefficientsPerPixel += static_cast<double>((factors >> 4) * (factors & 15)) /
                                        static_cast<double>(hmax * vmax);
            }
        }
        if (marker == 0xDA) {  // the first scan: entropy data follows, so stop here
            if (size && body < bytes.size() && bytes[body] < components) buffered = true;
            break;
        }
        at += 2 + length;
    }
    if (bufferedBytes != nullptr) {
        // 2 bytes a coefficient, 64 coefficients to an 8 x 8 block: 2 bytes a sample.
        *bufferedBytes = size && buffered
                             ? static_cast<std::uint64_t>(coefficientsPerPixel * 2.0 *
                                                          static_cast<double>(size->width) *
                                                          static_cast<double>(size->height))
                             : 0;
    }
    return size;
}

}  // namespace intake

}  // namespace zimbor
