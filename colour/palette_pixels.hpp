// The palette mapping of a picture whose pixels are palette colours already, as the dithers that
// choose palette colours themselves leave it.
#pragma once

#include "colour/planes.hpp"
#include "colour/report.hpp"

namespace zimbor {

// The same planes, status text and progress as MapToPalette, found faster: a pixel that is a
// palette colour takes that colour (which MapToPalette also gives it, as a palette colour is at
// distance 0 from itself alone), any other pixel its nearest colour in the distance given.
void MapPaletteColours(ColourPlanes& planes, Distance mode, Reporter& reporter,
                       const PaletteTables& palette = kPaletteTables);

}  // namespace zimbor
