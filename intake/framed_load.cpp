#include "intake/framed_load.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "intake/decoders.hpp"
#include "intake/input_file.hpp"

namespace zimbor {
namespace {

constexpr std::uint64_t kPixelBytes = 4;

// ---------------------------------------------------------------------------------------------
// Stored and upright coordinates. With the stored picture W x H, the stored pixel (sx, sy)
// shows upright at (the inverse of OrientPicture's table):
//   1 (sx, sy)           2 (W-1-sx, sy)       3 (W-1-sx, H-1-sy)   4 (sx, H-1-sy)
//   5 (sy, sx)           6 (H-1-sy, sx)       7 (H-1-sy, W-1-sx)   8 (sy, W-1-sx)
// ---------------------------------------------------------------------------------------------
struct Point {
    int x = 0;
    int y = 0;
};

FrameSize UprightSize(FrameSize stored, ExifOrientation orientation) {
    return SwapsSides(orientation) ? FrameSize{stored.height, stored.width} : stored;
}

Point UprightPoint(Point s, FrameSize stored, ExifOrientation orientation) {
    const int w = stored.width;
    const int h = stored.height;
    switch (orientation) {
        case ExifOrientation::Upright:
            return s;
        case ExifOrientation::MirroredHorizontally:
            return {w - 1 - s.x, s.y};
        case ExifOrientation::Rotated180:
            return {w - 1 - s.x, h - 1 - s.y};
        case ExifOrientation::MirroredVertically:
            return {s.x, h - 1 - s.y};
        case ExifOrientation::Transposed:
            return {s.y, s.x};
        case ExifOrientation::RotatedClockwise:
            return {h - 1 - s.y, s.x};
        case ExifOrientation::Transversed:
            return {h - 1 - s.y, w - 1 - s.x};
        case ExifOrientation::RotatedAnticlockwise:
            return {s.y, w - 1 - s.x};
    }
    return s;
}

// The inverse: the stored pixel that shows upright at (x, y).
Point StoredPoint(Point u, FrameSize stored, ExifOrientation orientation) {
    const int w = stored.width;
    const int h = stored.height;
    switch (orientation) {
        case ExifOrientation::Upright:
            return u;
        case ExifOrientation::MirroredHorizontally:
            return {w - 1 - u.x, u.y};
        case ExifOrientation::Rotated180:
            return {w - 1 - u.x, h - 1 - u.y};
        case ExifOrientation::MirroredVertically:
            return {u.x, h - 1 - u.y};
        case ExifOrientation::Transposed:
            return {u.y, u.x};
        case ExifOrientation::RotatedClockwise:
            return {u.y, h - 1 - u.x};
        case ExifOrientation::Transversed:
            return {w - 1 - u.y, h - 1 - u.x};
        case ExifOrientation::RotatedAnticlockwise:
            return {w - 1 - u.y, u.x};
    }
    return u;
}

// A non-empty rectangle carried through one of the maps above: the rectangle spanned by the
// images of its two opposite corner pixels.
template <typename Map>
PictureRegion MapRegion(const PictureRegion& r, Map map) {
    const Point a = map(Point{r.left, r.top});
    const Point b = map(Point{r.left + r.width - 1, r.top + r.height - 1});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x) + 1,
            std::abs(a.y - b.y) + 1};
}

// A region clipped to a width x height picture; empty (zero width or height) when they do not
// meet. 64-bit, so that no corner far outside can overflow.
PictureRegion Clipped(const PictureRegion& r, FrameSize size) {
    const std::int64_t x0 = std::clamp<std::int64_t>(r.left, 0, size.width);
    const std::int64_t y0 = std::clamp<std::int64_t>(r.top, 0, size.height);
    const std::int64_t x1 =
        std::clamp<std::int64_t>(std::int64_t{r.left} + std::max(r.width, 0), x0, size.width);
    const std::int64_t y1 =
        std::clamp<std::int64_t>(std::int64_t{r.top} + std::max(r.height, 0), y0, size.height);
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
            static_cast<int>(y1 - y0)};
}

// ---------------------------------------------------------------------------------------------
// What a load does, decided from the header alone: shared by the load and its estimate.
// ---------------------------------------------------------------------------------------------
struct Plan {
    ExifOrientation orientation = ExifOrientation::Upright;
    std::optional<FrameSize> stored;  // the header's size, when the decode would accept it
    int denominator = 1;              // the JPEG's scaled decoding
};

Plan MakePlan(std::span<const std::uint8_t> bytes, PictureFormat format,
              const IntakeSettings& settings, const PictureLimits& limits) {
    Plan plan;
    if (format == PictureFormat::Jpeg && !settings.ignoreOrientation) {
        plan.orientation = ReadJpegOrientation(bytes);
    }
    const std::optional<PictureSize> header = ReadPictureSize(bytes, format);
    const std::int64_t side = std::min<std::int64_t>(limits.max_side, kMaxPictureSide);
    if (header && header->width >= 1 && header->height >= 1 && header->width <= side &&
        header->height <= side && header->width * header->height <= limits.max_pixels) {
        plan.stored = FrameSize{static_cast<int>(header->width), static_cast<int>(header->height)};
    }
    if (plan.stored && format == PictureFormat::Jpeg && !IsIdentity(settings.framing)) {
        const FrameSize upright = UprightSize(*plan.stored, plan.orientation);
        // The framed size in the stored picture's orientation.
        const FrameSize target = UprightSize(
            ScaledSize(upright.width, upright.height, settings.framing), plan.orientation);
        plan.denominator = JpegScaleDenominator(*plan.stored, target);
    }
    return plan;
}

constexpr int DividedUp(int side, int denominator) {
    return (side + denominator - 1) / denominator;
}

// Only the crop's rectangle, at 100% without the PAL aspect; nullopt when a turned JPEG's
// header and its decoder do not agree on its size.
std::optional<LoadedPicture> LoadCrop(std::span<const std::uint8_t> bytes, PictureFormat format,
                                      const std::string& name, const Plan& plan, Point corner,
                                      const PictureLimits& limits) {
    const PictureRegion wanted{corner.x, corner.y, kWidth, kHeight};
    LoadedPicture loaded;
    loaded.orientation = plan.orientation;
    PicturePart part;
    if (plan.orientation == ExifOrientation::Upright) {
        part = DecodePictureRegion(bytes, format, name, wanted, limits);
        loaded.left = part.left;
        loaded.top = part.top;
        loaded.picture = std::move(part.picture);
    } else {
        // The stored rectangle that shows as the crop once turned: decoded and turned alone.
        const FrameSize stored = *plan.stored;
        const PictureRegion upright = Clipped(wanted, UprightSize(stored, plan.orientation));
        PictureRegion region{};
        if (upright.width > 0 && upright.height > 0) {
            region = MapRegion(upright,
                               [&](Point u) { return StoredPoint(u, stored, plan.orientation); });
        }
        part = DecodePictureRegion(bytes, format, name, region, limits);
        if (part.pictureWidth != stored.width || part.pictureHeight != stored.height) {
            // libjpeg read another size than the header seemed to give: the rectangle was
            // mapped wrongly, so turn the whole picture instead.
            return std::nullopt;
        }
        if (part.picture.width > 0 && part.picture.height > 0) {
            const PictureRegion shown =
                MapRegion({part.left, part.top, part.picture.width, part.picture.height},
                          [&](Point s) { return UprightPoint(s, stored, plan.orientation); });
            loaded.left = shown.left;
            loaded.top = shown.top;
            loaded.picture = OrientPicture(std::move(part.picture), plan.orientation);
        } else {
            loaded.picture = std::move(part.picture);  // empty
        }
    }
    loaded.uprightSize = UprightSize({part.pictureWidth, part.pictureHeight}, plan.orientation);
    loaded.size = loaded.uprightSize;
    loaded.cropLeft = corner.x;
    loaded.cropTop = corner.y;
    return loaded;
}

// The whole picture, decoded (a JPEG at 1 / d), turned upright and framed.
LoadedPicture LoadWhole(std::span<const std::uint8_t> bytes, PictureFormat format,
                        const std::string& name, const Framing& framing, Plan plan,
                        const PictureLimits& limits) {
    intake::DecodeRequest request{
        .limits = limits, .region = std::nullopt, .scaleDenominator = plan.denominator};
    PicturePart part = intake::Decode(bytes, format, name, request);
    if (plan.denominator > 1 &&
        (part.pictureWidth != DividedUp(plan.stored->width, plan.denominator) ||
         part.pictureHeight != DividedUp(plan.stored->height, plan.denominator))) {
        // libjpeg read another size than the header seemed to give: decode it at full size,
        // so that the sizes come from the decoder.
        plan.denominator = 1;
        request.scaleDenominator = 1;
        part = intake::Decode(bytes, format, name, request);
    }
    const FrameSize stored =
        plan.denominator > 1 ? *plan.stored : FrameSize{part.pictureWidth, part.pictureHeight};

    LoadedPicture loaded;
    loaded.orientation = plan.orientation;
    loaded.uprightSize = UprightSize(stored, plan.orientation);
    loaded.jpegDenominator = plan.denominator;
    FramedPicture framed = FramePicture(OrientPicture(std::move(part.picture), plan.orientation),
                                        framing, loaded.uprightSize);
    loaded.picture = std::move(framed.picture);
    loaded.size = FrameSize{loaded.picture.width, loaded.picture.height};
    loaded.cropLeft = framed.cropLeft;
    loaded.cropTop = framed.cropTop;
    return loaded;
}

}  // namespace

LoadedPicture LoadFramedPicture(std::span<const std::uint8_t> bytes, PictureFormat format,
                                const std::string& name, const IntakeSettings& settings,
                                const std::optional<CropCorner>& crop,
                                const PictureLimits& limits) {
    const Plan plan = MakePlan(bytes, format, settings, limits);
    // A turned crop is mapped through the header's size; without one the whole picture is
    // decoded, and the decoder says what is wrong with the header.
    const bool regionDecode = crop && IsIdentity(settings.framing) &&
                              (plan.orientation == ExifOrientation::Upright || plan.stored);
    if (regionDecode) {
        std::optional<LoadedPicture> loaded =
            LoadCrop(bytes, format, name, plan,
                     Point{crop->left.value_or(0), crop->top.value_or(0)}, limits);
        if (loaded) return std::move(*loaded);
    }
    LoadedPicture loaded = LoadWhole(bytes, format, name, settings.framing, plan, limits);
    if (crop && crop->left) loaded.cropLeft = *crop->left;
    if (crop && crop->top) loaded.cropTop = *crop->top;
    return loaded;
}

LoadedPicture LoadFramedPicture(const std::filesystem::path& path, PictureFormat format,
                                const IntakeSettings& settings) {
    return LoadFramedPicture(ReadPictureFile(path), format, path.string(), settings);
}

std::uint64_t EstimateFramedDecodeBytes(std::span<const std::uint8_t> bytes, PictureFormat format,
                                        const IntakeSettings& settings,
                                        const PictureLimits& limits) {
    const std::uint64_t plain = EstimateDecodeBytes(bytes, format, limits);
    const Plan plan = MakePlan(bytes, format, settings, limits);
    // Refused before anything is allocated, or no size to go by: the plain estimate says so, or
    // is the most that the limits let through.
    if (plain == 0 || !plan.stored) return plain;

    const FrameSize stored = *plan.stored;
    const auto pixels = [](FrameSize size) {
        return static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height);
    };
    const std::uint64_t decoded = pixels(
        {DividedUp(stored.width, plan.denominator), DividedUp(stored.height, plan.denominator)});
    // What the decoder keeps beside the pixels (a JPEG's coefficients, a BMP's run-length drawing)
    // stays; the pixels are those of the decode as it is made.
    std::uint64_t bytesNeeded = plain - pixels(stored) * kPixelBytes + decoded * kPixelBytes;
    // Turns that exchange the sides write a second picture.
    if (SwapsSides(plan.orientation)) bytesNeeded += decoded * kPixelBytes;
    if (!IsIdentity(settings.framing)) {
        const FrameSize upright = UprightSize(stored, plan.orientation);
        const FrameSize framed = ScaledSize(upright.width, upright.height, settings.framing);
        bytesNeeded += pixels(framed) * kPixelBytes;
        // The resampler's row sums (3 x 4 bytes an output column) and accumulators (3 x 8), and
        // the taps of both axes (16 bytes each).
        bytesNeeded += static_cast<std::uint64_t>(framed.width) * 36 +
                       static_cast<std::uint64_t>(framed.width + framed.height) * 16;
        // Fit's black 144 x 168 canvas.
        if (settings.framing.mode == ScaleMode::Fit) bytesNeeded += kPixels * kPixelBytes;
    }
    return bytesNeeded;
}

std::uint64_t EstimateLoadBytes(const std::filesystem::path& path, const IntakeSettings& settings) {
    const FileStart start = ReadFileStart(path, intake::kEstimateHeaderBytes);
    return start.size +
           EstimateFramedDecodeBytes(start.bytes, RecognisePictureFormat(start.bytes), settings);
}

}  // namespace zimbor
