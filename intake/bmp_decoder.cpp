// BMP decoding: the header, the palette or colour masks, and the pixel data, read here from the
// file's bytes.
//
// Every layout that bitmaps are written in is read: 1, 4 and 8 bits a pixel through a palette
// (which may be shorter than the bits allow: an index beyond it reads as black), RLE4 and RLE8
// run-length data, 16 bits (5-5-5) and 24 and 32 bits (8-8-8) straight, colour masks
// (BI_BITFIELDS) on 16 and 32 bits, rows stored top-down (a negative height), the OS/2 1.x header
// with its 16-bit sizes and 3-byte palette entries, and the 64-, 108- and 124-byte headers.
//
// The corners of the format are read as the reader that this one replaced (Qt's) read them, so
// that every picture reads as it always has:
// - A colour field of n bits (up to 8) widens to 8 by multiplying with 256 / 2^n: 5-bit full
//   intensity reads as 248, 6-bit as 252; the 5-5-5 of a 16-bit bitmap without masks too. A
//   mask need not be contiguous: its bits are taken from its lowest set bit up, and the largest
//   value they hold widens to below 256. A mask of all 32 bits is refused.
// - A 32-bit bitmap without masks has alpha only when a 108- or 124-byte header gives the alpha
//   mask FF000000; with masks, whenever a 108- or 124-byte header gives an alpha mask. Alpha is
//   composited onto black (a transparent pixel ends black, like the canvas before anything is
//   drawn).
// - Run-length data is drawn into one byte a pixel, row after row from the bottom, as into one
//   long strip: a run or absolute stretch that goes past the end of its row goes on at the start
//   of the row below (already drawn), and only the end of the bottom row stops it (a stretch
//   stopped there reads only the pixels it keeps). Pixels that the data skips or never reaches
//   keep palette entry 0.
// Where that reader went wrong, this one does not: a field wider than 8 bits keeps its top 8
// bits (it read as 0), and run-length data that ends inside a run or stretch keeps the pixels it
// holds (an RLE8 stretch made it refuse the whole file, an RLE4 one drew stale bytes).
//
// The header is looked at before anything else, for three reasons: a damaged header gets a
// message that says what is wrong with it; the size is checked before anything is allocated; and
// the header tells how much pixel data the file should hold, so a file cut short is found and its
// missing rows shown grey with a warning.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "intake/decoders.hpp"

namespace zimbor::intake {

namespace {

// No scanner, camera or program makes a bitmap a million pixels on a side: a header that says
// so is damaged, not merely large.
constexpr std::int64_t kPlausibleSide = 1 << 20;

// --- The header.

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeader = 12;  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr std::uint32_t kInfoHeader = 40;  // Windows 3
constexpr std::uint32_t kOs2Header = 64;   // OS/2 2.x
constexpr std::uint32_t kV4Header = 108;   // Windows 95: colour masks in the header
constexpr std::uint32_t kV5Header = 124;   // Windows 98

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

struct BmpHeader {
    std::uint32_t data_offset = 0;
    std::uint32_t header_size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // as stored: negative for rows stored top-down
    std::uint32_t planes = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colours_used = 0;
};

std::uint32_t ReadLittle(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
    std::uint32_t v = 0;
    for (std::size_t i = count; i-- > 0;) v = v << 8 | bytes[at + i];
    return v;
}

// The fields read; nullopt when the file ends inside them. The four header sizes of the Windows
// layout have 32-bit sizes; any other size is read as the OS/2 1.x layout (and refused below
// unless it is 12).
std::optional<BmpHeader> ParseHeader(std::span<const std::uint8_t> bytes) {
    BmpHeader h;
    if (bytes.size() < kFileHeaderSize + 4) return std::nullopt;
    h.data_offset = ReadLittle(bytes, 10, 4);
    h.header_size = ReadLittle(bytes, 14, 4);
    const bool windows = h.header_size == kInfoHeader || h.header_size == kOs2Header ||
                         h.header_size == kV4Header || h.header_size == kV5Header;
    if (windows) {
        if (bytes.size() < kFileHeaderSize + kInfoHeader) return std::nullopt;
        h.width = static_cast<std::int32_t>(ReadLittle(bytes, 18, 4));
        h.height = static_cast<std::int32_t>(ReadLittle(bytes, 22, 4));
        h.planes = ReadLittle(bytes, 26, 2);
        h.bits = ReadLittle(bytes, 28, 2);
        h.compression = ReadLittle(bytes, 30, 4);
        h.colours_used = ReadLittle(bytes, 46, 4);
    } else {
        if (bytes.size() < kFileHeaderSize + kCoreHeader) return std::nullopt;
        h.width = static_cast<std::int16_t>(ReadLittle(bytes, 18, 2));
        h.height = static_cast<std::int16_t>(ReadLittle(bytes, 20, 2));
        h.planes = ReadLittle(bytes, 22, 2);
        h.bits = ReadLittle(bytes, 24, 2);
    }
    return h;
}

bool IsPaletted(const BmpHeader& h) {
    return h.bits <= 8;
}

std::uint32_t PaletteSize(const BmpHeader& h) {
    if (!IsPaletted(h)) return 0;
    return h.colours_used != 0 ? h.colours_used : 1u << h.bits;
}

// Bytes of one stored row, padded to 4 bytes.
std::uint64_t Stride(const BmpHeader& h) {
    return (static_cast<std::uint64_t>(h.width) * h.bits + 31) / 32 * 4;
}

// The end of the header, the colour masks and the palette.
std::uint64_t TablesEnd(const BmpHeader& h) {
    std::uint64_t at = kFileHeaderSize + h.header_size;
    if (h.header_size < kV4Header && h.compression == kBitfields) at += 12;
    return at + std::uint64_t{PaletteSize(h)} * (h.header_size == kCoreHeader ? 3 : 4);
}

// Where the pixel data starts: after the tables, or further on where the file header says so
// (an offset that points back into the tables is taken as damaged and passed over).
std::uint64_t DataStart(const BmpHeader& h) {
    return std::max<std::uint64_t>(TablesEnd(h), h.data_offset);
}

// What is wrong with a header that no bitmap has, or one of a kind that is not read; empty when
// nothing.
std::string HeaderFault(const BmpHeader& h) {
    const bool windows = h.header_size == kInfoHeader || h.header_size == kOs2Header ||
                         h.header_size == kV4Header || h.header_size == kV5Header;
    if (!windows && h.header_size != kCoreHeader) {
        if (h.header_size == 52 || h.header_size == 56) {
            return "its info header of " + std::to_string(h.header_size) +
                   " bytes (Adobe's version 2 or 3) is not supported";
        }
        return "an info header of " + std::to_string(h.header_size) +
               " bytes is not one that bitmaps have (12, 40, 64, 108 or 124)";
    }
    if (h.planes != 1) return "the number of planes is " + std::to_string(h.planes) + ", not 1";
    switch (h.bits) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return std::to_string(h.bits) + " bits per pixel is not one of 1, 4, 8, 16, 24, 32";
    }
    switch (h.compression) {
        case kRgb:
            break;
        case kRle8:
            if (h.bits != 8)
                return "RLE8 compression with " + std::to_string(h.bits) + " bits per pixel";
            break;
        case kRle4:
            if (h.bits != 4)
                return "RLE4 compression with " + std::to_string(h.bits) + " bits per pixel";
            break;
        case kBitfields:
            if (h.bits != 16 && h.bits != 32) {
                return "colour masks with " + std::to_string(h.bits) + " bits per pixel";
            }
            break;
        case 4:
        case 5:
            return "JPEG and PNG data inside a bitmap is not supported";
        default:
            return "compression type " + std::to_string(h.compression) + " is unknown";
    }
    if (h.width <= 0) return "width " + std::to_string(h.width) + " is not a picture width";
    if (h.height == 0 || h.height == INT32_MIN) {
        return "height " + std::to_string(h.height) + " is not a picture height";
    }
    if (h.width > kPlausibleSide) {
        return "width " + std::to_string(h.width) + " is not a plausible picture width";
    }
    if (std::abs(h.height) > kPlausibleSide) {
        return "height " + std::to_string(std::abs(h.height)) +
               " is not a plausible picture height";
    }
    if (IsPaletted(h) && PaletteSize(h) > 256) {
        return "a palette of " + std::to_string(PaletteSize(h)) + " colours (at most 256 fit)";
    }
    return {};
}

// How much of a run-length encoded picture the data reaches: the number of rows, from the bottom,
// that the data finishes (all of them when it ends with its end-of-picture code). Stretches are
// taken as kept within their row.
std::int64_t RleRowsReached(std::span<const std::uint8_t> data, const BmpHeader& h) {
    const bool rle4 = h.compression == kRle4;
    const std::int64_t width = h.width;
    const std::int64_t height = h.height;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::size_t at = 0;
    const auto next = [&](std::uint8_t& b) {
        if (at >= data.size()) return false;
        b = data[at++];
        return true;
    };
    // Where the data ends: the rows finished, and the current one if it was drawn to its end.
    const auto reached = [&] { return y + (x >= width ? 1 : 0); };
    while (y < height) {
        std::uint8_t count = 0;
        std::uint8_t code = 0;
        if (!next(count)) return reached();
        if (count != 0) {  // a run of one value (two nibbles for RLE4)
            if (!next(code)) return reached();
            x += std::min<std::int64_t>(count, width - x);
            continue;
        }
        if (!next(code)) return reached();
        if (code == 0) {  // end of row
            x = 0;
            ++y;
        } else if (code == 1) {  // end of picture
            return height;
        } else if (code == 2) {  // move right and up
            std::uint8_t dx = 0;
            std::uint8_t dy = 0;
            if (!next(dx) || !next(dy)) return reached();
            x = std::min(x + dx, width - 1);
            y = std::min<std::int64_t>(y + dy, height - 1);
        } else {  // `code` pixels stored as they are, padded to 16 bits
            const auto pixels = static_cast<std::size_t>(std::min<std::int64_t>(code, width - x));
            const std::size_t stored = rle4 ? (pixels + 1) / 2 : pixels;
            const std::size_t padded = stored + (stored & 1);
            if (data.size() - at < padded) return reached();
            at += padded;
            x += static_cast<std::int64_t>(pixels);
        }
    }
    return height;
}

// The rows (in picture order, top row 0) that the file holds no data for: [first, last).
struct MissingRows {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

MissingRows FindMissingRows(std::span<const std::uint8_t> bytes, const BmpHeader& h) {
    const std::int64_t height = std::abs(h.height);
    const std::uint64_t start = DataStart(h);
    const std::uint64_t available = bytes.size() > start ? bytes.size() - start : 0;
    std::int64_t present = height;
    if (h.compression == kRle8 || h.compression == kRle4) {
        present = RleRowsReached(
            bytes.subspan(static_cast<std::size_t>(std::min<std::uint64_t>(start, bytes.size()))),
            h);
    } else {
        present = static_cast<std::int64_t>(
            std::min<std::uint64_t>(available / Stride(h), static_cast<std::uint64_t>(height)));
    }
    if (present >= height) return {};
    // Stored rows run from the bottom up, or from the top down when the height is negative.
    if (h.height < 0) return {present, height};
    return {0, height - present};
}

// --- Colours.

constexpr std::uint32_t Canvas(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | g << 8 | b << 16;
}

// The palette as canvas colours. An index beyond the entries the file holds reads as black.
using Palette = std::array<std::uint32_t, 256>;

Palette ReadPalette(std::span<const std::uint8_t> bytes, const BmpHeader& h) {
    Palette palette{};
    const std::size_t entry = h.header_size == kCoreHeader ? 3 : 4;
    std::size_t at = kFileHeaderSize + h.header_size;
    for (std::uint32_t i = 0; i < PaletteSize(h); ++i, at += entry) {
        palette[i] = Canvas(bytes[at + 2], bytes[at + 1], bytes[at]);  // stored B, G, R
    }
    return palette;
}

// One colour field of a 16- or 32-bit pixel, moved down to bit 0 and widened to 8 bits (always
// below 256).
class Field {
  public:
    Field() = default;
    explicit Field(std::uint32_t mask)
        : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)) {
        const std::uint32_t top = mask >> shift_;  // the largest value the field holds
        const auto width = static_cast<int>(std::bit_width(top));
        if (width > 8) {
            drop_ = width - 8;
        } else {
            scale_ = 256 / (top + 1);
        }
    }
    std::uint32_t Of(std::uint32_t pixel) const {
        const std::uint32_t value = (pixel & mask_) >> shift_;
        return drop_ > 0 ? value >> drop_ : value * scale_;
    }

  private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    std::uint32_t scale_ = 0;  // fields of up to 8 bits: 256 / (the largest value + 1)
    int drop_ = 0;             // wider fields: the low bits dropped
};

// How a 16-, 24- or 32-bit pixel holds its colour.
struct DirectLayout {
    Field red, green, blue, alpha;
    bool has_alpha = false;
    bool plain = false;  // 24 or 32 bits, B, G, R (and alpha) a byte each
};

// The colour masks, red, green, blue and alpha: in a 108- or 124-byte header, or else the
// three after the header (without an alpha mask). A shorter header without bit fields has no
// masks, and the bytes after it are palette or pixels, or past the end of a small file.
std::array<std::uint32_t, 4> ReadMasks(std::span<const std::uint8_t> bytes, const BmpHeader& h) {
    std::array<std::uint32_t, 4> masks{};
    const bool in_header = h.header_size >= kV4Header;
    if (!in_header && h.compression != kBitfields) return masks;
    std::size_t at = kFileHeaderSize + (in_header ? kInfoHeader : h.header_size);
    for (std::size_t i = 0; i < (in_header ? 4 : 3); ++i, at += 4) {
        masks[i] = ReadLittle(bytes, at, 4);
    }
    return masks;
}

// The layout, or nullopt when a mask has all 32 bits set (such a bitmap has always been refused).
std::optional<DirectLayout> ReadDirectLayout(std::span<const std::uint8_t> bytes,
                                             const BmpHeader& h) {
    DirectLayout layout;
    const std::array<std::uint32_t, 4> masks = ReadMasks(bytes, h);
    if (h.compression == kBitfields) {
        if (std::ranges::find(masks, 0xFFFFFFFFu) != masks.end()) return std::nullopt;
        layout.red = Field(masks[0]);
        layout.green = Field(masks[1]);
        layout.blue = Field(masks[2]);
        layout.alpha = Field(masks[3]);
        layout.has_alpha = masks[3] != 0;
    } else if (h.bits == 16) {
        layout.red = Field(0x7C00);
        layout.green = Field(0x03E0);
        layout.blue = Field(0x001F);
    } else {
        layout.plain = true;
        layout.has_alpha = h.bits == 32 && masks[3] == 0xFF000000u;
    }
    return layout;
}

// --- Rows.

// Columns [left, left + count) of one stored row, as canvas colours.
void PaletteRow(const std::uint8_t* row, std::uint32_t bits, const Palette& palette, int left,
                int count, std::uint32_t* out) {
    const auto first = static_cast<std::size_t>(left);
    const auto last = first + static_cast<std::size_t>(count);
    switch (bits) {
        case 1:
            for (std::size_t x = first; x < last; ++x) {
                *out++ = palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
            }
            return;
        case 4:
            for (std::size_t x = first; x < last; ++x) {
                *out++ = palette[(row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0xF];
            }
            return;
        default:
            for (std::size_t x = first; x < last; ++x) *out++ = palette[row[x]];
            return;
    }
}

void DirectRow(const std::uint8_t* row, std::uint32_t bits, const DirectLayout& layout, int left,
               int count, std::uint32_t* out) {
    const std::size_t step = bits / 8;
    const std::uint8_t* in = row + static_cast<std::size_t>(left) * step;
    if (layout.plain && !layout.has_alpha) {
        for (int x = 0; x < count; ++x, in += step) *out++ = Canvas(in[2], in[1], in[0]);
        return;
    }
    if (layout.plain) {
        for (int x = 0; x < count; ++x, in += step) {
            const std::uint32_t a = in[3];
            *out++ = Canvas(OntoBlack(in[2], a), OntoBlack(in[1], a), OntoBlack(in[0], a));
        }
        return;
    }
    for (int x = 0; x < count; ++x, in += step) {
        std::uint32_t pixel = in[0] | std::uint32_t{in[1]} << 8;
        if (step == 4) pixel |= std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
        const std::uint32_t r = layout.red.Of(pixel);
        const std::uint32_t g = layout.green.Of(pixel);
        const std::uint32_t b = layout.blue.Of(pixel);
        if (layout.has_alpha) {
            const std::uint32_t a = layout.alpha.Of(pixel);
            *out++ = Canvas(OntoBlack(r, a), OntoBlack(g, a), OntoBlack(b, a));
        } else {
            *out++ = Canvas(r, g, b);
        }
    }
}

// --- Run-length data.

// Draws run-length data into one byte a pixel, `stride` bytes a row, the top row first. The data
// draws from the bottom row up, as into one long strip: a run or stretch that goes past the end
// of its row goes on at the start of the row below, and only the end of the bottom row stops it.
// Drawing stops at the end-of-picture code, after the top row, or where the data ends (inside a
// run or stretch: after the pixels the data still holds).
void DrawRunLength(std::span<const std::uint8_t> data, bool rle4, std::size_t width,
                   std::size_t height, std::size_t stride, std::vector<std::uint8_t>& indices) {
    std::size_t at = 0;
    const auto next = [&](std::uint8_t& b) {
        if (at >= data.size()) return false;
        b = data[at++];
        return true;
    };
    const auto row_start = [&](std::size_t y) { return (height - 1 - y) * stride; };
    const std::size_t end = row_start(0) + width;  // the end of the bottom row
    std::uint8_t* const pixels = indices.data();
    std::size_t x = 0;
    std::size_t y = 0;
    std::size_t p = row_start(0);
    // RLE4 holds two pixels a byte, the high nibble first.
    const auto nibble = [](const std::uint8_t* in, std::size_t i) {
        return static_cast<std::uint8_t>((i & 1) != 0 ? in[i / 2] & 0xF : in[i / 2] >> 4);
    };
    while (y < height) {
        std::uint8_t count = 0;
        std::uint8_t code = 0;
        if (!next(count)) return;
        if (count != 0) {  // a run of one value (of two alternating nibbles for RLE4)
            const std::size_t n = std::min<std::size_t>(count, end - p);
            std::uint8_t value = 0;
            if (!next(value)) return;
            if (rle4) {
                for (std::size_t i = 0; i < n; ++i) pixels[p++] = nibble(&value, i & 1);
            } else {
                std::fill_n(pixels + p, n, value);
                p += n;
            }
            x += n;
            continue;
        }
        if (!next(code) || code == 1) return;  // end of picture
        if (code == 0) {                       // end of row
            x = 0;
            if (++y < height) p = row_start(y);
        } else if (code == 2) {  // move right and up
            std::uint8_t dx = 0;
            std::uint8_t dy = 0;
            if (!next(dx) || !next(dy)) return;
            x = std::min(x + dx, width - 1);
            y = std::min<std::size_t>(y + dy, height - 1);
            p = row_start(y) + x;
        } else {  // `code` pixels stored as they are, padded to 16 bits
            const std::size_t n = std::min<std::size_t>(code, end - p);
            const std::size_t stored = rle4 ? (n + 1) / 2 : n;
            const std::size_t held = std::min(stored, data.size() - at);
            const std::uint8_t* in = data.data() + at;
            if (rle4) {
                const std::size_t drawn = std::min(n, 2 * held);
                for (std::size_t i = 0; i < drawn; ++i) pixels[p++] = nibble(in, i);
            } else {
                std::copy_n(in, held, pixels + p);
                p += held;
            }
            if (held < stored) return;
            at = std::min(at + stored + (stored & 1), data.size());
            x += n;
        }
    }
}

}  // namespace

std::optional<PictureSize> BmpHeaderSize(std::span<const std::uint8_t> bytes, int* bitsPerPixel) {
    const std::optional<BmpHeader> h = ParseHeader(bytes);
    if (!h) return std::nullopt;
    if (bitsPerPixel != nullptr) *bitsPerPixel = static_cast<int>(h->bits);
    return PictureSize{h->width, h->height < 0 ? -h->height : h->height};
}

PicturePart DecodeBmp(std::span<const std::uint8_t> bytes, const std::string& name,
                      const DecodeRequest& request) {
    const std::optional<BmpHeader> header = ParseHeader(bytes);
    if (!header) {
        throw MakeError(name, "the BMP header is damaged: the file ends after " +
                                  std::to_string(bytes.size()) + " bytes, inside the header");
    }
    const BmpHeader& h = *header;
    if (const std::string fault = HeaderFault(h); !fault.empty()) {
        throw MakeError(name, "the BMP header is damaged: " + fault);
    }
    // The whole palette and at least some pixel data must be there.
    if (TablesEnd(h) >= bytes.size()) {
        throw MakeError(name, "cannot read the BMP file: the file ends after " +
                                  std::to_string(bytes.size()) + " bytes, before the picture data");
    }
    if (h.data_offset >= bytes.size()) {
        throw MakeError(name, "cannot read the BMP file: the picture data would start at byte " +
                                  std::to_string(h.data_offset) + ", after the end of the file (" +
                                  std::to_string(bytes.size()) + " bytes)");
    }
    const std::int64_t width = h.width;
    const std::int64_t height = std::abs(h.height);
    CheckPictureSize(width, height, request.limits, name);
    const MissingRows missing = FindMissingRows(bytes, h);

    PicturePart part = StartPart(request, static_cast<int>(width), static_cast<int>(height));
    SourcePicture& kept = part.picture;
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    const bool top_down = h.height < 0;
    const std::span<const std::uint8_t> data = bytes.subspan(DataStart(h));
    const auto w = static_cast<std::size_t>(width);
    const auto rows = static_cast<std::size_t>(height);

    Palette palette{};
    std::optional<DirectLayout> direct;
    if (IsPaletted(h)) {
        palette = ReadPalette(bytes, h);
    } else if (missing.last - missing.first < height) {
        direct = ReadDirectLayout(bytes, h);
        if (!direct) throw MakeError(name, "cannot read the BMP file: unable to read image data");
    }

    // Run-length data is drawn whole first: a run may reach into any row below its own.
    std::vector<std::uint8_t> indices;
    const std::size_t rle_stride = (w + 3) / 4 * 4;
    if (rle && missing.last - missing.first < height) {
        indices.assign(rle_stride * rows, 0);
        DrawRunLength(data, h.compression == kRle4, w, rows, rle_stride, indices);
    }

    const auto stride = static_cast<std::size_t>(Stride(h));
    for (int y = 0; y < kept.height; ++y) {
        const int row = part.top + y;
        std::uint32_t* out =
            kept.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(kept.width);
        if (row >= missing.first && row < missing.last) {
            std::fill_n(out, kept.width, kMissingGrey);  // no data: grey
            continue;
        }
        // Rows are stored from the bottom up, or from the top down when the height is negative.
        const std::size_t stored =
            top_down ? static_cast<std::size_t>(row) : rows - 1 - static_cast<std::size_t>(row);
        if (rle) {
            // Drawn from the bottom of the strip up, whatever the order the header gives.
            const std::uint8_t* in = indices.data() + (rows - 1 - stored) * rle_stride;
            PaletteRow(in, 8, palette, part.left, kept.width, out);
        } else if (IsPaletted(h)) {
            PaletteRow(data.data() + stored * stride, h.bits, palette, part.left, kept.width, out);
        } else {
            DirectRow(data.data() + stored * stride, h.bits, *direct, part.left, kept.width, out);
        }
    }

    if (missing.last > missing.first) kept.warnings.emplace_back(kEndsEarlyGrey);
    return part;
}

}  // namespace zimbor::intake
