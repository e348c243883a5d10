// Upright pictures: the eight turns on a tiny picture laid out by hand, all eight on a photo
// against ImageMagick's -auto-orient of the same file (the tag written by exiftool), and the
// Orientation tag read from damaged and hostile Exif data without harm.
#include "intake/orientation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "framing_support.hpp"
#include "test_support.hpp"

namespace zimbor {
namespace {

using fixtures::Bytes;
using testsupport::Quoted;
using testsupport::ScratchDir;

constexpr ExifOrientation kAll[] = {
    ExifOrientation::Upright,     ExifOrientation::MirroredHorizontally,
    ExifOrientation::Rotated180,  ExifOrientation::MirroredVertically,
    ExifOrientation::Transposed,  ExifOrientation::RotatedClockwise,
    ExifOrientation::Transversed, ExifOrientation::RotatedAnticlockwise,
};

int Value(ExifOrientation orientation) {
    return static_cast<int>(orientation);
}

SourcePicture Letters(int width, int height, const std::string& letters) {
    SourcePicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(letters.begin(), letters.end());
    return picture;
}

std::string LettersOf(const SourcePicture& picture) {
    return std::string(picture.pixels.begin(), picture.pixels.end());
}

// ---------------------------------------------------------------------------------------------
// The eight turns of
//   A B C
//   D E F
// ---------------------------------------------------------------------------------------------
TEST(OrientPictureTest, EightTurnsByHand) {
    const struct {
        ExifOrientation orientation;
        int width;
        int height;
        const char* upright;
    } cases[] = {
        {ExifOrientation::Upright, 3, 2,
         "ABC"
         "DEF"},
        {ExifOrientation::MirroredHorizontally, 3, 2,
         "CBA"
         "FED"},
        {ExifOrientation::Rotated180, 3, 2,
         "FED"
         "CBA"},
        {ExifOrientation::MirroredVertically, 3, 2,
         "DEF"
         "ABC"},
        {ExifOrientation::Transposed, 2, 3,
         "AD"
         "BE"
         "CF"},
        {ExifOrientation::RotatedClockwise, 2, 3,
         "DA"
         "EB"
         "FC"},
        {ExifOrientation::Transversed, 2, 3,
         "FC"
         "EB"
         "DA"},
        {ExifOrientation::RotatedAnticlockwise, 2, 3,
         "CF"
         "BE"
         "AD"},
    };
    for (const auto& c : cases) {
        const SourcePicture upright = OrientPicture(Letters(3, 2, "ABCDEF"), c.orientation);
        EXPECT_EQ(upright.width, c.width) << Value(c.orientation);
        EXPECT_EQ(upright.height, c.height) << Value(c.orientation);
        EXPECT_EQ(LettersOf(upright), c.upright) << Value(c.orientation);
        EXPECT_EQ(SwapsSides(c.orientation), c.width != 3);
    }
}

// Thin and odd sizes, and sizes across the 16-row bands of the quarter turns: each turn agrees
// with the tag's description (where the stored first row and column end up).
TEST(OrientPictureTest, EdgeSizes) {
    const int sizes[][2] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {17, 33}, {33, 16}, {16, 47}};
    for (const auto& [w, h] : sizes) {
        SourcePicture stored;
        stored.width = w;
        stored.height = h;
        stored.pixels.clear();
        for (int i = 0; i < w * h; ++i) stored.pixels.push_back(static_cast<std::uint32_t>(i));
        for (const ExifOrientation o : kAll) {
            const SourcePicture up = OrientPicture(stored, o);
            ASSERT_EQ(up.width, SwapsSides(o) ? h : w);
            ASSERT_EQ(up.height, SwapsSides(o) ? w : h);
            const int v = Value(o);
            for (int y = 0; y < up.height; ++y) {
                for (int x = 0; x < up.width; ++x) {
                    // Undo the turn: first mirror across the diagonal, then left-right and
                    // top-bottom as the tag says.
                    int sx = SwapsSides(o) ? y : x;
                    int sy = SwapsSides(o) ? x : y;
                    const bool flipX = v == 2 || v == 3 || v == 7 || v == 8;
                    const bool flipY = v == 3 || v == 4 || v == 6 || v == 7;
                    if (flipX) sx = w - 1 - sx;
                    if (flipY) sy = h - 1 - sy;
                    ASSERT_EQ(up.At(x, y), stored.At(sx, sy))
                        << w << " x " << h << ", orientation " << v << ", at (" << x << ", " << y
                        << ")";
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A photo with each Orientation value, written by exiftool, against ImageMagick's -auto-orient
// of the same file. ImageMagick reads the tag itself and decodes with libjpeg's defaults, which
// are the settings of our decoder.
// ---------------------------------------------------------------------------------------------
struct TaggedCase {
    ExifOrientation orientation;
    bool camera;  // Exif segment alone, as a camera writes it, and Intel byte order; else a
                  // JFIF file that exiftool adds an Exif segment to, Motorola byte order
};
void PrintTo(const TaggedCase& c, std::ostream* out) {
    *out << Value(c.orientation) << (c.camera ? " camera" : " jfif");
}

class AgainstImageMagick : public ::testing::TestWithParam<TaggedCase> {};

TEST_P(AgainstImageMagick, UprightPixelForPixel) {
    ZIMBOR_REQUIRE_JPEG_TOOLS();
    ZIMBOR_REQUIRE_TOOL(testsupport::kConvert, "convert", "imagemagick");
    ZIMBOR_REQUIRE_TOOL(testsupport::kExiftool, "exiftool", "libimage-exiftool-perl");
    const TaggedCase& c = GetParam();
    const ScratchDir dir;

    // An odd size, so that no turn lines up with a band or a JPEG block by chance.
    const SourcePicture photo = testsupport::ReadPpm(testsupport::kDataDir / "photo-crop.ppm");
    SourcePicture piece;
    piece.width = 131;
    piece.height = 157;
    piece.pixels.clear();
    for (int y = 0; y < piece.height; ++y) {
        for (int x = 0; x < piece.width; ++x) piece.pixels.push_back(photo.At(x, y));
    }
    testsupport::WritePpm(dir / "piece.ppm", piece);
    const auto jpeg = dir / "tagged.jpg";
    ASSERT_EQ(testsupport::Run(testsupport::kCjpeg + " -outfile " + Quoted(jpeg) + " " +
                               Quoted(dir / "piece.ppm")),
              0);
    if (c.camera) fixtures::WriteBytes(jpeg, fixtures::ToExif(fixtures::ReadBytes(jpeg)));
    const std::string order = c.camera ? "II" : "MM";
    ASSERT_EQ(testsupport::Run(
                  testsupport::kExiftool + " -q -overwrite_original -n -ExifByteOrder=" + order +
                  " -Orientation=" + std::to_string(Value(c.orientation)) + " " + Quoted(jpeg)),
              0);
    ASSERT_EQ(testsupport::Run(testsupport::kConvert + " " + Quoted(jpeg) + " -auto-orient " +
                               Quoted(dir / "upright.ppm")),
              0);

    const Bytes bytes = fixtures::ReadBytes(jpeg);
    EXPECT_EQ(ReadJpegOrientation(bytes), c.orientation);
    const SourcePicture ours = OrientPicture(
        DecodePicture(bytes, PictureFormat::Jpeg, "tagged.jpg"), ReadJpegOrientation(bytes));
    const SourcePicture theirs = testsupport::ReadPpm(dir / "upright.ppm");
    ASSERT_EQ(ours.width, theirs.width);
    ASSERT_EQ(ours.height, theirs.height);
    int differing = 0;
    for (std::size_t i = 0; i < ours.pixels.size(); ++i)
        differing += ours.pixels[i] != theirs.pixels[i];
    EXPECT_EQ(differing, 0);
}

std::vector<TaggedCase> TaggedCases() {
    std::vector<TaggedCase> cases;
    for (const ExifOrientation o : kAll) {
        for (const bool camera : {false, true}) cases.push_back({o, camera});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryOrientation, AgainstImageMagick, ::testing::ValuesIn(TaggedCases()),
                         [](const ::testing::TestParamInfo<TaggedCase>& param) {
                             return "Orientation" + std::to_string(Value(param.param.orientation)) +
                                    (param.param.camera ? "Camera" : "Jfif");
                         });

// ---------------------------------------------------------------------------------------------
// Reading the tag: files without one, and damaged or hostile Exif data, built byte by byte.
// ---------------------------------------------------------------------------------------------

// A small real JPEG, JFIF, made by libjpeg.
const Bytes& Jfif() {
    static const Bytes jpeg = [] {
        const std::vector<std::uint8_t> rgb(16 * 8 * 3, 100);
        return fixtures::EncodeJpeg(16, 8, rgb, {});
    }();
    return jpeg;
}

// The JPEG with an APP1 segment of the given body in front of its own segments (after SOI).
Bytes WithApp1(const Bytes& body, int claimedLength = -1) {
    const int length = claimedLength >= 0 ? claimedLength : static_cast<int>(body.size()) + 2;
    Bytes out = {0xFF,
                 0xD8,
                 0xFF,
                 0xE1,
                 static_cast<std::uint8_t>(length >> 8),
                 static_cast<std::uint8_t>(length)};
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), Jfif().begin() + 2, Jfif().end());
    return out;
}

// A TIFF structure as Exif holds it, in either byte order.
class Tiff {
  public:
    explicit Tiff(bool intel) : intel_(intel) {
        Bytes header = intel ? Bytes{'I', 'I', 0x2A, 0x00} : Bytes{'M', 'M', 0x00, 0x2A};
        bytes_ = header;
        Long(8);  // IFD0 right after the header
    }
    void Short(std::uint32_t v) { Put(v, 2); }
    void Long(std::uint32_t v) { Put(v, 4); }
    // One 12-byte IFD entry: tag, type (3 SHORT, 4 LONG), count, then the value or its offset
    // (a SHORT value sits in the first two of the four bytes).
    void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        Short(tag);
        Short(type);
        Long(count);
        if (type == 3 && count == 1) {
            Short(value);
            Short(0);
        } else {
            Long(value);
        }
    }
    // The Exif APP1 body: "Exif\0\0" and the structure.
    Bytes Exif() const {
        Bytes body = {'E', 'x', 'i', 'f', 0x00, 0x00};
        body.insert(body.end(), bytes_.begin(), bytes_.end());
        return body;
    }

  private:
    void Put(std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = intel_ ? 8 * i : 8 * (size - 1 - i);
            bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    }
    bool intel_;
    Bytes bytes_;
};

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kExifIfdPointer = 0x8769;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

// IFD0 holding one Orientation entry (type, count and value as given), and no next IFD.
Bytes OneEntry(bool intel, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    Tiff tiff(intel);
    tiff.Short(1);
    tiff.Entry(kOrientationTag, type, count, value);
    tiff.Long(0);
    return WithApp1(tiff.Exif());
}

struct TagCase {
    const char* name;
    Bytes bytes;
    ExifOrientation want;
};
void PrintTo(const TagCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<TagCase> TagCases() {
    std::vector<TagCase> cases;
    const auto add = [&](const char* name, Bytes bytes, ExifOrientation want) {
        cases.push_back({name, std::move(bytes), want});
    };
    using enum ExifOrientation;
    add("JfifWithoutExif", Jfif(), Upright);
    add("Intel6", OneEntry(true, kShort, 1, 6), RotatedClockwise);
    add("Motorola8", OneEntry(false, kShort, 1, 8), RotatedAnticlockwise);
    add("Intel1", OneEntry(true, kShort, 1, 1), Upright);
    add("ValueZero", OneEntry(true, kShort, 1, 0), Upright);
    add("ValueNine", OneEntry(true, kShort, 1, 9), Upright);
    add("ValueFFFF", OneEntry(false, kShort, 1, 0xFFFF), Upright);
    add("StoredAsLong", OneEntry(true, kLong, 1, 6), Upright);
    add("TwoValues", OneEntry(true, kShort, 2, 0x00060006), Upright);
    add("ValuesOutsideTheSegment", OneEntry(true, kShort, 40, 0x7FFFFFF0), Upright);
    {
        // Only the thumbnail (IFD1) has the tag: it does not turn the picture.
        Tiff tiff(true);
        tiff.Short(0);
        tiff.Long(14);  // next IFD right after this empty one
        tiff.Short(1);
        tiff.Entry(kOrientationTag, kShort, 1, 6);
        tiff.Long(0);
        add("OnlyOnTheThumbnail", WithApp1(tiff.Exif()), Upright);
    }
    {
        // IFD0's next IFD is IFD0 again, and its Exif IFD pointer points back to it as well.
        Tiff tiff(true);
        tiff.Short(2);
        tiff.Entry(kOrientationTag, kShort, 1, 6);
        tiff.Entry(kExifIfdPointer, kLong, 1, 8);
        tiff.Long(8);
        add("IfdLoops", WithApp1(tiff.Exif()), RotatedClockwise);
    }
    {
        Tiff tiff(true);
        // Far more entries than there are bytes: the entries that are there are read.
        tiff.Short(0xFFFF);
        tiff.Entry(kOrientationTag, kShort, 1, 6);
        tiff.Long(0);
        add("EntryCountBeyondTheData", WithApp1(tiff.Exif()), RotatedClockwise);
    }
    {
        Bytes body = Tiff(true).Exif();
        body[10] = 0xF0;  // IFD0 offset 0xF0 + 8, past the end
        add("IfdOffsetPastTheEnd", WithApp1(body), Upright);
        body[10] = body[11] = body[12] = body[13] = 0xFF;
        add("IfdOffsetHuge", WithApp1(body), Upright);
    }
    {
        add("SegmentLongerThanTheFile", WithApp1(Tiff(true).Exif(), 0xFFFF), Upright);
        add("SegmentLengthOne", WithApp1(Tiff(true).Exif(), 1), Upright);
        add("SegmentLengthZero", WithApp1(Tiff(true).Exif(), 0), Upright);
    }
    {
        Bytes body = Tiff(true).Exif();
        body[6] = 'X';
        body[7] = 'X';
        add("UnknownByteOrder", WithApp1(body), Upright);
        body = Tiff(false).Exif();
        body[9] = 0x2B;
        add("NotFortyTwo", WithApp1(body), Upright);
        add("HeaderOnly", WithApp1(Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}), Upright);
        add("XmpNotExif", WithApp1(Bytes{'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 0}),
            Upright);
    }
    add("Empty", Bytes{}, Upright);
    add("OneByte", Bytes{0xFF}, Upright);
    add("StartOfImageOnly", Bytes{0xFF, 0xD8}, Upright);
    add("AllFF", Bytes(64, 0xFF), Upright);
    add("PngSignature", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0}, Upright);
    // Exif data on its own, without the JPEG around it, is read as well (libexif accepts it).
    {
        Tiff tiff(true);
        tiff.Short(1);
        tiff.Entry(kOrientationTag, kShort, 1, 3);
        tiff.Long(0);
        add("BareExif", tiff.Exif(), Rotated180);
    }
    return cases;
}

class ReadOrientation : public ::testing::TestWithParam<TagCase> {};

TEST_P(ReadOrientation, FromTheBytes) {
    EXPECT_EQ(ReadJpegOrientation(GetParam().bytes), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOrientation, ::testing::ValuesIn(TagCases()),
                         [](const ::testing::TestParamInfo<TagCase>& param) {
                             return std::string(param.param.name);
                         });

// Every cut of a tagged file, and many single-byte changes to its Exif segment: whatever the
// damage, the answer is one of the eight (the sanitizer build checks the reading itself).
TEST(ReadOrientationTest, CutsAndFlippedBytes) {
    const Bytes tagged = OneEntry(false, kShort, 1, 6);
    const std::size_t segmentEnd = 4 + (std::size_t{tagged[4]} << 8 | tagged[5]);
    for (std::size_t length = 0; length <= segmentEnd + 4; ++length) {
        const ExifOrientation o =
            ReadJpegOrientation(std::span<const std::uint8_t>(tagged.data(), length));
        EXPECT_TRUE(o == ExifOrientation::Upright || o == ExifOrientation::RotatedClockwise)
            << "cut at " << length;
    }
    std::uint32_t state = 2024;
    for (int round = 0; round < 20000; ++round) {
        Bytes damaged = tagged;
        for (int flips = 0; flips < 1 + round % 3; ++flips) {
            state = state * 1664525u + 1013904223u;
            const std::size_t at = 2 + (state >> 8) % (segmentEnd - 2);
            damaged[at] = static_cast<std::uint8_t>(state >> 24);
        }
        const int v = Value(ReadJpegOrientation(damaged));
        ASSERT_TRUE(v >= 1 && v <= 8) << "round " << round;
    }
}

}  // namespace
}  // namespace zimbor
