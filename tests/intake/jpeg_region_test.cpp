// JPEG region decodes against full ones, in every layout cjpeg writes (libjpeg decodes only
// the columns and rows near the region, so its edges must not show), and the warnings of
// damaged files, also when the damage lies outside the region.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "intake/picture.hpp"
#include "test_support.hpp"

namespace zimbor {
namespace {

using fixtures::Bytes;
using testsupport::Quoted;
using testsupport::ScratchDir;

constexpr int kW = 301;  // odd sizes: partial MCUs at the right and the bottom
constexpr int kH = 233;
constexpr const char* kEndsEarly = "the picture data ends early; the missing part is grey";

// A picture with smooth areas, edges and noise, as a PPM for cjpeg.
Bytes TestPicturePpm() {
    const std::string header = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
    Bytes ppm(header.begin(), header.end());
    std::mt19937 random(42);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const int noise = static_cast<int>(random() % 24);
            const bool edge = (x / 23 + y / 17) % 2 == 0;
            ppm.push_back(static_cast<std::uint8_t>((x * 255 / kW + noise) % 256));
            ppm.push_back(static_cast<std::uint8_t>(edge ? 200 : 40 + y % 64));
            ppm.push_back(static_cast<std::uint8_t>((x * y / 97 + noise) % 256));
        }
    }
    return ppm;
}

Bytes Cjpeg(const ScratchDir& dir, const std::string& options) {
    const auto ppm = dir / "picture.ppm";
    if (!std::filesystem::exists(ppm)) fixtures::WriteBytes(ppm, TestPicturePpm());
    const auto out = dir / "picture.jpg";
    if (testsupport::Run(testsupport::kCjpeg + " " + options + " -outfile " + Quoted(out) + " " +
                         Quoted(ppm)) != 0) {
        throw std::runtime_error("cjpeg " + options + " failed");
    }
    return fixtures::ReadBytes(out);
}

struct Layout {
    const char* name;
    const char* options;
};

const std::vector<Layout> kLayouts = {
    {"Baseline420", ""},
    {"Sampling444", "-sample 1x1"},
    {"Sampling422", "-sample 2x1"},
    {"Sampling440", "-sample 1x2"},
    {"Sampling411", "-sample 4x1"},
    {"Progressive", "-progressive"},
    {"Progressive444", "-progressive -sample 1x1"},
    {"Greyscale", "-grayscale"},
    {"Arithmetic", "-arithmetic"},
    {"RestartEveryRow", "-restart 1"},
    {"StoredAsRgb", "-rgb"},
};

class JpegRegion : public ::testing::TestWithParam<Layout> {};

TEST_P(JpegRegion, SameAsTheFullDecode) {
    ZIMBOR_REQUIRE_JPEG_TOOLS();
    const ScratchDir dir;
    const Bytes jpeg = Cjpeg(dir, GetParam().options);
    const SourcePicture full = DecodePicture(jpeg, PictureFormat::Jpeg, "full.jpg");
    ASSERT_EQ(full.width, kW);
    // Corners at and off block and MCU boundaries, at the edges, and past them.
    const PictureRegion regions[] = {
        {0, 0, 144, 168},   {37, 53, 144, 168}, {157, 65, 144, 168}, {150, 60, 144, 168},
        {64, 32, 144, 168}, {1, 1, 5, 5},       {300, 232, 10, 10},  {0, 100, kW, 30},
        {200, 0, 101, kH},  {0, 0, kW, kH},     {-20, -30, 60, 70},  {400, 0, 10, 10},
    };
    for (const PictureRegion& r : regions) {
        SCOPED_TRACE(std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
                     std::to_string(r.width) + " x " + std::to_string(r.height));
        const PicturePart part = DecodePictureRegion(jpeg, PictureFormat::Jpeg, "part.jpg", r);
        EXPECT_EQ(part.pictureWidth, kW);
        EXPECT_EQ(part.pictureHeight, kH);
        EXPECT_TRUE(part.picture.warnings.empty());
        int differing = 0;
        for (int y = 0; y < part.picture.height; ++y) {
            for (int x = 0; x < part.picture.width; ++x) {
                if (part.picture.At(x, y) != full.At(part.left + x, part.top + y) &&
                    differing++ == 0) {
                    ADD_FAILURE() << "first difference at (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, JpegRegion, ::testing::ValuesIn(kLayouts),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Damage.

Bytes Cut(const Bytes& b, std::size_t length) {
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(length));
}

// Where the first scan's data starts.
std::size_t ScanStart(const Bytes& jpeg) {
    for (std::size_t i = 2; i + 3 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            return i + 2 + static_cast<std::size_t>(jpeg[i + 2] << 8 | jpeg[i + 3]);
        }
    }
    return jpeg.size();
}

TEST(JpegWarnings, DamageIsReportedInPlainWords) {
    ZIMBOR_REQUIRE_JPEG_TOOLS();
    const ScratchDir dir;
    const Bytes baseline = Cjpeg(dir, "");
    const Bytes progressive = Cjpeg(dir, "-progressive");
    Bytes corrupt = baseline;
    // Bytes in the middle of the entropy data: the Huffman decoder loses its way.
    for (std::size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 40; i += 3) corrupt[i] = 0xFF;
    const struct {
        const char* what;
        Bytes bytes;
        std::vector<std::string> warnings;
    } cases[] = {
        {"whole", baseline, {}},
        {"cut soon after the scan starts", Cut(baseline, ScanStart(baseline) + 50), {kEndsEarly}},
        {"cut at 60%", Cut(baseline, baseline.size() * 6 / 10), {kEndsEarly}},
        {"progressive cut at 70%",
         Cut(progressive, progressive.size() * 7 / 10),
         {"the picture data ends early; the missing detail is blurred or grey"}},
        {"corrupt", corrupt, {"the picture data is damaged; parts of the picture may look wrong"}},
    };
    for (const auto& c : cases) {
        const SourcePicture full = DecodePicture(c.bytes, PictureFormat::Jpeg, "x.jpg");
        EXPECT_EQ(full.warnings, c.warnings) << c.what;
        // A region above the damage reports it all the same: the rest of the data is read
        // through, though not decoded.
        const PicturePart top =
            DecodePictureRegion(c.bytes, PictureFormat::Jpeg, "x.jpg", {0, 0, 16, 16});
        EXPECT_EQ(top.picture.warnings, c.warnings) << c.what << ", region at the top";
    }
}

// What is missing from a sequential file is grey, as libjpeg fills it.
TEST(JpegWarnings, MissingPartIsGrey) {
    ZIMBOR_REQUIRE_JPEG_TOOLS();
    const ScratchDir dir;
    const Bytes baseline = Cjpeg(dir, "");
    const SourcePicture cut =
        DecodePicture(Cut(baseline, baseline.size() / 2), PictureFormat::Jpeg, "x.jpg");
    for (int x = 0; x < kW; ++x) EXPECT_EQ(cut.At(x, kH - 1), 0x808080u) << x;
}

// --- Data that ends early, in every coding libjpeg decodes. (libjpeg-turbo 2.1 has no lossless
// JPEG; such a file is refused as an unsupported process.)

// The file recoded by jpegtran with the options.
Bytes Jpegtran(const ScratchDir& dir, const Bytes& jpeg, const std::string& options) {
    const auto in = dir / "recode-in.jpg";
    const auto out = dir / "recoded.jpg";
    fixtures::WriteBytes(in, jpeg);
    if (testsupport::Run(testsupport::kJpegtran + " " + options + " -outfile " + Quoted(out) + " " +
                         Quoted(in)) != 0) {
        throw std::runtime_error("jpegtran " + options + " failed");
    }
    return fixtures::ReadBytes(out);
}

// The file cut after `length` bytes, with an end-of-image marker after the cut or without.
Bytes CutAt(const Bytes& jpeg, std::size_t length, bool endMarker) {
    Bytes cut = Cut(jpeg, length);
    if (endMarker) cut.insert(cut.end(), {0xFF, 0xD9});
    return cut;
}

// A file whose data ends early says so, wherever it ends and whether or not an end-of-image
// marker follows the cut, in every coding: Huffman and arithmetic, sequential and progressive,
// with restart markers, as cjpeg writes them and as jpegtran recodes them. The arithmetic
// decoder reads zeros past the end of its data; what it would make of them is not shown: the
// missing part of a sequential file is grey, as in a Huffman-coded one. (A Huffman-coded file
// whose data meets a marker early says it is damaged: libjpeg cannot tell a cut from a
// corruption there.)
TEST(JpegWarnings, EveryCodingReportsDataThatEndsEarly) {
    ZIMBOR_REQUIRE_JPEG_TOOLS();
    ZIMBOR_REQUIRE_TOOL(testsupport::kJpegtran, "jpegtran", "libjpeg-turbo-progs");
    const ScratchDir dir;
    const Bytes baseline = Cjpeg(dir, "");
    const struct {
        const char* name;
        Bytes jpeg;
        bool arithmetic;
        bool progressive;
    } codings[] = {
        {"baseline", baseline, false, false},
        {"progressive", Cjpeg(dir, "-progressive"), false, true},
        {"arithmetic", Cjpeg(dir, "-arithmetic"), true, false},
        {"arithmetic, progressive", Cjpeg(dir, "-arithmetic -progressive"), true, true},
        {"arithmetic, restart every row", Cjpeg(dir, "-arithmetic -restart 1"), true, false},
        {"arithmetic, 4:4:4 grey", Cjpeg(dir, "-arithmetic -grayscale"), true, false},
        {"recoded arithmetic", Jpegtran(dir, baseline, "-arithmetic"), true, false},
        {"recoded arithmetic, progressive", Jpegtran(dir, baseline, "-arithmetic -progressive"),
         true, true},
    };
    for (const auto& coding : codings) {
        SCOPED_TRACE(coding.name);
        // The whole file is sound.
        EXPECT_TRUE(DecodePicture(coding.jpeg, PictureFormat::Jpeg, "x.jpg").warnings.empty());
        const std::size_t start = ScanStart(coding.jpeg);
        for (const std::size_t percent : {10u, 45u, 80u}) {
            for (const bool endMarker : {false, true}) {
                SCOPED_TRACE(std::to_string(percent) + "% of the data" +
                             (endMarker ? ", then the end marker" : ""));
                const Bytes cut = CutAt(
                    coding.jpeg, start + (coding.jpeg.size() - start) * percent / 100, endMarker);
                const SourcePicture full = DecodePicture(cut, PictureFormat::Jpeg, "x.jpg");
                ASSERT_EQ(full.warnings.size(), 1u);
                if (coding.arithmetic || !endMarker) {
                    EXPECT_EQ(full.warnings[0], coding.progressive
                                                    ? "the picture data ends early; the missing "
                                                      "detail is blurred or grey"
                                                    : kEndsEarly);
                }
                const PicturePart top =
                    DecodePictureRegion(cut, PictureFormat::Jpeg, "x.jpg", {0, 0, 16, 16});
                EXPECT_EQ(top.picture.warnings, full.warnings);
                if (!coding.progressive) {
                    for (int x = 0; x < kW; x += 7) {
                        ASSERT_EQ(full.At(x, kH - 1), 0x808080u) << x;
                    }
                }
            }
        }
    }
}

// Pictures whose data the arithmetic coder ends long before the last block, as it leaves out
// the zero bytes at the end: a lower half of flat colour, and a ramp whose blocks are all alike
// (exactly predictable, yet each sign a bit). That is no damage, and the picture is the one
// djpeg decodes.
TEST(JpegWarnings, DataThatACoderLeftOutIsNoEarlyEnd) {
    ZIMBOR_REQUIRE_JPEG_TOOLS();
    const ScratchDir dir;
    Bytes flat = TestPicturePpm();
    const std::size_t header = flat.size() - static_cast<std::size_t>(kW) * kH * 3;
    std::fill(flat.begin() + static_cast<std::ptrdiff_t>(header + flat.size()) / 2, flat.end(),
              std::uint8_t{255});
    // One grey level more every pixel across, the same on every row.
    const std::string ramp_header = "P6\n256 64\n255\n";
    Bytes ramp(ramp_header.begin(), ramp_header.end());
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 256; ++x) ramp.insert(ramp.end(), 3, static_cast<std::uint8_t>(x));
    }
    for (const Bytes& ppm : {flat, ramp}) {
        fixtures::WriteBytes(dir / "picture.ppm", ppm);
        for (const char* options :
             {"-arithmetic", "-arithmetic -progressive", "-arithmetic -restart 4",
              "-arithmetic -sample 1x1 -quality 100", "-arithmetic -progressive -quality 100"}) {
            SCOPED_TRACE(options);
            const Bytes jpeg = Cjpeg(dir, options);
            const SourcePicture full = DecodePicture(jpeg, PictureFormat::Jpeg, "x.jpg");
            EXPECT_TRUE(full.warnings.empty());
            EXPECT_TRUE(testsupport::SamePixels(full, testsupport::Djpeg(dir / "picture.jpg")));
            EXPECT_TRUE(DecodePictureRegion(jpeg, PictureFormat::Jpeg, "x.jpg", {0, 0, 16, 16})
                            .picture.warnings.empty());
        }
    }
}

}  // namespace
}  // namespace zimbor
