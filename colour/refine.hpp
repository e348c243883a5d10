// Refining a dithered picture against the blur that the eye applies (a direct binary search):
// pixel by pixel, the palette colour that brings the blurred picture closest to the blurred source
// replaces the one there, for a few sweeps over the picture.
//
// What is minimised is the error of the quality score (colour/score.hpp), made cheap to update:
// the blurred error E = blur(result) - blur(source) in linear light, weighted at every pixel by
// how much a change of linear light there moves OKLab (the Jacobian J of the OKLab conversion,
// taken between the source and the result) and by the inverse of the OKLab error there, so that
// the sum of squares behaves like the score's sum of distances:
//     cost = sum over p of E_p' M_p E_p,   M_p = J_p' J_p / max(|OKLab error at p|, floor).
// The weights are taken afresh at the start of each sweep. Changing pixel q by d (linear light)
// changes the cost by about 2 d . G_q + g2 d' M_q d, where G = blur(M E) and g2 is the sum of the
// squared weights of the blur; after a change G is updated in the 17 x 17 pixels that the blur of
// the blur reaches.
//
// The distance alone lets the lightness go grainy wherever that buys colour, which the score's
// SSIM (the structure of the blurred lightness) counts against. So the cost also gives up
// ssimPerDistance x 100 / 24192 for every unit of the sum of SSIM over the windows: with weight
// w, a hundredth of the score's SSIM is worth w hundredths of its distance. At the start of each
// sweep SSIM is taken to second order in the blurred lightness Y of every pixel, from the
// windows' means, variances and covariance: its slope s_p = sum over the windows holding p of
// dS/dY_p, and the main part of its bend, from the variance of Y. Through the lightness row j of
// J they join V and M as -w' s_p j / 2 and -w' bend_p j j' / 2, so that the updates above stay
// as they are.
//
// Besides changing a pixel, a sweep tries swapping it with its right and lower neighbours (q takes
// r's colour, r takes q's): that keeps the light of the two and moves the grain, which single
// changes, each of which alone makes things worse, cannot do.
//
// With an overlay colour the picture keeps to what hires FLI with a sprite overlay of that colour
// can show: no 8 x 1 cell row ever holds more than two colours besides the overlay colour. A
// pixel may then take the overlay colour, or a colour that the rest of its cell row already
// holds, or any colour when the rest of its cell row holds at most one colour besides the overlay.
#pragma once

#include <array>
#include <cstdint>

#include "colour/planes.hpp"
#include "colour/report.hpp"

namespace zimbor {

// A picture as palette indices, y * 144 + x.
using IndexPicture = std::array<std::uint8_t, kPixels>;

// Whether every 8 x 1 cell row holds at most two colours besides the overlay colour.
bool FitsCellRows(const IndexPicture& picture, int overlay);

// What a hundredth of SSIM is worth in hundredths of distance: on photographs (two sets, the
// twenty crops of bench/photos and eighteen others), 1 to 3 each raised the mean SSIM of best
// above 0.94 and kept its mean distance below that of the distance alone; 2 keeps the worst crops
// where they were.
inline constexpr double kRefineSsimPerDistance = 2.0;

// Refines the picture in place for the given number of sweeps, each reported as a pass of 168
// lines. `source` holds plane colours. With overlay -1 every pixel may take any colour; otherwise
// the picture must fit the cell rows with that overlay colour (FitsCellRows) and keeps fitting
// them. ssimPerDistance 0 minimises the distance alone.
void RefineAgainstBlur(const Plane& source, IndexPicture& picture, int overlay, int sweeps,
                       Reporter& reporter, const PaletteTables& palette = kPaletteTables,
                       double ssimPerDistance = kRefineSsimPerDistance);

}  // namespace zimbor
