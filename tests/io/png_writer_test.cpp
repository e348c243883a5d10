// The PNG encoder, its files read back by the intake's libpng decoder.
#include "io/png_writer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "intake/picture.hpp"

namespace zimbor {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::int32_t> RandomColours(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::int32_t> colours(count);
    for (std::int32_t& c : colours) c = static_cast<std::int32_t>(random() & 0xFFFFFFu);
    return colours;
}

// The decoder gives canvas colours, 0x00BBGGRR.
std::int32_t PlaneColour(std::uint32_t canvas) {
    return static_cast<std::int32_t>((canvas & 0xFFu) << 16 | (canvas & 0xFF00u) |
                                     (canvas >> 16 & 0xFFu));
}

// The chunk types of a PNG file, in order.
std::vector<std::string> Chunks(const Bytes& png) {
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                                   std::size_t{png[at + 2]} << 8 | png[at + 3];
        types.emplace_back(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        at += 12 + length;
    }
    return types;
}

TEST(PngWriter, PixelsReadBackAtEveryScale) {
    constexpr int kW = 7;  // odd sizes: no row is a multiple of anything
    constexpr int kH = 5;
    const std::vector<std::int32_t> colours = RandomColours(kW * kH, 3);
    for (const int scale : {1, 3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const Bytes png = EncodePng(colours, kW, kH, scale);
        ASSERT_EQ(RecognisePictureFormat(png), PictureFormat::Png);
        const SourcePicture back = DecodePicture(png, PictureFormat::Png, "written.png");
        ASSERT_EQ(back.width, kW * scale);
        ASSERT_EQ(back.height, kH * scale);
        EXPECT_TRUE(back.warnings.empty());
        int differing = 0;
        for (int y = 0; y < back.height; ++y) {
            for (int x = 0; x < back.width; ++x) {
                const std::int32_t want =
                    colours[static_cast<std::size_t>(y / scale * kW + x / scale)];
                if (PlaneColour(back.At(x, y)) != want && differing++ == 0) {
                    ADD_FAILURE() << "first difference at (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_EQ(differing, 0);
        // 8-bit RGB, not interlaced, and nothing but the picture.
        EXPECT_EQ(png[24], 8);
        EXPECT_EQ(png[25], 2);
        EXPECT_EQ(png[28], 0);
        std::vector<std::string> chunks = Chunks(png);
        std::erase(chunks, "IDAT");
        EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IEND"}));
    }
}

// The top byte of a colour is not the picture's: the same file with or without it.
TEST(PngWriter, TopByteIsIgnored) {
    std::vector<std::int32_t> colours = RandomColours(12, 4);
    const Bytes plain = EncodePng(colours, 4, 3, 2);
    for (std::int32_t& c : colours) c |= static_cast<std::int32_t>(0xFF000000u);
    EXPECT_EQ(EncodePng(colours, 4, 3, 2), plain);
}

// RGB rows with padding after each (as a QImage lays them out) give the same file as the same
// colours given as such.
TEST(PngWriter, RgbRowsWithPaddingGiveTheSameFile) {
    constexpr int kW = 5;
    constexpr int kH = 4;
    constexpr std::size_t kRowBytes = 16;  // 15 bytes of pixels, one of padding
    const std::vector<std::int32_t> colours = RandomColours(kW * kH, 5);
    Bytes rgb(kRowBytes * kH, 0xEE);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto c = static_cast<std::uint32_t>(colours[i]);
        std::uint8_t* p = rgb.data() + i / kW * kRowBytes + i % kW * 3;
        p[0] = static_cast<std::uint8_t>(c >> 16);
        p[1] = static_cast<std::uint8_t>(c >> 8);
        p[2] = static_cast<std::uint8_t>(c);
    }
    EXPECT_EQ(EncodeRgbPng(rgb, kW, kH, kRowBytes), EncodePng(colours, kW, kH));
    // The last row needs no padding after it.
    rgb.resize(rgb.size() - 1);
    EXPECT_EQ(EncodeRgbPng(rgb, kW, kH, kRowBytes), EncodePng(colours, kW, kH));
}

TEST(PngWriter, SizesThatDoNotFitThePixelsAreRefused) {
    const std::vector<std::int32_t> six(6, 0);
    const Bytes rgb(18, 0);
    EXPECT_THROW(EncodePng(six, 0, 6, 1), std::invalid_argument);
    EXPECT_THROW(EncodePng(six, 3, -2, 1), std::invalid_argument);
    EXPECT_THROW(EncodePng(six, 4, 2, 1), std::invalid_argument);
    EXPECT_THROW(EncodePng(six, 3, 2, 0), std::invalid_argument);
    EXPECT_THROW(EncodeRgbPng(rgb, 3, 2, 10), std::invalid_argument);  // 10 + 9 bytes needed
    EXPECT_THROW(EncodeRgbPng(rgb, 3, 2, 8), std::invalid_argument);   // rows under 3 pixels
    EXPECT_NO_THROW(EncodeRgbPng(rgb, 3, 2, 9));
}

// What libpng refuses becomes PngError with libpng's reason, and nothing is left half done.
TEST(PngWriter, PicturesBeyondLibpngsLimitsAreRefused) {
    constexpr int kWide = 1'000'001;  // libpng writes at most a million pixels on a side
    const Bytes row(3 * kWide, 0);
    try {
        EncodeRgbPng(row, kWide, 1, row.size());
        ADD_FAILURE() << "no PngError";
    } catch (const PngError& e) {
        const std::string message = e.what();
        EXPECT_TRUE(message.starts_with("cannot encode the PNG: ")) << message;
        EXPECT_GT(message.size(), std::string("cannot encode the PNG: ").size()) << message;
    }
    // A scale that takes the picture there is refused before its rows are made.
    const std::vector<std::int32_t> colours(1000, 0);
    EXPECT_THROW(EncodePng(colours, 1000, 1, 1001), PngError);
}

}  // namespace
}  // namespace zimbor
