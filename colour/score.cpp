#include "colour/score.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "colour/blur.hpp"
#include "colour/oklab.hpp"

namespace zimbor {

namespace {

constexpr std::size_t kSize = kPixels;

// A picture blurred in linear light and turned into OKLab, one plane per component.
struct LabPlanes {
    std::vector<float> L = std::vector<float>(kSize);
    std::vector<float> a = std::vector<float>(kSize);
    std::vector<float> b = std::vector<float>(kSize);
};

void BlurredOklab(const Plane& picture, LabPlanes& lab) {
    const std::array<float, 256>& linear = SrgbToLinearTable();
    // The linear channels are built in the three output planes and blurred there.
    for (std::size_t i = 0; i < kSize; ++i) {
        const std::int32_t c = picture[i];
        lab.L[i] = linear[static_cast<std::size_t>(RedOf(c))];
        lab.a[i] = linear[static_cast<std::size_t>(GreenOf(c))];
        lab.b[i] = linear[static_cast<std::size_t>(BlueOf(c))];
    }
    std::vector<float> scratch(kSize);
    GaussianBlur(lab.L.data(), scratch.data());
    GaussianBlur(lab.a.data(), scratch.data());
    GaussianBlur(lab.b.data(), scratch.data());
    for (std::size_t i = 0; i < kSize; i += 4) {
        Float4 L;
        Float4 A;
        Float4 B;
        LinearToOklab4(Load4(&lab.L[i]), Load4(&lab.a[i]), Load4(&lab.b[i]), L, A, B);
        Store4(&lab.L[i], L);
        Store4(&lab.a[i], A);
        Store4(&lab.b[i], B);
    }
}

// ---------------------------------------------------------------------------------------------
// The SSIM windows: 7 x 7, centred on every pixel at least 3 from the edges, so that no window
// reaches past the picture (the mirrored windows of the border are not part of the mean).
// ---------------------------------------------------------------------------------------------
constexpr std::size_t kWindow = 7;
constexpr std::size_t kInnerWidth = kWidth - kWindow + 1;    // 138
constexpr std::size_t kInnerHeight = kHeight - kWindow + 1;  // 162
constexpr std::size_t kInnerSize = kInnerWidth * kInnerHeight;
constexpr float kWindowPixels = kWindow * kWindow;
constexpr float kSampleNorm = kWindowPixels / (kWindowPixels - 1);  // variances over N - 1
constexpr float kC1 = 0.01f * 0.01f;                                // (K1 x data range)^2
constexpr float kC2 = 0.03f * 0.03f;                                // (K2 x data range)^2

// The mean of a plane over every inner window, window (x, y) at y * 144 + x (x < 138; the
// columns beyond are left over from sums of whole rows, which keep the loops to multiples of the
// vector width). Each sum is taken afresh from its 49 values (no running sum), so that float
// keeps enough precision for the variances made from these means.
std::vector<float> WindowMeans(const std::vector<float>& plane) {
    std::vector<float> rows(kSize);
    std::array<float, kWidth + kWindow - 1> line{};
    std::array<float, kWidth> sum{};
    for (std::size_t y = 0; y < kHeight; ++y) {
        std::copy_n(plane.data() + y * kWidth, kWidth, line.begin());
        sum.fill(0.0f);
        for (std::size_t k = 0; k < kWindow; ++k) {
            for (std::size_t x = 0; x < kWidth; ++x) sum[x] += line[x + k];
        }
        std::copy(sum.begin(), sum.end(), rows.data() + y * kWidth);
    }
    std::vector<float> means(kInnerHeight * kWidth);
    for (std::size_t y = 0; y < kInnerHeight; ++y) {
        sum.fill(0.0f);
        for (std::size_t k = 0; k < kWindow; ++k) {
            const float* in = rows.data() + (y + k) * kWidth;
            for (std::size_t x = 0; x < kWidth; ++x) sum[x] += in[x];
        }
        float* out = means.data() + y * kWidth;
        for (std::size_t x = 0; x < kWidth; ++x) out[x] = sum[x] * (1.0f / kWindowPixels);
    }
    return means;
}

std::vector<float> Product(const std::vector<float>& p, const std::vector<float>& q) {
    std::vector<float> out(kSize);
    for (std::size_t i = 0; i < kSize; ++i) out[i] = p[i] * q[i];
    return out;
}

}  // namespace

// The second moments of the windows are taken of the lightness less the source's mean lightness:
// the variances come out the same, but from numbers near zero, which float subtracts without
// losing the small variances of smooth parts.
std::vector<float> Centred(const std::vector<float>& plane, float centre) {
    std::vector<float> out(kSize);
    for (std::size_t i = 0; i < kSize; ++i) out[i] = plane[i] - centre;
    return out;
}

struct ScoreReference::Data {
    LabPlanes lab;
    float centre = 0;            // the mean of the source's L
    std::vector<float> centred;  // L - centre
    std::vector<float> mean;     // of L - centre over each window
    std::vector<float> square;   // of (L - centre)^2 over each window
};

ScoreReference::ScoreReference(const Plane& source) : data_(std::make_unique<Data>()) {
    BlurredOklab(source, data_->lab);
    double sum = 0;
    for (const float v : data_->lab.L) sum += v;
    data_->centre = static_cast<float>(sum / static_cast<double>(kSize));
    data_->centred = Centred(data_->lab.L, data_->centre);
    data_->mean = WindowMeans(data_->centred);
    data_->square = WindowMeans(Product(data_->centred, data_->centred));
}

ScoreReference::~ScoreReference() = default;

PictureScore ScoreReference::Score(const Plane& result) const {
    LabPlanes lab;
    BlurredOklab(result, lab);
    const LabPlanes& source = data_->lab;
    double total = 0;
    for (std::size_t y = 0; y < kHeight; ++y) {
        float row = 0;
        for (std::size_t i = y * kWidth; i < (y + 1) * kWidth; ++i) {
            const float dL = lab.L[i] - source.L[i];
            const float da = lab.a[i] - source.a[i];
            const float db = lab.b[i] - source.b[i];
            row += std::sqrt(dL * dL + da * da + db * db);
        }
        total += row;
    }

    const float centre = data_->centre;
    const std::vector<float> centredY = Centred(lab.L, centre);
    const std::vector<float> meanY = WindowMeans(centredY);
    const std::vector<float> squareY = WindowMeans(Product(centredY, centredY));
    const std::vector<float> product = WindowMeans(Product(data_->centred, centredY));
    double ssim = 0;
    for (std::size_t y = 0; y < kInnerHeight; ++y) {
        float row = 0;
        for (std::size_t w = y * kWidth; w < y * kWidth + kInnerWidth; ++w) {
            const float cx = data_->mean[w];
            const float cy = meanY[w];
            const float vx = kSampleNorm * (data_->square[w] - cx * cx);
            const float vy = kSampleNorm * (squareY[w] - cy * cy);
            const float vxy = kSampleNorm * (product[w] - cx * cy);
            const float ux = cx + centre;
            const float uy = cy + centre;
            row += ((2 * ux * uy + kC1) * (2 * vxy + kC2)) /
                   ((ux * ux + uy * uy + kC1) * (vx + vy + kC2));
        }
        ssim += row;
    }
    return PictureScore{.distance = 100.0 * total / static_cast<double>(kSize),
                        .ssim = ssim / static_cast<double>(kInnerSize)};
}

PictureScore ScorePictures(const Plane& source, const Plane& result) {
    return ScoreReference(source).Score(result);
}

void PackChannels(const ColourPlanes& planes, Plane& out) {
    const auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    for (std::size_t i = 0; i < kSize; ++i) {
        out[i] = PackPlaneColour(clamp(planes.RedPlane[i]), clamp(planes.GreenPlane[i]),
                                 clamp(planes.BluePlane[i]));
    }
}

}  // namespace zimbor
