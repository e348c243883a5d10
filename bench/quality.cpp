// zimbor_quality: the picture-quality score of every dither mode on a set of crops.
//
//   zimbor_quality CROP.ppm ...            a line per crop with the distance of every mode, YUV
//                                          and RGB distance, best's SSIM and what it chose; then
//                                          the table
//                                          of the modes: mean and worst distance, mean SSIM, how
//                                          often best chose the mode, and the mean time
//   zimbor_quality --dump DIR CROP.ppm ... also writes DIR/NAME/source.ppm and the final picture
//                                          of every mode, DIR/NAME/MODE-yuv.ppm (and -rgb), for
//                                          checking with another tool
//   zimbor_quality --modes best,custom ... only the modes named (their command-line words)
//   zimbor_quality --score SOURCE RESULT   the score of two 144 x 168 PPM pictures: "DIST SSIM"
//
// Every crop converts with the default settings (neutral tone, background black, the default
// palette) but for the dither mode and "YUV Distance" (best tries both itself).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "colour/score.hpp"
#include "fli/process.hpp"
#include "tests/support/pictures.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zimbor;

Plane ToPlane(const CanvasImage& canvas) {
    Plane p{};
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = CanvasToPlane(canvas[i]);
    return p;
}

void WritePpm(const fs::path& path, const Plane& plane) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (const std::int32_t c : plane) {
        const char rgb[3] = {static_cast<char>(RedOf(c)), static_cast<char>(GreenOf(c)),
                             static_cast<char>(BlueOf(c))};
        out.write(rgb, 3);
    }
}

struct Candidate {
    DitherMode mode;
    bool yuv;
    std::string Name() const {
        return std::string(TextOf(mode).word) + (mode == DitherMode::Best ? ""
                                                 : yuv                    ? "/yuv"
                                                                          : "/rgb");
    }
};

std::vector<Candidate> Candidates(const std::string& only) {
    std::vector<Candidate> all;
    for (const DitherModeText& d : kDitherModes) {
        if (!only.empty() &&
            ("," + only + ",").find("," + std::string(d.word) + ",") == std::string::npos)
            continue;
        for (bool yuv : {true, false}) {
            if (d.mode == DitherMode::Best && !yuv) continue;
            all.push_back({d.mode, yuv});
        }
    }
    return all;
}

struct Tally {
    double distance = 0;
    double worst = 0;
    std::string worstCrop;
    double ssim = 0;
    double seconds = 0;
    int chosen = 0;
};

int Table(const std::vector<std::string>& crops, const std::optional<fs::path>& dump,
          const std::string& only) {
    const std::vector<Candidate> candidates = Candidates(only);
    std::map<std::string, Tally> tallies;
    int refined = 0;
    auto state = std::make_unique<ConversionState>();
    NullReporter quiet;
    for (const std::string& path : crops) {
        const CanvasImage crop = test::LoadPpm(path);
        const std::string name = fs::path(path).stem().string();
        std::printf("%-20s", name.c_str());
        for (const Candidate& c : candidates) {
            const auto start = std::chrono::steady_clock::now();
            const ConversionResult r =
                Process(crop, Settings{.dither = c.mode, .yuvDistance = c.yuv}, *state, quiet);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            Tally& t = tallies[c.Name()];
            t.seconds += took.count();
            t.distance += r.score.distance;
            t.ssim += r.score.ssim;
            if (r.score.distance > t.worst) {
                t.worst = r.score.distance;
                t.worstCrop = name;
            }
            std::printf(" %5.2f", r.score.distance);
            if (c.mode == DitherMode::Best) {
                const Candidate chosen{r.dither, r.yuvDistance};
                ++tallies[chosen.Name()].chosen;
                refined += r.refined ? 1 : 0;
                std::printf("  SSIM %.4f  best: %s%s", r.score.ssim, chosen.Name().c_str(),
                            r.refined ? " refined" : "");
            }
            if (dump) {
                const fs::path dir = *dump / name;
                fs::create_directories(dir);
                std::string file = c.Name();
                if (file.find('/') != std::string::npos) file[file.find('/')] = '-';
                WritePpm(dir / (file + ".ppm"), state->planes.FinalImage);
                WritePpm(dir / "source.ppm", ToPlane(crop));
            }
        }
        std::printf("\n");
    }
    const double n = static_cast<double>(crops.size());
    std::printf("\n%-22s %8s %8s  %-20s %7s %7s %9s\n", "mode", "mean", "worst", "(crop)", "SSIM",
                "chosen", "ms");
    for (const Candidate& c : candidates) {
        const Tally& t = tallies[c.Name()];
        std::printf("%-22s %8.3f %8.3f  %-20s %7.4f %7d %9.2f\n", c.Name().c_str(), t.distance / n,
                    t.worst, t.worstCrop.c_str(), t.ssim / n, t.chosen, 1e3 * t.seconds / n);
    }
    std::printf("best refined its choice on %d of %zu crops\n", refined, crops.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "--score") {
            const PictureScore s =
                ScorePictures(ToPlane(test::LoadPpm(args[1])), ToPlane(test::LoadPpm(args[2])));
            std::printf("%.3f %.4f\n", s.distance, s.ssim);
            return 0;
        }
        std::optional<fs::path> dump;
        std::string only;
        while (args.size() >= 2 && (args[0] == "--dump" || args[0] == "--modes")) {
            if (args[0] == "--dump") {
                dump = args[1];
            } else {
                only = args[1];
            }
            args.erase(args.begin(), args.begin() + 2);
        }
        if (args.empty()) {
            std::fprintf(stderr,
                         "usage: zimbor_quality [--dump DIR] [--modes WORD,...] CROP.ppm ...\n"
                         "       zimbor_quality --score SOURCE.ppm RESULT.ppm\n");
            return 2;
        }
        return Table(args, dump, only);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zimbor_quality: %s\n", e.what());
        return 1;
    }
}
