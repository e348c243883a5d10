// Bitmaps: what a damaged header is said to be, what a file cut short keeps (and says), run-length
// data that skips pixels, colour masks, and region decodes against full ones. The layouts are
// compared with Qt's reader in bmp_qt_reference_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "intake/picture.hpp"

namespace zimbor {
namespace {

using fixtures::Bmp;
using fixtures::Bytes;
using fixtures::Canvas;
using fixtures::kBiRgb;
using fixtures::kBiRle8;

constexpr std::uint32_t kGrey = 0x808080;
constexpr const char* kEndsEarly = "the picture data ends early; the missing part is grey";
constexpr std::size_t kOffset = 54;  // after the file and info headers, without a palette

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::string ErrorOf(const Bytes& bytes) {
    try {
        const SourcePicture p = DecodePicture(bytes, PictureFormat::Bmp, "x.bmp");
        return "decoded " + std::to_string(p.width) + " x " + std::to_string(p.height);
    } catch (const PictureError& e) {
        return e.what();
    }
}

// A 24-bit 4 x 3 bitmap to break.
Bytes Small() {
    return Bmp(4, 3, 24, kBiRgb, {}, Bytes(4 * 3 * 3, 0x40));
}

TEST(BmpHeader, DamageIsNamedPlainly) {
    const auto patched = [](const std::function<void(Bytes&)>& change) {
        Bytes b = Small();
        change(b);
        return b;
    };
    const auto eight_bit =
        Bmp(4, 3, 8, kBiRgb, std::vector<std::uint32_t>(256, 0x102030), Bytes(12, 1));
    const std::string damaged = "x.bmp: the BMP header is damaged: ";
    const struct {
        const char* what;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"garbage size", patched([](Bytes& b) {
             Put32(b, 18, 8872768);
             Put32(b, 22, 2031123287);
         }),
         damaged + "width 8872768 is not a plausible picture width"},
        {"garbage height", patched([](Bytes& b) { Put32(b, 22, 0x7FFF0000); }),
         damaged + "height 2147418112 is not a plausible picture height"},
        {"no width", patched([](Bytes& b) { Put32(b, 18, 0); }),
         damaged + "width 0 is not a picture width"},
        {"negative width", patched([](Bytes& b) { Put32(b, 18, static_cast<std::uint32_t>(-5)); }),
         damaged + "width -5 is not a picture width"},
        {"no height", patched([](Bytes& b) { Put32(b, 22, 0); }),
         damaged + "height 0 is not a picture height"},
        {"planes", patched([](Bytes& b) { Put16(b, 26, 2); }),
         damaged + "the number of planes is 2, not 1"},
        {"bits", patched([](Bytes& b) { Put16(b, 28, 7); }),
         damaged + "7 bits per pixel is not one of 1, 4, 8, 16, 24, 32"},
        {"compression", patched([](Bytes& b) { Put32(b, 30, 9); }),
         damaged + "compression type 9 is unknown"},
        {"embedded JPEG", patched([](Bytes& b) { Put32(b, 30, 4); }),
         damaged + "JPEG and PNG data inside a bitmap is not supported"},
        {"run length and 24 bits", patched([](Bytes& b) { Put32(b, 30, kBiRle8); }),
         damaged + "RLE8 compression with 24 bits per pixel"},
        {"header size", patched([](Bytes& b) { Put32(b, 14, 77); }),
         damaged +
             "an info header of 77 bytes is not one that bitmaps have (12, 40, 64, 108 or 124)"},
        {"version 3 header", patched([](Bytes& b) { Put32(b, 14, 56); }),
         damaged + "its info header of 56 bytes (Adobe's version 2 or 3) is not supported"},
        {"palette",
         [&] {
             Bytes b = eight_bit;
             Put32(b, 46, 300);
             return b;
         }(),
         damaged + "a palette of 300 colours (at most 256 fit)"},
        {"cut in the header", patched([](Bytes& b) { b.resize(30); }),
         damaged + "the file ends after 30 bytes, inside the header"},
        {"cut in the palette", Bytes(eight_bit.begin(), eight_bit.begin() + 500),
         "x.bmp: cannot read the BMP file: the file ends after 500 bytes, before the picture data"},
        {"data beyond the end", patched([](Bytes& b) { Put32(b, 10, 5000); }),
         "x.bmp: cannot read the BMP file: the picture data would start at byte 5000, after the "
         "end of the file (90 bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.bytes), c.message) << c.what;
}

// Random pixel data for a bitmap of the given depth (a full palette for 8 bits or fewer).
struct Layout {
    const char* name;
    int bits;
    bool top_down;
};

Bytes RandomBmp(const Layout& l, int width, int height) {
    std::mt19937 random(static_cast<unsigned>(l.bits * 31 + width));
    std::vector<std::uint32_t> palette;
    if (l.bits <= 8) {
        for (int i = 0; i < (1 << l.bits); ++i) palette.push_back(random() & 0xFFFFFF);
    }
    const std::size_t stride =
        (static_cast<std::size_t>(width) * static_cast<std::size_t>(l.bits) + 31) / 32 * 4;
    Bytes data(stride * static_cast<std::size_t>(height));
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    return Bmp(width, l.top_down ? -height : height, l.bits, kBiRgb, palette, data);
}

const std::vector<Layout> kLayouts = {
    {"Bits1", 1, false},         {"Bits4", 4, false},       {"Bits8", 8, false},
    {"Bits16", 16, false},       {"Bits24", 24, false},     {"Bits32", 32, false},
    {"Bits24TopDown", 24, true}, {"Bits8TopDown", 8, true},
};

class BmpLayout : public ::testing::TestWithParam<Layout> {};

// A file cut short keeps the rows it holds, in their places; the rest is grey, and it says so.
TEST_P(BmpLayout, CutShortKeepsItsRowsAndSaysSo) {
    constexpr int kW = 13;
    constexpr int kH = 9;
    const Layout& l = GetParam();
    const Bytes whole = RandomBmp(l, kW, kH);
    const SourcePicture full = DecodePicture(whole, PictureFormat::Bmp, "whole.bmp");
    ASSERT_TRUE(full.warnings.empty());
    const std::size_t stride = (kW * static_cast<std::size_t>(l.bits) + 31) / 32 * 4;
    const std::size_t data = whole.size() - stride * kH;
    for (const int rows : {0, 1, 5, kH - 1}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        const Bytes cut(
            whole.begin(),
            whole.begin() + static_cast<std::ptrdiff_t>(
                                data + stride * static_cast<std::size_t>(rows) + stride / 2));
        const SourcePicture p = DecodePicture(cut, PictureFormat::Bmp, "cut.bmp");
        ASSERT_EQ(p.warnings, std::vector<std::string>{kEndsEarly});
        for (int y = 0; y < kH; ++y) {
            // Rows are stored from the bottom up, or from the top down.
            const bool held = l.top_down ? y < rows : y >= kH - rows;
            for (int x = 0; x < kW; ++x) {
                ASSERT_EQ(p.At(x, y), held ? full.At(x, y) : kGrey) << "(" << x << ", " << y << ")";
            }
        }
        const PicturePart part =
            DecodePictureRegion(cut, PictureFormat::Bmp, "cut.bmp", {3, 2, 7, 6});
        EXPECT_EQ(part.picture.warnings, p.warnings);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 7; ++x) ASSERT_EQ(part.picture.At(x, y), p.At(3 + x, 2 + y));
        }
    }
}

TEST_P(BmpLayout, RegionIsTheSamePixelsAsTheFullDecode) {
    const Bytes bmp = RandomBmp(GetParam(), 21, 17);
    const SourcePicture full = DecodePicture(bmp, PictureFormat::Bmp, "x.bmp");
    for (const PictureRegion region :
         {PictureRegion{0, 0, 21, 17}, PictureRegion{4, 5, 9, 7}, PictureRegion{15, 12, 20, 20}}) {
        const PicturePart part = DecodePictureRegion(bmp, PictureFormat::Bmp, "x.bmp", region);
        ASSERT_EQ(part.left, region.left);
        ASSERT_EQ(part.top, region.top);
        ASSERT_EQ(part.picture.width, std::min(region.width, 21 - region.left));
        ASSERT_EQ(part.picture.height, std::min(region.height, 17 - region.top));
        for (int y = 0; y < part.picture.height; ++y) {
            for (int x = 0; x < part.picture.width; ++x) {
                ASSERT_EQ(part.picture.At(x, y), full.At(part.left + x, part.top + y));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BmpLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& row) { return std::string(row.param.name); });

// Run-length data may end a row early or skip pixels: those show palette entry 0, always.
TEST(BmpRunLength, SkippedPixelsArePaletteEntryZero) {
    const std::uint32_t red = Canvas(255, 0, 0);
    const std::uint32_t green = Canvas(0, 255, 0);
    // clang-format off
    const Bytes bmp = Bmp(4, 2, 8, kBiRle8, {0xFF0000, 0x00FF00},
                          {0x02, 1, 0x00, 0x00,   // bottom row: two green, then end of row
                           0x00, 0x01});          // end of picture: the top row is never drawn
    // clang-format on
    for (int round = 0; round < 3; ++round) {  // the same every time, whatever memory held
        const SourcePicture p = DecodePicture(bmp, PictureFormat::Bmp, "rle.bmp");
        EXPECT_TRUE(p.warnings.empty());
        EXPECT_EQ(p.pixels,
                  (std::vector<std::uint32_t>{red, red, red, red, green, green, red, red}));
    }
}

TEST(BmpRunLength, CutShortIsGreyFromWhereTheDataEnds) {
    const std::uint32_t blue = Canvas(0, 0, 255);
    // clang-format off
    const Bytes whole = Bmp(4, 3, 8, kBiRle8, {0x000000, 0x0000FF},
                            {0x04, 1, 0x00, 0x00,     // bottom row: blue
                             0x04, 1, 0x00, 0x00,     // middle row: blue
                             0x04, 1, 0x00, 0x01});   // top row: blue, end of picture
    // clang-format on
    const Bytes cut(whole.begin(), whole.end() - 6);  // the top row's data is gone
    const SourcePicture p = DecodePicture(cut, PictureFormat::Bmp, "rle.bmp");
    EXPECT_EQ(p.warnings, std::vector<std::string>{kEndsEarly});
    EXPECT_EQ(p.pixels, (std::vector<std::uint32_t>{kGrey, kGrey, kGrey, kGrey, blue, blue, blue,
                                                    blue, blue, blue, blue, blue}));
}

// Cut inside an absolute stretch: the rows before it keep their pixels, the rest is grey.
TEST(BmpRunLength, CutInsideAStretchIsGreyFromThere) {
    constexpr std::uint32_t kBiRle4 = 2;
    const std::uint32_t blue = Canvas(0, 0, 255);
    const std::vector<std::uint32_t> want = {kGrey, kGrey, kGrey, kGrey, blue, blue, blue, blue};
    // clang-format off
    const struct {
        const char* what;
        Bytes cut;
    } cases[] = {
        {"RLE8", Bmp(4, 2, 8, kBiRle8, {0x000000, 0x0000FF},
                     {0x04, 1, 0x00, 0x00,           // bottom row: blue
                      0x00, 0x04, 1, 0})},           // top row: a stretch of 4, cut after 2
        {"RLE4", Bmp(4, 2, 4, kBiRle4, {0x000000, 0x0000FF},
                     {0x04, 0x11, 0x00, 0x00,        // bottom row: blue
                      0x00, 0x04, 0x10})},           // top row: a stretch of 4, cut after 2
    };
    // clang-format on
    for (const auto& c : cases) {
        const SourcePicture p = DecodePicture(c.cut, PictureFormat::Bmp, "rle.bmp");
        EXPECT_EQ(p.warnings, std::vector<std::string>{kEndsEarly}) << c.what;
        EXPECT_EQ(p.pixels, want) << c.what;
    }
}

// Colour masks widen each field to 8 bits by multiplying (5 bits: x 8, 6 bits: x 4); a field
// wider than 8 bits keeps its top 8 bits, and a mask of all 32 bits is refused.
TEST(BmpMasks, FieldsWidenToEightBits) {
    constexpr std::uint32_t kBiBitfields = 3;
    const auto masked = [](int bits, std::vector<std::uint32_t> masks, Bytes pixel) {
        // The three masks follow the 40-byte header, where Bmp() puts a palette.
        pixel.resize(4);
        return Bmp(1, 1, bits, kBiBitfields, masks, pixel);
    };
    const struct {
        const char* what;
        Bytes bmp;
        std::string want;
    } cases[] = {
        {"5-6-5 at full", masked(16, {0xF800, 0x07E0, 0x001F}, {0xFF, 0xFF}), "F8FCF8"},
        {"5-6-5 at 1, 1, 1", masked(16, {0xF800, 0x07E0, 0x001F}, {0x21, 0x08}), "080408"},
        // 10-10-10: red 3FF, green 200 (its top bit alone), blue 0FF.
        {"10-10-10", masked(32, {0x3FF00000, 0x000FFC00, 0x000003FF}, {0xFF, 0x00, 0xF8, 0x3F}),
         "3F80FF"},
        {"all 32 bits", masked(32, {0xFFFFFFFF, 0xFF00, 0xFF}, {1, 2, 3, 4}),
         "x.bmp: cannot read the BMP file: unable to read image data"},
    };
    for (const auto& c : cases) {
        std::string got;
        try {
            const SourcePicture p = DecodePicture(c.bmp, PictureFormat::Bmp, "x.bmp");
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06X", p.At(0, 0));  // B, G, R
            got = hex;
        } catch (const PictureError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.want) << c.what;
    }
}

// A tiny file whose header claims a huge picture: only the rows it holds are read, and a
// region decode keeps the region only.
TEST(BmpHeader, HugeClaimWithLittleDataIsCheap) {
    Bytes bmp = Bmp(1, 1, 24, kBiRgb, {}, Bytes(100, 0x20));
    Put32(bmp, 18, 10000);
    Put32(bmp, 22, static_cast<std::uint32_t>(-10000));  // top-down: Qt would turn every row over
    const PicturePart part =
        DecodePictureRegion(bmp, PictureFormat::Bmp, "claim.bmp", {0, 0, 144, 168});
    EXPECT_EQ(part.pictureWidth, 10000);
    EXPECT_EQ(part.pictureHeight, 10000);
    EXPECT_EQ(part.picture.warnings, std::vector<std::string>{kEndsEarly});
    EXPECT_EQ(part.picture.At(0, 0), kGrey);  // not even one row of 30000 bytes is there
    EXPECT_EQ(EstimateDecodeBytes(bmp, PictureFormat::Bmp), 400'000'000u);
}

}  // namespace
}  // namespace zimbor
