#include "colour/score.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "colour/blur.hpp"
#include "colour/float4.hpp"
#include "colour/oklab.hpp"

namespace zimbor {

namespace {

constexpr std::size_t kSize = kPixels;
using blur_detail::kVectors;

// A picture blurred in linear light and turned into OKLab, one plane per component.
struct LabPlanes {
    std::vector<float> L = std::vector<float>(kSize);
    std::vector<float> a = std::vector<float>(kSize);
    std::vector<float> b = std::vector<float>(kSize);
};

ZIMBOR_VECTOR_INLINE float SumLanes(Float8 v) {
    return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]));
}

ZIMBOR_VECTOR_INLINE void BlurredOklab(const Plane& picture, LabPlanes& lab, float* scratch) {
    const std::array<float, 256>& linear = SrgbToLinearTable();
    // The linear channels are built in the three output planes and blurred there.
    for (std::size_t i = 0; i < kSize; ++i) {
        const std::int32_t c = picture[i];
        lab.L[i] = linear[static_cast<std::size_t>(RedOf(c))];
        lab.a[i] = linear[static_cast<std::size_t>(GreenOf(c))];
        lab.b[i] = linear[static_cast<std::size_t>(BlueOf(c))];
    }
    const std::array<float, kBlurTaps>& w = BlurWeights();
    blur_detail::Blur(lab.L.data(), scratch, w);
    blur_detail::Blur(lab.a.data(), scratch, w);
    blur_detail::Blur(lab.b.data(), scratch, w);
    for (std::size_t i = 0; i < kSize; i += 8) {
        const std::array<Float8, 3> lms =
            OklabLms(Load8(&lab.L[i]), Load8(&lab.a[i]), Load8(&lab.b[i]));
        const std::array<Float8, 3> out =
            OklabOfRoots(CubeRoot8(lms[0]), CubeRoot8(lms[1]), CubeRoot8(lms[2]));
        Store8(&lab.L[i], out[0]);
        Store8(&lab.a[i], out[1]);
        Store8(&lab.b[i], out[2]);
    }
}

// The sum over the pixels of the Euclidean distance between two pictures in OKLab.
ZIMBOR_VECTOR_INLINE double DistanceSum(const LabPlanes& p, const LabPlanes& q) {
    double total = 0;
    for (std::size_t y = 0; y < kHeight; ++y) {
        Float4 row{};
        for (std::size_t v = 0; v < kVectors; ++v) {
            const std::size_t i = y * kWidth + 8 * v;
            const Float8 dL = Load8(&p.L[i]) - Load8(&q.L[i]);
            const Float8 da = Load8(&p.a[i]) - Load8(&q.a[i]);
            const Float8 db = Load8(&p.b[i]) - Load8(&q.b[i]);
            row += SquareRootPairs(dL * dL + da * da + db * db);
        }
        total += (row[0] + row[1]) + (row[2] + row[3]);
    }
    return total;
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

// Which of the eight windows from x = 136 lie inside the picture.
static_assert(kInnerWidth == 136 + 2);
constexpr Float8 kLastWindows = {1, 1, 0, 0, 0, 0, 0, 0};

// The sums of the windows are made a row of windows at a time: first the sums down the 7 rows of
// every column, then 7 of those along the row. Each sum is taken afresh from its 49 values (no
// running sum), so that float keeps enough precision for the variances made from them. A row of
// column sums is as wide as the picture and 8 zeros more, so that the windows of the last
// columns (x >= 138, whose results are not used) read nothing outside it.
using ColumnSums = std::array<float, kWidth + 8>;

// The means of eight windows, x .. x + 7, from the column sums of their row.
ZIMBOR_VECTOR_INLINE Float8 WindowMean8(const ColumnSums& columns, std::size_t x) {
    Float8 sum = Load8(&columns[x]);
    for (std::size_t k = 1; k < kWindow; ++k) sum += Load8(&columns[x + k]);
    return sum * (1.0f / kWindowPixels);
}

// The means of a plane and of its squares over every inner window, window (x, y) at y * 144 + x
// (x < 138; the columns beyond hold what the zeros make of them).
ZIMBOR_VECTOR_INLINE void WindowMoments(const std::vector<float>& plane, std::vector<float>& mean,
                                        std::vector<float>& square) {
    ColumnSums s{};
    ColumnSums ss{};
    for (std::size_t y = 0; y < kInnerHeight; ++y) {
        for (std::size_t v = 0; v < kVectors; ++v) {
            Float8 sum{};
            Float8 squares{};
            for (std::size_t k = 0; k < kWindow; ++k) {
                const Float8 p = Load8(&plane[(y + k) * kWidth + 8 * v]);
                sum += p;
                squares += p * p;
            }
            Store8(&s[8 * v], sum);
            Store8(&ss[8 * v], squares);
        }
        for (std::size_t v = 0; v < kVectors; ++v) {
            Store8(&mean[y * kWidth + 8 * v], WindowMean8(s, 8 * v));
            Store8(&square[y * kWidth + 8 * v], WindowMean8(ss, 8 * v));
        }
    }
}

// The sum of SSIM over the inner windows, from the centred lightness of the source (x) and of the
// result (y), the source's window means of x and x^2, and the centre.
ZIMBOR_VECTOR_INLINE double SsimSum(const std::vector<float>& x, const std::vector<float>& y,
                                    const std::vector<float>& meanX,
                                    const std::vector<float>& squareX, float centre) {
    double ssim = 0;
    ColumnSums s{};
    ColumnSums ss{};
    ColumnSums sxy{};
    for (std::size_t wy = 0; wy < kInnerHeight; ++wy) {
        for (std::size_t v = 0; v < kVectors; ++v) {
            Float8 sum{};
            Float8 squares{};
            Float8 products{};
            for (std::size_t k = 0; k < kWindow; ++k) {
                const std::size_t i = (wy + k) * kWidth + 8 * v;
                const Float8 p = Load8(&y[i]);
                sum += p;
                squares += p * p;
                products += p * Load8(&x[i]);
            }
            Store8(&s[8 * v], sum);
            Store8(&ss[8 * v], squares);
            Store8(&sxy[8 * v], products);
        }
        Float8 row{};
        for (std::size_t v = 0; v < kVectors; ++v) {
            const std::size_t w = wy * kWidth + 8 * v;
            const Float8 cx = Load8(&meanX[w]);
            const Float8 cy = WindowMean8(s, 8 * v);
            const Float8 vx = kSampleNorm * (Load8(&squareX[w]) - cx * cx);
            const Float8 vy = kSampleNorm * (WindowMean8(ss, 8 * v) - cy * cy);
            const Float8 vxy = kSampleNorm * (WindowMean8(sxy, 8 * v) - cx * cy);
            const Float8 ux = cx + centre;
            const Float8 uy = cy + centre;
            const Float8 map = ((2 * ux * uy + kC1) * (2 * vxy + kC2)) /
                               ((ux * ux + uy * uy + kC1) * (vx + vy + kC2));
            if (8 * v + 8 <= kInnerWidth) {
                row += map;
            } else {
                row += map * kLastWindows;
                break;
            }
        }
        ssim += SumLanes(row);
    }
    return ssim;
}

// The loops above in both vector builds.
struct Kernels {
    void (*blurredOklab)(const Plane&, LabPlanes&, float*);
    double (*distanceSum)(const LabPlanes&, const LabPlanes&);
    void (*windowMoments)(const std::vector<float>&, std::vector<float>&, std::vector<float>&);
    double (*ssimSum)(const std::vector<float>&, const std::vector<float>&,
                      const std::vector<float>&, const std::vector<float>&, float);
};

namespace baseline {
void BlurredOklab(const Plane& p, LabPlanes& lab, float* scratch) {
    zimbor::BlurredOklab(p, lab, scratch);
}
double DistanceSum(const LabPlanes& p, const LabPlanes& q) {
    return zimbor::DistanceSum(p, q);
}
void WindowMoments(const std::vector<float>& p, std::vector<float>& m, std::vector<float>& s) {
    zimbor::WindowMoments(p, m, s);
}
double SsimSum(const std::vector<float>& x, const std::vector<float>& y,
               const std::vector<float>& m, const std::vector<float>& s, float centre) {
    return zimbor::SsimSum(x, y, m, s, centre);
}
}  // namespace baseline

#ifdef ZIMBOR_AVX2_BUILD
namespace avx2 {
ZIMBOR_TARGET_AVX2 void BlurredOklab(const Plane& p, LabPlanes& lab, float* scratch) {
    zimbor::BlurredOklab(p, lab, scratch);
}
ZIMBOR_TARGET_AVX2 double DistanceSum(const LabPlanes& p, const LabPlanes& q) {
    return zimbor::DistanceSum(p, q);
}
ZIMBOR_TARGET_AVX2 void WindowMoments(const std::vector<float>& p, std::vector<float>& m,
                                      std::vector<float>& s) {
    zimbor::WindowMoments(p, m, s);
}
ZIMBOR_TARGET_AVX2 double SsimSum(const std::vector<float>& x, const std::vector<float>& y,
                                  const std::vector<float>& m, const std::vector<float>& s,
                                  float centre) {
    return zimbor::SsimSum(x, y, m, s, centre);
}
}  // namespace avx2
#endif

const Kernels& KernelsFor(VectorBuild build) {
    static const Kernels kBaseline{baseline::BlurredOklab, baseline::DistanceSum,
                                   baseline::WindowMoments, baseline::SsimSum};
#ifdef ZIMBOR_AVX2_BUILD
    static const Kernels kAvx2{avx2::BlurredOklab, avx2::DistanceSum, avx2::WindowMoments,
                               avx2::SsimSum};
    if (build == VectorBuild::Avx2) return kAvx2;
#endif
    (void)build;
    return kBaseline;
}

// The planes a score works in, kept for the thread's next score: a picture's blurred OKLab and a
// plane of scratch. Taken afresh for every score they cost nearly as much again in page faults,
// whenever the allocator had handed the memory back to the system in between.
struct Workspace {
    LabPlanes lab;
    std::vector<float> scratch = std::vector<float>(kSize);
};

Workspace& ThreadWorkspace() {
    thread_local Workspace workspace;
    return workspace;
}

}  // namespace

// The second moments of the windows are taken of the lightness less the source's mean lightness:
// the variances come out the same, but from numbers near zero, which float subtracts without
// losing the small variances of smooth parts.
struct ScoreReference::Data {
    const Kernels* kernels = nullptr;
    Plane source{};  // what was prepared
    LabPlanes lab;
    float centre = 0;                                        // the mean of the source's L
    std::vector<float> centred = std::vector<float>(kSize);  // L - centre
    std::vector<float> mean = std::vector<float>(kInnerHeight * kWidth);    // of L - centre
    std::vector<float> square = std::vector<float>(kInnerHeight * kWidth);  // of (L - centre)^2
};

// The prepared source that the thread let go last, kept for its next one (for the same reason as
// the workspace: every Process run prepares one); when that is the same picture, as when one
// crop is converted again with other settings, it serves as it is.
std::unique_ptr<ScoreReference::Data>& ScoreReference::SpareData() {
    thread_local std::unique_ptr<Data> spare;
    return spare;
}

ScoreReference::ScoreReference(const Plane& source, VectorBuild build)
    : data_(SpareData() ? std::move(SpareData()) : std::make_unique<Data>()) {
    Data& d = *data_;
    const Kernels* kernels = &KernelsFor(build);
    if (d.kernels == kernels && d.source == source) return;
    d.kernels = kernels;
    d.source = source;
    d.kernels->blurredOklab(source, d.lab, ThreadWorkspace().scratch.data());
    double sum = 0;
    for (const float v : d.lab.L) sum += v;
    d.centre = static_cast<float>(sum / static_cast<double>(kSize));
    for (std::size_t i = 0; i < kSize; ++i) d.centred[i] = d.lab.L[i] - d.centre;
    d.kernels->windowMoments(d.centred, d.mean, d.square);
}

ScoreReference::~ScoreReference() {
    if (!SpareData()) SpareData() = std::move(data_);
}

PictureScore ScoreReference::Score(const Plane& result) const {
    const Data& d = *data_;
    Workspace& w = ThreadWorkspace();
    LabPlanes& lab = w.lab;
    std::vector<float>& scratch = w.scratch;
    d.kernels->blurredOklab(result, lab, scratch.data());
    const double distance = d.kernels->distanceSum(lab, d.lab);
    // The result's lightness, centred as the source's is.
    std::vector<float>& centred = scratch;
    for (std::size_t i = 0; i < kSize; ++i) centred[i] = lab.L[i] - d.centre;
    const double ssim = d.kernels->ssimSum(d.centred, centred, d.mean, d.square, d.centre);
    return PictureScore{.distance = 100.0 * distance / static_cast<double>(kSize),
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
