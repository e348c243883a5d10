// How close a converted picture looks to what the conversion set out to show: two numbers for a
// pair of 144 x 168 pictures of plane colours, the source (the crop after the tone sliders) and
// the result (the final picture in the palette's colours).
//
// Both pictures go to linear light, and each linear channel is blurred with a Gaussian of sigma
// 1 pixel, which is roughly what an eye sees of a dither from a little way off: a fine pattern of
// two colours counts as their mix. The kernel is cut off at 4 sigma (radius 4) and the picture is
// mirrored at its edges with the edge sample repeated (d c b a | a b c d). The blurred pictures go
// to OKLab, and
//   distance = 100 x the mean over the pixels of the Euclidean OKLab distance (0 is the same
//              picture; 1 is a difference of about 1% of the way from black to white),
//   ssim     = the structural similarity of the two blurred L planes: 7 x 7 uniform windows,
//              K1 = 0.01, K2 = 0.03, data range 1, sample variances and covariance (divided by
//              48), averaged over the windows that lie wholly inside the picture (the map
//              without its 3-pixel border). 1 is the same structure.
#pragma once

#include <memory>

#include "colour/float4.hpp"
#include "colour/planes.hpp"

namespace zimbor {

struct PictureScore {
    double distance = 0;  // lower is better
    double ssim = 1;      // higher is better
};

// The source of a score prepared once, so that many results can be scored against it cheaply.
class ScoreReference {
  public:
    // The build of the loops (colour/float4.hpp) makes no difference to the score; it is there to
    // be tested.
    explicit ScoreReference(const Plane& source, VectorBuild build = WidestVectorBuild());
    ~ScoreReference();
    ScoreReference(const ScoreReference&) = delete;
    ScoreReference& operator=(const ScoreReference&) = delete;

    PictureScore Score(const Plane& result) const;

  private:
    struct Data;
    static std::unique_ptr<Data>& SpareData();
    std::unique_ptr<Data> data_;
};

PictureScore ScorePictures(const Plane& source, const Plane& result);

// The channel planes as one plane of colours, each channel clamped to 0..255: the source of a
// score after the tone stage.
void PackChannels(const ColourPlanes& planes, Plane& out);

}  // namespace zimbor
