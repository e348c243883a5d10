// Our bitmap reader against Qt's (QImageReader), the reader the intake used before it had its
// own: the sample bitmaps (the fuzz seeds among them), a table of generated layouts, every
// truncation of them and bytes changed in their pixel data must read to the same pixels.
//
// Qt is read as the intake used to read it: the format forced, and run-length pictures drawn
// into an 8-bit image cleared to palette entry 0. Where a file ends early, Qt leaves the rows
// it has no data for as whatever memory held and we show them grey: rows that are grey in our
// picture are not compared then.
//
// Two departures from Qt are deliberate, and tested in bmp_test.cpp: colour fields wider than
// 8 bits keep their top 8 bits (Qt makes them 0), and run-length data that ends inside a run or
// stretch keeps the pixels it holds (Qt refuses an RLE8 file cut inside a stretch, and draws
// stale or uninitialised bytes otherwise). The generated layouts stay clear of the first; of the
// second, Qt's refusals are allowed for below.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "intake/picture.hpp"

namespace zimbor {
namespace {

using fixtures::Bytes;

constexpr std::uint32_t kGrey = 0x808080;
constexpr const char* kEndsEarly = "the picture data ends early; the missing part is grey";
constexpr const char* kQtRefuses = "x.bmp: cannot read the BMP file: unable to read image data";

void Put(Bytes& b, std::uint32_t v, int count) {
    for (int i = 0; i < count; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t Get(const Bytes& b, std::size_t at, int count) {
    std::uint32_t v = 0;
    for (int i = count; i-- > 0;) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// --- Bitmaps of any layout.

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

struct Layout {
    const char* name;
    int header = 40;  // 12 (OS/2 1.x), 40, 64 (OS/2 2.x), 108 or 124
    int width = 0;
    int height = 0;  // negative: stored top-down
    int bits = 24;
    std::uint32_t compression = kRgb;
    // Red, green, blue, alpha: in a 108- or 124-byte header, or the first three after a shorter
    // one when the compression is kBitfields.
    std::array<std::uint32_t, 4> masks{};
    int colours = -1;  // palette entries (colours used); -1: all that the bits allow
    int gap = 0;       // bytes between the tables and the pixel data
    std::optional<std::uint32_t> offset{};  // the file header's data offset, when not the true one
    Bytes data{};  // the pixel data; empty: random rows (or random run-length data)
};
void PrintTo(const Layout& l, std::ostream* out) {
    *out << l.name;
}

std::size_t Stride(int width, int bits) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
}

// Random run-length data for every row: runs, absolute stretches (some odd, some running past
// the row), moves, ends of rows and, most of the time, the end of the picture.
Bytes RandomRunLength(std::mt19937& random, int width, int height, bool rle4) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
    Bytes out;
    for (int y = 0; y < std::abs(height); ++y) {
        int x = 0;
        while (x < width && pick(8) != 0) {
            const int kind = pick(10);
            if (kind < 5) {  // a run
                const int n = 1 + pick(std::max(width - x + (pick(6) == 0 ? 9 : 0), 1));
                out.insert(out.end(), {static_cast<std::uint8_t>(n), byte()});
                x += n;
            } else if (kind < 9) {  // an absolute stretch
                const int n = 3 + pick(std::max(width - x + (pick(6) == 0 ? 7 : 0), 1));
                out.insert(out.end(), {0, static_cast<std::uint8_t>(n)});
                const int stored = rle4 ? (n + 1) / 2 : n;
                for (int i = 0; i < stored + (stored & 1); ++i) out.push_back(byte());
                x += n;
            } else {  // a move right and up
                const int dx = pick(4);
                const int dy = pick(3) == 0 ? 1 : 0;
                out.insert(out.end(),
                           {0, 2, static_cast<std::uint8_t>(dx), static_cast<std::uint8_t>(dy)});
                x += dx;
                if (dy != 0) break;
            }
        }
        out.insert(out.end(), {0, 0});  // end of row
    }
    if (pick(5) != 0) out.insert(out.end(), {0, 1});  // end of picture
    return out;
}

Bytes Write(const Layout& l) {
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(l.name)));
    const bool core = l.header == 12;
    const bool paletted = l.bits <= 8;
    const int colours = !paletted ? 0 : l.colours >= 0 ? l.colours : 1 << l.bits;
    const int entry = core ? 3 : 4;
    const bool masks_after = l.compression == kBitfields && l.header < 108;
    const int tables = 14 + l.header + (masks_after ? 12 : 0) + colours * entry;

    Bytes data = l.data;
    if (data.empty()) {
        if (l.compression == kRle8 || l.compression == kRle4) {
            data = RandomRunLength(random, l.width, l.height, l.compression == kRle4);
        } else {
            data.resize(Stride(l.width, l.bits) * static_cast<std::size_t>(std::abs(l.height)));
            for (auto& b : data) b = static_cast<std::uint8_t>(random());
        }
    }

    Bytes out = {'B', 'M'};
    const auto start = static_cast<std::uint32_t>(tables + l.gap);
    Put(out, start + static_cast<std::uint32_t>(data.size()), 4);  // file size
    Put(out, 0, 4);
    Put(out, l.offset.value_or(start), 4);  // where the pixel data starts
    Put(out, static_cast<std::uint32_t>(l.header), 4);
    if (core) {
        Put(out, static_cast<std::uint32_t>(l.width), 2);
        Put(out, static_cast<std::uint32_t>(l.height), 2);
        Put(out, 1, 2);
        Put(out, static_cast<std::uint32_t>(l.bits), 2);
    } else {
        Put(out, static_cast<std::uint32_t>(l.width), 4);
        Put(out, static_cast<std::uint32_t>(l.height), 4);
        Put(out, 1, 2);
        Put(out, static_cast<std::uint32_t>(l.bits), 2);
        Put(out, l.compression, 4);
        Put(out, static_cast<std::uint32_t>(data.size()), 4);
        Put(out, 2835, 4);
        Put(out, 2835, 4);
        Put(out, paletted && colours != 1 << l.bits ? static_cast<std::uint32_t>(colours) : 0, 4);
        Put(out, 0, 4);
        const std::size_t header_end = 14 + static_cast<std::size_t>(l.header);
        if (l.header >= 108) {
            for (const std::uint32_t mask : l.masks) Put(out, mask, 4);
        }
        // The rest of the header (colour space, end points, gamma, intent, profile): noise.
        while (out.size() < header_end) out.push_back(static_cast<std::uint8_t>(random()));
    }
    if (masks_after) {
        for (int i = 0; i < 3; ++i) Put(out, l.masks[static_cast<std::size_t>(i)], 4);
    }
    for (int i = 0; i < colours; ++i) Put(out, random() & 0xFFFFFF, entry);
    for (int i = 0; i < l.gap; ++i) out.push_back(static_cast<std::uint8_t>(random()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Where the pixel data starts, as both readers find it.
std::size_t DataStart(const Bytes& bmp) {
    const std::uint32_t header = Get(bmp, 14, 4);
    const bool core = header == 12;
    const std::uint32_t bits = Get(bmp, core ? 24 : 28, 2);
    const std::uint32_t compression = core ? 0 : Get(bmp, 30, 4);
    std::uint32_t colours = 0;
    if (bits <= 8) colours = core || Get(bmp, 46, 4) == 0 ? 1u << bits : Get(bmp, 46, 4);
    const std::size_t tables = 14 + header + (compression == kBitfields && header < 108 ? 12 : 0) +
                               colours * (core ? 3 : 4);
    return std::max<std::size_t>(tables, Get(bmp, 10, 4));
}

// --- Qt's reading, and ours.

bool IsRunLength(const Bytes& bmp) {
    const std::uint32_t compression = Get(bmp, 14, 4) >= 40 ? Get(bmp, 30, 4) : 0;
    return compression == kRle8 || compression == kRle4;
}

// Canvas colours, or nullopt when Qt refuses the file.
std::optional<SourcePicture> ReadWithQt(const Bytes& bmp) {
    QByteArray bytes(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (IsRunLength(bmp)) {
        const auto width = static_cast<std::int32_t>(Get(bmp, 18, 4));
        const auto height = static_cast<std::int32_t>(Get(bmp, 22, 4));
        image = QImage(width, std::abs(height), QImage::Format_Indexed8);
        image.fill(0);
    }
    if (!reader.read(&image)) return std::nullopt;
    SourcePicture p;
    p.width = image.width();
    p.height = image.height();
    p.pixels.clear();
    const bool indexed =
        image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono;
    const QList<QRgb> table = image.colorTable();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb argb = 0;  // an index beyond the palette is black
            if (!indexed) {
                argb = image.pixel(x, y);
            } else if (const int i = image.pixelIndex(x, y); i < table.size()) {
                argb = table[i];
            }
            const QRgb onto_black = qPremultiply(argb);
            p.pixels.push_back(fixtures::Canvas(static_cast<unsigned>(qRed(onto_black)),
                                                static_cast<unsigned>(qGreen(onto_black)),
                                                static_cast<unsigned>(qBlue(onto_black))));
        }
    }
    return p;
}

// What differs between our reading of a bitmap and Qt's; empty when nothing does. Our own
// refusals of a header are not compared (Qt takes some headers that we refuse); `refused`
// says whether there was one.
std::string Differences(const Bytes& bmp, bool* refused = nullptr) {
    if (refused != nullptr) *refused = false;
    const std::optional<SourcePicture> qt = ReadWithQt(bmp);
    SourcePicture ours;
    try {
        ours = DecodePicture(bmp, PictureFormat::Bmp, "x.bmp");
    } catch (const PictureError& error) {
        if (error.what() == std::string(kQtRefuses)) {
            return qt ? "we refuse what Qt reads" : "";
        }
        if (refused != nullptr) *refused = true;
        return "";
    }
    const bool ends_early = ours.warnings == std::vector<std::string>{kEndsEarly};
    if (!ours.warnings.empty() && !ends_early) return "warnings: " + ours.warnings.front();
    const auto grey_row = [&](int y) {
        const auto row = ours.pixels.begin() + static_cast<std::ptrdiff_t>(y) * ours.width;
        return std::all_of(row, row + ours.width, [](std::uint32_t p) { return p == kGrey; });
    };
    int grey_rows = 0;
    for (int y = 0; ends_early && y < ours.height; ++y) grey_rows += grey_row(y) ? 1 : 0;
    if (grey_rows == ours.height) return "";  // nothing read to compare
    if (!qt) {
        // Qt refuses RLE8 data that ends inside an absolute stretch; we read what is there.
        if (IsRunLength(bmp) && Get(bmp, 30, 4) == kRle8) return "";
        return "Qt refuses what we read";
    }
    if (qt->width != ours.width || qt->height != ours.height) return "another size";
    for (int y = 0; y < ours.height; ++y) {
        if (ends_early && grey_row(y)) continue;
        for (int x = 0; x < ours.width; ++x) {
            if (ours.At(x, y) != qt->At(x, y)) {
                char text[80];
                std::snprintf(text, sizeof text, "(%d, %d): ours %06X, Qt's %06X", x, y,
                              ours.At(x, y), qt->At(x, y));
                return text;
            }
        }
    }
    // A region holds the same pixels as the whole.
    const PicturePart part = DecodePictureRegion(bmp, PictureFormat::Bmp, "x.bmp",
                                                 {1, 1, ours.width - 2, ours.height - 2});
    for (int y = 0; y < part.picture.height; ++y) {
        for (int x = 0; x < part.picture.width; ++x) {
            if (part.picture.At(x, y) != ours.At(part.left + x, part.top + y)) {
                return "the region differs at (" + std::to_string(x) + ", " + std::to_string(y) +
                       ")";
            }
        }
    }
    return "";
}

// --- The layouts.

constexpr std::array<std::uint32_t, 4> k565{0xF800, 0x07E0, 0x001F, 0};
constexpr std::array<std::uint32_t, 4> k555{0x7C00, 0x03E0, 0x001F, 0};
constexpr std::array<std::uint32_t, 4> k1555{0x7C00, 0x03E0, 0x001F, 0x8000};
constexpr std::array<std::uint32_t, 4> k4444{0x0F00, 0x00F0, 0x000F, 0xF000};
constexpr std::array<std::uint32_t, 4> kBgra{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
constexpr std::array<std::uint32_t, 4> kBgrx{0x00FF0000, 0x0000FF00, 0x000000FF, 0};

// clang-format off
const std::vector<Layout> kLayouts = {
    // Palettes, odd widths (rows padded to 4 bytes), both row orders.
    {.name = "Bits1", .width = 13, .height = 5, .bits = 1},
    {.name = "Bits1Wide", .width = 33, .height = -3, .bits = 1},
    {.name = "Bits1OneColour", .width = 9, .height = 2, .bits = 1, .colours = 1},
    {.name = "Bits1OneColumn", .width = 1, .height = 4, .bits = 1},
    {.name = "Bits4", .width = 5, .height = 3, .bits = 4},
    {.name = "Bits4TopDown", .width = 13, .height = -4, .bits = 4},
    {.name = "Bits4ShortPalette", .width = 7, .height = 3, .bits = 4, .colours = 5},
    {.name = "Bits4LongPalette", .width = 7, .height = 3, .bits = 4, .colours = 20},
    {.name = "Bits8", .width = 3, .height = 4, .bits = 8},
    {.name = "Bits8TopDown", .width = 13, .height = -5, .bits = 8},
    {.name = "Bits8ShortPalette", .width = 6, .height = 3, .bits = 8, .colours = 7},
    {.name = "Bits8OneColumn", .width = 1, .height = 3, .bits = 8, .colours = 2},
    // A palette after a 108- or 124-byte header.
    {.name = "Bits8V4Header", .header = 108, .width = 5, .height = 3, .bits = 8, .colours = 30},
    {.name = "Bits4V5Header", .header = 124, .width = 5, .height = -3, .bits = 4},
    {.name = "Bits1V5Header", .header = 124, .width = 17, .height = 2, .bits = 1},
    // Straight colour.
    {.name = "Rgb16", .width = 5, .height = 3, .bits = 16},
    {.name = "Rgb16TopDown", .width = 4, .height = -3, .bits = 16},
    {.name = "Rgb24", .width = 13, .height = 4, .bits = 24},
    {.name = "Rgb24TopDown", .width = 2, .height = -3, .bits = 24},
    {.name = "Rgb24OneColumn", .width = 1, .height = 2, .bits = 24},
    {.name = "Rgb32", .width = 5, .height = 3, .bits = 32},
    {.name = "Rgb32TopDown", .width = 3, .height = -2, .bits = 32},
    // Alpha without masks: only a 108- or 124-byte header's alpha mask FF000000 gives it.
    {.name = "Rgb32V4Alpha", .header = 108, .width = 5, .height = 3, .bits = 32, .masks = kBgra},
    {.name = "Rgb32V5Alpha", .header = 124, .width = 5, .height = -3, .bits = 32, .masks = kBgra},
    {.name = "Rgb32V4OtherAlphaMask", .header = 108, .width = 3, .height = 2, .bits = 32,
     .masks = {0xFF, 0xFF00, 0xFF0000, 0x0F000000}},
    {.name = "Rgb24V4Alpha", .header = 108, .width = 3, .height = 2, .bits = 24, .masks = kBgra},
    {.name = "Rgb16V4Alpha", .header = 108, .width = 3, .height = 2, .bits = 16, .masks = kBgra},
    // Colour masks: after a 40- or 64-byte header, or in a 108- or 124-byte one (with alpha).
    {.name = "Bitfields565", .width = 5, .height = 3, .bits = 16, .compression = kBitfields,
     .masks = k565},
    {.name = "Bitfields555TopDown", .width = 3, .height = -3, .bits = 16,
     .compression = kBitfields, .masks = k555},
    {.name = "Bitfields565V4", .header = 108, .width = 5, .height = 3, .bits = 16,
     .compression = kBitfields, .masks = k565},
    {.name = "Bitfields1555V5", .header = 124, .width = 5, .height = 3, .bits = 16,
     .compression = kBitfields, .masks = k1555},
    {.name = "Bitfields4444V4", .header = 108, .width = 4, .height = 3, .bits = 16,
     .compression = kBitfields, .masks = k4444},
    {.name = "Bitfields16Os2Header", .header = 64, .width = 3, .height = 2, .bits = 16,
     .compression = kBitfields, .masks = k565},
    {.name = "BitfieldsBgrx32", .width = 3, .height = 2, .bits = 32, .compression = kBitfields,
     .masks = kBgrx},
    {.name = "BitfieldsBgra32V4", .header = 108, .width = 5, .height = 3, .bits = 32,
     .compression = kBitfields, .masks = kBgra},
    {.name = "BitfieldsRgba32V5", .header = 124, .width = 5, .height = -3, .bits = 32,
     .compression = kBitfields, .masks = {0xFF000000, 0xFF0000, 0xFF00, 0xFF}},
    {.name = "BitfieldsOddMasks", .width = 5, .height = 3, .bits = 32, .compression = kBitfields,
     .masks = {0x50, 0x00A50000, 0x80000000, 0}},
    {.name = "BitfieldsOneBitEach", .header = 108, .width = 5, .height = 3, .bits = 16,
     .compression = kBitfields, .masks = {0x8000, 0x0100, 0x0002, 0x0001}},
    {.name = "BitfieldsThreeBitEach", .width = 5, .height = 3, .bits = 16,
     .compression = kBitfields, .masks = {0x7000, 0x0380, 0x0007, 0}},
    {.name = "BitfieldsNoRed", .width = 3, .height = 2, .bits = 32, .compression = kBitfields,
     .masks = {0, 0xFF00, 0xFF, 0}},
    {.name = "BitfieldsBeyond16Bits", .width = 3, .height = 2, .bits = 16,
     .compression = kBitfields, .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
    {.name = "BitfieldsSameMaskTwice", .header = 108, .width = 3, .height = 2, .bits = 32,
     .compression = kBitfields, .masks = {0xFF00, 0xFF00, 0xFF, 0x3}},
    {.name = "BitfieldsAllBits", .width = 3, .height = 2, .bits = 32,
     .compression = kBitfields, .masks = {0xFFFFFFFF, 0xFF00, 0xFF, 0}},
    {.name = "BitfieldsAllBitsAlpha", .header = 108, .width = 3, .height = 2, .bits = 32,
     .compression = kBitfields, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFFFFFFFF}},
    // OS/2 1.x: 16-bit sizes and 3-byte palette entries; OS/2 2.x: a 64-byte header.
    {.name = "Os2Bits1", .header = 12, .width = 11, .height = 3, .bits = 1},
    {.name = "Os2Bits4", .header = 12, .width = 5, .height = 3, .bits = 4},
    {.name = "Os2Bits8TopDown", .header = 12, .width = 7, .height = -3, .bits = 8},
    {.name = "Os2Rgb16", .header = 12, .width = 3, .height = 2, .bits = 16},
    {.name = "Os2Rgb24", .header = 12, .width = 5, .height = 3, .bits = 24},
    {.name = "Os22Bits8", .header = 64, .width = 5, .height = 3, .bits = 8},
    {.name = "Os22Rgb24", .header = 64, .width = 5, .height = -3, .bits = 24},
    // Where the data starts: further on, or (a damaged offset) right after the tables.
    {.name = "GapBeforeData", .width = 3, .height = 2, .bits = 24, .gap = 10},
    {.name = "OffsetIntoPalette", .width = 5, .height = 2, .bits = 8, .offset = 100},
    {.name = "NoOffset", .width = 5, .height = 2, .bits = 4, .offset = 0},
    // Run-length data, made at random: runs, stretches, moves, ends of rows.
    {.name = "Rle8", .width = 13, .height = 6, .bits = 8, .compression = kRle8},
    {.name = "Rle8TopDown", .width = 9, .height = -5, .bits = 8, .compression = kRle8},
    {.name = "Rle8ShortPalette", .width = 7, .height = 4, .bits = 8, .compression = kRle8,
     .colours = 9},
    {.name = "Rle8Wide", .width = 300, .height = 3, .bits = 8, .compression = kRle8},
    {.name = "Rle4", .width = 13, .height = 6, .bits = 4, .compression = kRle4},
    {.name = "Rle4TopDown", .width = 10, .height = -5, .bits = 4, .compression = kRle4},
    {.name = "Rle4ShortPalette", .width = 7, .height = 4, .bits = 4, .compression = kRle4,
     .colours = 3},
    {.name = "Rle8V5Header", .header = 124, .width = 11, .height = 4, .bits = 8,
     .compression = kRle8},
    // Run-length data by hand.
    {.name = "Rle8ByHand", .width = 6, .height = 4, .bits = 8, .compression = kRle8,
     .data = {0x06, 1, 0x00, 0x00,                       // bottom row: a run
              0x00, 0x03, 2, 3, 4, 0x00, 0x02, 5, 0, 0,  // an odd stretch, padded, then a run
              0x00, 0x02, 0x02, 0x01,                    // move 2 right and 1 up
              0x02, 7,                                   // two pixels, then nothing to the end
              0x00, 0x00, 0x00, 0x01}},                  // end of row, end of picture
    {.name = "Rle8RunPastItsRow", .width = 4, .height = 3, .bits = 8, .compression = kRle8,
     .data = {0x00, 0x00, 0x06, 1, 0x00, 0x00, 0x09, 2, 0x00, 0x01}},
    {.name = "Rle8StretchPastItsRow", .width = 4, .height = 3, .bits = 8, .compression = kRle8,
     .data = {0x00, 0x00, 0x00, 0x06, 1, 2, 3, 1, 2, 3, 0x00, 0x01}},
    {.name = "Rle8RunPastTheBottomRow", .width = 4, .height = 2, .bits = 8,
     .compression = kRle8, .data = {0x07, 1, 0x03, 2, 0x00, 0x01}},
    {.name = "Rle8MovesPastTheEdges", .width = 5, .height = 3, .bits = 8, .compression = kRle8,
     .data = {0x00, 0x02, 200, 0, 0x01, 1, 0x00, 0x02, 0, 9, 0x02, 2}},
    {.name = "Rle8NoEndOfPicture", .width = 4, .height = 3, .bits = 8, .compression = kRle8,
     .data = {0x04, 1, 0x00, 0x00, 0x02, 2}},
    {.name = "Rle4ByHand", .width = 7, .height = 4, .bits = 4, .compression = kRle4,
     .data = {0x07, 0x12, 0x00, 0x00,                // bottom row: 1 2 1 2 1 2 1
              0x00, 0x03, 0x34, 0x50, 0x00, 0x00,    // three in a stretch (two bytes)
              0x00, 0x05, 0x67, 0x89, 0xA0, 0x00,    // five (three bytes, padded)
              0x00, 0x00,
              0x00, 0x02, 0x03, 0x01, 0x03, 0xBC,    // move 3 right and 1 up, three pixels
              0x00, 0x01}},
    {.name = "Rle4OddStretches", .width = 9, .height = 3, .bits = 4, .compression = kRle4,
     .data = {0x00, 0x04, 0x12, 0x34, 0x00, 0x06, 0x56, 0x78, 0x9A, 0x00, 0x00, 0x00,
              0x00, 0x07, 0x12, 0x34, 0x56, 0x70, 0x02, 0xDE, 0x00, 0x00,
              0x0B, 0xF1, 0x00, 0x01}},
};
// clang-format on

class BmpAgainstQt : public ::testing::TestWithParam<Layout> {};

TEST_P(BmpAgainstQt, SamePixels) {
    const Bytes bmp = Write(GetParam());
    bool refused = false;
    EXPECT_EQ(Differences(bmp, &refused), "");
    EXPECT_FALSE(refused);
    // Whole files read without a warning; run-length data may end without finishing the picture.
    const Layout& l = GetParam();
    if (std::string(l.name).starts_with("BitfieldsAllBits")) {
        EXPECT_THROW(DecodePicture(bmp, PictureFormat::Bmp, "x.bmp"), PictureError);
    } else if (l.compression != kRle8 && l.compression != kRle4) {
        EXPECT_TRUE(DecodePicture(bmp, PictureFormat::Bmp, "x.bmp").warnings.empty());
    }
}

// Cut after every byte of the pixel data.
TEST_P(BmpAgainstQt, SamePixelsCutShort) {
    const Bytes bmp = Write(GetParam());
    for (std::size_t size = DataStart(bmp) + 1; size < bmp.size(); ++size) {
        EXPECT_EQ(Differences(Bytes(bmp.begin(), bmp.begin() + static_cast<std::ptrdiff_t>(size))),
                  "")
            << "cut to " << size << " bytes";
    }
}

// Run-length data with bytes changed at random, which sends it anywhere. The data is followed
// by zeros (ends of rows) enough to finish the picture from anywhere: where the data ends inside
// a run or stretch, Qt draws what uninitialised memory held.
class RunLengthAgainstQt : public ::testing::TestWithParam<Layout> {};

TEST_P(RunLengthAgainstQt, SamePixelsWithBytesChanged) {
    Bytes bmp = Write(GetParam());
    const std::size_t start = DataStart(bmp);
    const std::size_t end = bmp.size();
    bmp.resize(end + 256 + 2 * static_cast<std::size_t>(std::abs(GetParam().height)));
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        Bytes changed = bmp;
        for (int i = 0; i < 3; ++i) {
            changed[start + random() % (end - start)] = static_cast<std::uint8_t>(random());
        }
        ASSERT_EQ(Differences(changed), "") << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BmpAgainstQt, ::testing::ValuesIn(kLayouts),
                         [](const auto& row) { return std::string(row.param.name); });

std::vector<Layout> RunLengthLayouts() {
    std::vector<Layout> layouts;
    std::ranges::copy_if(kLayouts, std::back_inserter(layouts), [](const Layout& l) {
        return l.compression == kRle8 || l.compression == kRle4;
    });
    return layouts;
}

INSTANTIATE_TEST_SUITE_P(Layouts, RunLengthAgainstQt, ::testing::ValuesIn(RunLengthLayouts()),
                         [](const auto& row) { return std::string(row.param.name); });

// The sample bitmaps, which are the fuzz seeds too, whole and cut short.
TEST(BmpAgainstQtSamples, SamePixels) {
    int bitmaps = 0;
    for (const auto& sample : fixtures::SampleFiles(ZIMBOR_TEST_DATA_DIR "/photo-crop.ppm")) {
        if (!sample.name.ends_with(".bmp")) continue;
        ++bitmaps;
        SCOPED_TRACE(sample.name);
        EXPECT_EQ(Differences(sample.bytes), "");
        EXPECT_TRUE(DecodePicture(sample.bytes, PictureFormat::Bmp, "x.bmp").warnings.empty());
        const std::size_t start = DataStart(sample.bytes);
        for (std::size_t i = 1; i < 16; ++i) {
            const std::size_t size = start + (sample.bytes.size() - start) * i / 16;
            EXPECT_EQ(Differences(Bytes(sample.bytes.begin(),
                                        sample.bytes.begin() + static_cast<std::ptrdiff_t>(size))),
                      "")
                << "cut to " << size << " bytes";
        }
    }
    EXPECT_EQ(bitmaps, 3);
}

}  // namespace
}  // namespace zimbor
